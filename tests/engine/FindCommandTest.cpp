// zozevor-find as a user runs it, against real servers (pyftpdlib, vsftpd) serving the
// standard tree and against our misbehaving server: exact output, exit status, Ctrl+C.

#include "FindProgram.h"
#include "common/Version.h"
#include "fixtures/FtpServers.h"
#include "results/FileCategory.h"
#include "results/SizeText.h"
#include "search/TrustFile.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

// Runs the zozevor-find program as a child process through RunFind and checks its exact rows, its
// messages and its exit status. The servers are pyftpdlib and vsftpd serving the shared standard
// tree or a tree the test writes itself, plus a misbehaving server picked by scenario name. Each
// parameterized suite pairs a case struct with a PrintTo and an instance-naming lambda, so
// failures and test names show the case's name. Expected rows are written by hand, modelled by
// ModelRows from the served folder on disk, or built with the same FormatSizeText and
// ResultRowCategory the program's rows are checked against. Tests that touch HOME or the trust
// file construct a UserFolders before any run.
extern char** environ;

namespace zozevor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;
using testing::FindRun;
using testing::RunFind;
using testing::RunProgram;
using testing::Spawn;

std::vector<std::string> Server(const testing::FtpServer& server, std::string entry) {
    return {"--port", std::to_string(server.port()), std::move(entry)};
}

// Takes the left list by value and appends the right one to that copy, so neither caller's vector
// changes. This lets option lists be chained as in {"--pattern", "*.txt"} + search().
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The rows a depth-first walk of the served folder gives for a server that lists names in
// byte order: a folder's own matches first, then its subfolders, in order; dot-folders are
// reported like files (with the size the server gives them: the folder's own) and never
// entered. dotFiles false: the server does not list names beginning with ".".
void ModelWalk(const fs::path& folder, const std::string& prefix, const std::string& pattern,
               bool dotFiles, std::vector<std::string>& rows);

// Any pattern other than "*" is treated as "*.txt": a name matches when its last four bytes are
// exactly ".txt", case-sensitive. So "notes.TXT" would not match, and ".txt" on its own (size 4)
// does.
bool Matches(const std::string& name, const std::string& pattern) {
    // Only the two patterns these tests use.
    if (pattern == "*")
        return true;
    // The size check keeps compare's start position from wrapping below zero for names shorter
    // than the suffix.
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
}

std::string RowText(const std::string& location, std::uint64_t size) {
    return location + "\t" + FormatSizeText(size) + "\t" +
           std::string(FileCategoryName(ResultRowCategory(location, size)));
}

void ModelWalk(const fs::path& folder, const std::string& prefix, const std::string& pattern,
               bool dotFiles, std::vector<std::string>& rows) {
    // Names are gathered first and sorted, because directory_iterator gives no order and the model
    // must follow a server that lists in byte order.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // char_traits<char> compares bytes as unsigned, so this is byte order: " lead.txt" (leading
    // space) sorts before "readme.txt", and "pub.old" before any name that starts with "pub"
    // followed by a later byte.
    std::sort(names.begin(), names.end());
    std::vector<std::string> subfolders;
    for (const std::string& name : names) {
        // The skip happens before lstat. A server that hides dot names therefore yields no row for
        // a dot-folder either, not even the file-like row it would otherwise get.
        if (!dotFiles && name.front() == '.')
            continue;
        // Zero-initialised, then filled by lstat rather than stat. A symbolic link is judged as
        // the link itself, so a link to a folder is not entered and is reported, if it matches,
        // with the link's own size.
        struct stat info {};
        ::lstat((folder / name).c_str(), &info);
        // A dot-folder fails this test and falls through to the else branch. It is then matched
        // like a file and reported with the st_size of the folder entry.
        if (S_ISDIR(info.st_mode) && name.front() != '.') {
            // Subfolders are only remembered here, so every row of this folder is pushed before
            // any row from below it.
            subfolders.push_back(name);
        } else if (Matches(name, pattern)) {
            rows.push_back(RowText(prefix + "/" + name, static_cast<std::uint64_t>(info.st_size)));
        }
    }
    // Recursing in sorted order after the loop gives the depth-first order: all of /docs, then all
    // of /more, and so on.
    for (const std::string& name : subfolders)
        ModelWalk(folder / name, prefix + "/" + name, pattern, dotFiles, rows);
}

std::vector<std::string> ModelRows(const fs::path& root, const std::string& serverText,
                                   const std::string& pattern, bool dotFiles) {
    std::vector<std::string> rows;
    ModelWalk(root, serverText, pattern, dotFiles, rows);
    return rows;
}

// The rows of "*.txt" over the standard tree, in the order of a server that sorts its
// listings: written out by hand, as a user would read them.
const std::vector<std::string> kTxtRows = {
    "127.0.0.1/ lead.txt\t10 bytes\tdocument",
    "127.0.0.1/readme.txt\t1023 bytes\tdocument",
    "127.0.0.1/docs/manual.txt\t4 Kbytes\tdocument",
    "127.0.0.1/docs/a b/c d.txt\t1 bytes\tdocument",
    "127.0.0.1/more/music.mp3.txt\t10 bytes\tdocument",
    "127.0.0.1/pub/notes  two.txt\t1 bytes\tdocument",
    "127.0.0.1/pub/music/live/setlist.txt\t120 bytes\tdocument",
    "127.0.0.1/pub.old/notes.txt\t1 bytes\tdocument",
};

// Rows of one folder come before those of its subfolders, and each folder's subtree is one
// unbroken stretch: the order of a depth-first walk, whatever order the server lists in.
void ExpectDepthFirst(const std::vector<std::string>& rows) {
    std::vector<std::string> folders;
    for (const std::string& row : rows) {
        const std::string location = row.substr(0, row.find('\t'));
        folders.push_back(location.substr(0, location.rfind('/')));
    }
    // Compares each row with every later one, so the check is quadratic in the number of rows; the
    // standard tree's row counts keep that small.
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Once the walk has left a folder's subtree it never comes back into it.
        bool left = false;
        for (std::size_t j = i + 1; j < folders.size(); ++j) {
            const bool inside =
                folders[j] == folders[i] || folders[j].rfind(folders[i] + "/", 0) == 0;
            // After the first later row outside folder i's subtree, any later row back inside it
            // fails the next check.
            if (!inside)
                left = true;
            EXPECT_FALSE(left && inside) << rows[j] << " comes back into " << folders[i];
            // A later row in folder i itself must come straight after another row of folder i. The
            // sequence docs, docs/a b, docs fails here because a subfolder row sits between.
            // Because j starts at i + 1, j - 1 is at least i and always a valid index.
            EXPECT_FALSE(folders[j] == folders[i] && folders[j - 1] != folders[i])
                << rows[j] << " comes after a row of a subfolder";
        }
    }
}

// root() is static, so parameter tables and helpers such as ModelRows can reach the shared
// standard tree without a test object. Each test starts its own server on that tree.
class StandardTreeFolder : public ::testing::Test {
protected:
    static const fs::path& root() { return testing::SharedStandardTree(); }
};

// One kind of server serving the standard tree, and how it lists.
struct ServerKind {
    // Printed by PrintTo and used as the instance name, so it may hold only letters, digits and
    // underscores, as gtest requires of parameter names.
    const char* name;
    // When true, the server is vsftpd and the pyftpdlib field is ignored by SetUp.
    bool vsftpd;
    // Its user and password also decide the entry and the server text of the run, even though
    // vsftpd kinds leave them empty.
    testing::PyftpdlibOptions pyftpdlib;
    bool active;         // --active
    bool sortedListings; // every listing the client can get is in byte order
    bool dotFiles;       // names beginning with "." are listed
};

// gtest finds this overload by argument-dependent lookup and prints the kind's name in failure
// messages, instead of the struct's raw bytes.
void PrintTo(const ServerKind& kind, std::ostream* os) {
    *os << kind.name;
}

// The server is anonymous exactly when no user is given. So Pyftpdlib(true) is an anonymous MLSD
// server, and Pyftpdlib(true, "alice", "s3cret") accepts only that account.
testing::PyftpdlibOptions Pyftpdlib(bool mlsd, std::string user = {}, std::string password = {}) {
    testing::PyftpdlibOptions options;
    options.mlsd = mlsd;
    options.user = std::move(user);
    options.password = std::move(password);
    options.anonymous = options.user.empty();
    return options;
}

