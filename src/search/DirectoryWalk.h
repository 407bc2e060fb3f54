#pragma once
// The depth-first walk of one server: a directory's matches are reported before any of its
// subdirectories is entered, subdirectories in listing order.

#include "search/CancelToken.h"
#include "search/FtpConnection.h"
#include "search/ListingEntry.h"
#include "search/SearchOptions.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zozevor {

// Where the walk reports to; called on the walking thread.
class WalkSink {
public:
    virtual ~WalkSink() = default;
    virtual void addResultRow(const std::string& location, std::uint64_t size) = 0;
    virtual void appendMessage(const std::string& line) = 0;
    // A directory's listing was opened: progress, for whoever shows it.
    virtual void listedDirectory() {}
    // A directory's listing was read and its rows given, before the walk descends.
    virtual void searchedDirectory() {}
    // Every entry the directory's listing gave, in order, before the walk looks at it: for
    // whoever keeps the listing.
    virtual void listedEntry(const std::string& path, const ListingEntry& entry) {
        static_cast<void>(path);
        static_cast<void>(entry);
    }
};

struct WalkOutcome {
    enum class End { Completed, Stopped, ConnectionLost };
    End end = End::Completed;
    std::string lostAt; // ConnectionLost: the path the walk was listing
};

// Walks from the connection's current directory. Returns when the tree is done, the token
// was cancelled or the connection failed; a directory that cannot be listed is skipped
// silently. The token is looked at before every listing entry but the first and before every
// descent; no row is reported once it is cancelled. Where entries carry unique ids, a
// directory whose id is that of a directory on the way down to it is not entered, so linked
// loops end while other names for a directory are walked; without ids the depth bound ends
// loops. The sink hears a message only about what the user should know: a listing the server
// cut short, a listing with too many directories, a tree deeper than the bound.
// startDirectory: the folder the connection was changed to, if any; it names the walk's start
// when the server will not say where it is.
// reconnect: when set, and the connection breaks after listings were asked for ahead of time,
// it is asked once for a connection that does not ask ahead (in the start folder), and the
// walk goes on there from the listing that failed; null: the connection is lost.
WalkOutcome WalkStartDirectory(FtpConnection& connection, const std::string& serverText,
                               const std::string& pattern, const CancelToken& cancel,
                               WalkSink& sink, const WalkLimits& limits = {},
                               const std::string& startDirectory = {},
                               const std::function<FtpConnection*()>& reconnect = {});

// The location of a match: server text, the directory path and the name joined by "/".
std::string BuildLocation(const std::string& serverText, const std::string& directoryPath,
                          const std::string& name);

// The path of a subdirectory: the parent's path, "/" unless the parent is exactly "/", name.
std::string ChildPath(const std::string& parentPath, const std::string& name);

} // namespace zozevor
