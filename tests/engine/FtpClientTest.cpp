// Our FTP client against real servers (pyftpdlib, vsftpd) serving the standard tree, and against
// our misbehaving server: what listings deliver, what a failed log-in says, and that every fault
// ends in an error instead of a hang, a wrong result or a dead process.

#include "SeenListing.h"
#include "fixtures/FtpServers.h"
#include "search/FtpClientConnector.h"
#include "search/FtpControlChannel.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zozevor {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSubsetOf;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;
using namespace std::chrono_literals;
using namespace testing::seen;

// Sets all three of FtpTimeouts' durations to one value, so each test sets a single patience for
// every wait.
FtpTimeouts Timeouts(std::chrono::milliseconds each) {
    return FtpTimeouts{each, each, each};
}

// By default the log-in has an empty user and password, which the anonymous test shows is sent as
// USER anonymous, and data connections are passive.
ConnectParams ParamsFor(const testing::FtpServer& server, bool passive = true,
                        std::string user = {}, std::string password = {}) {
    ConnectParams params;
    params.host = server.host();
    params.port = server.port();
    params.user = std::move(user);
    params.password = std::move(password);
    params.passive = passive;
    return params;
}

// Cancels the token after a delay, from another thread, as Stop does while a wait is under way.
class CancelLater {
public:
    // The thread holds the token by reference, so the token must outlive this object.
    CancelLater(CancelToken& token, std::chrono::milliseconds delay)
        : m_thread([&token, delay] {
              std::this_thread::sleep_for(delay);
              token.cancel();
          }) {}
    // Joining in the destructor means that leaving the scope waits for the cancel, even when the
    // guarded call returned before the delay.
    ~CancelLater() { m_thread.join(); }

private:
    std::thread m_thread;
};

// rfind(prefix, 0) == 0 is a starts-with test; an empty prefix matches every line.
std::size_t CountStartingWith(const std::vector<std::string>& log, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const auto& line) { return line.rfind(prefix, 0) == 0; }));
}

// --- real servers serving the standard tree -------------------------------------------------

struct RealServer {
    const char* name;
    bool vsftpd;
    // false runs data connections in active mode.
    bool passive;
    // Used only when vsftpd is false.
    testing::PyftpdlibOptions pyftpdlib;
    std::string user;
    std::string password;
};

void PrintTo(const RealServer& server, std::ostream* os) {
    *os << server.name;
}

// Sets which listing commands the pyftpdlib server offers; epsv defaults to true, and only the
// pasv_only case turns it off.
testing::PyftpdlibOptions Pyftpdlib(bool mlsd, bool stat, bool epsv = true) {
    testing::PyftpdlibOptions options;
    options.mlsd = mlsd;
    options.stat = stat;
    options.epsv = epsv;
    return options;
}

// A named account with anonymous log-in off. Its password holds a space, and the named_account
// case logs in with it.
testing::PyftpdlibOptions NamedAccount() {
    testing::PyftpdlibOptions options;
    options.user = "ann";
    options.password = "s3cret pass";
    options.anonymous = false;
    return options;
}

class ClientOnRealServer : public ::testing::TestWithParam<RealServer> {
protected:
    void SetUp() override {
        const RealServer& kind = GetParam();
        m_server = kind.vsftpd
                       ? testing::StartVsftpd(testing::SharedStandardTree())
                       : testing::StartPyftpdlib(testing::SharedStandardTree(), kind.pyftpdlib);
        // ASSERT in SetUp ends the test before its body runs, so every test can use m_connection
        // without checking it.
        ASSERT_NE(m_server, nullptr);
        Result<std::unique_ptr<FtpClientConnection>> connection = m_session.connect(
            ParamsFor(*m_server, kind.passive, kind.user, kind.password), m_cancel);
        ASSERT_TRUE(connection.ok()) << connection.error().text();
        m_connection = std::move(*connection);
    }

    // The third argument is whether names beginning with "." are expected.
    std::vector<Seen> expected(const std::string& folder) const {
        // vsftpd, like ls, leaves names beginning with "." out of LIST.
        return Expected(testing::StandardTree(), folder, !GetParam().vsftpd);
    }

    // m_server is declared first, so it is destroyed last, after the connection and the session
    // that use it.
    std::unique_ptr<testing::FtpServer> m_server;
    CancelToken m_cancel;
    FtpClientConnector m_session{Timeouts(10s)};
    std::unique_ptr<FtpClientConnection> m_connection;
};

