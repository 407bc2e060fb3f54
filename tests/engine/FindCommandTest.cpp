// zozevor-find as a user runs it, against real servers (pyftpdlib, vsftpd) serving the
// standard tree and against our misbehaving server: exact output, exit status, Ctrl+C.

#include "fixtures/FtpServers.h"
#include "results/FileCategory.h"
#include "results/SizeText.h"
#include "search/TrustFile.h"

#include <algorithm>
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
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zozevor {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;
namespace fs = std::filesystem;

struct FindRun {
    int exitCode = -1; // -1 when it did not exit normally
    bool timedOut = false;
    std::string out;
    std::string err;

    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> result;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end - start));
        if (start < text.size())
            result.push_back(text.substr(start));
        return result;
    }
    std::vector<std::string> rows() const { return lines(out); }
    std::vector<std::string> messages() const { return lines(err); }
};

// Runs zozevor-find with the arguments; interruptWhen is asked after every read whether to
// press Ctrl+C now (once). A run that outlives the limit is killed and marked timed out.
FindRun RunFind(const std::vector<std::string>& arguments,
                const std::function<bool(const FindRun&)>& interruptWhen = {},
                std::chrono::seconds limit = std::chrono::seconds(90)) {
    FindRun run;
    int outPipe[2];
    int errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &interrupt);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv = {ZOZEVOR_FIND_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "spawn " << argv[0] << ": " << std::strerror(spawned);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return run;
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool interrupted = false;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
        if (!interrupted && interruptWhen && interruptWhen(run)) {
            interrupted = true;
            ::kill(pid, SIGINT);
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            ::close(fd.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

std::vector<std::string> Server(const testing::FtpServer& server, std::string entry) {
    return {"--port", std::to_string(server.port()), std::move(entry)};
}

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

bool Matches(const std::string& name, const std::string& pattern) {
    // Only the two patterns these tests use.
    if (pattern == "*")
        return true;
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
}

std::string RowText(const std::string& location, std::uint64_t size) {
    return location + "\t" + FormatSizeText(size) + "\t" +
           std::string(FileCategoryName(ResultRowCategory(location, size)));
}

void ModelWalk(const fs::path& folder, const std::string& prefix, const std::string& pattern,
               bool dotFiles, std::vector<std::string>& rows) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> subfolders;
    for (const std::string& name : names) {
        if (!dotFiles && name.front() == '.')
            continue;
        struct stat info {};
        ::lstat((folder / name).c_str(), &info);
        if (S_ISDIR(info.st_mode) && name.front() != '.') {
            subfolders.push_back(name);
        } else if (Matches(name, pattern)) {
            rows.push_back(RowText(prefix + "/" + name, static_cast<std::uint64_t>(info.st_size)));
        }
    }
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
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // Once the walk has left a folder's subtree it never comes back into it.
        bool left = false;
        for (std::size_t j = i + 1; j < folders.size(); ++j) {
            const bool inside =
                folders[j] == folders[i] || folders[j].rfind(folders[i] + "/", 0) == 0;
            if (!inside)
                left = true;
            EXPECT_FALSE(left && inside) << rows[j] << " comes back into " << folders[i];
            EXPECT_FALSE(folders[j] == folders[i] && folders[j - 1] != folders[i])
                << rows[j] << " comes after a row of a subfolder";
        }
    }
}

class StandardTreeFolder : public ::testing::Test {
protected:
    static const fs::path& root() { return testing::SharedStandardTree(); }
};

// One kind of server serving the standard tree, and how it lists.
struct ServerKind {
    const char* name;
    bool vsftpd;
    testing::PyftpdlibOptions pyftpdlib;
    bool active;         // --active
    bool sortedListings; // every listing the client can get is in byte order
    bool dotFiles;       // names beginning with "." are listed
};

void PrintTo(const ServerKind& kind, std::ostream* os) {
    *os << kind.name;
}

testing::PyftpdlibOptions Pyftpdlib(bool mlsd, std::string user = {}, std::string password = {}) {
    testing::PyftpdlibOptions options;
    options.mlsd = mlsd;
    options.user = std::move(user);
    options.password = std::move(password);
    options.anonymous = options.user.empty();
    return options;
}

class FindOnRealServers : public StandardTreeFolder,
                          public ::testing::WithParamInterface<ServerKind> {
protected:
    void SetUp() override {
        const ServerKind& kind = GetParam();
        m_server = kind.vsftpd ? testing::StartVsftpd(root())
                               : testing::StartPyftpdlib(root(), kind.pyftpdlib);
        ASSERT_NE(m_server, nullptr);
        m_serverText = kind.pyftpdlib.user.empty()
                           ? std::string("127.0.0.1")
                           : kind.pyftpdlib.user + ":" + kind.pyftpdlib.password + "@127.0.0.1";
    }
    // The arguments that search the server, with the entry's start directory.
    std::vector<std::string> search(const std::string& startDirectory = {}) const {
        std::vector<std::string> arguments = Server(*m_server, m_serverText + startDirectory);
        if (GetParam().active)
            arguments.insert(arguments.begin(), "--active");
        return arguments;
    }
    std::vector<std::string> withServerText(std::vector<std::string> rows) const {
        for (std::string& row : rows)
            row.replace(0, std::string("127.0.0.1").size(), m_serverText);
        return rows;
    }

    std::unique_ptr<testing::FtpServer> m_server;
    std::string m_serverText;
};

TEST_P(FindOnRealServers, FindsTextFilesInWalkOrder) {
    const FindRun run = RunFind(std::vector<std::string>{"--pattern", "*.txt"} + search());
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (GetParam().sortedListings)
        EXPECT_THAT(run.rows(), ElementsAreArray(withServerText(kTxtRows)));
    else
        EXPECT_THAT(run.rows(), UnorderedElementsAreArray(withServerText(kTxtRows)));
    ExpectDepthFirst(run.rows());
    EXPECT_THAT(run.messages(), ElementsAre("Connecting to the " + m_serverText + "...",
                                            "Login OK! Searching on " + m_serverText + "...",
                                            "Search finished on server " + m_serverText + "!",
                                            "Search finished, 8 files found!"));
}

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
    EXPECT_THAT(run.rows(),
                ::testing::Contains(m_serverText + "/pub.old/image.iso\t5120 Mbytes\tother"));
    EXPECT_THAT(run.rows(), ::testing::Contains(m_serverText + "/x.MP3\t1 Kbytes\tother"));
    EXPECT_THAT(run.rows(), ::testing::Contains(m_serverText + "/setup.exe\t1 Mbytes\tprogram"));
    EXPECT_EQ(run.messages().back(),
              "Search finished, " + std::to_string(expected.size()) + " files found!");
}

