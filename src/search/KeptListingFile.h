#pragma once
// Kept listings as JSON lines, one object per entry, so other tools (jq, DuckDB) can read
// them and several machines' files can be searched together:
//   {"server":"h","path":"/pub","name":"a.txt","size":123,"type":"file",
//    "time":"2024-05-01T14:02:11Z"}
// server is the server text that locations begin with, path the directory as the walk named
// it, size in bytes, type "file", "directory" or "link", time when the directory was listed
// (UTC). Lines of one directory follow each other, directories in the order they were
// listed. Names are the server's bytes: the strings are valid UTF-8, and each byte that is
// not part of valid UTF-8 is written as a lone surrogate \udc80 to \udcff (what Python's
// "surrogateescape" reads back), so every name comes back byte for byte. A directory without
// entries has no line.

#include "common/Result.h"
#include "search/KeptListing.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zozevor {

// The lines of one listing, each ending in "\n".
void AppendKeptListingLines(const KeptListing& listing, std::string& out);

// Writes the listings to path at once, replacing it whole or not at all.
Status WriteKeptListingFile(const std::string& path,
                            const std::vector<std::shared_ptr<const KeptListing>>& listings);

// "2024-05-01T14:02:11Z" for seconds since 1970-01-01 UTC, and back.
std::string FormatUtcTime(std::int64_t seconds);
bool ParseUtcTime(std::string_view text, std::int64_t& seconds);

struct KeptListingReadLimits {
    std::size_t maxLineBytes = std::size_t{4} << 20; // a longer line is a bad line
    KeptListingLimits kept;                          // lines beyond these are not read
};

struct KeptListingsRead {
    // One listing per server, in the order each server first appears.
    std::vector<std::shared_ptr<KeptListing>> listings;
    std::size_t lines = 0;     // entries read
    std::size_t badLines = 0;  // not JSON, not an object of the fields above, or too long
    std::size_t linesLeft = 0; // good lines beyond the limits, not read
};

// Reads JSON lines given in pieces of any size; everything a file holds is hostile input:
// memory stays within the limits whatever it holds.
class KeptListingReader {
public:
    explicit KeptListingReader(KeptListingReadLimits limits = {}) : m_limits(limits) {}
    void feed(std::string_view bytes);
    // The last line needs no line end.
    KeptListingsRead finish();

private:
    void takeLine(std::string_view line);

    KeptListingReadLimits m_limits;
    KeptListingsRead m_read;
    std::string m_line;
    bool m_lineTooLong = false;
    std::size_t m_bytes = 0;                                // of names and paths read
    std::unordered_map<std::string, std::size_t> m_servers; // index into m_read.listings
};

KeptListingsRead ParseKeptListingLines(std::string_view text, KeptListingReadLimits limits = {});

// Error::Code::Io when the file cannot be read.
Result<KeptListingsRead> ReadKeptListingFile(const std::string& path,
                                             KeptListingReadLimits limits = {});

} // namespace zozevor
