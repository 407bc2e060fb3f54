#pragma once

#include <cstdint>
#include <string>

namespace zozevor {

// One record of a directory listing, as the walk needs it.
struct ListingEntry {
    std::string name;       // the server's bytes, unchanged (leading and double spaces kept)
    std::uint64_t size = 0; // bytes; 0 when the listing gives none
    bool isDirectory = false;
    bool isLink = false;  // a symbolic link; never taken for a directory to enter
    std::string uniqueId; // the server's identity of the entry (MLSD "unique"), empty if unknown
};

// Whether the walk enters it. Names beginning with "." are reported like files and never
// entered: that keeps the walk out of "." and "..", and out of hidden folders. A link is
// never entered either, and a name that is a path would lead out of the tree.
inline bool IsDirectoryToEnter(const ListingEntry& entry) {
    return entry.isDirectory && !entry.isLink && !entry.name.empty() && entry.name.front() != '.' &&
           entry.name.find('/') == std::string::npos;
}

} // namespace zozevor
