#include "search/MatchWildcard.h"

#include <cstddef>

namespace zozevor {

// Two phases with a single resume point: only the last "*" met is ever returned to, which is
// enough for patterns of literals, "?" and "*", and keeps the match linear in practice.
bool MatchWildcard(std::string_view name, std::string_view pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    while (n < name.size() && (p >= pattern.size() || pattern[p] != '*')) {
        if (p >= pattern.size() || (pattern[p] != name[n] && pattern[p] != '?'))
            return false;
        ++n;
        ++p;
    }

    std::size_t resumePattern = 0;
    std::size_t resumeName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            if (++p == pattern.size())
                return true;
            resumePattern = p;
            resumeName = n + 1;
        } else if (p < pattern.size() && (pattern[p] == name[n] || pattern[p] == '?')) {
            ++n;
            ++p;
        } else {
            p = resumePattern;
            n = resumeName++;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace zozevor
