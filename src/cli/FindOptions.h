#pragma once
// The command line of zozevor-find, read into plain values. No I/O here but reading the list
// file, so every rule about what is accepted lives in one place.

#include "cli/RowFormat.h"
#include "common/Result.h"
#include "results/ResultSort.h"
#include "search/SearchOptions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zozevor::cli {

struct FindOptions {
    bool help = false;
    bool version = false;
    std::string pattern = "*.*";
    std::string listFile; // empty: none
    bool passive = true;
    SearchOptions search;
    std::optional<SortColumn> sort; // rows printed after the run, in this column's order
    RowFormat format = RowFormat::Tsv;
    bool bytes = false;               // sizes as byte counts, and sorted by them
    bool nulEnds = false;             // rows end with NUL instead of a line end
    std::vector<std::string> entries; // as given on the command line
    std::string saveListing;          // empty: none; where the servers' listings are written
    std::string fromListing;          // empty: none; a listing file searched instead of servers
    std::string netrcFile;            // empty: ~/.netrc, if there is one
};

// Error::Code::Invalid for anything that is a usage error.
Result<FindOptions> ParseFindOptions(const std::vector<std::string>& arguments);

// The list file's entries (read as the window's open command reads it), then the command
// line's. Error::Code::Io when the file cannot be read, Invalid when the servers are none,
// more than ten, or an entry is too long.
Result<std::vector<std::string>> CollectEntries(const FindOptions& options);

// The netrc's entries, read only when an entry gives no password: from options.netrcFile
// (which must exist), else from ~/.netrc when there is one. Io or Invalid with the reason.
Result<std::vector<NetrcEntry>> ReadNetrcFor(const FindOptions& options,
                                             const std::vector<std::string>& entries);

std::string UsageText();

} // namespace zozevor::cli