// Each test gets a fresh server started in SetUp from its ServerKind. m_server owns it, and
// resetting m_server stops it.
class FindOnRealServers : public StandardTreeFolder,
                          public ::testing::WithParamInterface<ServerKind> {
protected:
    void SetUp() override {
        // GetParam is available in SetUp, so the same fixture starts either kind of server.
        const ServerKind& kind = GetParam();
        // Both starters return an owning pointer. A null result means the server could not be
        // started, which the next line turns into a failure.
        m_server = kind.vsftpd ? testing::StartVsftpd(root())
                               : testing::StartPyftpdlib(root(), kind.pyftpdlib);
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a null
        // server.
        ASSERT_NE(m_server, nullptr);
        // The entry logs in with the password; every line and row names the server without it.
        m_entry = kind.pyftpdlib.user.empty()
                      ? std::string("127.0.0.1")
                      : kind.pyftpdlib.user + ":" + kind.pyftpdlib.password + "@127.0.0.1";
        m_serverText = kind.pyftpdlib.user.empty() ? m_entry : kind.pyftpdlib.user + "@127.0.0.1";
    }
    // The arguments that search the server, with the entry's start directory.
    std::vector<std::string> search(const std::string& startDirectory = {}) const {
        std::vector<std::string> arguments = Server(*m_server, m_entry + startDirectory);
        // Only the active kinds add --active, placed at the front of the arguments.
        if (GetParam().active)
            arguments.insert(arguments.begin(), "--active");
        return arguments;
    }
    std::vector<std::string> withServerText(std::vector<std::string> rows) const {
        for (std::string& row : rows)
            row.replace(0, std::string("127.0.0.1").size(), m_serverText);
        return rows;
    }

    // Owns the running server; reset to stop it while the fixture is still alive.
    std::unique_ptr<testing::FtpServer> m_server;
    // The entry as given on the command line, password included.
    std::string m_entry;
    // How rows and messages name the server.
    std::string m_serverText;
};

// Sorted servers must give kTxtRows in exact order. The others only the same set, with
// ExpectDepthFirst still checking that each folder's rows form one stretch.
TEST_P(FindOnRealServers, FindsTextFilesInWalkOrder) {
    const FindRun run = RunFind(std::vector<std::string>{"--pattern", "*.txt"} + search());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (GetParam().sortedListings)
        EXPECT_THAT(run.rows(), ElementsAreArray(withServerText(kTxtRows)));
    else
        EXPECT_THAT(run.rows(), UnorderedElementsAreArray(withServerText(kTxtRows)));
    ExpectDepthFirst(run.rows());
    // The fourth line's count of 8 is the number of rows in kTxtRows.
    EXPECT_THAT(run.messages(), ElementsAre("Connecting to the " + m_serverText + "...",
                                            "Login OK! Searching on " + m_serverText + "...",
                                            "Search finished on server " + m_serverText + "!",
                                            "Search finished, 8 files found!"));
    // Only the named account has a password. It must appear in neither stream, even though it was
    // on the command line.
    if (!GetParam().pyftpdlib.password.empty()) {
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr(GetParam().pyftpdlib.password)));
        EXPECT_THAT(run.err, ::testing::Not(HasSubstr(GetParam().pyftpdlib.password)));
    }
}

// The expected rows come from the model walk of the served folder. dotFiles keeps vsftpd's
// unlisted dot names out of the expectation.
TEST_P(FindOnRealServers, FindsEveryNameWithStar) {
    const FindRun run = RunFind(std::vector<std::string>{"--pattern", "*"} + search());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> expected =
        ModelRows(root(), m_serverText, "*", GetParam().dotFiles);
    if (GetParam().sortedListings)
        EXPECT_THAT(run.rows(), ElementsAreArray(expected));
    else
        EXPECT_THAT(run.rows(), UnorderedElementsAreArray(expected));
    ExpectDepthFirst(run.rows());
    // Spot checks across size units and categories: a large file shown in Mbytes, an upper-case
    // ".MP3" still "other", and ".exe" as "program".
    EXPECT_THAT(run.rows(),
                ::testing::Contains(m_serverText + "/pub.old/image.iso\t5120 Mbytes\tother"));
    EXPECT_THAT(run.rows(), ::testing::Contains(m_serverText + "/x.MP3\t1 Kbytes\tother"));
    EXPECT_THAT(run.rows(), ::testing::Contains(m_serverText + "/setup.exe\t1 Mbytes\tprogram"));
    EXPECT_EQ(run.messages().back(),
              "Search finished, " + std::to_string(expected.size()) + " files found!");
}

// With a start directory, only the subtree below it is walked, and the first message names the
// server together with that directory.
TEST_P(FindOnRealServers, StartsInTheEntrysStartDirectory) {
    const FindRun run =
        RunFind(std::vector<std::string>{"--pattern", "*.txt"} + search("/pub/music"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.rows(), ElementsAre(m_serverText + "/pub/music/live/setlist.txt\t120 "
                                                       "bytes\tdocument"));
    EXPECT_EQ(run.messages().front(), "Connecting to the " + m_serverText + "/pub/music...");
}

// A missing start directory gives status 1, no rows, and exactly three messages: connecting, the
// folder that can't be opened, and a count of 0.
TEST_P(FindOnRealServers, StartDirectoryThatDoesNotExistIsSaidAndNothingElseIsSearched) {
    const FindRun run = RunFind(std::vector<std::string>{"--pattern", "*.txt"} + search("/nope"));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.rows(), ::testing::IsEmpty());
    EXPECT_THAT(run.messages(),
                ElementsAre("Connecting to the " + m_serverText + "/nope...",
                            "Can't open the folder /nope on server " + m_serverText + "!",
                            "Search finished, 0 files found!"));
}

// Two live runs go first: one saving the listing while searching "*.txt", one searching "*"
// without saving. After the server is stopped, each pattern is rerun from the saved file and must
// print byte for byte what its live run printed. The "*" case shows that the saved listing holds
// every name, not only the "*.txt" matches.
TEST_P(FindOnRealServers, SavedListingIsSearchedWithoutTheServerWithTheSameOutput) {
    const testing::TempDir folder;
    const std::string listing = (folder.path() / "listing.jsonl").string();
    const FindRun saved = RunFind(
        std::vector<std::string>{"--pattern", "*.txt", "--save-listing", listing} + search());
    ASSERT_FALSE(saved.timedOut);
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const FindRun everything = RunFind(std::vector<std::string>{"--pattern", "*"} + search());
    ASSERT_EQ(everything.exitCode, 0) << everything.err;
    m_server.reset(); // from here on no server answers

    // Loops over both live runs by address. The pointer comparison on the next line picks the
    // pattern that run used.
    for (const FindRun* live : {&saved, &everything}) {
        const std::string pattern = live == &saved ? "*.txt" : "*";
        const FindRun run = RunFind({"--from-listing", listing, "--pattern", pattern});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Compares the whole standard output, so order, escaping and size texts must all match the
        // live run.
        EXPECT_EQ(run.out, live->out) << "pattern " << pattern;
        ASSERT_FALSE(run.messages().empty());
        EXPECT_EQ(run.messages().back(), live->messages().back());
        // A run from a listing writes exactly two messages: the line naming the listing's time and
        // server, and the final count.
        ASSERT_EQ(run.messages().size(), 2u) << run.err;
        // The time is matched by shape only: four-digit year, month, day, a "T", eight characters
        // of digits and colons, and "Z". The named-account kind is the only one with a user, so
        // "alice" can be written out here.
        EXPECT_THAT(run.messages()[0],
                    ::testing::MatchesRegex("Searched the listing of "
                                            "[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z on server " +
                                            std::string(GetParam().pyftpdlib.user.empty()
                                                            ? "127\\.0\\.0\\.1"
                                                            : "alice@127\\.0\\.0\\.1")));
    }
}

// Field order: name, vsftpd, pyftpdlib options, active, sortedListings, dotFiles. Both MLSD kinds
// are marked unsorted, the LIST and vsftpd kinds sorted, and only the vsftpd kinds hide dot names.
INSTANTIATE_TEST_SUITE_P(
    Servers, FindOnRealServers,
    ::testing::Values(
        ServerKind{"pyftpdlib_mlsd_passive", false, Pyftpdlib(true), false, false, true},
        ServerKind{"pyftpdlib_list_passive", false, Pyftpdlib(false), false, true, true},
        ServerKind{"pyftpdlib_list_active", false, Pyftpdlib(false), true, true, true},
        ServerKind{"pyftpdlib_named_account", false, Pyftpdlib(true, "alice", "s3cret"), false,
                   false, true},
        ServerKind{"vsftpd_passive", true, {}, false, true, false},
        ServerKind{"vsftpd_active", true, {}, true, true, false}),
    [](const ::testing::TestParamInfo<ServerKind>& info) { return info.param.name; });

class FindSorted : public StandardTreeFolder {};

TEST_F(FindSorted, PrintsRowsOnlyAfterTheRunInTheOrderOfTheClickedColumn) {
    // One pyftpdlib server serves both sorted runs of this test.
    auto server = testing::StartPyftpdlib(root());
    ASSERT_NE(server, nullptr);
    const std::vector<std::string> search =
        std::vector<std::string>{"--pattern", "*.txt"} + Server(*server, "127.0.0.1");

    // By location, as traced in the comment above the test.
    const FindRun byFiles = RunFind(std::vector<std::string>{"--sort", "files"} + search);
    EXPECT_EQ(byFiles.exitCode, 0) << byFiles.err;
    EXPECT_THAT(byFiles.rows(), ElementsAre("127.0.0.1/ lead.txt\t10 bytes\tdocument",
                                            "127.0.0.1/docs/a b/c d.txt\t1 bytes\tdocument",
                                            "127.0.0.1/docs/manual.txt\t4 Kbytes\tdocument",
                                            "127.0.0.1/more/music.mp3.txt\t10 bytes\tdocument",
                                            "127.0.0.1/pub.old/notes.txt\t1 bytes\tdocument",
                                            "127.0.0.1/pub/music/live/setlist.txt\t120 "
                                            "bytes\tdocument",
                                            "127.0.0.1/pub/notes  two.txt\t1 bytes\tdocument",
                                            "127.0.0.1/readme.txt\t1023 bytes\tdocument"));

    // The same search again, ordered by size instead of location.
    const FindRun bySize = RunFind(std::vector<std::string>{"--sort", "size"} + search);
    EXPECT_EQ(bySize.exitCode, 0) << bySize.err;
    const std::vector<std::string> rows = bySize.rows();
    ASSERT_EQ(rows.size(), 8u);
    // Equal sizes may come in any order; the sizes must not decrease.
    std::vector<std::string> sizes;
    for (const std::string& row : rows)
        sizes.push_back(row.substr(row.find('\t') + 1, row.rfind('\t') - row.find('\t') - 1));
    EXPECT_THAT(sizes, ElementsAre("1 bytes", "1 bytes", "1 bytes", "10 bytes", "10 bytes",
                                   "120 bytes", "1023 bytes", "4 Kbytes"));
    // Sorting must neither drop nor change rows: the set is still exactly kTxtRows.
    EXPECT_THAT(rows, UnorderedElementsAreArray(kTxtRows));
}

