/*
 * Tests cover reading and writing the server list file. ParseServerList turns raw bytes into at
 * most ten entries, and FormatServerList and SaveServerList write them. ReadWholeFile loads a file
 * with a read cap, and ServerListReader parses the same bytes fed in pieces. The ReadTest table
 * fixes the parsing rules: line ends, 254-byte pieces, Ctrl+Z and NUL, and skipped comment and
 * blank lines. The fixture gives each test a fresh temporary folder. Its tests check that saving
 * round-trips, refuses entries that would not read back, keeps the old file on failure, writes
 * through links and sets permissions.
 */
#include "serverlist/ServerListFile.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zozevor {
namespace {

using Entries = std::vector<std::string>;

// bytes is the raw file content and entries is exactly what ParseServerList must return for it.
struct ReadCase {
    const char* name;
    std::string bytes;
    Entries entries;
};

// Test output names the row, not its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadTest : public testing::TestWithParam<ReadCase> {};

// A lone CR with no LF after it stays in the entry, and CRLF counts as a single line end, even
// right after a full 254-byte piece. Blank lines, lines of only spaces and tabs, and lines whose
// first non-blank byte is # are skipped and not counted. A # later in an entry, or at the start of
// the rest of a cut line, stays.
TEST_P(ReadTest, ParsesBytes) {
    EXPECT_EQ(ParseServerList(GetParam().bytes), GetParam().entries);
}

// numberedLines(12).substr(12) drops the 12 bytes of host1 and host2, which lets one row put those
// two lines among comments while still expecting host1 to host10.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "host" + std::to_string(i) + "\n";
    return text;
}

Entries numberedEntries(int count) {
    Entries entries;
    for (int i = 1; i <= count; ++i)
        entries.push_back("host" + std::to_string(i));
    return entries;
}

