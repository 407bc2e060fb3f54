#pragma once
// Bounds on what one server can make our client hold.

#include <cstddef>

namespace zozevor {

// Longest reply or listing line kept; no file name is that long. Longer lines are cut (replies)
// or skipped (listings).
inline constexpr std::size_t kMaxLineLength = 8192;
// Most lines kept of one reply.
inline constexpr std::size_t kMaxReplyLines = 1000;

} // namespace zozevor
