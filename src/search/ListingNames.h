#pragma once
// The names and directory flags of one listing, to tell whether STAT lists a directory as
// LIST does. Bounded: past maxEntries it only remembers that it overflowed, and an
// overflowed record agrees with nothing. One thread at a time.

#include "search/ListingParser.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace zozevor {

class ListingNames {
public:
    static constexpr std::size_t maxEntries = 10000;

    // Records an Entry or a SelfOrParent line; others are ignored.
    void add(const ListingLine& line);
    bool empty() const { return m_entries.empty() && !m_overflowed; }
    bool overflowed() const { return m_overflowed; }
    // "." or ".." was listed, as "ls -a" does.
    bool listedSelfOrParent() const { return m_selfOrParent; }
    const std::vector<std::pair<std::string, bool>>& entries() const { return m_entries; }

private:
    std::vector<std::pair<std::string, bool>> m_entries;
    bool m_overflowed = false;
    bool m_selfOrParent = false;
};

enum class StatAgreement {
    Differs,             // STAT cannot stand in for LIST
    Same,                // STAT lists exactly what LIST does
    SameWithoutDotNames, // the same once names beginning with "." are left out of STAT's
};

// Compares LIST's and STAT's listing of one directory. Some servers (vsftpd) list like "ls"
// for LIST and like "ls -a" for STAT: STAT then also shows names beginning with "." that LIST
// hides. Either STAT listed such names that LIST did not, or STAT listed "." and ".." and LIST
// did not: both say LIST hides them.
StatAgreement CompareStatWithList(const ListingNames& list, const ListingNames& stat);

} // namespace zozevor
