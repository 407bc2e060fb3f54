#pragma once
// The order a click on a column header gives: ascending, pure function of two rows' texts.

#include <string_view>

namespace zozevor {

enum class SortColumn : int { Files = 0, Size = 1 };

// Negative, zero or positive. Files: unsigned byte order of the locations, shorter first on a
// common prefix. Size: the 64-bit size keys of the size texts.
int CompareResultRows(std::string_view locationA, std::string_view sizeTextA,
                      std::string_view locationB, std::string_view sizeTextB, SortColumn column);

} // namespace zozevor
