/*
 * Turns a byte count into a rounded-down size text and reads such texts back into the size they
 * stand for, for sorting by size.
 */
#include "results/SizeText.h"

namespace zozevor {

std::string FormatSizeText(std::uint64_t size) {
    if (size < 1024)
        return std::to_string(size) + " bytes";
    if (size < 1048576)
        return std::to_string(size >> 10) + " Kbytes";
    // 5 GiB gives 5368709120 >> 20 = 5120 Mbytes, and SizeSortKey turns that back into 5120 << 20.
    return std::to_string(size >> 20) + " Mbytes";
}

std::uint64_t SizeSortKey(std::string_view sizeText) {
    std::uint64_t number = 0;
    std::size_t i = 0;
    for (; i < sizeText.size() && sizeText[i] >= '0' && sizeText[i] <= '9'; ++i)
        number = number * 10 + static_cast<std::uint64_t>(sizeText[i] - '0');
    const std::size_t blank = sizeText.find(' ', i);
    const char unit = blank + 1 < sizeText.size() ? sizeText[blank + 1] : 'b';
    if (unit == 'M')
        return number << 20;
    if (unit == 'K')
        return number << 10;
    return number;
}

} // namespace zozevor
