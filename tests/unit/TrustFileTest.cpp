/*
 * Tests the trust-file functions: where TrustFilePath puts the file from XDG_CONFIG_HOME or HOME,
 * how AddTrustedFingerprint creates folder and file and appends lines, how ReadTrustedFingerprints
 * and IsTrustedFingerprint skip lines that are not fingerprints, and how ParseFingerprint turns
 * copied forms into one canonical form. The fixture gives each test a fresh folder under /tmp and
 * removes it afterwards. ScopedVariable points the environment at test values and puts it back
 * when the test ends. Path and parser cases are tables run as parameterized tests, each named by
 * its name field.
 */
#include "search/TrustFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>

namespace zozevor {
namespace {

namespace fs = std::filesystem;

// kSecond mixes digits and hex letters, so upper-casing it below changes the letters and the
// prefix but not the digits.
const std::string kFirst = "sha256:" + std::string(64, 'a');
const std::string kSecond = "sha256:" + std::string(32, '0') + std::string(32, 'f');
const std::string kThird =
    "sha256:0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Sets or clears an environment variable for the life of the object.
class ScopedVariable {
public:
    // The old value is saved before any change so the destructor can restore it; a null value
    // unsets the variable instead of setting it.
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that was unset before is unset again rather than left empty.
    ~ScopedVariable() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // Copying is deleted so that only one object restores a given variable.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // Only the pointer is kept, so the name string must outlive the object; the tests pass
    // literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

class TrustFileTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the six X characters in place, so the pattern must be a writable array,
        // not a string literal.
        char pattern[] = "/tmp/zozevor-trust-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void write(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    // Masking with 07777 keeps only the permission and special bits; a failed stat gives 0, which
    // never equals 0700 or 0600.
    static unsigned modeOf(const fs::path& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    fs::path m_dir;
};

struct PathCase {
    const char* name;
    const char* xdgConfigHome; // nullptr: not set
    const char* home;
    const char* path;
};

// Lets gtest show the case name instead of raw bytes when a case fails.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class TrustFilePathTest : public testing::TestWithParam<PathCase> {};

TEST_P(TrustFilePathTest, FollowsTheXdgRules) {
    const PathCase& c = GetParam();
    ScopedVariable xdg("XDG_CONFIG_HOME", c.xdgConfigHome);
    ScopedVariable home("HOME", c.home);
    Result<std::string> path = TrustFilePath();
    ASSERT_TRUE(path.ok()) << path.error().text();
    EXPECT_EQ(*path, c.path);
}

INSTANTIATE_TEST_SUITE_P(Table, TrustFilePathTest,
                         testing::Values(PathCase{"xdg_config_home", "/cfg", "/home/u",
                                                  "/cfg/zozevor/trusted-certificates"},
                                         PathCase{"home_when_unset", nullptr, "/home/u",
                                                  "/home/u/.config/zozevor/trusted-certificates"},
                                         PathCase{"home_when_empty", "", "/home/u",
                                                  "/home/u/.config/zozevor/trusted-certificates"},
                                         PathCase{"relative_xdg_is_ignored", "cfg", "/home/u",
                                                  "/home/u/.config/zozevor/trusted-certificates"}),
                         [](const auto& info) { return info.param.name; });

// Neither "new" nor "config" exists yet, so the first add must create every missing parent folder.
TEST_F(TrustFileTest, TheFirstFingerprintMakesFolderAndFileForTheUserOnly) {
    const fs::path config = m_dir / "new" / "config";
    // config is declared first, so its c_str() stays valid for as long as xdg exists.
    ScopedVariable xdg("XDG_CONFIG_HOME", config.c_str());
    Result<std::string> path = TrustFilePath();
    ASSERT_TRUE(path.ok());
    EXPECT_FALSE(IsTrustedFingerprint(*path, kFirst).value());
    EXPECT_TRUE(ReadTrustedFingerprints(*path)->empty());

    ASSERT_TRUE(AddTrustedFingerprint(*path, kFirst).ok());
    EXPECT_EQ(contents(*path), kFirst + "\n");
    EXPECT_EQ(modeOf(config / "zozevor"), 0700u);
    EXPECT_EQ(modeOf(*path), 0600u);
    EXPECT_TRUE(IsTrustedFingerprint(*path, kFirst).value());
    EXPECT_FALSE(IsTrustedFingerprint(*path, kSecond).value());

    // Adding again changes nothing; another goes at the end.
    ASSERT_TRUE(AddTrustedFingerprint(*path, kFirst).ok());
    ASSERT_TRUE(AddTrustedFingerprint(*path, kSecond).ok());
    EXPECT_EQ(contents(*path), kFirst + "\n" + kSecond + "\n");
    EXPECT_EQ(ReadTrustedFingerprints(*path).value(), (std::vector{kFirst, kSecond}));
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(config / "zozevor"), fs::directory_iterator()),
              1);
}

TEST_F(TrustFileTest, BlankAndJunkLinesTrustNothingAndAreKept) {
    const fs::path path = m_dir / "trusted-certificates";
    std::string upper = kSecond;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The text ends in "garbage without end" with no newline, so the later add must write a
    // newline first or kThird would join that line.
    const std::string text = "\n# my notes\n  " + kFirst + " \r\n" + upper + "\n\t" + kSecond +
                             "\r\nsha256:abc\n" + kFirst + "x\n" + "garbage without end";
    write(path, text);
    // Leading spaces, tabs and trailing "\r" are trimmed; "sha256:abc" and a fingerprint followed
    // by "x" are not counted.
    EXPECT_EQ(ReadTrustedFingerprints(path).value(), (std::vector{kFirst, kSecond}));
    EXPECT_FALSE(IsTrustedFingerprint(path, "sha256:abc").value());

    ASSERT_TRUE(AddTrustedFingerprint(path, kThird).ok());
    EXPECT_EQ(contents(path), text + "\n" + kThird + "\n");
}

TEST_F(TrustFileTest, OnlyFingerprintsAreAdded) {
    const fs::path path = m_dir / "trusted-certificates";
    // Upper-case "SHA256:" is accepted by ParseFingerprint below but refused here, so adding takes
    // only the canonical form; two joined lines and an empty string are refused too.
    for (const std::string& bad : {std::string("sha256:abc"), "SHA256:" + std::string(64, 'a'),
                                   kFirst + "\nsha256:" + std::string(64, 'b'), std::string()}) {
        const Status added = AddTrustedFingerprint(path, bad);
        ASSERT_FALSE(added.ok());
        EXPECT_EQ(added.error().code(), Error::Code::Invalid);
    }
    // A refused add must not create the file.
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(TrustFileTest, FailuresAreIoErrors) {
    // A folder where the file should be, and a file where a folder should be.
    fs::create_directory(m_dir / "folder");
    EXPECT_EQ(ReadTrustedFingerprints((m_dir / "folder").string()).error().code(), Error::Code::Io);
    write(m_dir / "file", "x");
    // "file" is a regular file, so making the zozevor folder under it fails with the system's "Not
    // a directory" text.
    const Status added = AddTrustedFingerprint((m_dir / "file" / "zozevor" / "t").string(), kFirst);
    ASSERT_FALSE(added.ok());
    EXPECT_EQ(added.error().code(), Error::Code::Io);
    EXPECT_NE(added.error().text().find("Not a directory"), std::string::npos)
        << added.error().text();
    // A file far larger than any list of fingerprints is not read whole.
    write(m_dir / "huge", std::string(2 << 20, '\n'));
    EXPECT_EQ(ReadTrustedFingerprints((m_dir / "huge").string()).error().code(), Error::Code::Io);
}

struct FingerprintCase {
    const char* name;
    std::string text;
    std::optional<std::string> parsed; // nullopt: refused
};

void PrintTo(const FingerprintCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseFingerprintTest : public testing::TestWithParam<FingerprintCase> {};

TEST_P(ParseFingerprintTest, AcceptsTheFormsPeopleCopy) {
    const FingerprintCase& c = GetParam();
    Result<std::string> parsed = ParseFingerprint(c.text);
    if (!c.parsed) {
        // If parsing wrongly succeeds, the accepted value is printed.
        ASSERT_FALSE(parsed.ok()) << *parsed;
        EXPECT_EQ(parsed.error().code(), Error::Code::Invalid);
        EXPECT_NE(parsed.error().text().find("is not a SHA-256 fingerprint"), std::string::npos);
        return;
    }
    ASSERT_TRUE(parsed.ok()) << parsed.error().text();
    EXPECT_EQ(*parsed, *c.parsed);
    // Every parsed result must itself pass IsFingerprint, so the output is the canonical form.
    EXPECT_TRUE(IsFingerprint(*parsed));
}

// Splits the hex into two-character pieces joined by colons, for example "0123abcd" gives
// "01:23:ab:cd"; 64 digits give 32 pieces.
std::string WithColons(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out += (i ? ":" : "") + std::string(hex.substr(i, 2));
    return out;
}

// The too_short case drops one hex digit, leaving 63, and too_long adds one, giving 65; both are
// refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseFingerprintTest,
    testing::Values(
        FingerprintCase{"canonical", kThird, kThird},
        FingerprintCase{"upper_case_prefix_and_digits",
                        "SHA256:0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF",
                        kThird},
        FingerprintCase{"openssl_colons_without_prefix", WithColons(kThird.substr(7)), kThird},
        FingerprintCase{"surrounding_spaces", "  " + kThird + " ", kThird},
        FingerprintCase{"too_short", kThird.substr(0, kThird.size() - 1), std::nullopt},
        FingerprintCase{"too_long", kThird + "0", std::nullopt},
        FingerprintCase{"not_hex", "sha256:" + std::string(64, 'g'), std::nullopt},
        FingerprintCase{"other_digest", "sha1:" + std::string(64, 'a'), std::nullopt},
        FingerprintCase{"empty", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace zozevor
