/*
 * Tests MatchWildcard against a table of pattern and name pairs and against very long inputs. The
 * rows fix the rules. '*' matches any run of bytes, including an empty one, and '?' matches
 * exactly one byte. Every other byte, brackets included, compares literally and with case. The
 * whole name must be consumed from start to end.
 */
#include "search/MatchWildcard.h"

#include <gtest/gtest.h>
#include <string>

namespace zozevor {
namespace {

struct WildcardCase {
    const char* name;
    std::string pattern;
    std::string text;
    bool matches;
};

// Test output names the row, not its bytes.
void PrintTo(const WildcardCase& c, std::ostream* os) {
    *os << c.name;
}

class MatchWildcardTest : public testing::TestWithParam<WildcardCase> {};

// The name is passed first and the pattern second, the reverse of the order the table stores them
// in.
TEST_P(MatchWildcardTest, Matches) {
    const WildcardCase& c = GetParam();
    EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.matches)
        << "pattern '" << c.pattern << "' name '" << c.text << "'";
}

// Some rows need a star to give back or take more text after a failed attempt. '*aab' matches
// 'aaaab' only when the star takes 'aa'. In '*?.zip' on '.zip', '?' needs a byte that '.zip'
// cannot spare.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchWildcardTest,
    testing::Values(WildcardCase{"star_dot_star_simple", "*.*", "a.txt", true},
                    WildcardCase{"star_dot_star_two_dots", "*.*", "archive.tar.gz", true},
                    WildcardCase{"star_dot_star_needs_a_dot", "*.*", "README", false},
                    WildcardCase{"star_matches_anything", "*", "any name", true},
                    WildcardCase{"star_matches_empty_name", "*", "", true},
                    WildcardCase{"no_case_folding", "*.TXT", "a.txt", false},
                    WildcardCase{"question_needs_a_character", "a?", "a", false},
                    WildcardCase{"question_matches_one", "a?c", "abc", true},
                    WildcardCase{"double_star", "a**c", "abc", true},
                    WildcardCase{"star_resumes_from_last_star", "*x*y", "axbxcy", true},
                    WildcardCase{"empty_pattern_non_empty_name", "", "a", false},
                    WildcardCase{"empty_pattern_empty_name", "", "", true},
                    WildcardCase{"anchored_at_end", "a*b", "abc", false},
                    WildcardCase{"anchored_at_start", "b*", "ab", false},
                    WildcardCase{"pattern_longer_than_name", "abc", "ab", false},
                    WildcardCase{"name_longer_than_pattern", "ab", "abc", false},
                    WildcardCase{"trailing_stars_after_name", "ab**", "ab", true},
                    WildcardCase{"bracket_is_literal", "[a]*", "[a]b", true},
                    WildcardCase{"bracket_is_no_class", "[ab]", "a", false},
                    WildcardCase{"high_bytes_compare_as_bytes", "\xe4*", "\xe4pfel", true},
                    WildcardCase{"backtrack_over_repeated_prefix", "*aab", "aaaab", true},
                    WildcardCase{"question_at_star_boundary", "*?.zip", ".zip", false},
                    WildcardCase{"dot_files", "*.*", ".profile", true}),
    [](const testing::TestParamInfo<WildcardCase>& info) { return info.param.name; });

// The name is 5000 'a's and a 'b'. The first pattern needs 300 'a's anywhere before the final 'b'.
// The second fails because the name does not end in 'c'. The third uses one '?' per leading 'a'.
TEST(MatchWildcardLongTest, LongPatternsAndNamesStayCorrect) {
    const std::string name = std::string(5000, 'a') + "b";
    EXPECT_TRUE(MatchWildcard(name, "*" + std::string(300, 'a') + "*b"));
    EXPECT_FALSE(MatchWildcard(name, "*" + std::string(300, 'a') + "*c"));
    EXPECT_TRUE(MatchWildcard(name, std::string(5000, '?') + "b"));
}

} // namespace
} // namespace zozevor