// A line longer than 254 bytes splits into 254-byte entries: 300 gives 254 and 46, and 1000 gives
// three of 254 and one of 238. A line of exactly 254 bytes gives no empty extra piece. Only ten
// entries load, so a 100000-byte line yields ten pieces. Ctrl+Z ends the text wherever it stands,
// even inside a comment. A NUL ends its entry and drops the rest of that line. Bytes are kept as
// they are, with no UTF-8 check.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadTest,
    testing::Values(
        ReadCase{"empty_file", "", {}}, ReadCase{"lf_lines", "a\nu:p@b/pub\n", {"a", "u:p@b/pub"}},
        ReadCase{"crlf_lines_read_as_lf", "a\r\nu:p@b/pub\r\n", {"a", "u:p@b/pub"}},
        ReadCase{"lone_cr_stays", "a\rb\nc\r\r\n", {"a\rb", "c\r"}},
        ReadCase{"twelve_lines_load_ten", numberedLines(12), numberedEntries(10)},
        ReadCase{"ten_lines_exactly", numberedLines(10), numberedEntries(10)},
        ReadCase{"line_of_300_gives_two",
                 std::string(300, 'x') + "\n",
                 {std::string(254, 'x'), std::string(46, 'x')}},
        ReadCase{"line_of_254_and_lf_gives_no_empty_second",
                 std::string(254, 'y') + "\n" + "next\n",
                 {std::string(254, 'y'), "next"}},
        ReadCase{"line_of_253_is_one", std::string(253, 'y') + "\n", {std::string(253, 'y')}},
        ReadCase{"ctrl_z_ends_text",
                 "a\nb\x1a"
                 "c\nd\n",
                 {"a", "b"}},
        ReadCase{"blank_line_is_skipped", "a\n\nb\n", {"a", "b"}},
        ReadCase{"last_line_without_line_end", "a\nlast", {"a", "last"}},
        ReadCase{"nul_ends_the_entry", std::string("ab\0cd\nx\n", 8), {"ab", "x"}},
        ReadCase{"crlf_counts_as_one_character",
                 std::string(253, 'z') + "\r\n" + "next\r\n",
                 {std::string(253, 'z'), "next"}},
        ReadCase{"crlf_right_after_a_full_piece_is_one_line_end",
                 std::string(254, 'z') + "\r\nnext\n",
                 {std::string(254, 'z'), "next"}},
        ReadCase{"invalid_utf8_and_binary_kept_as_bytes",
                 "caf\xE9.example\n\x01\x02\x1b[0m\x7f\x80\xff\xfe\n\xC3\n",
                 {"caf\xE9.example", "\x01\x02\x1b[0m\x7f\x80\xff\xfe", "\xC3"}},
        ReadCase{"nul_first_gives_no_entry", std::string("\0host\nx\n", 8), {"x"}},
        ReadCase{"ctrl_z_first_is_an_empty_file",
                 "\x1a"
                 "a\nb\n",
                 {}},
        ReadCase{"huge_line_gives_ten_full_pieces", std::string(100000, 'L') + "\n",
                 Entries(10, std::string(254, 'L'))},
        ReadCase{"line_of_1000_then_more_lines",
                 std::string(1000, 'M') + "\nnext\n",
                 {std::string(254, 'M'), std::string(254, 'M'), std::string(254, 'M'),
                  std::string(238, 'M'), "next"}},
        // Blank lines and comments: skipped whole, never counted among the ten entries.
        ReadCase{"comment_lines_skipped", "# servers\nhost1\n#host2\nhost3\n", {"host1", "host3"}},
        ReadCase{"indented_comments_skipped", "  # note\n\t#x\n \t # y\nhost\n", {"host"}},
        ReadCase{"lines_of_spaces_and_tabs_skipped", "a\n   \n\t\n \r\n\r\nb\n", {"a", "b"}},
        ReadCase{"hash_inside_an_entry_stays", "u:p#w@h/pub#1\nh #2\n", {"u:p#w@h/pub#1", "h #2"}},
        ReadCase{"leading_spaces_of_an_entry_stay", "  host\n", {"  host"}},
        ReadCase{"comment_with_crlf", "# c\r\nhost\r\n", {"host"}},
        ReadCase{"comment_as_last_line_without_line_end", "host\n# end", {"host"}},
        ReadCase{"only_comments_and_blanks", "# a\n\n#b\n   \n", {}},
        ReadCase{"long_comment_skipped_whole", "#" + std::string(600, 'c') + "\nhost\n", {"host"}},
        ReadCase{"comment_after_a_long_run_of_spaces",
                 std::string(300, ' ') + "# note\nhost\n",
                 {"host"}},
        ReadCase{"rest_of_a_long_line_that_looks_like_a_comment",
                 std::string(254, 'a') + "#b\nhost\n",
                 {std::string(254, 'a'), "host"}},
        ReadCase{"ten_entries_counted_among_comments",
                 "# list\n\n" + std::string("# one\nhost1\n\n# two\nhost2\n") +
                     numberedLines(12).substr(12) + "# end\n",
                 numberedEntries(10)},
        ReadCase{"ctrl_z_in_a_comment_ends_text",
                 "# a\x1a"
                 "\nhost\n",
                 {}},
        ReadCase{"lone_cr_before_ctrl_z_stays",
                 "host\r\x1a"
                 "x\n",
                 {"host\r"}}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Each test creates its own mkdtemp folder, so the repeated name list.fsl never clashes between
// tests; TearDown removes the folder recursively.
class ServerListFileTest : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zozevor-list-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string path(const char* name) const { return (m_dir / name).string(); }
    // A failed read returns a visible placeholder rather than stopping the test, so comparisons
    // inside loops still report which list went wrong.
    static std::string contents(const std::string& file) {
        const Result<std::string> bytes = ReadWholeFile(file);
        return bytes.ok() ? bytes.value() : "<unreadable>";
    }

    std::filesystem::path m_dir;
};

// Each list must save, match FormatServerList byte for byte, and parse back unchanged; a 253-byte
// entry saves, while 254 is refused in the next test.
TEST_F(ServerListFileTest, SavedListReadsBackTheSame) {
    const Entries lists[] = {{},
                             {" indented"},
                             {"a", "u:p@b/pub dir", "c\rd", "h/pub#1", "u:p#w@h"},
                             numberedEntries(10),
                             {std::string(253, 'w')}};
    for (const Entries& entries : lists) {
        ASSERT_TRUE(SaveServerList(path("list.fsl"), entries).ok());
        EXPECT_EQ(contents(path("list.fsl")), FormatServerList(entries));
        EXPECT_EQ(ParseServerList(contents(path("list.fsl"))), entries);
    }
}

