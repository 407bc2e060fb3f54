/*
 * Tests the netrc reader. ParseNetrc turns text into machine and default entries, or an Invalid
 * error that names the line. FindNetrcEntry picks the entry for a host and user. ReadNetrcFile
 * adds file access and path-prefixed errors. DefaultNetrcPath builds the path from HOME. The find
 * rows all search the one fixed text kFile, and the file tests work in a fresh temporary directory
 * that TearDown removes.
 */
#include "serverlist/Netrc.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <unistd.h>

namespace zozevor {

void PrintTo(const NetrcEntry& e, std::ostream* os) {
    *os << (e.isDefault ? "default" : "machine " + e.machine) << " login "
        << e.login.value_or("<none>") << " password " << e.password.value_or("<none>");
}

namespace {

// Fields follow NetrcEntry's aggregate order: machine, isDefault, login, password. An omitted
// login or password stays nullopt, which is not the same as the empty value in
// empty_quoted_password.
NetrcEntry Machine(std::string name, std::optional<std::string> login = std::nullopt,
                   std::optional<std::string> password = std::nullopt) {
    return NetrcEntry{std::move(name), false, std::move(login), std::move(password)};
}

// A default entry has an empty machine and is told apart only by isDefault.
NetrcEntry Default(std::optional<std::string> login, std::optional<std::string> password) {
    return NetrcEntry{{}, true, std::move(login), std::move(password)};
}

struct ParseCase {
    const char* name;
    std::string text;
    std::vector<NetrcEntry> entries;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class NetrcParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(NetrcParseTest, ReadsEntries) {
    Result<std::vector<NetrcEntry>> entries = ParseNetrc(GetParam().text);
    ASSERT_TRUE(entries.ok()) << entries.error().text();
    EXPECT_EQ(*entries, GetParam().entries);
}

// After 'macdef', everything up to a truly empty line is macro body. So 'machine evil' inside it
// makes no entry, and the later 'password p' still belongs to h. A line of spaces does not end the
// macro, and a macro with no empty line runs to the end of the text. In keyword_as_value, each
// keyword takes the next token as its value, even when that token is a keyword.
INSTANTIATE_TEST_SUITE_P(
    Table, NetrcParseTest,
    testing::Values(
        ParseCase{"one_line", "machine h login u password p", {Machine("h", "u", "p")}},
        ParseCase{
            "lines_and_default",
            "machine a\n  login ua\n  password pa\n\nmachine b login ub password pb\n"
            "default login anonymous password me@\n",
            {Machine("a", "ua", "pa"), Machine("b", "ub", "pb"), Default("anonymous", "me@")}},
        ParseCase{"quoted_tokens_with_escapes",
                  "machine h login \"my user\" password \"p a\\\"ss\\\\w\\n\\t\\x\"",
                  {Machine("h", "my user", "p a\"ss\\w\n\tx")}},
        ParseCase{
            "empty_quoted_password", "machine h login u password \"\"", {Machine("h", "u", "")}},
        ParseCase{"hash_inside_a_token_is_no_comment",
                  "machine h password pa#ss",
                  {Machine("h", std::nullopt, "pa#ss")}},
        ParseCase{"comments",
                  "# mine\nmachine h login u # the rest: password x\npassword p\n",
                  {Machine("h", "u", "p")}},
        ParseCase{"account_skipped_with_its_value",
                  "machine h account login login u password p",
                  {Machine("h", "u", "p")}},
        ParseCase{"macro_skipped_to_empty_line",
                  "machine h login u\nmacdef init\ncd /pub\nmachine evil login x password y\n\n"
                  "password p\n",
                  {Machine("h", "u", "p")}},
        ParseCase{"macro_line_of_spaces_is_not_empty",
                  "macdef m\nline1\n   \nmachine evil\n\nmachine h login u",
                  {Machine("h", "u")}},
        ParseCase{"macro_to_end_of_file",
                  "machine h login u\nmacdef m\nmachine evil\n",
                  {Machine("h", "u")}},
        ParseCase{"crlf_lines", "machine h\r\nlogin u\r\npassword p\r\n", {Machine("h", "u", "p")}},
        ParseCase{"unknown_tokens_skipped", "machine h port 21 login u", {Machine("h", "u")}},
        ParseCase{"values_before_any_machine_belong_to_nobody",
                  "login x password y machine h",
                  {Machine("h")}},
        ParseCase{"keyword_as_value",
                  "machine machine login password password login",
                  {Machine("machine", "password", "login")}},
        ParseCase{"empty", "", {}}),
    [](const auto& info) { return info.param.name; });

struct BrokenCase {
    const char* name;
    std::string text;
    const char* message;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class NetrcBrokenTest : public testing::TestWithParam<BrokenCase> {};

TEST_P(NetrcBrokenTest, NamesTheLine) {
    Result<std::vector<NetrcEntry>> entries = ParseNetrc(GetParam().text);
    ASSERT_FALSE(entries.ok());
    EXPECT_EQ(entries.error().code(), Error::Code::Invalid);
    EXPECT_EQ(entries.error().text(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetrcBrokenTest,
    testing::Values(BrokenCase{"unclosed_quote", "machine h\nlogin u password \"abc\n",
                               "line 2: a quote is not closed"},
                    BrokenCase{"machine_without_name", "machine a login u\nmachine",
                               "line 2: \"machine\" has no value"},
                    BrokenCase{"password_without_value", "machine h\n\npassword  \n",
                               "line 3: \"password\" has no value"}),
    [](const auto& info) { return info.param.name; });

struct FindCase {
    const char* name;
    const char* host;
    const char* user;
    std::optional<NetrcEntry> found;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class NetrcFindTest : public testing::TestWithParam<FindCase> {};

// Two entries differ only in the case of their host, so the rows can tell the first match from the
// user's own entry. other.org has no login, and the default comes last.
const char* const kFile = "machine ftp.example.org login alice password a1\n"
                          "machine FTP.example.org login bob password b1\n"
                          "machine other.org password o1\n"
                          "default login anonymous password guest@\n";

TEST_P(NetrcFindTest, FindsTheEntryForHostAndUser) {
    Result<std::vector<NetrcEntry>> entries = ParseNetrc(kFile);
    ASSERT_TRUE(entries.ok());
    EXPECT_EQ(FindNetrcEntry(*entries, GetParam().host, GetParam().user), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NetrcFindTest,
    testing::Values(FindCase{"first_for_host", "ftp.example.org", "",
                             Machine("ftp.example.org", "alice", "a1")},
                    FindCase{"host_case_ignored", "Ftp.Example.ORG", "",
                             Machine("ftp.example.org", "alice", "a1")},
                    FindCase{"the_users_own", "ftp.example.org", "bob",
                             Machine("FTP.example.org", "bob", "b1")},
                    FindCase{"no_entry_for_that_user", "ftp.example.org", "carol", std::nullopt},
                    FindCase{"entry_without_login_serves_any_user", "other.org", "dave",
                             Machine("other.org", std::nullopt, "o1")},
                    FindCase{"default_for_other_hosts", "elsewhere.net", "",
                             Default("anonymous", "guest@")},
                    FindCase{"default_for_its_login", "elsewhere.net", "anonymous",
                             Default("anonymous", "guest@")},
                    FindCase{"host_name_must_match_whole", "example.org", "eve", std::nullopt}),
    [](const auto& info) { return info.param.name; });

// Called without a user, relying on the default for that parameter.
TEST(NetrcFindTest, WithoutDefaultUnknownHostsFindNothing) {
    Result<std::vector<NetrcEntry>> entries = ParseNetrc("machine h login u password p");
    ASSERT_TRUE(entries.ok());
    EXPECT_EQ(FindNetrcEntry(*entries, "other"), std::nullopt);
}

class NetrcFileTest : public testing::Test {
protected:
    // mkdtemp overwrites the XXXXXX in place and creates the directory, so the pattern must be a
    // writable char array.
    void SetUp() override {
        char pattern[] = "/tmp/zozevor-netrc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

TEST_F(NetrcFileTest, ReadsTheFileOrSaysWhyNot) {
    const std::string path = (m_dir / ".netrc").string();
    // With the second argument false, a missing file reads as no entries; with true, the same
    // missing file is an Io error.
    EXPECT_TRUE(ReadNetrcFile(path, false)->empty());
    EXPECT_EQ(ReadNetrcFile(path, true).error().code(), Error::Code::Io);

    // The temporary ofstream is flushed and closed at the end of the statement, before
    // ReadNetrcFile opens the file.
    std::ofstream(path) << "machine h login u password p\n";
    EXPECT_EQ(ReadNetrcFile(path, true).value(), std::vector{Machine("h", "u", "p")});

    // Opening the ofstream truncates, so the file now holds only the line with the unclosed quote.
    std::ofstream(path) << "machine h password \"open\n";
    Result<std::vector<NetrcEntry>> broken = ReadNetrcFile(path, false);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error().code(), Error::Code::Invalid);
    // File errors put the path before the parser's message and end with a period, which
    // ParseNetrc's own text does not.
    EXPECT_EQ(broken.error().text(), path + ", line 1: a quote is not closed.");

    // A directory cannot be read as a file, so this is Io even though missing files are allowed.
    EXPECT_EQ(ReadNetrcFile(m_dir.string(), false).error().code(), Error::Code::Io);
}

TEST_F(NetrcFileTest, TheDefaultFileIsInTheHomeFolder) {
    // HOME is restored, or unset again if it was unset, before any ASSERT can return early from
    // the test, so later tests see the environment unchanged.
    const char* old = std::getenv("HOME");
    const std::string saved = old ? old : "";
    ::setenv("HOME", m_dir.c_str(), 1);
    Result<std::string> path = DefaultNetrcPath();
    if (old)
        ::setenv("HOME", saved.c_str(), 1);
    else
        ::unsetenv("HOME");
    ASSERT_TRUE(path.ok());
    EXPECT_EQ(*path, (m_dir / ".netrc").string());
}

} // namespace
} // namespace zozevor