TEST_F(FindSorted, ReadsTheListFileBeforeTheArguments) {
    auto server = testing::StartPyftpdlib(root());
    ASSERT_NE(server, nullptr);
    testing::TempDir folder;
    const fs::path list = folder.path() / "servers.fsl";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the run reads it.
    std::ofstream(list) << "127.0.0.1/pub.old\r\n127.0.0.1/docs\n";
    // --port applies to every entry here, the ones from the list file included, since all three
    // reach the same server.
    const FindRun run = RunFind({"--pattern", "*.txt", "--sort", "files", "--list", list.string(),
                                 "--port", std::to_string(server->port()), "127.0.0.1/more"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.rows(), ElementsAre("127.0.0.1/docs/a b/c d.txt\t1 bytes\tdocument",
                                        "127.0.0.1/docs/manual.txt\t4 Kbytes\tdocument",
                                        "127.0.0.1/more/music.mp3.txt\t10 bytes\tdocument",
                                        "127.0.0.1/pub.old/notes.txt\t1 bytes\tdocument"));
    const std::vector<std::string> lines = run.messages();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 1),
                ElementsAre("Connecting to the 127.0.0.1/pub.old..."));
    EXPECT_EQ(lines.back(), "Search finished, 4 files found!");
}

// Skipped lines: a comment, an empty line, an indented comment, a tab-only line, and a final
// "#end" with no newline. Only the docs entry is searched.
TEST_F(FindSorted, SkipsBlankAndCommentLinesOfTheListFile) {
    auto server = testing::StartPyftpdlib(root());
    ASSERT_NE(server, nullptr);
    testing::TempDir folder;
    const fs::path list = folder.path() / "servers.fsl";
    std::ofstream(list) << "# the documentation server\n\n  # indented\n127.0.0.1/docs\r\n\t\n#end";
    const FindRun run = RunFind({"--pattern", "*.txt", "--sort", "files", "--list", list.string(),
                                 "--port", std::to_string(server->port())});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.rows(), ElementsAre("127.0.0.1/docs/a b/c d.txt\t1 bytes\tdocument",
                                        "127.0.0.1/docs/manual.txt\t4 Kbytes\tdocument"));
    const std::vector<std::string> lines = run.messages();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Connecting to the 127.0.0.1/docs...");
    // No message may contain '#', so no comment line was taken for a server.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find('#'), std::string::npos) << line;
}

// Paths and patterns far beyond the 255 characters of a name: ten folders of 100 characters
// lead to a file of 240, and a chain of 90 folders (inside the walk's depth bound) to deep.txt.
std::string LongFolderPath() {
    // Ten segments, each a letter followed by 99 dashes, make 100 characters. With the nine "/"
    // between them the path is 1,009 characters long.
    std::string path;
    for (char letter = 'a'; letter < 'a' + 10; ++letter) {
        if (!path.empty())
            path += '/';
        path += letter;
        path.append(99, '-');
    }
    return path;
}

std::string DeepFolderPath() {
    // "deep" followed by 89 "/n" makes 90 folders in a chain of 182 characters, with deep.txt
    // below the last one.
    std::string path = "deep";
    for (int level = 1; level < 90; ++level)
        path += "/n";
    return path;
}

// 236 + 4 = 240 characters, within the 255 a single name may have.
const std::string kLongName = std::string(236, 'L') + ".txt";

// 300 characters: the long name with a "*" after each of its first 60 characters.
std::string PatternOf300() {
    // Each "*" may match nothing, so the 300-character pattern still matches the 240-character
    // name it was built from: 240 + 60 stars = 300, checked at the start of the test.
    std::string pattern;
    for (std::size_t i = 0; i < kLongName.size(); ++i)
        pattern += i < 60 ? kLongName.substr(i, 1) + "*" : kLongName.substr(i, 1);
    return pattern;
}

// 1,000 characters that no name on any server can match: longer than any name there is.
std::string PatternOf1000() {
    // 1 + 998 + 1 = 1,000. The pattern needs at least 998 name characters, more than any name
    // there can have.
    return "*" + std::string(998, 'L') + "*";
}

// One case of the table: a pattern and the files, relative to the served folder, it must find.
struct LongCase {
    const char* name;
    std::string pattern;
    std::vector<std::string> rows; // relative paths of the files found
};

void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

// The tree is written once for the whole suite into a TempDir created in SetUpTestSuite and
// deleted in TearDownTestSuite. Each test starts its own servers on it.
class FindLongPaths : public ::testing::TestWithParam<LongCase> {
protected:
    static void SetUpTestSuite() {
        s_folder = new testing::TempDir();
        // Each pair is a relative path and a size: 7 bytes for the long name, 1 for short.dat, 3
        // for deep.txt.
        testing::WriteTree(s_folder->path(), {{LongFolderPath() + "/" + kLongName, 7},
                                              {LongFolderPath() + "/short.dat", 1},
                                              {DeepFolderPath() + "/deep.txt", 3}});
    }
    static void TearDownTestSuite() {
        delete s_folder;
        s_folder = nullptr;
    }
    static testing::TempDir* s_folder;
};
testing::TempDir* FindLongPaths::s_folder = nullptr;

TEST_P(FindLongPaths, AreWalkedAndMatchedWhole) {
    ASSERT_EQ(PatternOf300().size(), 300u);
    std::vector<std::string> expected;
    for (const std::string& path : GetParam().rows)
        expected.push_back(RowText("127.0.0.1/" + path, fs::file_size(s_folder->path() / path)));
    // Both servers are tried in turn inside one test. SCOPED_TRACE labels every failure with the
    // server it came from.
    for (const bool vsftpd : {false, true}) {
        SCOPED_TRACE(vsftpd ? "vsftpd" : "pyftpdlib");
        auto server = vsftpd ? testing::StartVsftpd(s_folder->path())
                             : testing::StartPyftpdlib(s_folder->path());
        ASSERT_NE(server, nullptr);
        const FindRun run = RunFind(std::vector<std::string>{"--pattern", GetParam().pattern} +
                                    Server(*server, "127.0.0.1"));
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_THAT(run.rows(), UnorderedElementsAreArray(expected));
        EXPECT_EQ(run.messages().back(),
                  "Search finished, " + std::to_string(expected.size()) + " files found!");
        // No message may say a part was "not searched", so neither the long path nor the deep
        // chain was cut off.
        EXPECT_THAT(run.err, ::testing::Not(HasSubstr("not searched"))) << "nothing was cut off";
    }
}

// The third case expects no rows at all, so only the final count of 0 and status 0 are checked for
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, FindLongPaths,
    ::testing::Values(LongCase{"txt_at_the_end_of_long_and_deep_paths",
                               "*.txt",
                               {LongFolderPath() + "/" + kLongName,
                                DeepFolderPath() + "/deep.txt"}},
                      LongCase{"pattern_of_300_matches_the_long_name",
                               PatternOf300(),
                               {LongFolderPath() + "/" + kLongName}},
                      LongCase{"pattern_of_1000_matches_nothing", PatternOf1000(), {}}),
    [](const ::testing::TestParamInfo<LongCase>& info) { return info.param.name; });

// pyftpdlib accepts only alice with "s3cret"; the run logs in with "wrong", so the refusal comes
// from the server itself.
TEST(FindFailures, RefusedLogInShowsTheServersOwnWords) {
    testing::TempDir folder;
    testing::PyftpdlibOptions options;
    options.anonymous = false;
    options.user = "alice";
    options.password = "s3cret";
    auto server = testing::StartPyftpdlib(folder.path(), options);
    ASSERT_NE(server, nullptr);
    const FindRun run = RunFind(Server(*server, "alice:wrong@127.0.0.1"));
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> lines = run.messages();
    ASSERT_EQ(lines.size(), 3u) << run.err;
    EXPECT_EQ(lines[0], "Connecting to the alice@127.0.0.1...");
    // The server's reply, not our words, after the server it came from.
    const std::string named = "alice@127.0.0.1: 530 ";
    // Only the prefix is fixed: the server name without the password, then the 530 reply code. The
    // rest of the line is whatever text the server sent.
    EXPECT_EQ(lines[1].substr(0, named.size()), named);
    EXPECT_EQ(lines[2], "Search finished, 0 files found!");
}

