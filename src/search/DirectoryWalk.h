#pragma once
// The depth-first walk of one server: a directory's matches are reported before any of its
// subdirectories is entered, subdirectories in listing order.

#include "search/CancelToken.h"
#include "search/FtpConnection.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zozevor {

// Where the walk reports to; called on the walking thread.
class WalkSink {
public:
    virtual ~WalkSink() = default;
    virtual void addResultRow(const std::string& location, std::uint64_t size) = 0;
    virtual void appendMessage(const std::string& line) = 0;
};

struct WalkOptions {
    std::size_t maxDepth = 100; // levels below the start directory that are entered
    // Subdirectories one listing may queue; a listing that never ends cannot exhaust memory.
    std::size_t maxSubdirectories = 1'000'000;
};

// Walks from the connection's current directory. Returns when the tree is done or the token
// was cancelled; failures inside the walk are silent (the affected directory is skipped).
// The token is looked at before every listing entry but the first and before every descent;
// no row is reported once it is cancelled. Where entries carry unique ids, no directory is
// entered twice, so linked loops end; without them the depth bound ends them. The sink hears
// a message only about what the user should know: a listing the server cut short, a listing
// with too many directories, a tree deeper than the bound.
void WalkStartDirectory(FtpConnection& connection, const std::string& serverText,
                        const std::string& pattern, const CancelToken& cancel, WalkSink& sink,
                        const WalkOptions& options = {});

// The location of a match: server text, the directory path and the name joined by "/".
std::string BuildLocation(const std::string& serverText, const std::string& directoryPath,
                          const std::string& name);

// The path of a subdirectory: the parent's path, "/" unless the parent is exactly "/", name.
std::string ChildPath(const std::string& parentPath, const std::string& name);

} // namespace zozevor