TEST_P(FindOnRealServers, StartsInTheEntrysStartDirectory) {
    const FindRun run =
        RunFind(std::vector<std::string>{"--pattern", "*.txt"} + search("/pub/music"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.rows(), ElementsAre(m_serverText + "/pub/music/live/setlist.txt\t120 "
                                                       "bytes\tdocument"));
    EXPECT_EQ(run.messages().front(), "Connecting to the " + m_serverText + "/pub/music...");
}

TEST_P(FindOnRealServers, StartDirectoryThatDoesNotExistIsSaidAndNothingElseIsSearched) {
    const FindRun run = RunFind(std::vector<std::string>{"--pattern", "*.txt"} + search("/nope"));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.rows(), ::testing::IsEmpty());
    EXPECT_THAT(run.messages(),
                ElementsAre("Connecting to the " + m_serverText + "/nope...",
                            "Can't open the folder /nope on server " + m_serverText + "!",
                            "Search finished, 0 files found!"));
}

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
    auto server = testing::StartPyftpdlib(root());
    ASSERT_NE(server, nullptr);
    const std::vector<std::string> search =
        std::vector<std::string>{"--pattern", "*.txt"} + Server(*server, "127.0.0.1");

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
    EXPECT_THAT(rows, UnorderedElementsAreArray(kTxtRows));
}

