// MatchWildcard on any pattern and name: no crash, and the laws every wildcard match keeps.
#include "search/MatchWildcard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\n');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view name = split == input.npos ? std::string_view() : input.substr(split + 1);
    const bool matches = zozevor::MatchWildcard(name, pattern);

    if (!zozevor::MatchWildcard(name, "*"))
        std::abort();
    // "*" around a pattern only widens it.
    if (matches && !zozevor::MatchWildcard(name, "*" + std::string(pattern) + "*"))
        std::abort();
    // A literal pattern (no "*" or "?") matches exactly itself.
    if (pattern.find_first_of("*?") == pattern.npos && matches != (name == pattern))
        std::abort();
    return 0;
}