// The bad server's multi-line reply keeps its CR LF breaks, shown as the literal escapes \r\n on
// one line. Status is 1.
TEST(FindFailures, MultiLineRefusalIsShownWholeOnOneLine) {
    auto server = testing::StartBadServer("refuse-login-multiline");
    ASSERT_NE(server, nullptr);
    const FindRun run = RunFind(Server(*server, "127.0.0.1"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.messages(),
                ElementsAre("Connecting to the 127.0.0.1...",
                            "127.0.0.1: 530-Login incorrect.\\r\\n530-Second line.\\r\\n530 Bye.",
                            "Search finished, 0 files found!"));
}

// With several servers refusing, each refusal says whose it is (two entries of one server
// here: the entries' user names tell them apart).
TEST(FindFailures, RefusalsOfSeveralServersNameTheirServers) {
    // Both entries reach this one server; their users a and b tell their refusals apart.
    auto server = testing::StartBadServer("refuse-login");
    ASSERT_NE(server, nullptr);
    const FindRun run =
        RunFind({"--port", std::to_string(server->port()), "a:x@127.0.0.1", "b:y@127.0.0.1/pub"});
    EXPECT_EQ(run.exitCode, 1);
    // IsSupersetOf allows the connecting and final lines around the two refusals, in any order.
    EXPECT_THAT(run.messages(),
                ::testing::IsSupersetOf(std::vector<std::string>{
                    "a@127.0.0.1: 530 Login incorrect.", "b@127.0.0.1: 530 Login incorrect."}));
}

TEST(FindFailures, ServersThatCannotBeReachedAreNamed) {
    const std::string port = std::to_string(testing::UnusedPort());
    // The longest entry there may be: its whole host is named, nothing cut.
    const std::string longest(255, 'h');
    const FindRun run =
        RunFind({"--port", port, testing::kUnresolvableHost + "/pub", "127.0.0.1", longest});
    EXPECT_EQ(run.exitCode, 1);
    // No row is printed when no server is reached.
    EXPECT_TRUE(run.out.empty());
    EXPECT_THAT(
        run.messages(),
        ::testing::IsSupersetOf(std::vector<std::string>{
            "Can't connect to " + testing::kUnresolvableHost + "!", "Can't connect to 127.0.0.1!",
            "Connecting to the " + longest + "...", "Can't connect to " + longest + "!"}));
    // The final count is always the last message.
    EXPECT_EQ(run.messages().back(), "Search finished, 0 files found!");
}

// The unresolvable entry gives status 1, yet the reachable server's row is still printed.
TEST(FindFailures, OneFailingServerMakesTheStatusOneButTheOthersAreSearched) {
    testing::TempDir folder;
    testing::WriteTree(folder.path(), {{"a.txt", 5}});
    auto server = testing::StartPyftpdlib(folder.path());
    ASSERT_NE(server, nullptr);
    const FindRun run = RunFind(
        {"--port", std::to_string(server->port()), "127.0.0.1", testing::kUnresolvableHost});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.rows(), ElementsAre("127.0.0.1/a.txt\t5 bytes\tdocument"));
}

// One refused command line: its arguments and a text its first message must contain.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    // Matched as a substring, not as the whole line.
    std::string complaint;
    bool usage = true; // a usage error, which says where to read more; not a file that failed
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class FindUsage : public ::testing::TestWithParam<UsageCase> {};