TEST_P(ClientOnRealServer, ListsEveryFolderExactly) {
    // Twice: the second round runs after the connection settled on how it lists (STAT where
    // LIST servers answer it with a listing).
    for (int round = 0; round < 2; ++round) {
        // "" is the root, since the path sent is "/" + folder; "docs/a b" has a space in it.
        for (const std::string folder :
             {"", "pub", "pub.old", "docs/a b", "empty", "pub/music/live/deep"}) {
            Result<std::vector<Seen>> listed = List(*m_connection, "/" + folder);
            ASSERT_TRUE(listed.ok()) << folder << ": " << listed.error().text();
            EXPECT_THAT(*listed, UnorderedElementsAreArray(expected(folder)))
                << "round " << round << ", folder /" << folder;
        }
    }
}

TEST_P(ClientOnRealServer, ChangesDirectoryAndNamesIt) {
    Result<std::string> start = m_connection->currentDirectory();
    ASSERT_TRUE(start.ok());
    EXPECT_EQ(*start, "/");

    ASSERT_TRUE(m_connection->changeDirectory("/pub/music").ok());
    Result<std::string> now = m_connection->currentDirectory();
    ASSERT_TRUE(now.ok());
    EXPECT_EQ(*now, "/pub/music");
    Result<std::vector<Seen>> here = List(*m_connection, "");
    ASSERT_TRUE(here.ok());
    EXPECT_THAT(*here, UnorderedElementsAreArray(expected("pub/music")));

    // A refused CWD gives Refused with the server's 550 text and leaves the current directory
    // where it was, as the next check shows.
    Status missing = m_connection->changeDirectory("/no such folder");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().code(), Error::Code::Refused);
    EXPECT_THAT(missing.error().text(), StartsWith("550"));
    Result<std::string> after = m_connection->currentDirectory();
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(*after, "/pub/music");
}

TEST_P(ClientOnRealServer, DownloadsTheServersBytes) {
    testing::TempDir local;
    const fs::path target = local.path() / "setup.exe";
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;
    Status got = m_connection->retrieveFile("/setup.exe", target.string(),
                                            [&progress](std::uint64_t done, std::uint64_t total) {
                                                progress.emplace_back(done, total);
                                            });
    ASSERT_TRUE(got.ok()) << got.error().text();
    // The downloaded bytes must equal the tree's 1 MiB content exactly.
    EXPECT_EQ(testing::ReadFile(target), testing::FileContent(1048576));
    // At least two progress calls, the last at (1048576, 1048576). Pairs sort by done first, so
    // with a fixed total, is_sorted means done never went down.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.back(), std::make_pair(std::uint64_t{1048576}, std::uint64_t{1048576}));
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    // The connection goes on listing after a download.
    Result<std::vector<Seen>> listed = List(*m_connection, "/bin");
    ASSERT_TRUE(listed.ok());
    EXPECT_THAT(*listed, UnorderedElementsAreArray(expected("bin")));
}

// The callback cancels the token given to connect as soon as any bytes have arrived; the running
// download must then stop with Cancelled.
TEST_P(ClientOnRealServer, CancelStopsADownload) {
    testing::TempDir local;
    Status got =
        m_connection->retrieveFile("/pub.old/image.iso", (local.path() / "image.iso").string(),
                                   [this](std::uint64_t done, std::uint64_t) {
                                       if (done > 0)
                                           m_cancel.cancel();
                                   });
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().code(), Error::Code::Cancelled);
}

TEST_P(ClientOnRealServer, RefusesToDownloadWhatIsNotThere) {
    testing::TempDir local;
    Status got = m_connection->retrieveFile("/no-such-file.bin", (local.path() / "x").string(), {});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().code(), Error::Code::Refused);
    EXPECT_THAT(got.error().text(), StartsWith("550"));
    // The refused RETR leaves the connection usable: /empty still lists, with no entries.
    Result<std::vector<Seen>> listed = List(*m_connection, "/empty");
    ASSERT_TRUE(listed.ok());
    EXPECT_TRUE(listed->empty());
}

