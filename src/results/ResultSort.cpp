/*
 * Orders two result rows for an ascending sort, by the numeric size keys of their size texts or by
 * their locations' bytes, always reduced to -1, 0 or 1.
 */
#include "results/ResultSort.h"

#include "results/SizeText.h"

#include <cstdint>

namespace zozevor {

int CompareResultRows(std::string_view locationA, std::string_view sizeTextA,
                      std::string_view locationB, std::string_view sizeTextB, SortColumn column) {
    if (column == SortColumn::Size) {
        const std::uint64_t a = SizeSortKey(sizeTextA);
        const std::uint64_t b = SizeSortKey(sizeTextB);
        // Sizes compare as numbers: "2 Kbytes" (2048) follows "900 bytes".
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    // string_view compares through char_traits<char>, which orders as unsigned char.
    const int order = locationA.compare(locationB);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace zozevor
