// Searching kept listings: a pattern applied to 1,000,000 kept entries (target: under 0.5 s),
// and reading them back from JSON lines.

#include "search/KeptListing.h"
#include "search/KeptListingFile.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// A tree like a mirror's: 10 top folders, each 100 folders of 10 folders, each with 100 files
// (1,000,000 files and 11,010 folders in all).
zozevor::KeptListing MillionEntries() {
    using zozevor::KeptEntryType;
    // Entries added after a beginDirectory call go into that folder; each folder's subfolders are
    // added as entries before they are begun, so the root holds 10 entries, each top folder 100
    // and each mid folder 10.
    zozevor::KeptListing listing("ftp.example.org", 1714572131);
    listing.beginDirectory("/", 1714572131);
    for (int a = 0; a < 10; ++a)
        listing.addEntry("top" + std::to_string(a), 0, KeptEntryType::Directory);
    for (int a = 0; a < 10; ++a) {
        const std::string top = "/top" + std::to_string(a);
        listing.beginDirectory(top, 1714572131);
        for (int b = 0; b < 100; ++b)
            listing.addEntry("mid" + std::to_string(b), 0, KeptEntryType::Directory);
        for (int b = 0; b < 100; ++b) {
            const std::string mid = top + "/mid" + std::to_string(b);
            listing.beginDirectory(mid, 1714572131);
            for (int c = 0; c < 10; ++c)
                listing.addEntry("leaf" + std::to_string(c), 0, KeptEntryType::Directory);
            for (int c = 0; c < 10; ++c) {
                listing.beginDirectory(mid + "/leaf" + std::to_string(c), 1714572131);
                // Sizes are f shifted left by 20, so f mebibytes: file-7.txt gets 7,340,032 bytes
                // and file-0.iso gets 0. Names with f divisible by ten end in .iso, 10 of every
                // 100 files and 100,000 in all.
                for (int f = 0; f < 100; ++f)
                    listing.addEntry("file-" + std::to_string(f) + (f % 10 == 0 ? ".iso" : ".txt"),
                                     static_cast<std::uint64_t>(f) << 20, KeptEntryType::File);
            }
        }
    }
    return listing;
}

const zozevor::KeptListing& Listing() {
    // Built once, on the first call, and shared by every benchmark; since each calls it before its
    // timed loop, building the million entries is never timed.
    static const zozevor::KeptListing listing = MillionEntries();
    return listing;
}

void SearchMillion(benchmark::State& state, const char* pattern) {
    const zozevor::KeptListing& listing = Listing();
    std::size_t rows = 0;
    for (auto _ : state) {
        // rows keeps only the last iteration's returned count, which the counter reports; the
        // DoNotOptimize calls keep each match's handling from being optimised away.
        rows = zozevor::SearchKeptListing(listing, pattern,
                                          [](const std::string& location, std::uint64_t size) {
                                              benchmark::DoNotOptimize(location.data());
                                              benchmark::DoNotOptimize(size);
                                          });
    }
    state.counters["entries"] = static_cast<double>(listing.entryCount());
    state.counters["rows"] = static_cast<double>(rows);
}
// By the names built above, *.iso should report 100,000 rows and *.zip none.
BENCHMARK_CAPTURE(SearchMillion, one_in_ten, "*.iso")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchMillion, every_file, "*")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SearchMillion, none, "*.zip")->Unit(benchmark::kMillisecond);

void ReadMillionLines(benchmark::State& state) {
    std::string text;
    // The JSON lines text is written once, outside the loop, so only parsing is timed; two fixed
    // iterations keep the run short.
    zozevor::AppendKeptListingLines(Listing(), text);
    for (auto _ : state) {
        const zozevor::KeptListingsRead read = zozevor::ParseKeptListingLines(text);
        benchmark::DoNotOptimize(read.lines);
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(ReadMillionLines)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