TEST_F(FindSorted, ReadsTheListFileBeforeTheArguments) {
    auto server = testing::StartPyftpdlib(root());
    ASSERT_NE(server, nullptr);
    testing::TempDir folder;
    const fs::path list = folder.path() / "servers.fsl";
    std::ofstream(list) << "127.0.0.1/pub.old\r\n127.0.0.1/docs\n";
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

// Paths and patterns far beyond the 255 characters of a name: ten folders of 100 characters
// lead to a file of 240, and a chain of 90 folders (inside the walk's depth bound) to deep.txt.
std::string LongFolderPath() {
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
    std::string path = "deep";
    for (int level = 1; level < 90; ++level)
        path += "/n";
    return path;
}

const std::string kLongName = std::string(236, 'L') + ".txt";

// 300 characters: the long name with a "*" after each of its first 60 characters.
std::string PatternOf300() {
    std::string pattern;
    for (std::size_t i = 0; i < kLongName.size(); ++i)
        pattern += i < 60 ? kLongName.substr(i, 1) + "*" : kLongName.substr(i, 1);
    return pattern;
}

// 1,000 characters that no name on any server can match: longer than any name there is.
std::string PatternOf1000() {
    return "*" + std::string(998, 'L') + "*";
}

struct LongCase {
    const char* name;
    std::string pattern;
    std::vector<std::string> rows; // relative paths of the files found
};

void PrintTo(const LongCase& c, std::ostream* os) {
    *os << c.name;
}

class FindLongPaths : public ::testing::TestWithParam<LongCase> {
protected:
    static void SetUpTestSuite() {
        s_folder = new testing::TempDir();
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
        EXPECT_THAT(run.err, ::testing::Not(HasSubstr("not searched"))) << "nothing was cut off";
    }
}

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
    EXPECT_EQ(lines[0], "Connecting to the alice:wrong@127.0.0.1...");
    EXPECT_EQ(lines[1].substr(0, 4), "530 ") << "the server's reply, not our words";
    EXPECT_EQ(lines[2], "Search finished, 0 files found!");
}

TEST(FindFailures, MultiLineRefusalIsShownWhole) {
    auto server = testing::StartBadServer("refuse-login-multiline");
    ASSERT_NE(server, nullptr);
    const FindRun run = RunFind(Server(*server, "127.0.0.1"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("530-Login incorrect.\r\n530-Second line.\r\n530 Bye.\n"));
}

TEST(FindFailures, ServersThatCannotBeReachedAreNamed) {
    const std::string port = std::to_string(testing::UnusedPort());
    // The longest entry there may be: its whole host is named, nothing cut.
    const std::string longest(255, 'h');
    const FindRun run =
        RunFind({"--port", port, testing::kUnresolvableHost + "/pub", "127.0.0.1", longest});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_THAT(
        run.messages(),
        ::testing::IsSupersetOf(std::vector<std::string>{
            "Can't connect to " + testing::kUnresolvableHost + "!", "Can't connect to 127.0.0.1!",
            "Connecting to the " + longest + "...", "Can't connect to " + longest + "!"}));
    EXPECT_EQ(run.messages().back(), "Search finished, 0 files found!");
}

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

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string complaint;
};

void PrintTo(const UsageCase& c, std::ostream* os) {
    *os << c.name;
}

class FindUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(FindUsage, IsRefusedWithStatusTwo) {
    const FindRun run = RunFind(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(run.err.rfind("zozevor-find: ", 0), 0u) << run.err;
    EXPECT_THAT(run.err, HasSubstr(GetParam().complaint));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindUsage,
    ::testing::Values(
        UsageCase{"no_server", {"--pattern", "*"}, "Usage: zozevor-find"},
        UsageCase{"eleven_servers",
                  {"h1", "h2", "h3", "h4", "h5", "h6", "h7", "h8", "h9", "h10", "h11"},
                  "at most 10"},
        UsageCase{"entry_over_255_characters", {std::string(256, 'h')}, "at most 255"},
        UsageCase{"entry_over_255_bytes_of_two_byte_letters",
                  {[] {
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
        UsageCase{"list_file_missing", {"--list", "/nonexistent/servers.fsl"}, "Can't open file!"},
        UsageCase{"list_file_is_a_folder", {"--list", "/", "h"}, "Can't open file!"},
        UsageCase{"unknown_tls_mode", {"--tls", "implicit", "h"}, "--tls takes"},
        UsageCase{"trust_not_a_fingerprint", {"--trust", "sha256:12", "h"}, "--trust"},
        UsageCase{"trust_missing", {"h", "--trust"}, "--trust needs a fingerprint"},
        UsageCase{"netrc_file_missing",
                  {"--netrc-file", "/nonexistent/netrc", "h"},
                  "Can't read /nonexistent/netrc"},
        UsageCase{"unknown_scheme", {"gopher://u:secret@h"}, "gopher://u@h: \"gopher://\""},
        UsageCase{"port_out_of_range_in_entry", {"h:65536"}, "h:65536: "}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

TEST(FindUsageLimits, ListFileEntriesCountTowardsTheTen) {
    testing::TempDir folder;
    const fs::path list = folder.path() / "servers.fsl";
    std::ofstream(list) << "h1\nh2\nh3\nh4\nh5\nh6\nh7\nh8\nh9\n";
    EXPECT_EQ(RunFind({"--list", list.string(), "h10", "h11"}).exitCode, 2);
}

TEST(FindUsageLimits, HelpGoesToStandardOutput) {
    const FindRun run = RunFind({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.rfind("Usage: zozevor-find", 0), 0u);
    EXPECT_TRUE(run.err.empty());
}

// Ctrl+C while a server keeps the search busy: the aborted line, then the final line, and the
// program ends at once.
struct InterruptCase {
    const char* name;
    const char* scenario;
    std::string pressWhen; // Ctrl+C once this text has been written (to either stream)
};

void PrintTo(const InterruptCase& c, std::ostream* os) {
    *os << c.name;
}

class FindInterrupted : public ::testing::TestWithParam<InterruptCase> {};

TEST_P(FindInterrupted, StopsTheSearchAndReportsWhatWasFound) {
    auto server = testing::StartBadServer(GetParam().scenario);
    ASSERT_NE(server, nullptr);
    const std::string pressWhen = GetParam().pressWhen;
    const FindRun run = RunFind(
        {"--pattern", "*", "--port", std::to_string(server->port()), "127.0.0.1"},
        [&](const FindRun& sofar) {
            return sofar.out.find(pressWhen) != std::string::npos ||
                   sofar.err.find(pressWhen) != std::string::npos;
        },
        std::chrono::seconds(30));
    ASSERT_FALSE(run.timedOut) << "Ctrl+C did not end the search";
    EXPECT_EQ(run.exitCode, 130);
    const std::vector<std::string> lines = run.messages();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Search aborted on server 127.0.0.1!");
    EXPECT_EQ(lines.back(),
              "Search finished, " + std::to_string(run.rows().size()) + " files found!");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FindInterrupted,
    ::testing::Values(InterruptCase{"endless_listing", "endless-listing", "file000000100.txt"},
                      InterruptCase{"hanging_listing", "hang-in-listing",
                                    "Login OK! Searching on 127.0.0.1..."},
                      InterruptCase{"endless_directories", "endless-dirs-listing",
                                    "Login OK! Searching on 127.0.0.1..."}),
    [](const ::testing::TestParamInfo<InterruptCase>& info) { return info.param.name; });

TEST(FindLoops, UniqueIdsEndALinkedLoopAfterOneRound) {
    auto server = testing::StartBadServer("loop-mlsd");
    ASSERT_NE(server, nullptr);
    const FindRun run =
        RunFind(Server(*server, "127.0.0.1") + std::vector<std::string>{"--pattern", "f.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.rows(), ElementsAre("127.0.0.1/loop/f.txt\t10 bytes\tdocument"));
}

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

class FindNeverSendsLineBreaks : public ::testing::TestWithParam<const char*> {};

TEST_P(FindNeverSendsLineBreaks, InNamesTheServerListed) {
    auto server = testing::StartBadServer(GetParam());
    ASSERT_NE(server, nullptr);
    const FindRun run =
        RunFind(Server(*server, "127.0.0.1") + std::vector<std::string>{"--pattern", "*"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.rows(), ::testing::Contains("127.0.0.1/ok.txt\t3 bytes\tdocument"));
    for (const std::string& line : server->commandLog())
        EXPECT_EQ(line.rfind("VIOLATION", 0), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Scenarios, FindNeverSendsLineBreaks,
                         ::testing::Values("crlf-names", "crlf-names-mlsd"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// --- TLS, ports in entries, netrc ------------------------------------------------------------

// A folder of its own for the trust file and the netrc of the runs of one test.
class UserFolders {
public:
    UserFolders() {
        ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);
        ::setenv("HOME", m_dir.path().c_str(), 1);
    }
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
    const std::string secureText = "127.0.0.1:" + Port(*secure);
    const FindRun overTls = RunFind({"--pattern", "*.txt", "--sort", "files", "--trust",
                                     secure->fingerprint(), "ftpes://127.0.0.1:" + Port(*secure)});
    const FindRun overPlain = RunFind({"--pattern", "*.txt", "--sort", "files", "--tls", "off",
                                       "--port", Port(*plain), "127.0.0.1"});
    ASSERT_EQ(overTls.exitCode, 0) << overTls.err;
    ASSERT_EQ(overPlain.exitCode, 0) << overPlain.err;
    std::vector<std::string> expected;
    for (const std::string& row : overPlain.rows())
        expected.push_back(secureText + row.substr(std::string("127.0.0.1").size()));
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(overTls.rows(), expected);
    const std::vector<std::string> lines = overTls.messages();
    const auto login =
        std::find(lines.begin(), lines.end(), "Login OK! Searching on " + secureText + "...");
    ASSERT_NE(login, lines.end()) << overTls.err;
    ASSERT_NE(login + 1, lines.end());
    EXPECT_EQ(*(login + 1), "Searching on " + secureText + " over TLS 1.3.");
    EXPECT_THAT(overPlain.err, ::testing::Not(HasSubstr(" over TLS")));
}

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

    const FindRun wrong =
        RunFind({"--pattern", "*", "--trust", "sha256:" + std::string(64, '0'), entry});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_THAT(wrong.err, HasSubstr("fingerprint " + server->fingerprint()));

    // As people copy it from other tools: upper case, with colons.
    std::string copied;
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
    const FindRun fromFile = RunFind({"--pattern", "*.txt", entry});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    EXPECT_EQ(fromFile.rows(), trusted.rows());
}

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
    server.reset();
    std::ifstream log(options.commandLog);
    std::vector<std::string> commands;
    for (std::string line; std::getline(log, line);)
        commands.push_back(line);
    // QUIT may follow; no USER, no PASS.
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), "AUTH TLS");
    for (const std::string& command : commands)
        EXPECT_TRUE(command == "AUTH TLS" || command == "QUIT") << command;
}

TEST(FindNetrc, GivesCredentialsToEntriesWithoutThem) {
    UserFolders folders;
    testing::PyftpdlibOptions options;
    options.anonymous = false;
    options.user = "joe";
    options.password = "with space";
    auto server = testing::StartPyftpdlib(testing::SharedStandardTree(), options);
    ASSERT_NE(server, nullptr);
    const fs::path netrc = folders.home() / "credentials";
    std::ofstream(netrc) << "machine elsewhere login x password y\n"
                            "machine 127.0.0.1 login joe password \"with space\"\n";
    const std::string entry = "127.0.0.1:" + Port(*server);
    const FindRun given = RunFind({"--pattern", "*.txt", "--netrc-file", netrc.string(), entry});
    EXPECT_EQ(given.exitCode, 0) << given.err;
    EXPECT_FALSE(given.rows().empty());
    EXPECT_THAT(given.err, HasSubstr("Login OK! Searching on " + entry + "..."));

    // ~/.netrc when no file is named; without it the anonymous log-in is refused.
    const FindRun withoutNetrc = RunFind({"--pattern", "*.txt", entry});
    EXPECT_EQ(withoutNetrc.exitCode, 1);
    fs::copy_file(netrc, folders.home() / ".netrc");
    const FindRun fromHome = RunFind({"--pattern", "*.txt", entry});
    EXPECT_EQ(fromHome.exitCode, 0) << fromHome.err;
    EXPECT_EQ(fromHome.rows(), given.rows());
}

} // namespace
} // namespace zozevor
