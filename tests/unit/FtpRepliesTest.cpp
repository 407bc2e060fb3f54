/*
 * Checks how FTP server text is read. FtpReplyAssembler takes one line at a time and answers
 * NeedMore, Complete or Malformed; after Complete, reply() holds the code, the whole text joined
 * with \r\n, and the last line. The same assembler is reused for the replies that follow, and its
 * limits on line length and line count cut what is kept without losing the closing line. Helpers
 * pull a data port out of EPSV and PASV replies and a path out of a PWD reply. Another helper
 * flags text that must not go into a command.
 */
#include "search/FtpReplies.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zozevor {
namespace {

using Step = FtpReplyAssembler::Step;

// ---- Reply assembly ----

struct ReplyCase {
    const char* name;
    std::vector<std::string> lines; // every line but the last must ask for more
    // The step the last line must give; for a step other than Complete, the reply fields are not
    // checked.
    Step last;
    int code;
    std::string text;
    std::string lastLine;
};

class FtpReplyAssemblerTest : public testing::TestWithParam<ReplyCase> {};

// All lines but the last must give NeedMore, so a case also shows which lines leave a reply open.
TEST_P(FtpReplyAssemblerTest, AssemblesReply) {
    const ReplyCase& c = GetParam();
    FtpReplyAssembler assembler;
    for (std::size_t i = 0; i + 1 < c.lines.size(); ++i)
        ASSERT_EQ(assembler.feedLine(c.lines[i]), Step::NeedMore) << "line " << i;
    ASSERT_EQ(assembler.feedLine(c.lines.back()), c.last);
    if (c.last != Step::Complete)
        return;
    EXPECT_EQ(assembler.reply().code, c.code);
    EXPECT_EQ(assembler.reply().text, c.text);
    EXPECT_EQ(assembler.reply().lastLine, c.lastLine);
}

// A reply starts with exactly three digits from 100 to 599, then a space, a dash or the end of the
// line. A dash opens a reply that ends only at a line with the same code followed by a space or
// nothing. Lines with other codes, "2201" or "220-" do not close it. Lines in between may be
// anything, even empty. The text joins every line with \r\n, and a trailing \r is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, FtpReplyAssemblerTest,
    testing::Values(
        ReplyCase{
            "single_line", {"220 Welcome"}, Step::Complete, 220, "220 Welcome", "220 Welcome"},
        ReplyCase{"bare_code", {"200"}, Step::Complete, 200, "200", "200"},
        ReplyCase{"trailing_carriage_return_dropped",
                  {"226 Done\r"},
                  Step::Complete,
                  226,
                  "226 Done",
                  "226 Done"},
        ReplyCase{"multi_line",
                  {"230-Welcome", "230 Logged in"},
                  Step::Complete,
                  230,
                  "230-Welcome\r\n230 Logged in",
                  "230 Logged in"},
        ReplyCase{"continuation_lines_start_with_other_digits_and_dashes",
                  {"220-Hello", "123 not the end", "220-still going", "2201 nor this", "220-",
                   "220 Ready"},
                  Step::Complete,
                  220,
                  "220-Hello\r\n123 not the end\r\n220-still going\r\n2201 nor this\r\n220-\r\n"
                  "220 Ready",
                  "220 Ready"},
        ReplyCase{"continuation_lines_free_form",
                  {"211-Features:", " MLST type*;size*;", "", "\tUTF8", "211 End"},
                  Step::Complete,
                  211,
                  "211-Features:\r\n MLST type*;size*;\r\n\r\n\tUTF8\r\n211 End",
                  "211 End"},
        ReplyCase{"closed_by_bare_code",
                  {"250-Listing", " a", "250"},
                  Step::Complete,
                  250,
                  "250-Listing\r\n a\r\n250",
                  "250"},
        ReplyCase{"other_code_does_not_close",
                  {"220-a", "320 b", "230 c", "221 d", "220 e"},
                  Step::Complete,
                  220,
                  "220-a\r\n320 b\r\n230 c\r\n221 d\r\n220 e",
                  "220 e"},
        ReplyCase{"text_not_digits", {"Hello there"}, Step::Malformed, 0, "", ""},
        ReplyCase{"empty_line", {""}, Step::Malformed, 0, "", ""},
        ReplyCase{"two_digits", {"22"}, Step::Malformed, 0, "", ""},
        ReplyCase{"digits_glued_to_text", {"220Welcome"}, Step::Malformed, 0, "", ""},
        ReplyCase{"four_digits", {"2200 x"}, Step::Malformed, 0, "", ""},
        ReplyCase{"code_below_range", {"099 x"}, Step::Malformed, 0, "", ""},
        ReplyCase{"code_above_range", {"600 x"}, Step::Malformed, 0, "", ""}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST(FtpReplyAssemblerLimitsTest, CutsLongLinesAndStillSeesTheEnd) {
    // The first argument cuts each kept line to 8 bytes. The closing line "220 zzzz..." is still
    // found, because it is recognised from its start.
    FtpReplyAssembler assembler(8, 100);
    EXPECT_EQ(assembler.feedLine("220-" + std::string(100, 'x')), Step::NeedMore);
    EXPECT_EQ(assembler.feedLine(std::string(50, 'y')), Step::NeedMore);
    ASSERT_EQ(assembler.feedLine("220 " + std::string(100, 'z')), Step::Complete);
    EXPECT_EQ(assembler.reply().code, 220);
    EXPECT_EQ(assembler.reply().text, "220-xxxx\r\nyyyyyyyy\r\n220 zzzz");
    EXPECT_EQ(assembler.reply().lastLine, "220 zzzz");
}

TEST(FtpReplyAssemblerLimitsTest, LineLimitShorterThanTheCode) {
    // With a cut of 2 the code is still read from the whole line, giving 150, while the text keeps
    // only "15" of each line.
    FtpReplyAssembler assembler(2, 100);
    EXPECT_EQ(assembler.feedLine("150-Opening"), Step::NeedMore);
    ASSERT_EQ(assembler.feedLine("150 Here"), Step::Complete);
    EXPECT_EQ(assembler.reply().code, 150);
    EXPECT_EQ(assembler.reply().text, "15\r\n15");
}

TEST(FtpReplyAssemblerLimitsTest, KeepsFirstLinesButReadsToTheEnd) {
    // Only the first 3 lines are kept. The 10000 lines after them are read and dropped, so the
    // closing line is still found, and lastLine keeps it whole.
    FtpReplyAssembler assembler(8192, 3);
    EXPECT_EQ(assembler.feedLine("211-Status"), Step::NeedMore);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(assembler.feedLine(" line " + std::to_string(i)), Step::NeedMore);
    ASSERT_EQ(assembler.feedLine("211 End of status"), Step::Complete);
    EXPECT_EQ(assembler.reply().text, "211-Status\r\n line 0\r\n line 1");
    EXPECT_EQ(assembler.reply().lastLine, "211 End of status");
}

// pendingText shows the lines of a reply still open, joined just as the finished text would be.
TEST(FtpReplyAssemblerLimitsTest, PendingTextGrowsWhileTheReplyIsOpen) {
    FtpReplyAssembler assembler;
    EXPECT_EQ(assembler.feedLine("213-Status of /pub:"), Step::NeedMore);
    EXPECT_EQ(assembler.feedLine("-rw-r--r-- 1 u g 5 Jan 1 2020 a"), Step::NeedMore);
    EXPECT_EQ(assembler.pendingText(), "213-Status of /pub:\r\n-rw-r--r-- 1 u g 5 Jan 1 2020 a");
}

// After Complete, the next line starts a new reply, so the earlier text does not leak into it.
TEST(FtpReplyAssemblerSequenceTest, EachReplyStartsClean) {
    FtpReplyAssembler assembler;
    EXPECT_EQ(assembler.feedLine("220-first"), Step::NeedMore);
    ASSERT_EQ(assembler.feedLine("220 ready"), Step::Complete);

    ASSERT_EQ(assembler.feedLine("331 Password required"), Step::Complete);
    EXPECT_EQ(assembler.reply().code, 331);
    EXPECT_EQ(assembler.reply().text, "331 Password required");

    // After a malformed line the assembler waits for a new reply, not for the end of one.
    EXPECT_EQ(assembler.feedLine("garbage"), Step::Malformed);
    EXPECT_EQ(assembler.reply().code, 0);
    ASSERT_EQ(assembler.feedLine("230 ok"), Step::Complete);
    EXPECT_EQ(assembler.reply().text, "230 ok");
}

// The refused line stays in lastLine, so the caller can show what came in place of a reply.
TEST(FtpReplyAssemblerSequenceTest, MalformedLineStaysReadable) {
    FtpReplyAssembler assembler;
    ASSERT_EQ(assembler.feedLine("SSH-2.0-OpenSSH_9.2"), Step::Malformed);
    EXPECT_EQ(assembler.reply().lastLine, "SSH-2.0-OpenSSH_9.2");
}

// The category comes from the first digit: 150 is preliminary, 350 positive but not completion,
// 226 completion, and 550 not positive.
TEST(FtpReplyTest, Categories) {
    FtpReply reply;
    reply.code = 150;
    EXPECT_TRUE(reply.preliminary());
    EXPECT_FALSE(reply.positive());
    reply.code = 350;
    EXPECT_TRUE(reply.positive());
    EXPECT_FALSE(reply.completion());
    reply.code = 226;
    EXPECT_TRUE(reply.completion());
    reply.code = 550;
    EXPECT_FALSE(reply.positive());
}

// ---- Passive-mode replies ----

struct PortCase {
    // A reply text and the port it must give, or nullopt when it must be refused.
    const char* name;
    std::string text;
    std::optional<std::uint16_t> port;
};

class EpsvReplyTest : public testing::TestWithParam<PortCase> {};

TEST_P(EpsvReplyTest, Port) {
    EXPECT_EQ(ParseEpsvReply(GetParam().text), GetParam().port);
}

// EPSV: the first parenthesis holding three equal delimiters, the port and the same delimiter
// again. The delimiter may be neither a digit nor a space. A group holding an address is refused.
// The port must be 1 to 65535, and a huge run of digits is refused rather than wrapped. An earlier
// parenthesis of text is skipped.
INSTANTIATE_TEST_SUITE_P(
    Table, EpsvReplyTest,
    testing::Values(
        PortCase{"usual", "229 Entering Extended Passive Mode (|||6446|)", 6446},
        PortCase{"other_delimiter", "229 Entering Extended Passive Mode (!!!6446!)", 6446},
        PortCase{"highest_port", "229 ok (|||65535|)", 65535},
        PortCase{"text_after", "229 EPSV ok (|||21|) thanks", 21},
        PortCase{"earlier_parenthesis_skipped", "229 (as asked) (|||2121|)", 2121},
        PortCase{"port_zero", "229 (|||0|)", std::nullopt},
        PortCase{"port_too_high", "229 (|||65536|)", std::nullopt},
        PortCase{"port_huge", "229 (|||99999999999999999999|)", std::nullopt},
        PortCase{"no_port", "229 (||||)", std::nullopt},
        PortCase{"mixed_delimiters", "229 (|!|21|)", std::nullopt},
        PortCase{"digit_delimiter", "229 (111211)", std::nullopt},
        PortCase{"space_delimiter", "229 (   21 )", std::nullopt},
        PortCase{"address_given", "229 (|1|127.0.0.1|21|)", std::nullopt},
        PortCase{"no_closing_parenthesis", "229 (|||21|", std::nullopt},
        PortCase{"cut_short", "229 (||", std::nullopt},
        PortCase{"no_parenthesis", "229 Entering Extended Passive Mode |||21|", std::nullopt},
        PortCase{"empty", "", std::nullopt}),
    [](const testing::TestParamInfo<PortCase>& info) { return info.param.name; });

class PasvReplyTest : public testing::TestWithParam<PortCase> {};

TEST_P(PasvReplyTest, Port) {
    EXPECT_EQ(ParsePasvReply(GetParam().text), GetParam().port);
}

// PASV: the first run of six comma-separated numbers, each of at most three digits and no more
// than 255. The port is the fifth × 256 + the sixth: 200 × 256 + 10 = 51210. Parentheses and the
// 227 code are not needed, and a space may follow a comma. A shorter run such as "3,4" is skipped,
// and a port of 0 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PasvReplyTest,
    testing::Values(
        PortCase{"usual", "227 Entering Passive Mode (127,0,0,1,200,10)", 200 * 256 + 10},
        PortCase{"no_parentheses", "227 Entering Passive Mode 127,0,0,1,4,1", 1025},
        PortCase{"equals_sign", "227 =10,0,0,1,0,21", 21},
        PortCase{"spaces_after_commas", "227 Passive (127, 0, 0, 1, 200, 10).", 51210},
        PortCase{"highest_port", "227 (1,2,3,4,255,255)", 65535},
        PortCase{"short_run_skipped", "227 Mode 3,4 (192,168,1,2,19,137)", 19 * 256 + 137},
        PortCase{"code_is_not_a_number", "227 1,2,3,4,0,99", 99},
        PortCase{"without_code", "(127,0,0,1,0,80)", 80},
        PortCase{"number_above_255", "227 (127,0,0,1,256,10)", std::nullopt},
        PortCase{"address_above_255", "227 (300,0,0,1,4,1)", std::nullopt},
        PortCase{"four_digit_number", "227 (127,0,0,1,0001,10)", std::nullopt},
        PortCase{"port_zero", "227 (127,0,0,1,0,0)", std::nullopt},
        PortCase{"five_numbers", "227 (127,0,0,1,200)", std::nullopt},
        PortCase{"trailing_comma", "227 (127,0,0,1,200,)", std::nullopt},
        PortCase{"no_numbers", "227 Entering Passive Mode", std::nullopt},
        PortCase{"empty", "", std::nullopt}),
    [](const testing::TestParamInfo<PortCase>& info) { return info.param.name; });

// ---- Current directory ----

struct PwdCase {
    // A PWD reply text and the path it must give, or nullopt when it must be refused.
    const char* name;
    std::string text;
    std::optional<std::string> path;
};

class PwdReplyTest : public testing::TestWithParam<PwdCase> {};

TEST_P(PwdReplyTest, Path) {
    EXPECT_EQ(ParsePwdReply(GetParam().text), GetParam().path);
}

// The path runs from the first quote to the next quote that is not doubled, and each "" inside
// stands for one quote: "/a ""b"" c" gives /a "b" c. Text after the path is ignored, while spaces
// and high bytes inside it are kept. A missing or unclosed quote, an empty path, or a path that
// closes only across a line break gives nullopt.
INSTANTIATE_TEST_SUITE_P(
    Table, PwdReplyTest,
    testing::Values(PwdCase{"root", "257 \"/\" is current directory.", "/"},
                    PwdCase{"doubled_quotes", "257 \"/a \"\"b\"\" c\" is current directory",
                            "/a \"b\" c"},
                    PwdCase{"quote_at_end_of_path", "257 \"/x\"\"\" ok", "/x\""},
                    PwdCase{"text_after_ignored", "257 \"/pub\" created \"elsewhere\"", "/pub"},
                    PwdCase{"nothing_after", "257 \"/home/ftp\"", "/home/ftp"},
                    PwdCase{"spaces_kept", "257 \" /with  spaces \" is cwd", " /with  spaces "},
                    PwdCase{"relative_path", "257 \"pub\" is cwd", "pub"},
                    PwdCase{"high_bytes_kept", "257 \"/caf\xc3\xa9\"", "/caf\xc3\xa9"},
                    PwdCase{"no_quotes", "257 /home is current directory", std::nullopt},
                    PwdCase{"unclosed", "257 \"/home is current directory", std::nullopt},
                    PwdCase{"unclosed_across_lines", "257-\"/home\r\n257 x\" y", std::nullopt},
                    PwdCase{"empty_path", "257 \"\" is current directory", std::nullopt},
                    PwdCase{"empty", "", std::nullopt}),
    [](const testing::TestParamInfo<PwdCase>& info) { return info.param.name; });

struct UnsafeCase {
    const char* name;
    std::string text;
    bool unsafe;
};

class UnsafeForCommandTest : public testing::TestWithParam<UnsafeCase> {};

TEST_P(UnsafeForCommandTest, Detects) {
    EXPECT_EQ(IsUnsafeForCommand(GetParam().text), GetParam().unsafe);
}

// A carriage return, a line feed or a NUL anywhere, even as the last byte, makes text unsafe.
// Spaces, semicolons, quotes, high bytes and empty text pass.
INSTANTIATE_TEST_SUITE_P(Table, UnsafeForCommandTest,
                         testing::Values(UnsafeCase{"plain", "/pub/a b;c\"d", false},
                                         UnsafeCase{"empty", "", false},
                                         UnsafeCase{"high_bytes", "/caf\xc3\xa9\xff", false},
                                         UnsafeCase{"carriage_return", "/a\rDELE x", true},
                                         UnsafeCase{"line_feed", "/a\nDELE x", true},
                                         UnsafeCase{"nul", std::string("/a\0b", 4), true},
                                         UnsafeCase{"nul_at_end", std::string("/a\0", 3), true}),
                         [](const testing::TestParamInfo<UnsafeCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace zozevor