// pyftpdlib is tried with MLSD, with LIST plus STAT, with LIST only, without EPSV and with a named
// account; vsftpd is tried in both modes.
INSTANTIATE_TEST_SUITE_P(
    Servers, ClientOnRealServer,
    ::testing::Values(
        RealServer{"pyftpdlib_mlsd_passive", false, true, Pyftpdlib(true, true), {}, {}},
        RealServer{"pyftpdlib_mlsd_active", false, false, Pyftpdlib(true, true), {}, {}},
        RealServer{"pyftpdlib_list_and_stat", false, true, Pyftpdlib(false, true), {}, {}},
        RealServer{"pyftpdlib_list_only", false, true, Pyftpdlib(false, false), {}, {}},
        RealServer{"pyftpdlib_list_active", false, false, Pyftpdlib(false, false), {}, {}},
        RealServer{"pyftpdlib_pasv_only", false, true, Pyftpdlib(false, true, false), {}, {}},
        RealServer{"pyftpdlib_named_account", false, true, NamedAccount(), "ann", "s3cret pass"},
        RealServer{"vsftpd_passive", true, true, {}, {}, {}},
        RealServer{"vsftpd_active", true, false, {}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- log-in ---------------------------------------------------------------------------------

TEST(ClientLogIn, ARefusedLogInShowsTheServersOwnReply) {
    testing::TempDir root;
    auto server = testing::StartPyftpdlib(root.path(), NamedAccount());
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;

    auto wrong = session.connect(ParamsFor(*server, true, "ann", "wrong"), cancel);
    ASSERT_FALSE(wrong.ok());
    EXPECT_EQ(wrong.error().code(), Error::Code::Refused);
    // The refusal is a single line beginning "530 ", the server's own reply.
    EXPECT_THAT(wrong.error().text(), AllOf(StartsWith("530 "), Not(HasSubstr("\n"))));

    // NamedAccount turns anonymous log-in off, so the default empty user is refused too.
    auto anonymous = session.connect(ParamsFor(*server), cancel);
    ASSERT_FALSE(anonymous.ok());
    EXPECT_THAT(anonymous.error().text(), StartsWith("530 "));
}

struct Refusal {
    const char* scenario;
    std::string text;
};

class ClientRefusedLogIn : public ::testing::TestWithParam<Refusal> {};

TEST_P(ClientRefusedLogIn, ErrorTextIsTheReplyExactlyAsSent) {
    auto server = testing::StartBadServer(GetParam().scenario);
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    auto connection = session.connect(ParamsFor(*server, true, "joe", "pw"), cancel);
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error().code(), Error::Code::Refused);
    // Exact match: a multi-line refusal keeps its CR LF between lines.
    EXPECT_EQ(connection.error().text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ClientRefusedLogIn,
    ::testing::Values(Refusal{"refuse-login", "530 Login incorrect."},
                      Refusal{"refuse-login-multiline",
                              "530-Login incorrect.\r\n530-Second line.\r\n530 Bye."},
                      // A line of 1 MiB is kept up to the control channel's line limit.
                      Refusal{"refuse-login-long", "530 " + std::string(kMaxLineLength - 4, 'x')}),
    [](const auto& info) {
        std::string name = info.param.scenario;
        // gtest test names allow only letters, digits and underscores, so dashes in scenario names
        // become underscores.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(ClientLogIn, NoServerThereGivesOurReasonAndNoServerReply) {
    FtpClientConnector session(Timeouts(5s));
    CancelToken cancel;
    ConnectParams refused;
    refused.host = "127.0.0.1";
    // Nothing listens on this port, so the refusal comes from the operating system, not a server.
    // The code is not Refused, which the other tests get for a server's refusal, and there is no
    // server reply.
    refused.port = testing::UnusedPort();
    auto connection = session.connect(refused, cancel);
    ASSERT_FALSE(connection.ok());
    EXPECT_NE(connection.error().code(), Error::Code::Refused);
    EXPECT_EQ(connection.error().serverReply(), "");
    EXPECT_EQ(connection.error().description(), "Connection refused");

    ConnectParams unknown;
    unknown.host = testing::kUnresolvableHost;
    auto lookup = session.connect(unknown, cancel);
    ASSERT_FALSE(lookup.ok());
    EXPECT_NE(lookup.error().code(), Error::Code::Refused);
    EXPECT_EQ(lookup.error().serverReply(), "");
}

TEST(ClientLogIn, HostNamesAreLookedUpAndEachAddressTried) {
    testing::TempDir root;
    // The tree has one entry: a.txt of 3 bytes.
    testing::WriteTree(root.path(), {{"a.txt", 3}});
    auto server = testing::StartPyftpdlib(root.path());
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    ConnectParams params = ParamsFor(*server);
    // "localhost" may name ::1 first, where nothing listens: the next address must be tried.
    params.host = "localhost";
    auto connection = session.connect(params, cancel);
    ASSERT_TRUE(connection.ok());
    Result<std::vector<Seen>> listed = List(**connection, "/");
    ASSERT_TRUE(listed.ok());
    EXPECT_THAT(*listed, UnorderedElementsAre(File("a.txt", 3)));
}

TEST(ClientLogIn, LogInWithoutPasswordWhenTheServerSays230AfterUser) {
    auto server = testing::StartBadServer("user-230");
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    auto connection = session.connect(ParamsFor(*server, true, "joe", "pw"), cancel);
    ASSERT_TRUE(connection.ok()) << connection.error().text();
    (*connection)->close();
    const auto log = server->commandLog();
    // USER was answered with 230, so the log has USER once and no PASS.
    EXPECT_EQ(CountStartingWith(log, "USER joe"), 1u);
    EXPECT_EQ(CountStartingWith(log, "PASS"), 0u);
}

TEST(ClientLogIn, AnonymousLogInSaysAnonymous) {
    auto server = testing::StartBadServer("normal");
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    auto connection = session.connect(ParamsFor(*server), cancel);
    ASSERT_TRUE(connection.ok());
    (*connection)->close();
    const auto log = server->commandLog();
    // The server log writes CR LF as the literal text \r\n, hence the doubled backslashes.
    EXPECT_THAT(log, Contains("USER anonymous\\r\\n"));
    EXPECT_EQ(CountStartingWith(log, "PASS anonymous@"), 1u);
    EXPECT_EQ(CountStartingWith(log, "QUIT"), 1u);
}

TEST(ClientLogIn, CredentialsThatWouldInjectACommandAreNeverSent) {
    auto server = testing::StartBadServer("normal");
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    // CR LF in the user name is refused as Invalid before anything reaches the server.
    auto connection = session.connect(ParamsFor(*server, true, "joe\r\nDELE x", "pw"), cancel);
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error().code(), Error::Code::Invalid);
    // The explicit length 3 keeps the NUL in the password.
    auto nul = session.connect(ParamsFor(*server, true, "joe", std::string("p\0w", 3)), cancel);
    ASSERT_FALSE(nul.ok());
    EXPECT_EQ(nul.error().code(), Error::Code::Invalid);
    // The log holds no VIOLATION line and no DELE, so neither bad credential reached the server.
    EXPECT_EQ(CountStartingWith(server->commandLog(), "VIOLATION"), 0u);
    EXPECT_EQ(CountStartingWith(server->commandLog(), "DELE"), 0u);
}

TEST(ClientLogIn, AClosedSessionRefusesAtOnce) {
    auto server = testing::StartBadServer("normal");
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    // After close the session refuses at once: the error text is empty and the server never logs a
    // command.
    session.close();
    EXPECT_FALSE(session.isOpen());
    auto connection = session.connect(ParamsFor(*server), cancel);
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error().text(), "");
    EXPECT_TRUE(server->commandLog().empty());
}

// --- the misbehaving server: listings that must come out whole -------------------------------

struct Deviation {
    const char* scenario;
    bool passive;
    std::vector<std::string> sent;   // log lines (escaped) that must be there
    std::vector<std::string> unsent; // log line beginnings that must not be there
    std::vector<std::string> once;   // log line beginnings that must be there exactly once
};

void PrintTo(const Deviation& deviation, std::ostream* os) {
    *os << deviation.scenario << (deviation.passive ? " passive" : " active");
}

class ClientOnDeviantServer : public ::testing::TestWithParam<Deviation> {};

// The scenarios serve one tree: / with pub and c.mp3 (5 bytes), /pub with a.txt (100) and sub,
// /pub/sub with b.zip (2048). The second round runs after the client has settled how it lists.
TEST_P(ClientOnDeviantServer, ListsTheWholeTree) {
    const Deviation& deviation = GetParam();
    auto server = testing::StartBadServer(deviation.scenario);
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    auto connection = session.connect(ParamsFor(*server, deviation.passive), cancel);
    ASSERT_TRUE(connection.ok()) << connection.error().text();
    FtpClientConnection& client = **connection;

    Result<std::string> start = client.currentDirectory();
    ASSERT_TRUE(start.ok());
    EXPECT_EQ(*start, "/");
    for (int round = 0; round < 2; ++round) {
        Result<std::vector<Seen>> root = List(client, "/");
        Result<std::vector<Seen>> pub = List(client, "/pub");
        Result<std::vector<Seen>> sub = List(client, "/pub/sub");
        ASSERT_TRUE(root.ok() && pub.ok() && sub.ok()) << "round " << round;
        EXPECT_THAT(*root, UnorderedElementsAre(Dir("pub"), File("c.mp3", 5)));
        EXPECT_THAT(*pub, UnorderedElementsAre(File("a.txt", 100), Dir("sub")));
        EXPECT_THAT(*sub, UnorderedElementsAre(File("b.zip", 2048)));
    }
    client.close();

    const auto log = server->commandLog();
    for (const std::string& line : deviation.sent)
        EXPECT_THAT(log, Contains(line));
    for (const std::string& prefix : deviation.unsent)
        EXPECT_EQ(CountStartingWith(log, prefix), 0u) << prefix;
    for (const std::string& prefix : deviation.once)
        EXPECT_EQ(CountStartingWith(log, prefix), 1u) << prefix;
    // Nothing is sent that the listing does not need. TYPE A and TYPE I also mark where the
    // answers to STATs asked ahead of time end, but every transfer runs in binary.
    char type = '?';
    for (const std::string& line : log) {
        if (line.rfind("TYPE ", 0) == 0)
            type = line[5];
        if (line.rfind("LIST", 0) == 0 || line.rfind("MLSD", 0) == 0 ||
            line.rfind("RETR", 0) == 0) {
            EXPECT_EQ(type, 'I') << line;
        }
    }
    // No CWD: every listing names its path. PWD appears once in the whole session, though six
    // listings run.
    EXPECT_EQ(CountStartingWith(log, "CWD"), 0u);
    EXPECT_EQ(CountStartingWith(log, "PWD"), 1u);
}

// For normal passive, "once" LIST means the root is the only LIST; the other five listings come
// from STAT. Active mode has one EPRT, for that one LIST. For stat-status, STAT is tried once, and
// every listing then uses LIST. For mlsd, MLSD runs once and LIST never; mlst-only-feat sends no
// MLST. epsv-refused tries EPSV once before PASV, eprt-refused tries EPRT once, and truncated-226
// never sends STAT.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, ClientOnDeviantServer,
    ::testing::Values(
        // A LIST server whose STAT lists: after one check, no data connection is needed.
        Deviation{"normal", true, {"LIST /\\r\\n", "STAT /pub\\r\\n"}, {"LIST /pub"}, {"LIST"}},
        Deviation{"normal", false, {"STAT /pub/sub\\r\\n"}, {"LIST /pub"}, {"EPRT |1|127.0.0.1|"}},
        Deviation{"stat-listing", true, {"STAT /pub\\r\\n"}, {"LIST /pub"}, {"LIST"}},
        // STAT answers the server's status: never trusted, every listing over data.
        Deviation{"stat-status", true, {"LIST /pub\\r\\n", "LIST /pub/sub\\r\\n"}, {}, {"STAT"}},
        // An MLSD server whose STAT lists as MLSD does: STAT after the first listing, with an
        // MLST for each folder's id where the server gives ids.
        Deviation{"mlsd",
                  true,
                  {"MLSD /\\r\\n", "MLST /pub\\r\\n", "STAT /pub\\r\\n"},
                  {"LIST"},
                  {"MLSD"}},
        Deviation{"mlst-only-feat",
                  true,
                  {"MLSD /\\r\\n", "STAT /pub/sub\\r\\n"},
                  {"LIST", "MLST"},
                  {"MLSD"}},
        Deviation{"multiline", true, {}, {}, {}}, Deviation{"226-before-data", true, {}, {}, {}},
        Deviation{"150-after-data-connect", true, {}, {}, {}},
        Deviation{"epsv-refused", true, {"PASV\\r\\n"}, {}, {"EPSV"}},
        Deviation{"pasv-other-address", true, {"PASV\\r\\n"}, {}, {}},
        Deviation{"eprt-refused", false, {}, {}, {"EPRT"}},
        Deviation{"opts-utf8-error", true, {"OPTS UTF8 ON\\r\\n"}, {}, {}},
        Deviation{"dos-listing", true, {}, {}, {}}, Deviation{"eplf-listing", true, {}, {}, {}},
        Deviation{"long-lines", true, {}, {}, {}},
        Deviation{"truncated-226", true, {}, {"STAT"}, {}}),
    [](const auto& info) {
        // Scenario plus mode, so the passive and active runs of one scenario get different names.
        std::string name =
            std::string(info.param.scenario) + (info.param.passive ? "_passive" : "_active");
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST(ClientOnDeviantServer, AListingThatTheServerCutShortHasANotice) {
    auto server = testing::StartBadServer("truncated-226");
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    auto connection = session.connect(ParamsFor(*server), cancel);
    ASSERT_TRUE(connection.ok());
    auto listing = (*connection)->openListing("/pub");
    ASSERT_TRUE(listing.ok());
    // The cut listing still delivers its 2 entries, and notice() holds one line of text mentioning
    // truncation.
    EXPECT_EQ(ReadAll(**listing).size(), 2u);
    EXPECT_THAT((*listing)->notice(), AllOf(HasSubstr("truncated"), Not(HasSubstr("\n"))));
}

TEST(ClientOnDeviantServer, AStartDirectoryWithQuotesIsNamedAndListed) {
    auto server = testing::StartBadServer("pwd-quotes");
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    auto connection = session.connect(ParamsFor(*server), cancel);
    ASSERT_TRUE(connection.ok());
    Result<std::string> start = (*connection)->currentDirectory();
    ASSERT_TRUE(start.ok());
    // The PWD reply's quotes come through in the name.
    EXPECT_EQ(*start, "/a \"q\" dir");
    // The folder is listed by its name and by the empty path, which lists the current directory;
    // both must give x.txt of 7 bytes.
    for (const std::string& path : {*start, std::string()}) {
        Result<std::vector<Seen>> listed = List(**connection, path);
        ASSERT_TRUE(listed.ok()) << path;
        EXPECT_THAT(*listed, UnorderedElementsAre(File("x.txt", 7))) << path;
    }
}

// --- names that would inject commands --------------------------------------------------------

class ClientOnHostileNames : public ::testing::TestWithParam<const char*> {};

TEST_P(ClientOnHostileNames, NoCommandEverCarriesCrLfOrNul) {
    auto server = testing::StartBadServer(GetParam());
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(10s));
    CancelToken cancel;
    auto connection = session.connect(ParamsFor(*server), cancel);
    ASSERT_TRUE(connection.ok());
    FtpClientConnection& client = **connection;

    Result<std::vector<Seen>> root = List(client, "/");
    ASSERT_TRUE(root.ok());
    EXPECT_THAT(*root, Contains(File("ok.txt", 3)));
    int refused = 0;
    for (const Seen& entry : *root) {
        if (!entry.directory)
            continue;
        const std::string path = "/" + entry.name;
        // Both calls run for every directory, but only the ones whose names hold CR, LF or NUL are
        // checked.
        Status changed = client.changeDirectory(path);
        Result<std::unique_ptr<FtpListing>> listing = client.openListing(path);
        // The explicit length 3 puts NUL into the set of characters searched.
        if (path.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            EXPECT_EQ(changed.error().code(), Error::Code::Invalid);
            EXPECT_EQ(listing.error().code(), Error::Code::Invalid);
            ++refused;
        }
    }
    // At least one such directory must be in the listing, or the checks above would test nothing.
    EXPECT_GE(refused, 1);
    // The length 8 keeps the NUL inside the path; the path is refused as Invalid before any
    // transfer starts.
    Status download = client.retrieveFile(std::string("/nul\0dir", 8), "/dev/null", {});
    EXPECT_EQ(download.error().code(), Error::Code::Invalid);
    client.close();
    // The server logs a VIOLATION for any command carrying these characters, and the log must have
    // none.
    EXPECT_EQ(CountStartingWith(server->commandLog(), "VIOLATION"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ClientOnHostileNames,
                         ::testing::Values("crlf-names", "crlf-names-mlsd"), [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// --- silence, hangs and drops: every wait ends --------------------------------------------------

class ClientOnSilentServer : public ::testing::TestWithParam<const char*> {};

// With 300 ms for every wait, the connect ends with Timeout and an empty text, since no server
// reply came.
TEST_P(ClientOnSilentServer, ConnectTimesOutWithAnEmptyText) {
    auto server = testing::StartBadServer(GetParam());
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(Timeouts(300ms));
    CancelToken cancel;
    auto connection = session.connect(ParamsFor(*server), cancel);
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error().code(), Error::Code::Timeout);
    EXPECT_EQ(connection.error().text(), "");
}

TEST_P(ClientOnSilentServer, CancelEndsTheWaitForAReply) {
    auto server = testing::StartBadServer(GetParam());
    ASSERT_NE(server, nullptr);
    // Waits of 60 s, so only the cancel at 200 ms can end the connect in time.
    FtpClientConnector session(Timeouts(60s));
    CancelToken cancel;
    // Result has no empty state, so it starts as an Error and is assigned inside the scope.
    Result<std::unique_ptr<FtpClientConnection>> connection = Error{};
    {
        CancelLater stop(cancel, 200ms);
        connection = session.connect(ParamsFor(*server), cancel);
    }
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error().code(), Error::Code::Cancelled);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ClientOnSilentServer,
                         ::testing::Values("silent", "silent-after-login", "slow-reply"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

class ClientFaults : public ::testing::Test {
protected:
    // Connects to a misbehaving server playing scenario; false (and a failure) if it cannot.
    bool connect(const std::string& scenario, FtpTimeouts timeouts, bool passive = true) {
        // Each test connects once; the server is kept for its command log.
        m_server = testing::StartBadServer(scenario);
        if (m_server == nullptr)
            return false;
        m_session = std::make_unique<FtpClientConnector>(timeouts);
        auto connection = m_session->connect(ParamsFor(*m_server, passive), m_cancel);
        if (!connection.ok()) {
            ADD_FAILURE() << "cannot connect: " << connection.error().text();
            return false;
        }
        m_connection = std::move(*connection);
        return true;
    }
    FtpClientConnection& client() { return *m_connection; }

    std::unique_ptr<testing::BadFtpServer> m_server;
    std::unique_ptr<FtpClientConnector> m_session;
    CancelToken m_cancel;
    // Declared after m_server and m_session, so the connection is destroyed before both.
    std::unique_ptr<FtpClientConnection> m_connection;
};

TEST_F(ClientFaults, CancelEndsAListingThatHangs) {
    // Timeouts far beyond the test's patience: only the cancel can end the wait in time.
    ASSERT_TRUE(connect("hang-in-listing", Timeouts(10min)));
    FtpClientConnection& client = this->client();
    auto listing = client.openListing("/pub");
    ASSERT_TRUE(listing.ok());
    // The read runs on another thread so that this one can cancel while it blocks.
    std::future<std::vector<Seen>> reading =
        std::async(std::launch::async, [&] { return ReadAll(**listing); });
    // Not ready after 200 ms shows that the listing really hangs before the cancel.
    ASSERT_EQ(reading.wait_for(200ms), std::future_status::timeout) << "the listing hangs";
    m_cancel.cancel();
    ASSERT_EQ(reading.wait_for(20s), std::future_status::ready) << "the cancel ended the wait";
    // Entries read before the hang may be kept, so only a subset is required.
    EXPECT_THAT(reading.get(), IsSubsetOf({File("a.txt", 100), Dir("sub")}));
    (*listing)->close();
    client.close();
}

TEST_F(ClientFaults, AListingThatFallsSilentEndsAtTheIdleTimeoutAndTheConnectionFailsCleanly) {
    ASSERT_TRUE(connect("hang-in-listing", Timeouts(300ms)));
    FtpClientConnection& client = this->client();
    auto listing = client.openListing("/pub");
    ASSERT_TRUE(listing.ok());
    // ReadAll stops when the data goes quiet for 300 ms, keeping what arrived.
    ReadAll(**listing);
    (*listing)->close();
    // The server still owes the listing's closing reply and never sends it.
    Result<std::vector<Seen>> next = List(client, "/pub/sub");
    ASSERT_FALSE(next.ok());
    EXPECT_EQ(next.error().code(), Error::Code::Timeout);
}

TEST_F(ClientFaults, CancelEndsAListingThatNeverEnds) {
    ASSERT_TRUE(connect("endless-listing", Timeouts(10s)));
    FtpClientConnection& client = this->client();
    auto listing = client.openListing("/");
    ASSERT_TRUE(listing.ok());
    std::size_t read = 0;
    std::size_t afterCancel = 0;
    for (ListingEntry entry; (*listing)->next(entry);) {
        // The token is cancelled after 20000 entries, and fewer than 10000 more may come after it;
        // next must then return false.
        if (++read == 20000)
            m_cancel.cancel();
        if (m_cancel.cancelled())
            ++afterCancel;
        ASSERT_LT(afterCancel, 10000u) << "the listing goes on after the cancel";
    }
    EXPECT_GE(read, 20000u);
}

TEST_F(ClientFaults, AResetListingKeepsWhatWasReadAndTheConnectionGoesOn) {
    ASSERT_TRUE(connect("reset-listing", Timeouts(10s)));
    FtpClientConnection& client = this->client();
    // The data connection is reset partway, so only part of /pub is required, but the listing
    // still succeeds.
    Result<std::vector<Seen>> pub = List(client, "/pub");
    ASSERT_TRUE(pub.ok());
    EXPECT_THAT(*pub, IsSubsetOf({File("a.txt", 100), Dir("sub")}));
    // The connection goes on: the next listing is whole.
    Result<std::vector<Seen>> sub = List(client, "/pub/sub");
    ASSERT_TRUE(sub.ok()) << sub.error().text();
    EXPECT_THAT(*sub, UnorderedElementsAre(File("b.zip", 2048)));
}

TEST_F(ClientFaults, AServerThatDropsTheConnectionOnListGivesErrorsNotACrash) {
    ASSERT_TRUE(connect("close-on-list", Timeouts(10s)));
    FtpClientConnection& client = this->client();
    Result<std::vector<Seen>> root = List(client, "/");
    ASSERT_FALSE(root.ok());
    // A dropped connection is seen as an error at once, not after the 10 s timeout; later commands
    // fail too.
    EXPECT_NE(root.error().code(), Error::Code::Timeout);
    EXPECT_FALSE(client.changeDirectory("/pub").ok());
    EXPECT_FALSE(List(client, "/pub").ok());
    client.close();
}

TEST_F(ClientFaults, AServerThatWentAwayGivesErrorsNotSigpipe) {
    ASSERT_TRUE(connect("normal", Timeouts(10s)));
    FtpClientConnection& client = this->client();
    m_server.reset(); // the process is killed; its sockets close under us
    // By default, writing into a socket the peer closed raises SIGPIPE and would kill the test
    // process; these calls must return errors instead.
    EXPECT_FALSE(client.changeDirectory("/pub").ok());
    EXPECT_FALSE(List(client, "/pub").ok());
    client.close(); // says QUIT into a closed connection
    // A second close after the first must do nothing harmful.
    client.close();
}

TEST_F(ClientFaults, ACommandWhileAListingIsOpenEndsTheListingFirst) {
    ASSERT_TRUE(connect("normal", Timeouts(10s)));
    FtpClientConnection& client = this->client();
    auto first = client.openListing("/pub");
    ASSERT_TRUE(first.ok());
    ListingEntry entry;
    // Only one listing at a time: the next command ends the open one.
    Result<std::vector<Seen>> sub = List(client, "/pub/sub");
    ASSERT_TRUE(sub.ok());
    EXPECT_THAT(*sub, UnorderedElementsAre(File("b.zip", 2048)));
    // The listing ended by the later command gives no more entries.
    EXPECT_FALSE((*first)->next(entry));
    (*first)->close();
    Result<std::vector<Seen>> root = List(client, "/");
    ASSERT_TRUE(root.ok());
    EXPECT_THAT(*root, UnorderedElementsAre(Dir("pub"), File("c.mp3", 5)));
}

TEST_F(ClientFaults, TheCurrentDirectoryIsKnownWhileItsListingIsOpen) {
    ASSERT_TRUE(connect("normal", Timeouts(10s)));
    FtpClientConnection& client = this->client();
    ASSERT_TRUE(client.changeDirectory("/pub").ok());
    auto listing = client.openListing("");
    ASSERT_TRUE(listing.ok());
    ListingEntry entry;
    // /pub has two entries; one is read here, so exactly one is left after currentDirectory
    // answers.
    ASSERT_TRUE((*listing)->next(entry));
    Result<std::string> here = client.currentDirectory();
    ASSERT_TRUE(here.ok());
    EXPECT_EQ(*here, "/pub");
    std::vector<Seen> rest = ReadAll(**listing);
    EXPECT_EQ(rest.size(), 1u);
}

TEST_F(ClientFaults, DownloadsFromADeviantServer) {
    ASSERT_TRUE(connect("multiline", Timeouts(10s)));
    FtpClientConnection& client = this->client();
    testing::TempDir local;
    const fs::path target = local.path() / "b.zip";
    std::uint64_t reported = 0;
    Status got =
        client.retrieveFile("/pub/sub/b.zip", target.string(),
                            [&reported](std::uint64_t done, std::uint64_t) { reported = done; });
    ASSERT_TRUE(got.ok()) << got.error().text();
    EXPECT_EQ(testing::ReadFile(target), testing::FileContent(2048));
    // The last progress call reports the file's full 2048 bytes.
    EXPECT_EQ(reported, 2048u);

    Status missing = client.retrieveFile("/pub/none.zip", target.string(), {});
    ASSERT_FALSE(missing.ok());
    // The server's 550 reply is the error text, as sent.
    EXPECT_EQ(missing.error().text(), "550 Failed to open file.");

    Status unwritable = client.retrieveFile("/c.mp3", (local.path() / "no/such/dir").string(), {});
    ASSERT_FALSE(unwritable.ok());
    // A local path inside a missing folder fails on this side with Io.
    EXPECT_EQ(unwritable.error().code(), Error::Code::Io);
}

} // namespace
} // namespace zozevor
