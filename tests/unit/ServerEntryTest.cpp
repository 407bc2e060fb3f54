/*
 * Table-driven tests fix how a server entry string is built from host, user and password, and how
 * it is split back into user, password, host, start directory and server text. ComposeTest checks
 * three things: a lowercase anonymous user or an empty user yields the bare host, an empty
 * password gets a default, and whitespace is kept as given. SplitTest checks where the colon, the
 * at sign and the first slash cut an entry. Two single tests check that composing then splitting
 * round-trips, and that the length check refuses an entry of 256 bytes instead of truncating it.
 */
#include "serverlist/ServerEntry.h"

#include <gtest/gtest.h>

namespace zozevor {
namespace {

// Each row pairs the three compose inputs with the exact entry expected; name becomes the test's
// name.
struct ComposeCase {
    const char* name;
    const char* host;
    const char* user;
    const char* password;
    const char* entry;
};

// Test output names the row, not its bytes.
void PrintTo(const ComposeCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposeTest : public testing::TestWithParam<ComposeCase> {};

TEST_P(ComposeTest, ComposesEntry) {
    const ComposeCase& c = GetParam();
    EXPECT_EQ(ComposeServerEntry(c.host, c.user, c.password), c.entry);
}

// The lambda uses each row's name as the test name, so names must stay unique and be valid
// identifiers; only the exact lowercase anonymous counts as anonymous, so the capitalised row
// keeps its credentials.
INSTANTIATE_TEST_SUITE_P(
    Table, ComposeTest,
    testing::Values(ComposeCase{"anonymous_drops_password", "h", "anonymous", "secret", "h"},
                    ComposeCase{"empty_user_is_anonymous", "h", "", "secret", "h"},
                    ComposeCase{"capital_Anonymous_is_an_account", "h", "Anonymous", "x",
                                "Anonymous:x@h"},
                    ComposeCase{"empty_password_gets_default", "h", "u", "", "u:umvnkuuu@h"},
                    ComposeCase{"named_account", "h", "u", "p", "u:p@h"},
                    ComposeCase{"host_keeps_start_directory", "h/pub", "u", "p", "u:p@h/pub"},
                    ComposeCase{"fields_are_not_trimmed", " h ", " u", "p ", " u:p @ h "},
                    ComposeCase{"empty_host_named_user", "", "u", "p", "u:p@"}),
    [](const testing::TestParamInfo<ComposeCase>& info) { return info.param.name; });

// Rows list the expected fields as user, password, host, start directory and server text, and the
// test compares them one by one.
struct SplitCase {
    const char* name;
    const char* entry;
    ServerEntryParts parts;
};

// Test output names the row, not its bytes.
void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, SplitsEntry) {
    const SplitCase& c = GetParam();
    const ServerEntryParts parts = SplitServerEntry(c.entry);
    EXPECT_EQ(parts.user, c.parts.user);
    EXPECT_EQ(parts.password, c.parts.password);
    EXPECT_EQ(parts.host, c.parts.host);
    EXPECT_EQ(parts.startDirectory, c.parts.startDirectory);
    EXPECT_EQ(parts.serverText, c.parts.serverText);
}

// serverText is the entry without its start directory. A colon with no later at sign still marks a
// user, an at sign with no colon stays in the host, and with several at signs the first one after
// the colon ends the password, so u:p@q@h gives host q@h.
INSTANTIATE_TEST_SUITE_P(
    Table, SplitTest,
    testing::Values(
        SplitCase{"host", "h", {"", "", "h", "", "h"}},
        SplitCase{"host_and_directory", "h/d/e", {"", "", "h", "/d/e", "h"}},
        SplitCase{"credentials_and_directory", "u:p@h/d", {"u", "p", "h", "/d", "u:p@h"}},
        SplitCase{"user_without_at", "u:h", {"u", "", "h", "", "u:h"}},
        SplitCase{"credentials", "u:p@h", {"u", "p", "h", "", "u:p@h"}},
        SplitCase{"slash_inside_password", "u:p/x@h", {"u", "p/x", "h", "/x@h", "u:p"}},
        SplitCase{"at_inside_password_cuts_there", "u:p@q@h", {"u", "p", "q@h", "", "u:p@q@h"}},
        SplitCase{"at_without_colon_is_host", "u@h", {"", "", "u@h", "", "u@h"}},
        SplitCase{"root_directory", "h/", {"", "", "h", "/", "h"}},
        SplitCase{"empty_entry", "", {"", "", "", "", ""}},
        SplitCase{"empty_password", "u:@h/pub", {"u", "", "h", "/pub", "u:@h"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// Composing fills the empty password with kDefaultPassword, and the directory given inside the
// host argument comes back as startDirectory, with its slash.
TEST(ServerEntryTest, ComposedEntrySplitsBackIntoItsFields) {
    const ServerEntryParts parts =
        SplitServerEntry(ComposeServerEntry("ftp.example.org/pub", "u", ""));
    EXPECT_EQ(parts.user, "u");
    EXPECT_EQ(parts.password, kDefaultPassword);
    EXPECT_EQ(parts.host, "ftp.example.org");
    EXPECT_EQ(parts.startDirectory, "/pub");
}

// 255 bytes pass and 256 fail, and the refusal names the count.
TEST(ServerEntryTest, LongEntriesAreRefusedNeverCut) {
    EXPECT_TRUE(CheckServerEntryLength(std::string(255, 'h')).ok());
    const Status refused = CheckServerEntryLength(std::string(256, 'h'));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().text().find("256 characters"), std::string::npos);
    // The limit counts bytes; 128 two-byte letters are 256 of them, and the text says so.
    std::string letters;
    // Each pass appends one two-byte UTF-8 sequence, so 128 passes make 256 bytes but only 128
    // characters.
    for (int i = 0; i < 128; ++i)
        letters += "\xC3\xA9";
    const Status multiByte = CheckServerEntryLength(letters);
    ASSERT_FALSE(multiByte.ok());
    EXPECT_NE(multiByte.error().text().find("256 bytes"), std::string::npos)
        << multiByte.error().text();
    // Dropping one sequence leaves 254 bytes, which is under the limit.
    EXPECT_TRUE(CheckServerEntryLength(letters.substr(2)).ok());
    // The split itself takes any length whole.
    const std::string longHost(1000, 'h');
    EXPECT_EQ(SplitServerEntry(longHost + "/pub").host, longHost);
}

} // namespace
} // namespace zozevor
