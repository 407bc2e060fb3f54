/*
 * Turns FTP listings and fixture trees into one comparable shape for the client tests. List opens
 * a listing on a connection, drains it through ReadAll and closes it, storing every directory's
 * size as 0. Expected builds the same shape from a TreeFile tree, so a test can compare the two
 * vectors. PrintTo lets gtest show mismatching entries readably.
 */
#pragma once
// Listings as the client tests compare them: names, whether a directory, and file sizes
// (directory sizes differ from server to server and are not compared).

#include "fixtures/FtpServers.h"
#include "search/FtpConnection.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace zozevor::testing::seen {

// The defaulted operator== compares member by member, so two entries match only when name, kind
// and size all agree.
struct Seen {
    std::string name;
    bool directory = false;
    std::uint64_t size = 0;
    bool operator==(const Seen&) const = default;
};

// gtest finds PrintTo by argument-dependent lookup and uses it in failure messages, e.g. file
// "a.txt" 12.
inline void PrintTo(const Seen& seen, std::ostream* os) {
    *os << (seen.directory ? "dir \"" : "file \"") << seen.name << "\" " << seen.size;
}

inline Seen File(std::string name, std::uint64_t size) {
    return Seen{std::move(name), false, size};
}

inline Seen Dir(std::string name) {
    return Seen{std::move(name), true, 0};
}

inline std::vector<Seen> ReadAll(FtpListing& listing) {
    std::vector<Seen> seen;
    // The one ListingEntry is refilled on each call until next returns false.
    for (ListingEntry entry; listing.next(entry);)
        seen.push_back(Seen{entry.name, entry.isDirectory, entry.isDirectory ? 0 : entry.size});
    return seen;
}

inline Result<std::vector<Seen>> List(FtpConnection& connection, const std::string& path) {
    Result<std::unique_ptr<FtpListing>> listing = connection.openListing(path);
    // A failed open returns its error unchanged; otherwise the listing is read to its end and
    // closed before the entries are returned.
    if (!listing)
        return listing.error();
    std::vector<Seen> seen = ReadAll(**listing);
    (*listing)->close();
    return seen;
}

// What a server lists for folder ("" for the root, "docs/a b") of tree.
inline std::vector<Seen> Expected(const std::vector<TreeFile>& tree, const std::string& folder,
                                  bool dotFiles) {
    std::vector<Seen> entries;
    std::set<std::string> folders;
    // The trailing slash stops folder "docs" from taking "docsx/..." paths, while the root's empty
    // prefix takes every path.
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    for (const TreeFile& file : tree) {
        if (!file.path.starts_with(prefix) || file.path.size() == prefix.size())
            continue;
        const std::string rest = file.path.substr(prefix.size());
        // Only the first component below the folder is listed: for folder "docs" and path "docs/a
        // b/c.txt", rest is "a b/c.txt" and name is "a b".
        const std::size_t slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        // Dot names are dropped for files and folders alike unless dotFiles is set.
        if (!dotFiles && name.front() == '.')
            continue;
        // With no further slash the entry is a file directly in the folder; otherwise the set
        // lists each subfolder once, at the place of its first path in tree order.
        if (slash == std::string::npos)
            entries.push_back(File(name, file.size));
        else if (folders.insert(name).second)
            entries.push_back(Dir(name));
    }
    return entries;
}

} // namespace zozevor::testing::seen
