#pragma once
// zozevor-find's searches of listing files: --save-listing writes what a run kept, and
// --from-listing searches a file without any network, through the same sink as a live run.

#include "common/Result.h"
#include "search/KeptListing.h"
#include "search/SearchSink.h"

#include <string>
#include <vector>

namespace zozevor::cli {

// The progress line of one server's listing; the time is UTC, as the file holds it.
std::string SearchedListingLine(std::int64_t takenAt, const std::string& serverText);

// Searches the file with the pattern: for each server, in the order of the file, its line and
// its rows, then finishRun with every server searched. Error::Code::Io when the file cannot be
// read; nothing reaches the sink then.
Status SearchListingFile(const std::string& path, const std::string& pattern,
                         const WalkLimits& limits, SearchSink& sink);

// Writes the kept listings of the entries (each entry once, in their order) to path at once.
Status SaveListings(const std::string& path, const KeptListings& kept,
                    const std::vector<std::string>& entries);

} // namespace zozevor::cli
