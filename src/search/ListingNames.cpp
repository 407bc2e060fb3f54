/*
 * Records which names, and whether each is a folder, that one listing of a directory gave, so that
 * a STAT listing can be checked against the LIST listing of the same directory. ListingNames::add
 * fills the record line by line, and CompareStatWithList then sorts both records and compares the
 * names that begin with "." apart from the rest. A record that passed maxEntries keeps no names,
 * so it can never be compared.
 */
#include "search/ListingNames.h"

#include <algorithm>

namespace zozevor {

namespace {

using Names = std::vector<std::pair<std::string, bool>>;

bool IsDotName(const std::pair<std::string, bool>& entry) {
    return !entry.first.empty() && entry.first.front() == '.';
}

// The entries sorted, split into those without and those with a leading ".".
std::pair<Names, Names> SortedParts(const Names& entries) {
    // Each pair keeps its folder flag, so a name that is a folder in one listing and a file in the
    // other makes the parts unequal. Sorting makes the order of the lines irrelevant, but
    // duplicate names still count.
    Names plain;
    Names dotted;
    for (const auto& entry : entries)
        (IsDotName(entry) ? dotted : plain).push_back(entry);
    std::sort(plain.begin(), plain.end());
    std::sort(dotted.begin(), dotted.end());
    return {std::move(plain), std::move(dotted)};
}

} // namespace

void ListingNames::add(const ListingLine& line) {
    // This is set before the overflow check, so "." or ".." is still noted after the names were
    // dropped.
    if (line.kind == ListingLine::Kind::SelfOrParent)
        m_selfOrParent = true;
    if (line.kind != ListingLine::Kind::Entry || m_overflowed)
        return;
    // Up to maxEntries names are kept, and the next one overflows the record; shrink_to_fit frees
    // the memory the names used.
    if (m_entries.size() >= maxEntries) {
        m_overflowed = true;
        m_entries.clear();
        m_entries.shrink_to_fit();
        return;
    }
    m_entries.emplace_back(line.entry.name, line.entry.isDirectory);
}

StatAgreement CompareStatWithList(const ListingNames& list, const ListingNames& stat) {
    if (list.overflowed() || stat.overflowed())
        return StatAgreement::Differs;
    const auto [listPlain, listDotted] = SortedParts(list.entries());
    const auto [statPlain, statDotted] = SortedParts(stat.entries());
    // For example, LIST gives "a" and "b" and STAT gives ".profile", "a" and "b": the plain parts
    // match and only STAT has dotted names, so the result is SameWithoutDotNames.
    if (listPlain != statPlain)
        return StatAgreement::Differs;
    const bool statLikeLsA = stat.listedSelfOrParent() && !list.listedSelfOrParent();
    if (listDotted == statDotted)
        return listDotted.empty() && statLikeLsA ? StatAgreement::SameWithoutDotNames
                                                 : StatAgreement::Same;
    // If LIST showed a dotted name that STAT lacks, or both show different dotted names, LIST
    // hides nothing that STAT shows and the result is Differs.
    return listDotted.empty() ? StatAgreement::SameWithoutDotNames : StatAgreement::Differs;
}

} // namespace zozevor
