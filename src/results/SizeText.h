#pragma once
// Size texts of result rows, and the number a size text stands for when sorting by size.
// Sizes are 64-bit all the way, so a 5 GiB file reads "5120 Mbytes" and sorts as such.

#include <cstdint>
#include <string>
#include <string_view>

namespace zozevor {

// "%u bytes" below 1024, "%u Kbytes" below 1048576, "%u Mbytes" from there, rounded down.
std::string FormatSizeText(std::uint64_t size);

// The size a text made by FormatSizeText stands for: N, N << 10 or N << 20.
std::uint64_t SizeSortKey(std::string_view sizeText);

} // namespace zozevor
