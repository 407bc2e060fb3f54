#include "serverlist/ServerAddress.h"

#include "serverlist/ServerEntry.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace zozevor {

// Failure output shows the whole address, not its bytes.
void PrintTo(const ServerAddress& a, std::ostream* os) {
    *os << "{tls " << static_cast<int>(a.tls) << ", user \"" << a.user << "\", password \""
        << a.password << "\"" << (a.hasPassword ? " given" : "") << ", host \"" << a.host
        << "\", port " << a.port << ", start \"" << a.startDirectory << "\"}";
}

namespace {

constexpr TlsMode kAuto = TlsMode::Auto;
constexpr TlsMode kPlain = TlsMode::PlainOnly;
constexpr TlsMode kExplicit = TlsMode::RequireExplicit;
constexpr TlsMode kImplicit = TlsMode::Implicit;

// An address with no user and hasPassword false. Port 0 means no port was written, and
// effectivePort then picks 21 or 990 by mode.
ServerAddress Host(std::string host, std::uint16_t port = 0, std::string start = {},
                   TlsMode tls = kAuto) {
    ServerAddress a;
    a.tls = tls;
    a.host = std::move(host);
    a.port = port;
    a.startDirectory = std::move(start);
    return a;
}

// Sets hasPassword even for an empty password. This is how "u:@h" (empty password given) stays
// distinct from a user without one.
ServerAddress Account(std::string user, std::string password, std::string host,
                      std::uint16_t port = 0, std::string start = {}, TlsMode tls = kAuto) {
    ServerAddress a = Host(std::move(host), port, std::move(start), tls);
    a.user = std::move(user);
    a.password = std::move(password);
    a.hasPassword = true;
    return a;
}

ServerAddress UserOnly(std::string user, std::string host, std::uint16_t port = 0,
                       TlsMode tls = kAuto) {
    ServerAddress a = Host(std::move(host), port, {}, tls);
    a.user = std::move(user);
    return a;
}

// Names each generated test after its row's label. Every table here passes it.
template <class Case> std::string RowName(const testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

// ----- Reading every form -----

struct ParseCase {
    const char* name;
    std::string entry;
    ServerAddress expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseTest : public testing::TestWithParam<ParseCase> {};

// ASSERT stops the test before *address dereferences a failed Result, and it prints the error
// text.
TEST_P(ParseTest, ReadsEntry) {
    const ParseCase& c = GetParam();
    Result<ServerAddress> address = ParseServerAddress(c.entry);
    ASSERT_TRUE(address.ok()) << address.error().text();
    EXPECT_EQ(*address, c.expected);
}

// The first ':' ends the user, and the first '@' after it ends the password. So "u:p@q@h" has host
// "q@h". Without an '@' after the colon, "u:h" is a user and a host, while an '@' without a colon
// stays in the host. The folder starts at the first '/' of the whole entry, so "u:p/x@h" gets
// password "p/x" and folder "/x@h". By the same rules "h:21/a@b" reads as user h, password "21/a",
// host b. Spaces are kept as typed.
INSTANTIATE_TEST_SUITE_P(
    OldForm, ParseTest,
    testing::Values(
        ParseCase{"host", "h", Host("h")},
        ParseCase{"host_and_directory", "h/d/e", Host("h", 0, "/d/e")},
        ParseCase{"credentials_and_directory", "u:p@h/d", Account("u", "p", "h", 0, "/d")},
        ParseCase{"user_without_at_is_user_and_host", "u:h", UserOnly("u", "h")},
        ParseCase{"slash_inside_password", "u:p/x@h", Account("u", "p/x", "h", 0, "/x@h")},
        ParseCase{"first_at_after_colon_ends_password", "u:p@q@h", Account("u", "p", "q@h")},
        ParseCase{"at_without_colon_is_one_host", "u@h", Host("u@h")},
        ParseCase{"root_directory", "h/", Host("h", 0, "/")},
        ParseCase{"empty_password_given", "u:@h/pub", Account("u", "", "h", 0, "/pub")},
        ParseCase{"email_as_user", "me@example.org:pw@h", Account("me@example.org", "pw", "h")},
        ParseCase{"colon_in_password", "u:a:b@h", Account("u", "a:b", "h")},
        ParseCase{"spaces_kept", " u:p @ h ", Account(" u", "p ", " h ")},
        ParseCase{"digits_in_password_before_slash", "u:1234/x@h",
                  Account("u", "1234/x", "h", 0, "/x@h")},
        ParseCase{"at_in_directory_after_port_reads_as_password", "h:21/a@b",
                  Account("h", "21/a", "b", 0, "/a@b")},
        ParseCase{"scheme_lookalike_without_slashes", "ftp:h", UserOnly("ftp", "h")}),
    RowName<ParseCase>);

// The port is the digits after the host's colon, and leading zeros are accepted. Port 21 is kept
// as written rather than becoming 0, which display and round trips rely on.
INSTANTIATE_TEST_SUITE_P(
    Port, ParseTest,
    testing::Values(ParseCase{"ipv4_and_port", "127.0.0.1:2121", Host("127.0.0.1", 2121)},
                    ParseCase{"name_port_directory", "ftp.example.org:2121/pub",
                              Host("ftp.example.org", 2121, "/pub")},
                    ParseCase{"credentials_port_directory", "u:p@h:2121/pub",
                              Account("u", "p", "h", 2121, "/pub")},
                    ParseCase{"user_without_password_and_port", "u:h:2121",
                              UserOnly("u", "h", 2121)},
                    ParseCase{"at_in_host_and_port", "u@h:21", Host("u@h", 21)},
                    ParseCase{"largest_port", "h:65535", Host("h", 65535)},
                    ParseCase{"port_21_kept_as_written", "h:21", Host("h", 21)},
                    ParseCase{"leading_zeros", "h:00021", Host("h", 21)}),
    RowName<ParseCase>);

// Brackets are needed only to add a port. A bare address containing "::" is all host, even with
// trailing digits such as "fe80::1:21". In this form a zone is kept raw, as in "%eth0".
INSTANTIATE_TEST_SUITE_P(
    Ipv6, ParseTest,
    testing::Values(
        ParseCase{"brackets", "[::1]", Host("::1")},
        ParseCase{"brackets_port_directory", "[::1]:2121/pub", Host("::1", 2121, "/pub")},
        ParseCase{"credentials_brackets_port", "u:p@[2001:db8::7]:2121",
                  Account("u", "p", "2001:db8::7", 2121)},
        ParseCase{"bare_address", "::1", Host("::1")},
        ParseCase{"bare_address_with_directory", "2001:db8::1/pub", Host("2001:db8::1", 0, "/pub")},
        ParseCase{"bare_after_credentials_as_before", "u:p@::1", Account("u", "p", "::1")},
        ParseCase{"bare_address_ending_in_digits_is_no_port", "u:p@fe80::1:21",
                  Account("u", "p", "fe80::1:21")},
        ParseCase{"zone", "[fe80::1%eth0]:21", Host("fe80::1%eth0", 21)},
        ParseCase{"mapped_ipv4", "[::ffff:127.0.0.1]", Host("::ffff:127.0.0.1")}),
    RowName<ParseCase>);

INSTANTIATE_TEST_SUITE_P(
    Url, ParseTest,
    testing::Values(
        ParseCase{"ftp_is_plain_only", "ftp://h", Host("h", 0, "", kPlain)},
        ParseCase{"scheme_case_ignored", "FTPes://h", Host("h", 0, "", kExplicit)},
        ParseCase{"ftpes_everything", "ftpes://u:p@h:2121/pub/x",
                  Account("u", "p", "h", 2121, "/pub/x", kExplicit)},
        ParseCase{"ftps_default_port_left_open", "ftps://h/", Host("h", 0, "/", kImplicit)},
        ParseCase{"percent_encoding", "ftp://me%40example.org:p%3Aw%40rd%2F@h/pub%20files",
                  Account("me@example.org", "p:w@rd/", "h", 0, "/pub files", kPlain)},
        ParseCase{"user_without_password", "ftp://u@h", UserOnly("u", "h", 0, kPlain)},
        ParseCase{"empty_password", "ftp://u:@h", Account("u", "", "h", 0, "", kPlain)},
        ParseCase{"raw_at_in_password_last_at_ends_it", "ftp://u:p@ss@h",
                  Account("u", "p@ss", "h", 0, "", kPlain)},
        ParseCase{"raw_colon_in_password", "ftp://u:a:b@h",
                  Account("u", "a:b", "h", 0, "", kPlain)},
        ParseCase{"at_in_path", "ftp://h:2121/a@b", Host("h", 2121, "/a@b", kPlain)},
        ParseCase{"ipv6_port_root", "ftp://[::1]:2121/", Host("::1", 2121, "/", kPlain)},
        ParseCase{"ipv6_zone_escaped", "ftps://[fe80::1%25eth0]",
                  Host("fe80::1%eth0", 0, "", kImplicit)},
        ParseCase{"utf8_path", "ftp://h/%C3%A9t%C3%A9", Host("h", 0, "/\xC3\xA9t\xC3\xA9", kPlain)},
        ParseCase{"question_mark_and_hash_are_path", "ftp://h/a?b#c",
                  Host("h", 0, "/a?b#c", kPlain)}),
    RowName<ParseCase>);

// ----- Refusals, each with its message -----

struct RefusalCase {
    const char* name;
    std::string entry;
    const char* message; // the whole text, as the user reads it
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

// Every refusal must carry the Invalid code and exactly this text.
TEST_P(RefusalTest, SaysWhatIsWrong) {
    const RefusalCase& c = GetParam();
    Result<ServerAddress> address = ParseServerAddress(c.entry);
    ASSERT_FALSE(address.ok());
    EXPECT_EQ(address.error().code(), Error::Code::Invalid);
    EXPECT_EQ(address.error().text(), c.message);
}

// Ports must be digits from 1 to 65535, so 0, 65536, letters and an empty port are refused with
// distinct texts. A line break or NUL is refused whether raw or percent-escaped. In a URL a bare
// '%' in a zone is a bad escape. A control character is quoted in a message as its %XX escape, not
// as the raw byte.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    testing::Values(
        RefusalCase{"empty", "", "The FTP server address has no host name."},
        RefusalCase{"credentials_only", "u:p@/pub", "The FTP server address has no host name."},
        RefusalCase{"port_without_host", ":21", "The FTP server address has no host name."},
        RefusalCase{"port_zero", "h:0", "The port \"0\" is not a number from 1 to 65535."},
        RefusalCase{"port_too_large", "h:65536",
                    "The port \"65536\" is not a number from 1 to 65535."},
        RefusalCase{"port_far_too_large", "u:p@h:99999999999",
                    "The port \"99999999999\" is not a number from 1 to 65535."},
        RefusalCase{"port_not_digits", "u:p@h:ftp",
                    "The port \"ftp\" is not a number from 1 to 65535."},
        RefusalCase{"port_missing", "u:p@h:", "The port after \":\" is missing."},
        RefusalCase{"ipv6_unclosed", "[::1/pub",
                    "The \"[\" before an IPv6 address has no \"]\" after it."},
        RefusalCase{"ipv6_junk_after_bracket", "[::1]x",
                    "Only \":\" and a port may follow the \"]\" of an IPv6 address."},
        RefusalCase{"ipv6_port_missing", "[::1]:", "The port after \":\" is missing."},
        RefusalCase{"not_ipv6_in_brackets", "[example.org]:21",
                    "\"example.org\" in brackets is not an IPv6 address."},
        RefusalCase{"two_colons_no_ipv6", "u:p@a:b:c",
                    "\"a:b:c\" is not an IPv6 address, and a host name holds no \":\". Write a "
                    "port as host:port, and an IPv6 address with a port as [address]:port."},
        RefusalCase{"other_scheme", "sftp://h",
                    "\"sftp://\" is not an FTP address: use ftp://, ftpes:// or ftps://."},
        RefusalCase{"url_without_host", "ftp://", "The FTP server address has no host name."},
        RefusalCase{"url_user_without_host", "ftp://u:p@/pub",
                    "The FTP server address has no host name."},
        RefusalCase{"url_port_out_of_range", "ftps://h:70000/",
                    "The port \"70000\" is not a number from 1 to 65535."},
        RefusalCase{"url_bad_escape", "ftp://u%zz@h",
                    "The address holds \"%zz\", which is not a percent-escape: \"%\" must be "
                    "followed by two hexadecimal digits (write \"%\" itself as %25)."},
        RefusalCase{"url_escape_cut_short", "ftp://h/a%2",
                    "The address holds \"%2\", which is not a percent-escape: \"%\" must be "
                    "followed by two hexadecimal digits (write \"%\" itself as %25)."},
        RefusalCase{"url_escaped_command", "ftp://h/a%0D%0ADELE%20x",
                    "The FTP server address holds a line break or a NUL character, which FTP "
                    "can't send."},
        RefusalCase{"url_escaped_nul_in_password", "ftp://u:a%00b@h",
                    "The FTP server address holds a line break or a NUL character, which FTP "
                    "can't send."},
        RefusalCase{"entry_with_line_break", "u:p\r\nDELE x@h",
                    "The FTP server address holds a line break or a NUL character, which FTP "
                    "can't send."},
        RefusalCase{"url_host_with_space", "ftp://a%20b/",
                    "The host name \"a%20b\" can't hold spaces, \"%\", \"[\" or \"]\"."},
        RefusalCase{"url_ipv6_unclosed", "ftp://[::1:21/",
                    "The \"[\" before an IPv6 address has no \"]\" after it."},
        RefusalCase{"url_ipv6_bad_zone", "ftp://[fe80::1%eth0]/",
                    "The address holds \"%et\", which is not a percent-escape: \"%\" must be "
                    "followed by two hexadecimal digits (write \"%\" itself as %25)."},
        RefusalCase{"control_characters_quoted_escaped", "[a\x1b]",
                    "\"a%1B\" in brackets is not an IPv6 address."}),
    RowName<RefusalCase>);

// A quoted value is cut to its first 40 characters plus "...", so 100 nines show as 40.
TEST(ServerAddressTest, LongTextsAreCutInMessages) {
    Result<ServerAddress> address = ParseServerAddress("h:" + std::string(100, '9'));
    ASSERT_FALSE(address.ok());
    EXPECT_EQ(address.error().text(),
              "The port \"" + std::string(40, '9') + "...\" is not a number from 1 to 65535.");
}

// Port 0 gives 21, except under Implicit where it gives 990. A written port is always used as it
// is.
TEST(ServerAddressTest, EffectivePortFollowsTheMode) {
    EXPECT_EQ(ParseServerAddress("h")->effectivePort(), 21);
    EXPECT_EQ(ParseServerAddress("ftps://h")->effectivePort(), 990);
    EXPECT_EQ(ParseServerAddress("ftpes://h")->effectivePort(), 21);
    EXPECT_EQ(ParseServerAddress("ftps://h:2990")->effectivePort(), 2990);
}

// ----- Composing from the add dialog's fields -----

struct ComposeCase {
    // ServerFields are given as {host field, port, user, password, TLS mode}, the order every row
    // here uses.
    const char* name;
    ServerFields fields;
    std::string entry;
};

void PrintTo(const ComposeCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposeFieldsTest : public testing::TestWithParam<ComposeCase> {};

// Besides the exact text, the composed entry must parse to the same address
// ServerAddressFromFields builds, so the text and the fields can't drift apart.
TEST_P(ComposeFieldsTest, ComposesTheFormThatSaysWhatWasChosen) {
    const ComposeCase& c = GetParam();
    Result<std::string> entry = ComposeServerAddress(c.fields);
    ASSERT_TRUE(entry.ok()) << entry.error().text();
    EXPECT_EQ(*entry, c.entry);
    // What was composed reads back as the fields describe.
    Result<ServerAddress> fromFields = ServerAddressFromFields(c.fields);
    ASSERT_TRUE(fromFields.ok());
    Result<ServerAddress> back = ParseServerAddress(*entry);
    ASSERT_TRUE(back.ok()) << back.error().text();
    EXPECT_EQ(*back, *fromFields);
}

// An empty user or "anonymous" drops the password. A user with an empty password gets a fixed
// default password. Nothing is trimmed. Under Auto, port 0 or 21 is not written, and a port typed
// in the host field is kept when it matches. IPv6 is bracketed when a port follows. A chosen mode
// switches to URL form with percent-encoding, where 990 is left out under Implicit but 21 is
// written.
INSTANTIATE_TEST_SUITE_P(
    Table, ComposeFieldsTest,
    testing::Values(
        ComposeCase{"anonymous_host", {"h", 0, "", "", kAuto}, "h"},
        ComposeCase{"anonymous_drops_password", {"h", 0, "anonymous", "secret", kAuto}, "h"},
        ComposeCase{"default_password", {"h", 0, "u", "", kAuto}, "u:umvnkuuu@h"},
        ComposeCase{"start_directory", {"h/pub", 0, "u", "p", kAuto}, "u:p@h/pub"},
        ComposeCase{"not_trimmed", {" h ", 0, " u", "p ", kAuto}, " u:p @ h "},
        ComposeCase{"colon_in_password_fits_old_form", {"h", 0, "u", "a:b", kAuto}, "u:a:b@h"},
        ComposeCase{"port", {"h/pub", 2121, "", "", kAuto}, "h:2121/pub"},
        ComposeCase{"default_port_not_written", {"h", 21, "u", "p", kAuto}, "u:p@h"},
        ComposeCase{"port_typed_in_host_field", {"h:2121", 0, "", "", kAuto}, "h:2121"},
        ComposeCase{"same_port_twice", {"h:2121", 2121, "", "", kAuto}, "h:2121"},
        ComposeCase{"ipv6_gets_brackets", {"::1", 2121, "u", "p", kAuto}, "u:p@[::1]:2121"},
        ComposeCase{"ipv6_without_port", {"[::1]/pub", 0, "", "", kAuto}, "[::1]/pub"},
        ComposeCase{"plain_only", {"h", 0, "", "", kPlain}, "ftp://h"},
        ComposeCase{"explicit", {"h/pub", 0, "u", "p", kExplicit}, "ftpes://u:p@h/pub"},
        ComposeCase{"implicit_default_port", {"h", 990, "", "", kImplicit}, "ftps://h"},
        ComposeCase{"implicit_on_21", {"h", 21, "", "", kImplicit}, "ftps://h:21"},
        ComposeCase{"encoded_credentials_and_path",
                    {"h/pub files/100%", 0, "me@example.org", "p@ss:w/rd", kPlain},
                    "ftp://me%40example.org:p%40ss%3Aw%2Frd@h/pub%20files/100%25"},
        ComposeCase{
            "ipv6_zone_in_url", {"fe80::1%eth0", 0, "", "", kExplicit}, "ftpes://[fe80::1%25eth0]"},
        ComposeCase{"at_in_directory_after_port_in_url",
                    {"h/a@b", 2121, "", "", kPlain},
                    "ftp://h:2121/a@b"}),
    RowName<ComposeCase>);

// With Auto and no port, the text must equal ComposeServerEntry's for the same host, user and
// password. That keeps entries saved in the old form unchanged.
TEST(ComposeFieldsTest, AnOldEntryIsComposedByteForByteAsBefore) {
    const std::vector<std::vector<std::string>> fields = {
        {"h", "", ""},
        {"h", "anonymous", "x"},
        {"h", "Anonymous", "x"},
        {"h", "u", ""},
        {"h/pub", "u", "p"},
        {" h ", " u", "p "},
        {"ftp.example.org/pub/", "me@example.org", "a:b"},
        {"10.0.0.1/x y", "u", "p"}};
    for (const auto& f : fields) {
        Result<std::string> entry = ComposeServerAddress({f[0], 0, f[1], f[2], kAuto});
        ASSERT_TRUE(entry.ok()) << f[0] << ": " << entry.error().text();
        EXPECT_EQ(*entry, ComposeServerEntry(f[0], f[1], f[2]));
    }
}

struct ComposeRefusalCase {
    const char* name;
    ServerFields fields;
    const char* message;
};

void PrintTo(const ComposeRefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class ComposeRefusalTest : public testing::TestWithParam<ComposeRefusalCase> {};

// On an unexpected success, the composed entry is streamed so the failure shows what was written.
TEST_P(ComposeRefusalTest, SaysWhatIsWrong) {
    const ComposeRefusalCase& c = GetParam();
    Result<std::string> entry = ComposeServerAddress(c.fields);
    ASSERT_FALSE(entry.ok()) << *entry;
    EXPECT_EQ(entry.error().text(), c.message);
}

// The old form can't hold these, because parsing reads them back differently. The OldForm rows
// show how '/' or '@' in a password, ':' in a user, and '@' in a folder after a port are re-read.
constexpr const char* kNeedsScheme =
    "This user name, password or start folder can't be written without a scheme. Choose "
    "\"Require explicit TLS\", \"Implicit TLS\" or \"Plain FTP only\", or leave out \":\", "
    "\"/\" and \"@\".";

// Two different ports are refused, but the same port twice is accepted. A URL typed in the host
// field is refused under Auto, and under Plain an '@' in the host field is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ComposeRefusalTest,
    testing::Values(
        ComposeRefusalCase{
            "no_host", {"", 0, "u", "p", kAuto}, "The FTP server address has no host name."},
        ComposeRefusalCase{"only_a_directory",
                           {"/pub", 0, "", "", kAuto},
                           "The FTP server address has no host name."},
        ComposeRefusalCase{"port_twice",
                           {"h:2121", 21, "", "", kAuto},
                           "The port is given twice, as 2121 and 21."},
        ComposeRefusalCase{"port_in_host_out_of_range",
                           {"h:0", 0, "", "", kAuto},
                           "The port \"0\" is not a number from 1 to 65535."},
        ComposeRefusalCase{"url_in_host_field",
                           {"ftp://h", 0, "", "", kAuto},
                           "Type the server's name without \"ftp://\" and choose the encryption "
                           "instead."},
        ComposeRefusalCase{
            "at_in_password_without_scheme", {"h", 0, "u", "p@ss", kAuto}, kNeedsScheme},
        ComposeRefusalCase{
            "slash_in_password_without_scheme", {"h", 0, "u", "p/q", kAuto}, kNeedsScheme},
        ComposeRefusalCase{
            "colon_in_user_without_scheme", {"h", 0, "a:b", "p", kAuto}, kNeedsScheme},
        ComposeRefusalCase{"at_in_directory_after_port_without_scheme",
                           {"h/a@b", 2121, "", "", kAuto},
                           kNeedsScheme},
        ComposeRefusalCase{"host_with_at_in_url",
                           {"u@h", 0, "", "", kPlain},
                           "\"u@h\" is not a host name or address."},
        ComposeRefusalCase{"line_break",
                           {"h", 0, "u", "p\nDELE x", kPlain},
                           "The FTP server address holds a line break or a NUL character, "
                           "which FTP can't send."}),
    RowName<ComposeRefusalCase>);

// ----- Round trips -----

TEST(ServerAddressRoundTrip, EveryAddressThatIsWrittenReadsBackTheSame) {
    // These include an empty user with a password, port 21 kept apart from 0, a user with ':'
    // under Plain, a folder starting "//", non-ASCII bytes with a control byte in the password,
    // and a zone under each form.
    const std::vector<ServerAddress> addresses = {
        Host("h"),
        Host("h", 2121, "/pub"),
        Host("::1", 21, "/"),
        Host("2001:db8::1"),
        Host("fe80::1%eth0", 2121),
        Account("u", "p", "h"),
        Account("u", "", "h", 0, "/a b/c"),
        Account("u", "a:b", "h", 65535),
        Account("", "p", "h"),
        UserOnly("u", "h"),
        UserOnly("u", "h", 2121),
        Host("h", 0, "", kPlain),
        Host("h", 21, "", kPlain),
        Host("h", 990, "/x", kImplicit),
        Host("h", 0, "", kImplicit),
        Account("me@example.org", "p@ss:w/rd%", "h", 2121, "/pub/100%/a@b?c#d", kExplicit),
        Account("\xC3\xA9", "\xC3\xA9\x01", "h", 0, "/\xC3\xA9", kPlain),
        Account("u", "p", "fe80::1%eth0", 0, "/", kImplicit),
        UserOnly("u", "::1", 0, kExplicit),
        Account("u:x", "p", "h", 0, "", kPlain),
        Host("h", 0, "//pub", kPlain),
    };
    // Each address must format, then parse back equal. The streamed text shows which written form
    // failed.
    for (const ServerAddress& address : addresses) {
        Result<std::string> entry = FormatServerAddress(address);
        ASSERT_TRUE(entry.ok()) << testing::PrintToString(address) << ": " << entry.error().text();
        Result<ServerAddress> back = ParseServerAddress(*entry);
        ASSERT_TRUE(back.ok()) << *entry << ": " << back.error().text();
        EXPECT_EQ(*back, address) << *entry;
    }
}

TEST(ServerAddressRoundTrip, EveryEntryThatReadsIsWrittenToTheSameAddress) {
    // Not "u:p/x@h": its start folder repeats the tail of its password, which only that very
    // text says; the list keeps such an entry as its text, and nothing needs to write it anew.
    const std::vector<std::string> entries = {"h",
                                              "u:p@h/d",
                                              "u:h",
                                              "u@h",
                                              "h:2121",
                                              "[::1]:21/x",
                                              "u:p@::1",
                                              "ftp://u@h",
                                              "ftps://h:990/",
                                              "ftpes://%41:%42@h/%43",
                                              "u:p@q@h",
                                              "ftp://[fe80::1%25lo]:2/"};
    // Parse, write, and parse again. The two addresses are compared, not the texts, so the written
    // form may differ from the entry.
    for (const std::string& entry : entries) {
        Result<ServerAddress> address = ParseServerAddress(entry);
        ASSERT_TRUE(address.ok()) << entry << ": " << address.error().text();
        Result<std::string> written = FormatServerAddress(*address);
        ASSERT_TRUE(written.ok()) << entry << ": " << written.error().text();
        EXPECT_EQ(ParseServerAddress(*written).value(), *address) << entry << " -> " << *written;
    }
}

// FormatServerAddress refuses a password stored while hasPassword is false, a start folder not
// beginning with '/', and an empty host.
TEST(ServerAddressRoundTrip, InconsistentAddressesAreRefused) {
    ServerAddress passwordNotGiven = Host("h");
    passwordNotGiven.password = "p";
    EXPECT_FALSE(FormatServerAddress(passwordNotGiven).ok());
    EXPECT_FALSE(FormatServerAddress(Host("h", 0, "pub")).ok());
    EXPECT_FALSE(FormatServerAddress(Host("")).ok());
}

// ----- What is shown -----

struct DisplayCase {
    const char* name;
    ServerAddress address;
    const char* display;
    const char* urlWithoutPassword;
};

void PrintTo(const DisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class DisplayTest : public testing::TestWithParam<DisplayCase> {};

// The display text and the URL without password are both checked for every row.
TEST_P(DisplayTest, NeverShowsThePassword) {
    const DisplayCase& c = GetParam();
    EXPECT_EQ(ServerDisplayText(c.address), c.display);
    EXPECT_EQ(ServerUrl(c.address, false), c.urlWithoutPassword);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayTest,
    testing::Values(
        DisplayCase{"anonymous", Host("h", 0, "/pub"), "h", "ftp://h/pub"},
        DisplayCase{"named_anonymous", Account("anonymous", "me@", "h"), "h", "ftp://anonymous@h"},
        DisplayCase{"account", Account("u", "secret", "h"), "u@h", "ftp://u@h"},
        DisplayCase{"default_port_hidden", Account("u", "secret", "h", 21), "u@h", "ftp://u@h:21"},
        DisplayCase{"other_port", Account("u", "secret", "h", 2121), "u@h:2121", "ftp://u@h:2121"},
        DisplayCase{"implicit_default", Host("h", 990, "", kImplicit), "h", "ftps://h:990"},
        DisplayCase{"implicit_on_21", Host("h", 21, "", kImplicit), "h:21", "ftps://h:21"},
        DisplayCase{"explicit", Account("u", "secret", "h", 0, "", kExplicit), "u@h",
                    "ftpes://u@h"},
        DisplayCase{"ipv6", Host("::1", 2121), "[::1]:2121", "ftp://[::1]:2121"},
        DisplayCase{"ipv6_default_port", Account("u", "secret", "::1"), "u@[::1]", "ftp://u@[::1]"},
        DisplayCase{"email_user", Account("me@example.org", "secret", "h", 0, "/a b"),
                    "me@example.org@h", "ftp://me%40example.org@h/a%20b"},
        DisplayCase{"control_characters_escaped", Account("a\x1b[2Jb", "secret", "h"), "a%1B[2Jb@h",
                    "ftp://a%1B%5B2Jb@h"}),
    RowName<DisplayCase>);

// The password is percent-encoded. An empty user with a password still writes ":p@", while without
// the password the empty user leaves no '@' at all.
TEST(DisplayTest, UrlWithPasswordCarriesItEncoded) {
    EXPECT_EQ(ServerUrl(Account("u", "p@ss", "h", 0, "/pub"), true), "ftp://u:p%40ss@h/pub");
    EXPECT_EQ(ServerUrl(Account("", "p", "h"), true), "ftp://:p@h");
    EXPECT_EQ(ServerUrl(Account("", "p", "h"), false), "ftp://h");
}

struct HideCase {
    const char* name;
    const char* text;
    const char* shown;
};

void PrintTo(const HideCase& c, std::ostream* os) {
    *os << c.name;
}

class HidePasswordTest : public testing::TestWithParam<HideCase> {};

TEST_P(HidePasswordTest, RemovesExactlyThePassword) {
    EXPECT_EQ(HidePassword(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HidePasswordTest,
    testing::Values(HideCase{"entry", "u:p@h/pub", "u@h/pub"},
                    HideCase{"location", "u:p@h/pub/x.zip", "u@h/pub/x.zip"},
                    HideCase{"slash_in_password", "u:p/x@h/file", "u@h/file"},
                    HideCase{"password_with_colon", "u:a:b@h:2121/x", "u@h:2121/x"},
                    HideCase{"no_credentials", "h/pub/x.zip", "h/pub/x.zip"},
                    HideCase{"host_and_port", "127.0.0.1:2121/pub", "127.0.0.1:2121/pub"},
                    HideCase{"user_without_password", "u:h/x", "u:h/x"},
                    HideCase{"url", "ftp://u:p%40ss@h:21/pub", "ftp://u@h:21/pub"},
                    HideCase{"url_raw_at_in_password", "ftps://u:p@ss@h/a@b", "ftps://u@h/a@b"},
                    HideCase{"url_without_password", "ftp://u@h/a:b@c", "ftp://u@h/a:b@c"},
                    HideCase{"url_of_other_program", "http://u:p@h/", "http://u@h/"},
                    HideCase{"empty", "", ""}),
    RowName<HideCase>);

// For each entry the parser finds a password in, even an escaped one, the hidden text must not
// contain "se". If the hidden text still parses, it must have no password. A text that no longer
// parses is also accepted.
TEST(HidePasswordTest, WhatParsingTakesAsPasswordIsNeverShown) {
    for (const std::string entry : {"u:secret@h", "u:se/cret@h/d", "ftp://u:secret@h",
                                    "ftpes://u:s%65cret@[::1]:21/", "me@x.org:secret@h:2121/pub"}) {
        Result<ServerAddress> address = ParseServerAddress(entry);
        ASSERT_TRUE(address.ok()) << entry;
        ASSERT_TRUE(address->hasPassword);
        const std::string shown = HidePassword(entry);
        EXPECT_EQ(shown.find("se"), std::string::npos) << shown;
        Result<ServerAddress> reread = ParseServerAddress(shown);
        if (reread.ok()) {
            EXPECT_FALSE(reread->hasPassword) << shown;
        }
    }
}

// How the engine names each entry's server: old entries as they always were, less the password.
struct NameCase {
    const char* name;
    const char* entry;
    const char* server;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class EntryServerTextTest : public testing::TestWithParam<NameCase> {};

// The server text never holds the password or a '/', so no folder or password slash can leak into
// it.
TEST_P(EntryServerTextTest, NamesTheServerWithoutPasswordOrSlash) {
    const std::string server = EntryServerText(GetParam().entry);
    EXPECT_EQ(server, GetParam().server);
    EXPECT_EQ(server.find("secret"), std::string::npos);
    EXPECT_EQ(server.find('/'), std::string::npos);
}

// Port 21 is dropped, as is a URL scheme, while an escaped '/' in a user stays %2F. "u:h/pub"
// keeps "u:h" as typed. An entry that doesn't parse, such as port 99999, is still named by the
// text before its folder, with the password removed.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryServerTextTest,
    testing::Values(NameCase{"old_form", "u:secret@h/pub", "u@h"},
                    NameCase{"anonymous", "h/pub", "h"},
                    NameCase{"anonymous_with_password", "anonymous:secret@h", "anonymous@h"},
                    NameCase{"slash_in_password", "u:sec/ret@h", "u@h"},
                    NameCase{"slash_in_password_and_host", "u:sec/ret@h/pub", "u@h"},
                    NameCase{"user_and_host", "u:h/pub", "u:h"},
                    NameCase{"host_and_port", "127.0.0.1:2121/pub", "127.0.0.1:2121"},
                    NameCase{"credentials_and_port", "u:secret@h:2121/pub", "u@h:2121"},
                    NameCase{"default_port", "u:secret@h:21", "u@h"},
                    NameCase{"ipv6", "u:secret@[::1]:2121/x", "u@[::1]:2121"},
                    NameCase{"url", "ftps://u:secret@h/pub", "u@h"},
                    NameCase{"url_slash_in_user", "ftp://a%2Fb:secret@h/", "a%2Fb@h"},
                    NameCase{"unreadable", "u:secret@h:99999/pub", "u@h:99999"}),
    RowName<NameCase>);

} // namespace
} // namespace zozevor