// Every bad list must fail as Invalid and leave the file exactly "old\n". The lists cover an entry
// that is too long, one holding an LF, one ending in CR, one holding Ctrl+Z, an empty entry, a
// whitespace-only entry, and entries that start with # after optional blanks.
TEST_F(ServerListFileTest, EntryThatWouldNotReadBackIsRefusedBeforeWriting) {
    ASSERT_TRUE(SaveServerList(path("list.fsl"), {"old"}).ok());
    // Blank entries and entries that begin like a comment would be skipped when read.
    const Entries bad[] = {{"ok", std::string(254, 'x')},
                           {"a\nb"},
                           {"ends\r"},
                           {"z\x1a"},
                           {"ok", ""},
                           {" \t"},
                           {"#host"},
                           {"  # host"}};
    for (const Entries& entries : bad) {
        const Status saved = SaveServerList(path("list.fsl"), entries);
        ASSERT_FALSE(saved.ok());
        EXPECT_EQ(saved.error().code(), Error::Code::Invalid);
        EXPECT_EQ(contents(path("list.fsl")), "old\n");
    }
}

TEST_F(ServerListFileTest, FailedWriteLeavesTheOldFileAndNoLeftovers) {
    ASSERT_TRUE(SaveServerList(path("list.fsl"), {"old1", "old2"}).ok());
    // A file size limit makes the write itself fail (EFBIG), as a full disk would, even for
    // root, who ignores folder permissions.
    rlimit saved{};
    // SIGXFSZ is ignored so that exceeding the 4-byte limit makes the write fail instead of
    // killing the process. The limit and the handler are restored before any assertion, because a
    // failed ASSERT returns early.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const Status written = SaveServerList(path("list.fsl"), {"a-new-entry", "another"});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code(), Error::Code::Io);
    EXPECT_NE(written.error().text().find("large"), std::string::npos) << written.error().text();
    EXPECT_EQ(contents(path("list.fsl")), "old1\nold2\n");
    // The folder holding only list.fsl shows that no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(ServerListFileTest, MissingFolderIsAnIoError) {
    const Status saved = SaveServerList(path("no-such-folder/list.fsl"), {"x"});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code(), Error::Code::Io);
}

// The link stays a link, and the file it points to gets the new content.
TEST_F(ServerListFileTest, SaveThroughALinkReplacesItsTarget) {
    std::filesystem::create_directory(m_dir / "real");
    ASSERT_TRUE(SaveServerList(path("real/list.fsl"), {"old"}).ok());
    std::filesystem::create_symlink(m_dir / "real" / "list.fsl", m_dir / "link.fsl");
    ASSERT_TRUE(SaveServerList(path("link.fsl"), {"through", "link"}).ok());
    EXPECT_TRUE(std::filesystem::is_symlink(m_dir / "link.fsl"));
    EXPECT_EQ(contents(path("real/list.fsl")), "through\nlink\n");
}

