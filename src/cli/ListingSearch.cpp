/*
 * Reads a listing file and, for each listing in it, sends a progress line and the rows matching
 * the pattern to the sink, then one finishRun; skipped and unheld lines are first reported as
 * messages. It has a single run, so every call uses the same RunId. SaveListings picks the kept
 * listing of each entry and hands them to WriteKeptListingFile together.
 */
#include "cli/ListingSearch.h"

#include "search/KeptListingFile.h"

#include <algorithm>

namespace zozevor::cli {

std::string SearchedListingLine(std::int64_t takenAt, const std::string& serverText) {
    return "Searched the listing of " + FormatUtcTime(takenAt) + " on server " + serverText;
}

Status SearchListingFile(const std::string& path, const std::string& pattern,
                         const WalkLimits& limits, SearchSink& sink) {
    // There is only one run per call, so its id is fixed.
    constexpr RunId kRun = 1;
    Result<KeptListingsRead> read = ReadKeptListingFile(path);
    if (!read)
        return Error::io("Can't read the listing " + path + ": " + read.error().text());
    const KeptListingsRead& listings = read.value();
    if (listings.badLines > 0)
        sink.appendMessage(kRun,
                           SearchMessage{0,
                                         {},
                                         std::to_string(listings.badLines) + " lines of " + path +
                                             " are no listing entries and are skipped.",
                                         false});
    if (listings.linesLeft > 0)
        sink.appendMessage(kRun,
                           SearchMessage{0,
                                         {},
                                         std::to_string(listings.linesLeft) + " entries of " +
                                             path + " are beyond what is held and not searched.",
                                         false});
    // One outcome per listing, in the file's order, so outcome i belongs to server index i.
    std::vector<ServerOutcome> outcomes;
    for (std::size_t i = 0; i < listings.listings.size(); ++i) {
        const KeptListing& listing = *listings.listings[i];
        sink.appendMessage(
            kRun,
            SearchMessage{i, listing.serverText(),
                          SearchedListingLine(listing.takenAt(), listing.serverText()), false});
        static_cast<void>(SearchKeptListing(
            listing, pattern,
            [&](const std::string& location, std::uint64_t size) {
                sink.addResultRow(kRun, i, location, size);
            },
            limits.maxDepth));
        outcomes.push_back(ServerOutcome::Searched);
    }
    sink.finishRun(kRun, outcomes);
    return Status::success();
}

Status SaveListings(const std::string& path, const KeptListings& kept,
                    const std::vector<std::string>& entries) {
    std::vector<std::shared_ptr<const KeptListing>> listings;
    for (const std::string& entry : entries) {
        std::shared_ptr<const KeptListing> listing = kept.find(entry);
        // Entries with no kept listing are skipped. Duplicates are found by pointer, so two
        // entries that give the same listing write it once: entries a, b, a give a, b.
        if (listing && std::find(listings.begin(), listings.end(), listing) == listings.end())
            listings.push_back(std::move(listing));
    }
    return WriteKeptListingFile(path, listings);
}

} // namespace zozevor::cli
