#pragma once

#include <string_view>

namespace zozevor {

// True when the whole name matches the whole pattern: bytes, case-sensitive; "*" any run,
// "?" one character, everything else (also "[") only itself.
bool MatchWildcard(std::string_view name, std::string_view pattern);

} // namespace zozevor
