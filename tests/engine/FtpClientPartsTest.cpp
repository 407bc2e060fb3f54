// The client's pure decisions: which paths a listing command may carry, how received bytes
// become bounded lines, what FEAT offers, and when a closing reply says a listing was cut.

#include "search/FtpClient.h"
#include "search/FtpDataListing.h"
#include "search/FtpFeatures.h"
#include "search/LineSplitter.h"
#include "search/ListingNames.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zozevor {
namespace {

// One case: name becomes the test's name through the lambda in the instantiation, and plain is
// what IsPlainListingPath must answer for path.
struct PathCase {
    const char* name;
    std::string path;
    bool plain;
};

class PlainListingPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(PlainListingPath, DecidesWhetherTheListingCommandMayCarryIt) {
    EXPECT_EQ(IsPlainListingPath(GetParam().path), GetParam().plain) << GetParam().path;
}

// Plain paths may hold spaces, quotes, dots and closing brackets. Refused are the empty path, a
// leading dash, the glob characters * ? [ {, and CR, LF and NUL. The NUL case builds its string
// with an explicit length of 4, because a literal would end at the \0.
INSTANTIATE_TEST_SUITE_P(
    Paths, PlainListingPath,
    ::testing::Values(PathCase{"root", "/", true},
                      PathCase{"spaces_and_quotes", "/a \"q\" dir/ lead  two", true},
                      PathCase{"dots_and_brackets_close", "/pub.old/x)y]", true},
                      PathCase{"empty_lists_current_directory", "", false},
                      PathCase{"leading_dash_reads_as_options", "-la", false},
                      PathCase{"star_is_globbed", "/pub/*", false},
                      PathCase{"question_mark_is_globbed", "/pub/a?", false},
                      PathCase{"bracket_is_globbed", "/pub/[ab]", false},
                      PathCase{"brace_is_globbed", "/pub/{a,b}", false},
                      PathCase{"carriage_return", "/a\rb", false},
                      PathCase{"line_feed", "/a\nb", false},
                      PathCase{"nul", std::string("/a\0b", 4), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A line as the splitter gave it and whether it was cut at maxLine; the defaulted == lets
// EXPECT_EQ compare whole vectors.
struct Split {
    std::string line;
    bool cut;
    bool operator==(const Split&) const = default;
};

// gtest uses this to print a Split in a failure message: the line in quotes, followed by " cut"
// when it was cut.
void PrintTo(const Split& split, std::ostream* os) {
    *os << '"' << split.line << '"' << (split.cut ? " cut" : "");
}

// Feeds chunks to a splitter of maxLine 8 and collects every line, the unterminated last one too.
std::vector<Split> SplitChunks(const std::vector<std::string>& chunks, LineSplitter::Ends ends) {
    LineSplitter splitter(8, ends);
    std::vector<Split> lines;
    std::string line;
    bool cut = false;
    for (const std::string& chunk : chunks) {
        splitter.append(chunk);
        // Lines are drained after every chunk, so a line split across chunks tests the splitter's
        // buffering between appends.
        while (splitter.nextLine(line, cut))
            lines.push_back({line, cut});
    }
    // Bytes left with no line end after the last chunk still come out here, with their own cut
    // flag.
    if (splitter.takeUnterminated(line, cut))
        lines.push_back({line, cut});
    return lines;
}

struct SplitCase {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<Split> lines;
    // LfOrCrLf by default, so only the control-connection cases set CrLfOnly.
    LineSplitter::Ends ends = LineSplitter::Ends::LfOrCrLf;
};

class LineSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineSplitting, GivesBoundedLines) {
    EXPECT_EQ(SplitChunks(GetParam().chunks, GetParam().ends), GetParam().lines);
}

// Worked cases with maxLine 8. "123456789\n" gives "12345678", cut; the ninth byte is dropped, not
// carried into a new line. "1234567", "89abcdef", "ghij\r\n" make 19 bytes before one CRLF, which
// give a single cut line, and the "ok" after it is whole. With CrLfOnly, a CR ending one chunk and
// an LF starting the next still end a line, while the final lone "\n" is no line end and comes out
// unterminated.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineSplitting,
    ::testing::Values(
        SplitCase{
            "crlf_and_lf", {"ab\r\ncd\nef\r\n"}, {{"ab", false}, {"cd", false}, {"ef", false}}},
        SplitCase{"line_across_chunks", {"a", "b\r", "\nc"}, {{"ab", false}, {"c", false}}},
        SplitCase{"cr_inside_a_line_stays", {"a\rb\r\n"}, {{"a\rb", false}}},
        SplitCase{"empty_lines", {"\r\n\n"}, {{"", false}, {"", false}}},
        SplitCase{"exactly_max_with_crlf", {"12345678\r\n"}, {{"12345678", false}}},
        SplitCase{"one_over_max", {"123456789\n"}, {{"12345678", true}}},
        SplitCase{"long_line_across_chunks_then_normal",
                  {"1234567", "89abcdef", "ghij\r\nok\r\n"},
                  {{"12345678", true}, {"ok", false}}},
        SplitCase{
            "long_unterminated_tail", {"ok\n123456789abc"}, {{"ok", false}, {"12345678", true}}},
        // On the control connection a file name's bare LF must not end a reply line.
        SplitCase{"control_bare_lf_stays_in_the_line",
                  {"a\nb\r\n"},
                  {{"a\nb", false}},
                  LineSplitter::Ends::CrLfOnly},
        SplitCase{"control_crlf_across_chunks",
                  {"ab\r", "\ncd\r\n", "\n"},
                  {{"ab", false}, {"cd", false}, {"\n", false}},
                  LineSplitter::Ends::CrLfOnly},
        SplitCase{"control_crlf_after_an_over_long_line",
                  {"123456789ab\r", "\nok\r\n"},
                  {{"12345678", true}, {"ok", false}},
                  LineSplitter::Ends::CrLfOnly}),
    [](const auto& info) { return std::string(info.param.name); });

// The text carries the reply's raw lines, code prefixes and CR LF included, as ParseFeatures and
// TruncationNotice receive them.
FtpReply Reply(int code, std::string text) {
    FtpReply reply;
    reply.code = code;
    reply.text = std::move(text);
    return reply;
}

TEST(FtpFeatures, ReadsWhatMattersFromFeat) {
    const FtpFeatures mlst = ParseFeatures(
        Reply(211, "211-Features:\r\n MLST type*;size*;modify*;\r\n UTF8\r\n SIZE\r\n211 End"));
    EXPECT_TRUE(mlst.answered);
    EXPECT_TRUE(mlst.mlsd);
    EXPECT_TRUE(mlst.utf8);
    EXPECT_TRUE(mlst.size);
    // Every offered fact already carries the '*' of an enabled fact, and nothing is to be enabled.
    EXPECT_EQ(mlst.mlstFactsToEnable, "");

    const FtpFeatures off = ParseFeatures(
        Reply(211, "211-Extensions supported:\r\n mlst Type*;Size;Unique;Perm*;\r\n211 END"));
    EXPECT_TRUE(off.mlsd);
    EXPECT_FALSE(off.utf8);
    // The feature name is lower case here. Of the offered facts only Type and Perm carry '*'; the
    // expected text names type, size and unique in lower case and leaves Perm out.
    EXPECT_EQ(off.mlstFactsToEnable, "type;size;unique;");

    const FtpFeatures mlsdOnly = ParseFeatures(Reply(211, "211-Features:\r\n MLSD\r\n211 End"));
    EXPECT_TRUE(mlsdOnly.mlsd);

    const FtpFeatures plain =
        ParseFeatures(Reply(211, "211-Features:\r\n EPSV\r\n PASV\r\n211 End"));
    EXPECT_TRUE(plain.answered);
    EXPECT_FALSE(plain.mlsd);
    EXPECT_FALSE(plain.size);

    // A 500 reply counts as unanswered even though its text names MLST and UTF8, so no feature is
    // taken from it.
    const FtpFeatures refused = ParseFeatures(Reply(500, "500 FEAT not understood, MLST UTF8"));
    EXPECT_FALSE(refused.answered);
    EXPECT_FALSE(refused.mlsd);
    EXPECT_FALSE(refused.utf8);
}

TEST(TruncationNotice, NamesACutListingAndNothingElse) {
    EXPECT_EQ(TruncationNotice(
                  Reply(226, "226-Output truncated to 2000 matches\r\n226 2000 matches total")),
              "Output truncated to 2000 matches");
    EXPECT_EQ(TruncationNotice(Reply(226, "226 Too many files: listing stopped")),
              "Too many files: listing stopped");
    // A 226 line naming options or a total, with no cut, gives no notice.
    EXPECT_EQ(TruncationNotice(Reply(226, "226-Options: -a -l\r\n226 3 matches total")), "");
    EXPECT_EQ(TruncationNotice(Reply(226, "226 Transfer complete.")), "");
}

// A listing as the comparison sees it: "d:name" a directory, "f:name" a file, "." or "..".
ListingNames Names(const std::vector<std::string>& lines) {
    // Turns the shorthand into parsed lines: "." and ".." become SelfOrParent; any other line
    // loses its two-character "d:" or "f:" prefix, and a leading 'd' marks a directory.
    ListingNames names;
    for (const std::string& line : lines) {
        ListingLine parsed;
        if (line == "." || line == "..") {
            parsed.kind = ListingLine::Kind::SelfOrParent;
        } else {
            parsed.kind = ListingLine::Kind::Entry;
            parsed.entry.name = line.substr(2);
            parsed.entry.isDirectory = line[0] == 'd';
        }
        names.add(parsed);
    }
    return names;
}

struct AgreementCase {
    const char* name;
    std::vector<std::string> list;
    std::vector<std::string> stat;
    StatAgreement agreement;
};

class StatAgainstList : public ::testing::TestWithParam<AgreementCase> {};

TEST_P(StatAgainstList, TrustsStatOnlyWhereItListsLikeList) {
    // LIST's names go first, STAT's second; the cases rely on that order.
    EXPECT_EQ(CompareStatWithList(Names(GetParam().list), Names(GetParam().stat)),
              GetParam().agreement);
}

// Order never matters. STAT returning no entries, a missing name or a changed directory flag all
// give Differs. Extra dot names or "." and ".." seen only in STAT give SameWithoutDotNames, but a
// dot name that LIST shows and STAT lacks gives Differs.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatAgainstList,
    ::testing::Values(
        AgreementCase{
            "same_in_another_order", {"d:pub", "f:a b"}, {"f:a b", "d:pub"}, StatAgreement::Same},
        AgreementCase{"same_dot_names_shown_by_both",
                      {"f:.profile", "f:x"},
                      {"f:x", "f:.profile"},
                      StatAgreement::Same},
        AgreementCase{
            "both_like_ls_a", {".", "..", "f:x"}, {".", "..", "f:x"}, StatAgreement::Same},
        AgreementCase{
            "status_text_instead_of_a_listing", {"d:pub", "f:c.mp3"}, {}, StatAgreement::Differs},
        AgreementCase{"a_name_missing", {"d:pub", "f:c.mp3"}, {"d:pub"}, StatAgreement::Differs},
        AgreementCase{"directory_flag_differs", {"d:pub"}, {"f:pub"}, StatAgreement::Differs},
        AgreementCase{"stat_shows_dot_names_list_hides",
                      {"f:x"},
                      {".", "..", "f:.profile", "f:x"},
                      StatAgreement::SameWithoutDotNames},
        AgreementCase{"stat_like_ls_a_without_dot_names",
                      {"f:x"},
                      {".", "..", "f:x"},
                      StatAgreement::SameWithoutDotNames},
        AgreementCase{
            "list_shows_a_dot_name_stat_lacks", {"f:.a", "f:x"}, {"f:x"}, StatAgreement::Differs}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zozevor