// One line of complaint, and for a usage error one line saying where to read more: not the
// whole usage text.
TEST_P(FindUsage, IsRefusedWithStatusTwo) {
    // Status 2 means the arguments were refused; nothing may go to standard output.
    const FindRun run = RunFind(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.empty());
    const std::vector<std::string> lines = run.messages();
    // A usage error gives two lines, a file that failed to open gives one.
    ASSERT_EQ(lines.size(), GetParam().usage ? 2u : 1u) << run.err;
    // rfind at position 0 is a starts-with test: the complaint begins with the program's name.
    EXPECT_EQ(lines[0].rfind("zozevor-find: ", 0), 0u) << run.err;
    EXPECT_THAT(lines[0], HasSubstr(GetParam().complaint));
    if (GetParam().usage) {
        EXPECT_EQ(lines[1], "Try 'zozevor-find --help' for more information.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindUsage,
    ::testing::Values(
        UsageCase{"no_server", {"--pattern", "*"}, "no FTP server given"},
        UsageCase{"eleven_servers",
                  {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9", "h10", "h11"},
                  "at most 10"},
        UsageCase{"entry_over_255_characters", {std::string(256, 'h')}, "at most 255"},
        UsageCase{"entry_over_255_bytes_of_two_byte_letters",
                  {[] {
                      // 128 two-byte sequences make 256 bytes but only 128 letters, so the limit
                      // is counted in bytes, as the complaint says.
                      std::string entry;
                      for (int i = 0; i < 128; ++i)
                          entry += "\xC3\xA9";
                      return entry;
                  }()},
                  "256 bytes long; at most 255 bytes"},
        UsageCase{"port_zero", {"--port", "0", "h"}, "1 to 65535"},
        UsageCase{"port_too_large", {"--port", "65536", "h"}, "1 to 65535"},
        UsageCase{"port_not_a_number", {"--port", "21x", "h"}, "1 to 65535"},
        UsageCase{"port_missing", {"h", "--port"}, "1 to 65535"},
        UsageCase{"unknown_sort", {"--sort", "name", "h"}, "--sort"},
        UsageCase{"unknown_option", {"--passive", "h"}, "unknown option --passive"},
        UsageCase{"unknown_option_that_steers_the_terminal",
                  {"--a\x1b]0;x\x07\nb", "h"},
                  "unknown option --a\\x1b]0;x\\x07\\nb"},
        UsageCase{"unknown_format", {"--format", "xml", "h"}, "--format takes"},
        UsageCase{"null_with_csv", {"--format=csv", "--null", "h"}, "--null does not go with"},
        UsageCase{"flag_with_a_value", {"--bytes=1", "h"}, "unknown option --bytes=1"},
        UsageCase{"timeout_zero", {"--timeout", "0", "h"}, "--timeout needs a number of seconds"},
        UsageCase{"connect_timeout_missing",
                  {"h", "--connect-timeout"},
                  "--connect-timeout needs a number of seconds"},
        UsageCase{
            "list_file_missing", {"--list", "/nonexistent/servers.fsl"}, "Can't open file!", false},
        UsageCase{"list_file_is_a_folder", {"--list", "/", "h"}, "Can't open file!", false},
        UsageCase{"unknown_tls_mode", {"--tls", "implicit", "h"}, "--tls takes"},
        UsageCase{"trust_not_a_fingerprint", {"--trust", "sha256:12", "h"}, "--trust"},
        UsageCase{"trust_missing", {"h", "--trust"}, "--trust needs a fingerprint"},
        UsageCase{"netrc_file_missing",
                  {"--netrc-file", "/nonexistent/netrc", "h"},
                  "Can't read /nonexistent/netrc",
                  false},
        UsageCase{"unknown_scheme", {"gopher://u:secret@h"}, "gopher://u@h: \"gopher://\""},
        UsageCase{"port_out_of_range_in_entry", {"h:65536"}, "h:65536: "}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// Nine list entries plus two on the command line make eleven, one over the limit of ten, so the
// run is refused with status 2.
TEST(FindUsageLimits, ListFileEntriesCountTowardsTheTen) {
    testing::TempDir folder;
    const fs::path list = folder.path() / "servers.fsl";
    std::ofstream(list) << "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\n";
    EXPECT_EQ(RunFind({"--list", list.string(), "h10", "h11"}).exitCode, 2);
}

// The version line goes alone to standard output, with nothing on standard error.
TEST(FindUsageLimits, VersionGoesToStandardOutput) {
    const FindRun run = RunFind({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // Exactly "zozevor-find " followed by kVersion and one newline.
    EXPECT_EQ(run.out, std::string("zozevor-find ") + kVersion + "\n");
    EXPECT_TRUE(run.err.empty());
}

// Help starts with the usage line and names each option after two spaces and before a space, as an
// option line would.
TEST(FindUsageLimits, HelpGoesToStandardOutput) {
    const FindRun run = RunFind({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("Usage: zozevor-find", 0), 0u);
    EXPECT_TRUE(run.err.empty());
    for (const char* option : {"--pattern", "--list", "--active", "--port", "--sort", "--format",
                               "--bytes", "--null", "--connect-timeout", "--timeout", "--help"})
        EXPECT_THAT(run.out, HasSubstr(std::string("  ") + option + " ")) << option;
    // How names are escaped, each escape there is.
    for (const char* escape :
         {"\\\\", "\\t", "\\n", "\\r", "\\xHH", "\\uHHHH", "\\UHHHHHHHH", "\\udc80"})
        EXPECT_THAT(run.out, HasSubstr(escape)) << escape;
}

// Ctrl+C while a server keeps the search busy: the aborted line, then the final line, and the
// program ends at once.
struct InterruptCase {
    // Shown in failure messages and used as the instance name.
    const char* name;
    // The bad server's behaviour to start.
    const char* scenario;
    std::string pressWhen; // Ctrl+C once this text has been written (to either stream)
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

// One test per InterruptCase; the bad server is started inside the test.
class FindInterrupted : public ::testing::TestWithParam<InterruptCase> {};

// The callback gets the output so far and returns true once the case's text shows in either
// stream, with 30 seconds as the run's limit. A timed-out run means Ctrl+C did not end the search.
TEST_P(FindInterrupted, StopsTheSearchAndReportsWhatWasFound) {
    auto server = testing::StartBadServer(GetParam().scenario);
    ASSERT_NE(server, nullptr);
    const std::string pressWhen = GetParam().pressWhen;
    const FindRun run = RunFind(
        {"--pattern", "*", "--port", std::to_string(server->port()), "127.0.0.1"},
        [&](const FindRun& sofar) {
            // Checks both streams, because rows go to standard output while the messages such as
            // "Login OK!" go to standard error.
            return sofar.out.find(pressWhen) != std::string::npos ||
                   sofar.err.find(pressWhen) != std::string::npos;
        },
        std::chrono::seconds(30));
    ASSERT_FALSE(run.timedOut) << "Ctrl+C did not end the search";
    // 130 is the 128 + signal number convention for an end by SIGINT (signal 2).
    EXPECT_EQ(run.exitCode, 130);
    const std::vector<std::string> lines = run.messages();
    ASSERT_GE(lines.size(), 2u);
    // The aborted line comes second to last. The last line's count must equal the rows actually
    // printed before the stop.
    EXPECT_EQ(lines[lines.size() - 2], "Search aborted on server 127.0.0.1!");
    EXPECT_EQ(lines.back(),
              "Search finished, " + std::to_string(run.rows().size()) + " files found!");
}

// The endless listing waits until that row name has been printed. The hanging and endless-folder
// cases press once the log-in message appears.
INSTANTIATE_TEST_SUITE_P(
    Table, FindInterrupted,
    ::testing::Values(InterruptCase{"endless_listing", "endless-listing", "file000000100.txt"},
                      InterruptCase{"hanging_listing", "hang-in-listing",
                                    "Login OK! Searching on 127.0.0.1..."},
                      InterruptCase{"endless_directories", "endless-dirs-listing",
                                    "Login OK! Searching on 127.0.0.1..."}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

// The bad server's MLSD loop gives exactly one f.txt row, under /loop: the looping folder is
// entered once.
TEST(FindLoops, UniqueIdsEndALinkedLoopAfterOneRound) {
    auto server = testing::StartBadServer("loop-mlsd");
    ASSERT_NE(server, nullptr);
    const FindRun run =
        RunFind(Server(*server, "127.0.0.1") + std::vector<std::string>{"--pattern", "f.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.rows(), ElementsAre("127.0.0.1/loop/f.txt\t10 bytes\tdocument"));
}

// Without ids only the depth bound stops the walk: 100 rows, one per level, and a message about
// the levels below the start.
TEST(FindLoops, DepthBoundEndsALoopWithoutUniqueIds) {
    auto server = testing::StartBadServer("loop-list");
    ASSERT_NE(server, nullptr);
    const FindRun run =
        RunFind(Server(*server, "127.0.0.1") + std::vector<std::string>{"--pattern", "f.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // f.txt in /loop and in every /loop/loop... down to the hundredth level.
    EXPECT_EQ(run.rows().size(), 100u);
    EXPECT_THAT(run.err, HasSubstr("levels below the start"));
}

// With MLSD a link reads as what it points to; a listing over the control connection shows the
// link itself. The walk that asks for listings ahead of time lists folders holding links with
// MLSD, and asks for each folder's id along (MLST), so it finds exactly what MLSD alone finds:
// here a loop two folders below the last id MLSD gave.
TEST(FindLoops, LinksOnAnMlsdServerAreWalkedAsWithMlsdAlone) {
    // The tree is rebuilt in a fresh folder for this test only, since links are added to it.
    testing::TempDir folder;
    const fs::path root = folder.path() / "tree";
    testing::WriteTree(
        root,
        {{"x.txt", 3}, {"p/f.txt", 5}, {"p/q/g.txt", 7}, {"p/q/r/s.txt", 9}, {"c/h.txt", 11}});
    // "loop" sits in p/q/r and points to its parent's parent, p/q, so walking through it would
    // repeat p/q forever.
    fs::create_directory_symlink("..", root / "p/q/r/loop"); // back to p/q
    // A folder link to c, which the walk must enter: p/toc/h.txt appears in the expected rows.
    fs::create_directory_symlink("../c", root / "p/toc");
    // A file link, reported with its target's size of 3.
    fs::create_symlink("../x.txt", root / "p/tox.txt");
    // Indexed by the stat flag: rows[false] from the server without STAT, rows[true] from the one
    // with it.
    std::vector<std::string> rows[2];
    // The same tree is served twice, once with the stat option off and once with it on.
    for (const bool stat : {false, true}) {
        testing::PyftpdlibOptions options;
        options.stat = stat;
        // Each server writes its own command log, so the STAT run's commands can be checked alone.
        options.commandLog = folder.path() / (stat ? "stat.log" : "mlsd.log");
        auto server = testing::StartPyftpdlib(root, options);
        ASSERT_NE(server, nullptr);
        const FindRun run = RunFind(Server(*server, "127.0.0.1") +
                                    std::vector<std::string>{"--pattern", "*", "--bytes"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        rows[stat] = run.rows();
        // The order within a folder is the server's, which differs between MLSD and STAT.
        std::sort(rows[stat].begin(), rows[stat].end());
        // Cuts each row at its second tab, keeping location and size. If there is no second tab,
        // min gives row.size() and nothing is erased.
        for (std::string& row : rows[stat]) // location and size
            row.erase(std::min(row.size(), row.find('\t', row.find('\t') + 1)));
        if (stat) {
            // The STAT run lists /p/q by STAT, but lists /p/q/r with MLSD and asks MLST for /p/q's
            // id, never MLSD on /p/q.
            const std::vector<std::string> log = testing::ReadLines(options.commandLog);
            EXPECT_THAT(log, ::testing::Contains("STAT /p/q"));
            EXPECT_THAT(log, ::testing::Contains("MLSD /p/q/r"));
            EXPECT_THAT(log, ::testing::Contains("MLST /p/q"));
            EXPECT_THAT(log, ::testing::Not(::testing::Contains("MLSD /p/q")));
        }
    }
    EXPECT_THAT(rows[false], ElementsAre("127.0.0.1/c/h.txt\t11", "127.0.0.1/p/f.txt\t5",
                                         "127.0.0.1/p/q/g.txt\t7", "127.0.0.1/p/q/r/s.txt\t9",
                                         "127.0.0.1/p/toc/h.txt\t11", "127.0.0.1/p/tox.txt\t3",
                                         "127.0.0.1/x.txt\t3"));
    // The walk with STAT must give exactly the rows of the walk with MLSD alone.
    EXPECT_EQ(rows[true], rows[false]);
}

// The parameter is the bad server's scenario name.
class FindNeverSendsLineBreaks : public ::testing::TestWithParam<const char*> {};

TEST_P(FindNeverSendsLineBreaks, InNamesTheServerListed) {
    auto server = testing::StartBadServer(GetParam());
    ASSERT_NE(server, nullptr);
    const FindRun run =
        RunFind(Server(*server, "127.0.0.1") + std::vector<std::string>{"--pattern", "*"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Besides the names with line breaks, the plain ok.txt must still be found.
    EXPECT_THAT(run.rows(), ::testing::Contains("127.0.0.1/ok.txt\t3 bytes\tdocument"));
    // A command line from the client that starts with "VIOLATION" in the server's log fails the
    // test.
    for (const std::string& line : server->commandLog())
        EXPECT_EQ(line.rfind("VIOLATION", 0), std::string::npos) << line;
}

// '-' becomes '_' because gtest instance names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, FindNeverSendsLineBreaks,
                         ::testing::Values("crlf-names", "crlf-names-mlsd"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// --- Output for scripts and terminals ---------------------------------------------------------

// File names that try every trick on a terminal or on a reader of rows, written by the test into
// the served folder, and how a tsv row shows each.
struct HostileName {
    // The raw bytes written as a file name.
    std::string name;
    // The name as a tsv row must show it.
    std::string shown;
};

const std::vector<HostileName>& HostileNames() {
    static const std::vector<HostileName> names = {
        {"tab\t9 Mbytes\tprogram.txt", "tab\\t9 Mbytes\\tprogram.txt"},
        {"esc\x1b]0;owned\x07\x1b[2J.txt", "esc\\x1b]0;owned\\x07\\x1b[2J.txt"},
        {"clip\x1b]52;c;cm0gLXJmIH4=\x07.txt", "clip\\x1b]52;c;cm0gLXJmIH4=\\x07.txt"},
        {"cr\rok.txt", "cr\\rok.txt"},
        {"rlo\xE2\x80\xAEtxt.exe", "rlo\\u202etxt.exe"},
        {"bs\b\a.txt", "bs\\x08\\x07.txt"},
        {"c1\xC2\x9B"
         "2J.txt",
         "c1\\u009b2J.txt"},
        {"back\\slash, \"q\".txt", "back\\\\slash, \"q\".txt"},
        {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
        {"big.iso", "big.iso"},
    };
    return names;
}

// Names that are not UTF-8: only vsftpd sends them as they are (pyftpdlib puts "?" in place).
const HostileName kLatin1Name = {"d\xE9j\xE0.txt", "d\\xe9j\\xe0.txt"};

// 5 << 30 = 5,368,709,120 bytes: past 32 bits, shown as "5120 Mbytes".
constexpr std::uint64_t kBigSize = std::uint64_t{5} << 30;

// Only big.iso is large; every other name gets 7 bytes.
std::uint64_t HostileSize(const std::string& name) {
    return name == "big.iso" ? kBigSize : 7;
}

// Two lower-case hex digits per byte, high half first: byte 0x1B gives "1b". This matches what
// Python's bytes.hex() prints in kReadRows.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return hex;
}

// Reads csv or json rows as Python's own readers do and prints each as the hex of its location's
// bytes (surrogate escapes turned back into the bytes they stand for), its size and its type.
const char* const kReadRows = R"(
import csv, io, json, sys
form, end = sys.argv[1], "\0" if sys.argv[2] == "nul" else "\n"
text = sys.stdin.buffer.read().decode("utf-8", "surrogateescape")
rows = []
if form == "csv":
    for location, size, kind in csv.reader(io.StringIO(text, newline="")):
        rows.append((location, size, kind))
else:
    for line in text.split(end):
        if line:
            row = json.loads(line)
            folder = "" if row["path"] == "/" else row["path"]
            location = row["server"] + folder + "/" + row["name"]
            rows.append((location, "%d %s" % (row["size"], row["size_text"]), row["type"]))
for location, size, kind in rows:
    print(location.encode("utf-8", "surrogateescape").hex(), size, kind)
)";

// One server for the hostile names: vsftpd, or pyftpdlib with or without MLSD.
struct HostileServer {
    const char* name;
    bool vsftpd;
    bool mlsd;
};

void PrintTo(const HostileServer& server, std::ostream* os) {
    *os << server.name;
}

// SetUp writes every name into the fixture's own folder and starts the server. Each test then runs
// the program with pattern "*" against it.
class FindHostileNames : public ::testing::TestWithParam<HostileServer> {
protected:
    void SetUp() override {
        std::vector<testing::TreeFile> files;
        // The same names() list is used here and in the expectations, so vsftpd's extra name is
        // both written and expected.
        for (const HostileName& name : names())
            files.push_back({name.name, HostileSize(name.name)});
        testing::WriteTree(m_folder.path(), files);
        // pyftpdlib gets the case's mlsd setting. vsftpd has no options here.
        if (GetParam().vsftpd) {
            m_server = testing::StartVsftpd(m_folder.path());
        } else {
            testing::PyftpdlibOptions options;
            options.mlsd = GetParam().mlsd;
            m_server = testing::StartPyftpdlib(m_folder.path(), options);
        }
        // A fatal failure here stops the test body before it runs.
        ASSERT_NE(m_server, nullptr);
    }
    // Adds the non-UTF-8 name for vsftpd only.
    std::vector<HostileName> names() const {
        std::vector<HostileName> names = HostileNames();
        if (GetParam().vsftpd)
            names.push_back(kLatin1Name);
        return names;
    }
    // Options go between the pattern and the server arguments.
    FindRun find(const std::vector<std::string>& options) const {
        return RunFind(std::vector<std::string>{"--pattern", "*"} + options +
                       Server(*m_server, "127.0.0.1"));
    }
    // The rows of a csv or json run as Python reads them.
    // end: "nul" or "newline", what ends json rows.
    std::vector<std::string> readBack(const FindRun& run, const std::string& format,
                                      const std::string& end) const {
        // The program's standard output becomes the standard input of Python, with the format and
        // the row ending as its arguments.
        Spawn spawn;
        spawn.input = run.out;
        // 60 seconds for Python to read and print, one line per row read.
        const FindRun read = RunProgram({"/usr/bin/python3", "-c", kReadRows, format, end}, spawn,
                                        {}, std::chrono::seconds(60));
        // A non-zero status means Python could not parse the output as that format.
        EXPECT_EQ(read.exitCode, 0) << read.err;
        return read.rows();
    }

    testing::TempDir m_folder;
    std::unique_ptr<testing::FtpServer> m_server;
};

// Every row is checked twice: once with size texts, once with --bytes.
TEST_P(FindHostileNames, TsvRowsAreThreeFieldsOnOneLineWithTheNamesEscaped) {
    for (const bool bytes : {false, true}) {
        SCOPED_TRACE(bytes ? "--bytes" : "size texts");
        const FindRun run =
            find(bytes ? std::vector<std::string>{"--bytes"} : std::vector<std::string>{});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> expected;
        for (const HostileName& name : names()) {
            const std::uint64_t size = HostileSize(name.name);
            // The expected row uses the escaped name, while its category comes from the raw name,
            // as the program sees it.
            expected.push_back(
                "127.0.0.1/" + name.shown + "\t" +
                (bytes ? std::to_string(size) : FormatSizeText(size)) + "\t" +
                std::string(FileCategoryName(ResultRowCategory("127.0.0.1/" + name.name, size))));
        }
        EXPECT_THAT(run.rows(), UnorderedElementsAreArray(expected));
        // Exactly two tabs per row show that the tab inside a name was escaped, not written raw.
        for (const std::string& row : run.rows())
            EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 2) << row;
        // The length 5 is needed to include the NUL, since a C string would end there. None of CR,
        // ESC, BS, BEL or NUL may appear anywhere in the output.
        EXPECT_EQ(run.out.find_first_of(std::string("\r\x1b\b\a\0", 5)), std::string::npos);
    }
}

TEST_P(FindHostileNames, NulEndsRowsInsteadOfNewlines) {
    // With --null every row ends in NUL instead of a newline.
    const FindRun run = find({"--null"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find('\n'), std::string::npos);
    ASSERT_FALSE(run.out.empty());
    EXPECT_EQ(run.out.back(), '\0');
    // One NUL per row, and the output ends with one.
    EXPECT_EQ(static_cast<std::size_t>(std::count(run.out.begin(), run.out.end(), '\0')),
              names().size());
    EXPECT_THAT(run.out, HasSubstr(std::string("127.0.0.1/big.iso\t5120 Mbytes\tother\0", 36)));
}

// One output form to read back: its options, the reader Python is to use, and how its rows end.
struct ExactFormat {
    const char* name;
    std::vector<std::string> options;
    const char* format; // what Python is to read
    const char* end;    // what ends json rows: "nul" or "newline"
    // Only read for csv; json always carries both forms.
    bool bytes;         // csv: the size in bytes
};

// Each format is read by Python's own csv or json reader. The hex of the decoded location must
// equal the hex of the raw bytes, so every name survives the round trip exactly.
TEST_P(FindHostileNames, CsvAndJsonCarryTheNamesExactly) {
    const ExactFormat formats[] = {
        {"csv", {"--format", "csv"}, "csv", "newline", false},
        {"csv with --bytes", {"--format", "csv", "--bytes"}, "csv", "newline", true},
        {"json", {"--format", "json"}, "json", "newline", false},
        {"json with --null", {"--format", "json", "--null"}, "json", "nul", false},
    };
    for (const ExactFormat& format : formats) {
        SCOPED_TRACE(format.name);
        const FindRun run = find(format.options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> expected;
        for (const HostileName& name : names()) {
            const std::string location = "127.0.0.1/" + name.name;
            const std::uint64_t size = HostileSize(name.name);
            // json rows carry both the byte count and the size text, which kReadRows joins into
            // one field; csv carries one or the other.
            const std::string sizes =
                std::string(format.format) == "json"
                    ? std::to_string(size) + " " + FormatSizeText(size)
                    : (format.bytes ? std::to_string(size) : FormatSizeText(size));
            // The raw location bytes are turned to hex here, so even the vsftpd-only non-UTF-8
            // name must come back unchanged.
            expected.push_back(Hex(location) + " " + sizes + " " +
                               std::string(FileCategoryName(ResultRowCategory(location, size))));
        }
        EXPECT_THAT(readBack(run, format.format, format.end), UnorderedElementsAreArray(expected));
    }
}

// Three servers: pyftpdlib with and without MLSD, and vsftpd, the one that also gets the non-UTF-8
// name.
INSTANTIATE_TEST_SUITE_P(Servers, FindHostileNames,
                         ::testing::Values(HostileServer{"pyftpdlib_mlsd", false, true},
                                           HostileServer{"pyftpdlib_list", false, false},
                                           HostileServer{"vsftpd", true, false}),
                         [](const ::testing::TestParamInfo<HostileServer>& info) {
                             return info.param.name;
                         });

// What a person at a terminal sees: never a raw control, and plain ASCII when the terminal's
// character set is not UTF-8. Pipes get the same bytes whatever the locale.
struct TerminalCase {
    // Shown in failure messages and used as the instance name.
    const char* name;
    // Extra options such as a --format.
    std::vector<std::string> options;
    // The value given to LC_ALL for the run.
    const char* locale;
    // Whether the program's output goes to a terminal rather than a pipe.
    bool terminal;
    // The rows the output must hold, in any order.
    std::vector<std::string> rows;
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

class FindOnATerminal : public ::testing::TestWithParam<TerminalCase> {};

// Three names: a UTF-8 letter, a direction-changing format character, and ESC followed by a comma
// and quotes.
TEST_P(FindOnATerminal, ShowsWhatTheTerminalCanShowSafely) {
    testing::TempDir folder;
    testing::WriteTree(
        folder.path(),
        {{"caf\xC3\xA9.txt", 1}, {"rlo\xE2\x80\xAEtxt.exe", 1}, {"esc\x1b[2J,\"q\".txt", 1}});
    auto server = testing::StartPyftpdlib(folder.path());
    ASSERT_NE(server, nullptr);
    Spawn spawn;
    // Only LC_ALL is set here, to the case's locale; C.UTF-8 and C select the character set.
    spawn.environment = {std::string("LC_ALL=") + GetParam().locale};
    spawn.outputToTerminal = GetParam().terminal;
    const FindRun run = RunFind(std::vector<std::string>{"--pattern", "*"} + GetParam().options +
                                    Server(*server, "127.0.0.1"),
                                {}, std::chrono::seconds(90), spawn);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.rows(), UnorderedElementsAreArray(GetParam().rows));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindOnATerminal,
    ::testing::Values(
        TerminalCase{"tsv_on_a_utf8_terminal",
                     {},
                     "C.UTF-8",
                     true,
                     {"127.0.0.1/caf\xC3\xA9.txt\t1 bytes\tdocument",
                      "127.0.0.1/rlo\\u202etxt.exe\t1 bytes\tprogram",
                      "127.0.0.1/esc\\x1b[2J,\"q\".txt\t1 bytes\tdocument"}},
        TerminalCase{"tsv_on_an_ascii_terminal",
                     {},
                     "C",
                     true,
                     {"127.0.0.1/caf\\u00e9.txt\t1 bytes\tdocument",
                      "127.0.0.1/rlo\\u202etxt.exe\t1 bytes\tprogram",
                      "127.0.0.1/esc\\x1b[2J,\"q\".txt\t1 bytes\tdocument"}},
        TerminalCase{"tsv_into_a_pipe_whatever_the_locale",
                     {},
                     "C",
                     false,
                     {"127.0.0.1/caf\xC3\xA9.txt\t1 bytes\tdocument",
                      "127.0.0.1/rlo\\u202etxt.exe\t1 bytes\tprogram",
                      "127.0.0.1/esc\\x1b[2J,\"q\".txt\t1 bytes\tdocument"}},
        TerminalCase{"csv_on_a_terminal_is_escaped",
                     {"--format", "csv"},
                     "C.UTF-8",
                     true,
                     {"127.0.0.1/caf\xC3\xA9.txt,1 bytes,document\r",
                      "127.0.0.1/rlo\\u202etxt.exe,1 bytes,program\r",
                      "\"127.0.0.1/esc\\x1b[2J,\"\"q\"\".txt\",1 bytes,document\r"}},
        TerminalCase{"csv_into_a_pipe_is_exact",
                     {"--format", "csv"},
                     "C.UTF-8",
                     false,
                     {"127.0.0.1/caf\xC3\xA9.txt,1 bytes,document\r",
                      "127.0.0.1/rlo\xE2\x80\xAEtxt.exe,1 bytes,program\r",
                      "\"127.0.0.1/esc\x1b[2J,\"\"q\"\".txt\",1 bytes,document\r"}},
        TerminalCase{"json_on_an_ascii_terminal",
                     {"--format", "json"},
                     "C",
                     true,
                     {"{\"server\":\"127.0.0.1\",\"path\":\"/\",\"name\":\"caf\\u00e9.txt\","
                      "\"size\":1,\"size_text\":\"1 bytes\",\"type\":\"document\"}",
                      "{\"server\":\"127.0.0.1\",\"path\":\"/\",\"name\":\"rlo\\u202etxt.exe\","
                      "\"size\":1,\"size_text\":\"1 bytes\",\"type\":\"program\"}",
                      "{\"server\":\"127.0.0.1\",\"path\":\"/\",\"name\":"
                      "\"esc\\u001b[2J,\\\"q\\\".txt\",\"size\":1,\"size_text\":\"1 bytes\","
                      "\"type\":\"document\"}"}}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) { return info.param.name; });

// An endless listing under --sort: the rows kept stop at their bound, the search stops there
// rather than growing without end, and what was kept is printed sorted, with status 1.
TEST(FindSortBound, EndlessListingStopsAtTheBoundAndPrintsWhatWasKept) {
    // The bad server lists files forever, so only the sort bound can stop the search.
    auto server = testing::StartBadServer("endless-listing");
    ASSERT_NE(server, nullptr);
    // Up to 300 seconds, long enough to collect a million rows.
    const FindRun run = RunFind(std::vector<std::string>{"--pattern", "*", "--sort", "files"} +
                                    Server(*server, "127.0.0.1"),
                                {}, std::chrono::seconds(300));
    ASSERT_FALSE(run.timedOut) << "the search went on past the bound";
    // Status 1 because rows were left out.
    EXPECT_EQ(run.exitCode, 1);
    const std::vector<std::string> rows = run.rows();
    // Exactly the bound of 1,000,000 rows is kept and printed.
    ASSERT_EQ(rows.size(), 1'000'000u);
    // With the server's zero-padded names, byte order is number order: the first and the millionth
    // file end the sorted list.
    EXPECT_EQ(rows.front(), "127.0.0.1/file000000001.txt\t10 bytes\tdocument");
    EXPECT_EQ(rows.back(), "127.0.0.1/file001000000.txt\t10 bytes\tdocument");
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    // Nothing is printed for the rows left out; only the message saying why and the usual aborted
    // and final lines.
    EXPECT_THAT(run.messages(),
                ElementsAre("Connecting to the 127.0.0.1...", "Login OK! Searching on 127.0.0.1...",
                            "Too many rows to sort (at most 1000000 rows and 64 MiB of locations): "
                            "the search stops, and the rows found from here on are left out!",
                            "Search aborted on server 127.0.0.1!",
                            "Search finished, 1000000 files found!"));
}

// A listening socket whose queue of connections is full: the kernel drops further connection
// attempts, so a connect waits until its own timeout.
class FullListener {
public:
    // Binds the loopback address with port 0, so the kernel picks a free port, which getsockname
    // reads back.
    FullListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // getsockname needs the buffer length in and out, so it is kept in a variable.
        socklen_t length = sizeof address;
        // Each step stops the chain on failure; errno then names the step that failed.
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            // ADD_FAILURE is not fatal, so the object stays usable, with port 0 and whichever
            // descriptors were opened.
            ADD_FAILURE() << "listen: " << std::strerror(errno);
            return;
        }
        m_port = ntohs(address.sin_port);
        // The one connection a queue of length 0 holds, never accepted.
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The connect completes without accept, so later connections to this port wait.
        if (m_filler < 0 ||
            ::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "connect: " << std::strerror(errno);
    }
    // Closes only the descriptors that were opened; -1 marks the others.
    ~FullListener() {
        if (m_filler >= 0)
            ::close(m_filler);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    // Not copyable: a copy would close the same descriptors a second time.
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;
    std::uint16_t port() const { return m_port; }

private:
    // The socket that listens and never accepts.
    int m_listener = -1;
    // The connection that fills the queue.
    int m_filler = -1;
    // Stays 0 when the set-up failed.
    std::uint16_t m_port = 0;
};

// Each wait ends after the seconds given, long before the defaults (15 s to connect, 30 s for a
// reply or for data) would end it: the run must be over within the limit.
struct TimeoutCase {
    // Shown in failure messages and used as the instance name.
    const char* name;
    const char* scenario; // empty: a listener whose queue is full
    // Timeout options, given before the rest of the arguments.
    std::vector<std::string> options;
    int exitCode; // -1: not looked at
    // A message the run must contain.
    std::string line;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << c.name;
}

class FindTimeouts : public ::testing::TestWithParam<TimeoutCase> {};

// Starts either the bad server or a full listener, then runs with the case's options and a
// 10-second limit. A run still going at 10 seconds means it waited for a default timeout instead.
TEST_P(FindTimeouts, EndTheWaitAfterTheSecondsGiven) {
    std::unique_ptr<testing::BadFtpServer> server;
    std::unique_ptr<FullListener> full;
    std::uint16_t port = 0;
    // The first character of scenario tells the two cases apart: an empty string means the full
    // listener.
    if (*GetParam().scenario != '\0') {
        server = testing::StartBadServer(GetParam().scenario);
        ASSERT_NE(server, nullptr);
        port = server->port();
    } else {
        full = std::make_unique<FullListener>();
        port = full->port();
    }
    // The options come first, then the pattern, the port and the entry.
    const FindRun run =
        RunFind(GetParam().options + std::vector<std::string>{"--pattern", "*", "--port",
                                                              std::to_string(port), "127.0.0.1"},
                {}, std::chrono::seconds(10));
    ASSERT_FALSE(run.timedOut) << "the wait outlived its timeout";
    // The data connection case does not check the status.
    if (GetParam().exitCode >= 0) {
        EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.err;
    }
    // Each case names the line its timeout must produce; other lines may come around it.
    EXPECT_THAT(run.messages(), ::testing::Contains(GetParam().line));
}

// The data connection case uses 1.5 seconds, so a timeout may be a fraction. Its expected line is
// the normal end of the server's search, not a failure.
INSTANTIATE_TEST_SUITE_P(
    Table, FindTimeouts,
    ::testing::Values(
        TimeoutCase{"connect", "", {"--connect-timeout", "1"}, 1, "Can't connect to 127.0.0.1!"},
        TimeoutCase{"greeting", "silent", {"--timeout", "1"}, 1, "Can't connect to 127.0.0.1!"},
        TimeoutCase{"reply_after_log_in",
                    "silent-after-login",
                    {"--timeout=1"},
                    1,
                    "Can't connect to 127.0.0.1!"},
        TimeoutCase{"silent_data_connection",
                    "hang-in-listing",
                    {"--timeout", "1.5"},
                    -1,
                    "Search finished on server 127.0.0.1!"}),
    [](const ::testing::TestParamInfo<TimeoutCase>& info) { return info.param.name; });
// --- TLS, ports in entries, netrc ------------------------------------------------------------

// A folder of its own for the trust file and the netrc of the runs of one test.
class UserFolders {
public:
    // Points XDG_CONFIG_HOME and HOME into a temporary folder before any run, so the trust file
    // and ~/.netrc of the test live there. The values are not put back when the object goes away;
    // each test that needs them builds its own.
    UserFolders() {
        ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);
        ::setenv("HOME", m_dir.path().c_str(), 1);
    }
    // The temporary folder that HOME points to.
    const fs::path& home() const { return m_dir.path(); }

private:
    testing::TempDir m_dir;
};

std::string Port(const testing::FtpServer& server) {
    return std::to_string(server.port());
}

TEST(FindOverTls, FindsExactlyWhatPlainFtpFindsAndSaysTheProtocol) {
    UserFolders folders;
    testing::PyftpdlibOptions options;
    options.tls.enabled = true;
    auto secure = testing::StartPyftpdlib(testing::SharedStandardTree(), options);
    auto plain = testing::StartPyftpdlib(testing::SharedStandardTree());
    ASSERT_NE(secure, nullptr);
    ASSERT_NE(plain, nullptr);
    // How rows and messages name the TLS server.
    const std::string secureText = "127.0.0.1:" + Port(*secure);
    // The --trust fingerprint makes the certificate accepted for this run.
    const FindRun overTls = RunFind({"--pattern", "*.txt", "--sort", "files", "--trust",
                                     secure->fingerprint(), "ftpes://127.0.0.1:" + Port(*secure)});
    // --tls off against the plain server gives the rows to compare with.
    const FindRun overPlain = RunFind({"--pattern", "*.txt", "--sort", "files", "--tls", "off",
                                       "--port", Port(*plain), "127.0.0.1"});
    ASSERT_EQ(overTls.exitCode, 0) << overTls.err;
    ASSERT_EQ(overPlain.exitCode, 0) << overPlain.err;
    std::vector<std::string> expected;
    for (const std::string& row : overPlain.rows())
        expected.push_back(secureText + row.substr(std::string("127.0.0.1").size()));
    // An empty plain result would make the comparison pass without testing anything.
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(overTls.rows(), expected);
    const std::vector<std::string> lines = overTls.messages();
    // The line after the log-in message must name the protocol; the plain run must not mention TLS
    // at all.
    const auto login =
        std::find(lines.begin(), lines.end(), "Login OK! Searching on " + secureText + "...");
    ASSERT_NE(login, lines.end()) << overTls.err;
    ASSERT_NE(login + 1, lines.end());
    EXPECT_EQ(*(login + 1), "Searching on " + secureText + " over TLS 1.3.");
    EXPECT_THAT(overPlain.err, ::testing::Not(HasSubstr(" over TLS")));
}

// Three runs: no trust, a wrong fingerprint, then the right one in another form. The first two
// must name the server's real fingerprint so the user can check and trust it.
TEST(FindOverTls, RefusesAnUntrustedCertificateAndNamesItsFingerprint) {
    UserFolders folders;
    testing::PyftpdlibOptions options;
    options.tls.enabled = true;
    auto server = testing::StartPyftpdlib(testing::SharedStandardTree(), options);
    ASSERT_NE(server, nullptr);
    const std::string entry = "ftpes://127.0.0.1:" + Port(*server);
    const FindRun untrusted = RunFind({"--pattern", "*", entry});
    EXPECT_EQ(untrusted.exitCode, 1);
    EXPECT_TRUE(untrusted.out.empty());
    EXPECT_THAT(untrusted.err, HasSubstr("fingerprint " + server->fingerprint()));
    EXPECT_THAT(untrusted.err, HasSubstr("Can't connect to 127.0.0.1:" + Port(*server) + "!"));

    // A well-formed sha256 fingerprint of 64 zeros, so the refusal comes from the mismatch, not
    // from parsing.
    const FindRun wrong =
        RunFind({"--pattern", "*", "--trust", "sha256:" + std::string(64, '0'), entry});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_THAT(wrong.err, HasSubstr("fingerprint " + server->fingerprint()));

    // As people copy it from other tools: upper case, with colons.
    std::string copied;
    // Starts after the 7 characters of "sha256:" and joins two characters at a time with colons.
    // After upper-casing, "sha256:ab12…" becomes "AB:12:…".
    for (std::size_t i = std::string("sha256:").size(); i < server->fingerprint().size(); i += 2)
        copied += (copied.empty() ? "" : ":") + server->fingerprint().substr(i, 2);
    std::transform(copied.begin(), copied.end(), copied.begin(), ::toupper);
    const FindRun trusted = RunFind({"--pattern", "*.txt", "--trust", copied, entry});
    EXPECT_EQ(trusted.exitCode, 0) << trusted.err;
    EXPECT_FALSE(trusted.rows().empty());

    // The trust file serves every later run.
    Result<std::string> trustFile = TrustFilePath();
    ASSERT_TRUE(trustFile.ok());
    ASSERT_TRUE(AddTrustedFingerprint(*trustFile, server->fingerprint()).ok());
    // No --trust: the fingerprint added to the file must be enough.
    const FindRun fromFile = RunFind({"--pattern", "*.txt", entry});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.rows(), trusted.rows());
}

// With TLS required against a server without it, the run must stop after AUTH TLS, before the user
// name or the password is sent.
TEST(FindOverTls, RequiredTlsRefusesAServerWithoutItBeforeAnyPassword) {
    testing::TempDir logDir;
    testing::PyftpdlibOptions options;
    options.user = "joe";
    options.password = "pw";
    options.commandLog = logDir.path() / "commands.log";
    auto server = testing::StartPyftpdlib(testing::SharedStandardTree(), options);
    ASSERT_NE(server, nullptr);
    const FindRun run = RunFind(
        {"--tls", "required", "--port", Port(*server), "--pattern", "*", "joe:pw@127.0.0.1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("TLS is required"));
    // The server is stopped first, so the log is read after its last command.
    server.reset();
    std::ifstream log(options.commandLog);
    std::vector<std::string> commands;
    for (std::string line; std::getline(log, line);)
        commands.push_back(line);
    // QUIT may follow; no USER, no PASS.
    ASSERT_FALSE(commands.empty());
    // AUTH TLS must be the first command; after it, only QUIT is allowed.
    EXPECT_EQ(commands.front(), "AUTH TLS");
    for (const std::string& command : commands)
        EXPECT_TRUE(command == "AUTH TLS" || command == "QUIT") << command;
}

// The netrc's second line matches the entry's host, and its quoted password contains a space; the
// first line is for another machine and must be passed over.
TEST(FindNetrc, GivesCredentialsToEntriesWithoutThem) {
    UserFolders folders;
    testing::PyftpdlibOptions options;
    options.anonymous = false;
    options.user = "joe";
    options.password = "with space";
    // Anonymous log-in is off, so without credentials the server refuses.
    auto server = testing::StartPyftpdlib(testing::SharedStandardTree(), options);
    ASSERT_NE(server, nullptr);
    const fs::path netrc = folders.home() / "credentials";
    std::ofstream(netrc) << "machine elsewhere login x password y\n"
                            "machine 127.0.0.1 login joe password \"with space\"\n";
    // The port sits in the entry itself, and the log-in message names the entry in that same form.
    const std::string entry = "127.0.0.1:" + Port(*server);
    const FindRun given = RunFind({"--pattern", "*.txt", "--netrc-file", netrc.string(), entry});
    EXPECT_EQ(given.exitCode, 0) << given.err;
    EXPECT_FALSE(given.rows().empty());
    EXPECT_THAT(given.err, HasSubstr("Login OK! Searching on " + entry + "..."));

    // ~/.netrc when no file is named; without it the anonymous log-in is refused.
    const FindRun withoutNetrc = RunFind({"--pattern", "*.txt", entry});
    EXPECT_EQ(withoutNetrc.exitCode, 1);
    // Copied to ~/.netrc under the temporary HOME, the same credentials are found with no option
    // at all.
    fs::copy_file(netrc, folders.home() / ".netrc");
    const FindRun fromHome = RunFind({"--pattern", "*.txt", entry});
    EXPECT_EQ(fromHome.exitCode, 0) << fromHome.err;
    EXPECT_EQ(fromHome.rows(), given.rows());
}

} // namespace
} // namespace zozevor