// A mode set by chmod on the existing file survives the save that replaces it.
TEST_F(ServerListFileTest, SaveKeepsThePermissionsOfTheReplacedFile) {
    ASSERT_TRUE(SaveServerList(path("list.fsl"), {"a"}).ok());
    ASSERT_EQ(::chmod(path("list.fsl").c_str(), 0640), 0);
    ASSERT_TRUE(SaveServerList(path("list.fsl"), {"b"}).ok());
    struct stat info {};
    ASSERT_EQ(::stat(path("list.fsl").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A password in the list makes the file its owner's alone, new or replaced, whatever the umask.
TEST_F(ServerListFileTest, ListWithAPasswordIsReadableByItsOwnerOnly) {
    // Under umask 022 a new file would be 0644. Any entry with a colon followed later by an at
    // sign, even with an empty password, must give 0600. An entry without one keeps 0644, so
    // host:port stays readable. Each case runs on a fresh file and again over a 0644 file.
    const mode_t oldMask = ::umask(022);
    struct Case {
        std::vector<std::string> entries;
        mode_t mode;
    };
    for (const Case& c : {Case{{"a", "u:secret@h/pub"}, 0600}, Case{{"ftp://u:secret@h"}, 0600},
                          Case{{"u:@h"}, 0600}, Case{{"a", "u@h", "127.0.0.1:2121"}, 0644}}) {
        for (const bool replace : {false, true}) {
            const std::string file = path("list.fsl");
            ::unlink(file.c_str());
            if (replace) {
                ASSERT_TRUE(SaveServerList(file, {"old"}).ok());
                ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
            }
            ASSERT_TRUE(SaveServerList(file, c.entries).ok());
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, c.mode) << c.entries.back() << " replace " << replace;
        }
    }
    ::umask(oldMask);
}

TEST_F(ServerListFileTest, UnreadableFileIsAnIoError) {
    const Result<std::string> bytes = ReadWholeFile(path("missing.fsl"));
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().code(), Error::Code::Io);
}

TEST_F(ServerListFileTest, AFolderIsNoListFile) {
    // Linux opens a folder for reading; reading it as an empty file would empty the list.
    std::filesystem::create_directory(m_dir / "folder.fsl");
    const Result<std::string> bytes = ReadWholeFile(path("folder.fsl"));
    ASSERT_FALSE(bytes.ok());
    EXPECT_EQ(bytes.error().code(), Error::Code::Io);
    EXPECT_NE(bytes.error().text().find("directory"), std::string::npos) << bytes.error().text();
}

// /dev/zero never ends, so the read must stop at kListFileReadLimit or more but under twice that;
// its NULs parse to no entries.
TEST_F(ServerListFileTest, AnEndlessFileIsReadOnlyUpToTheLimit) {
    // A device that never ends, and whose NULs make no entry: the reading must stop by itself.
    const Result<std::string> bytes = ReadWholeFile("/dev/zero");
    ASSERT_TRUE(bytes.ok());
    EXPECT_GE(bytes.value().size(), kListFileReadLimit);
    EXPECT_LT(bytes.value().size(), 2 * kListFileReadLimit);
    EXPECT_EQ(ParseServerList(bytes.value()), Entries{});
}

// Ten entries followed by three limits of filler: the read ends soon after the tenth entry, well
// under the limit.
TEST_F(ServerListFileTest, ReadingStopsOnceTenEntriesAreRead) {
    std::string text = numberedLines(10);
    const std::size_t tenEntries = text.size();
    text += std::string(3 * kListFileReadLimit, 'x');
    std::ofstream(path("long.fsl"), std::ios::binary) << text;
    const Result<std::string> bytes = ReadWholeFile(path("long.fsl"));
    ASSERT_TRUE(bytes.ok());
    EXPECT_GE(bytes.value().size(), tenEntries);
    EXPECT_LT(bytes.value().size(), kListFileReadLimit);
    EXPECT_EQ(ParseServerList(bytes.value()), numberedEntries(10));
}

// 2000 comment lines come first, and reading must not stop before the ten entries that follow
// them.
TEST_F(ServerListFileTest, LongCommentsBeforeTheEntriesAreReadPast) {
    // Comments do not count: entries after many of them still load.
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "# a comment line about the servers below, number " + std::to_string(i) + "\n";
    text += numberedLines(12);
    std::ofstream(path("commented.fsl"), std::ios::binary) << text;
    const Result<std::string> bytes = ReadWholeFile(path("commented.fsl"));
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(ParseServerList(bytes.value()), numberedEntries(10));
}

// The whole parse keeps the CR before Ctrl+Z in last and drops everything after the Ctrl+Z. Piece
// sizes 1 to 7 split CRLF, comments and the Ctrl+Z across feeds.
TEST(ServerListReaderTest, BytesInAnyPiecesReadAsAWhole) {
    // CR LF, Ctrl+Z and comments split across the pieces a file arrives in.
    const std::string text = "# c\r\nhost1\r\n  #x\r\n" + std::string(300, 'y') +
                             "\r\nlast\r\x1a"
                             "ignored\n";
    const Entries whole = ParseServerList(text);
    EXPECT_EQ(whole, (Entries{"host1", std::string(254, 'y'), std::string(46, 'y'), "last\r"}));
    for (std::size_t size = 1; size <= 7; ++size) {
        ServerListReader reader;
        // The loop stops as soon as feed returns false, as after Ctrl+Z, and finish must still
        // return the same entries as the whole parse.
        for (std::size_t at = 0; at < text.size() && reader.feed(text.substr(at, size));)
            at += size;
        EXPECT_EQ(reader.finish(), whole) << "pieces of " << size;
    }
}

} // namespace
} // namespace zozevor
