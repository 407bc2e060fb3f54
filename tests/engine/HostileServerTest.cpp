// Servers that mean harm, and file names chosen by anyone who can upload: the engine and
// zozevor-find against our misbehaving server's scenarios (names that forge replies or are
// paths, floods and keep-alives, resets, odd replies, trees without end) and against seeded
// protocol chaos. Each ends as the user must see it: the exact rows, the exact messages, the
// outcome and exit status, within a bound far shorter than any timeout that is not under test.

#include "FakeFtp.h"
#include "FindProgram.h"
#include "fixtures/FtpServers.h"
#include "search/FtpClientConnector.h"
#include "search/SearchEngine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zozevor {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::UnorderedElementsAreArray;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::FindRun;
using testing::RunFind;

const std::string kHost = "127.0.0.1";
const std::string kConnecting = "Connecting to the 127.0.0.1...";
const std::string kLoginOk = "Login OK! Searching on 127.0.0.1...";
const std::string kFinished = "Search finished on server 127.0.0.1!";
constexpr std::uint64_t kLargest = 18446744073709551615ULL;

// Longer than any test here may take: a wait that must end by a bound under test cannot end
// by one of these instead.
constexpr FtpTimeouts kPatient{60s, 60s, 60s};
// How long a search of one misbehaving server may take before it counts as hanging.
constexpr auto kWithin = 30s;

std::string Row(const std::string& location, std::uint64_t size) {
    return location + " " + std::to_string(size);
}

// The rows of the misbehaving server's fixed tree, in walk order.
const std::string kRootRow = Row("127.0.0.1/c.mp3", 5);
const std::string kPubRow = Row("127.0.0.1/pub/a.txt", 100);
const std::string kSubRow = Row("127.0.0.1/pub/sub/b.zip", 2048);

// The names of the hostile-names scenario, byte for byte.
std::vector<std::string> HostileNames() {
    return {"clear\x1b[2J\x1b[H.txt",
            "title\x1b]0;owned\x07.txt",
            "clip\x1b]52;c;cm0gLXJmIH4K\x07.txt",
            "tab\t1 bytes\tdocument.txt",
            "back\rfront.txt",
            "bs\b\b\bx.txt",
            "bell\x07.txt",
            std::string("nul\0.txt", 8),
            "del\x7f.txt",
            "c1\x9b"
            "2J.txt",
            "bidi\xe2\x80\xae"
            "txt.exe"};
}

std::vector<std::string> HostileNameRows() {
    std::vector<std::string> rows = {kRootRow};
    const std::vector<std::string> names = HostileNames();
    for (std::size_t n = 0; n < names.size(); ++n)
        rows.push_back(Row("127.0.0.1/" + names[n], n + 1));
    rows.push_back(kPubRow);
    for (std::size_t n = 0; n < 4; ++n)
        rows.push_back(Row("127.0.0.1/pub/" + names[n], 20 + n));
    rows.push_back(kSubRow);
    return rows;
}

// f.txt in every folder a walk of a tree without end lists: "" and the paths below it, in
// walk order, down to depth levels below the start with width subfolders each, but only the
// first kept of each listing below the start.
void WideTreeRows(const std::string& path, std::size_t depth, std::size_t width, std::size_t kept,
                  std::vector<std::string>& rows) {
    rows.push_back(Row("127.0.0.1" + path + "/f.txt", 10));
    if (depth == 0)
        return;
    for (std::size_t n = 0; n < (path.empty() ? width : kept); ++n) {
        const std::string number = std::to_string(n);
        const std::string name = "/d" + std::string(7 - number.size(), '0') + number;
        WideTreeRows(path + name, depth - 1, width, kept, rows);
    }
}

std::vector<std::string> LoopRows(std::size_t levels) {
    std::vector<std::string> rows;
    std::string path = "127.0.0.1";
    for (std::size_t level = 0; level < levels; ++level) {
        path += "/loop";
        rows.push_back(Row(path + "/f.txt", 10));
    }
    return rows;
}

WalkLimits Limits(std::size_t maxDepth, std::size_t maxPendingDirectories = 1'000'000) {
    WalkLimits limits;
    limits.maxDepth = maxDepth;
    limits.maxPendingDirectories = maxPendingDirectories;
    return limits;
}

// --- one search of one server by the engine -------------------------------------------------

struct Searched {
    bool finished = false;
    std::vector<std::string> rows; // "location size"
    std::vector<std::string> messages;
    std::vector<ServerOutcome> outcomes;
};

// Searches entry on the server's port with the engine and our client. A search that does not
// finish within the bound is stopped after the server is gone, so that a broken bound fails
// the test instead of hanging it.
Searched Search(std::unique_ptr<testing::BadFtpServer>& server, const std::string& entry,
                const std::string& pattern, const FtpTimeouts& timeouts,
                const WalkLimits& limits = {}) {
    SearchOptions options;
    options.port = server->port();
    options.timeouts = timeouts;
    options.walk = limits;
    options.startPause = 0ms;
    FtpClientConnector connector(timeouts);
    testing::RecordingSink sink;
    Searched searched;
    RunId run = 0;
    {
        SearchEngine engine(connector, sink, options);
        Result<RunId> started = engine.startRun(pattern, {entry});
        if (!started) {
            ADD_FAILURE() << "the run did not start";
            return searched;
        }
        run = *started;
        searched.finished = sink.waitForFinish(run, kWithin);
        if (!searched.finished)
            server.reset();
    }
    for (const testing::SinkEvent& event : sink.events()) {
        if (event.run == run && event.kind == testing::SinkEvent::Kind::Row)
            searched.rows.push_back(Row(event.text, event.size));
    }
    searched.messages = sink.messages(run);
    searched.outcomes = sink.outcomes(run);
    return searched;
}

std::size_t CountStartingWith(const std::vector<std::string>& log, const std::string& prefix) {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

struct HostileCase {
    const char* name;
    const char* scenario;
    std::vector<std::string> options = {}; // of badftpd.py
    std::string entry = kHost;
    std::string pattern = "*";
    FtpTimeouts timeouts = kPatient;
    WalkLimits limits = {};
    std::vector<std::string> rows = {};
    std::vector<std::string> messages = {};
    ServerOutcome outcome = ServerOutcome::Searched;
    std::vector<std::string> sent = {};   // command lines (escaped) the server must have had
    std::vector<std::string> unsent = {}; // beginnings of command lines it must not have had
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineOnHostileServer : public ::testing::TestWithParam<HostileCase> {};

TEST_P(EngineOnHostileServer, EndsWithTheRowsAndMessagesTheUserMustSee) {
    const HostileCase& c = GetParam();
    auto server = testing::StartBadServer(c.scenario, c.options);
    ASSERT_NE(server, nullptr);
    const Searched searched = Search(server, c.entry, c.pattern, c.timeouts, c.limits);
    ASSERT_TRUE(searched.finished) << "no end within " << kWithin.count() << " s";
    EXPECT_THAT(searched.rows, ElementsAreArray(c.rows));
    EXPECT_THAT(searched.messages, ElementsAreArray(c.messages));
    EXPECT_THAT(searched.outcomes, ElementsAreArray({c.outcome}));
    const std::vector<std::string> log = server->commandLog();
    for (const std::string& line : c.sent)
        EXPECT_THAT(log, ::testing::Contains(line));
    for (const std::string& prefix : c.unsent)
        EXPECT_EQ(CountStartingWith(log, prefix), 0u) << prefix;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EngineOnHostileServer,
    ::testing::Values(
        // Control characters and bidi overrides are bytes of the name like any other: one row
        // each, whole, from LIST and from STAT alike; showing them harmlessly is the front
        // end's part.
        HostileCase{.name = "names_with_control_characters",
                    .scenario = "hostile-names",
                    .rows = HostileNameRows(),
                    .messages = {kConnecting, kLoginOk, kFinished}},
        // A bare LF is part of a line on the control connection: the name stays whole and the
        // STAT answer goes on past it.
        HostileCase{
            .name = "stat_name_with_a_bare_line_feed",
            .scenario = "stat-bare-lf-name",
            .rows = {kRootRow, kPubRow, Row("127.0.0.1/pub/evil\n213 End of status", 7), kSubRow},
            .messages = {kConnecting, kLoginOk, kFinished},
            .sent = {"STAT /pub\\r\\n", "STAT /pub/sub\\r\\n"}},
        // The forged reply is caught: STAT is given up, /pub is listed over a data connection
        // (where the name cannot hide the entries after it) and so is /pub/sub, whose rows are
        // its own and not the forged ones.
        HostileCase{.name = "stat_name_that_forges_replies",
                    .scenario = "stat-forged-reply",
                    .rows = {kRootRow, kPubRow, Row("127.0.0.1/pub/x", 7), kSubRow},
                    .messages = {kConnecting, kLoginOk, kFinished},
                    .sent = {"STAT /pub\\r\\n", "LIST /pub\\r\\n", "LIST /pub/sub\\r\\n"},
                    .unsent = {"STAT /pub/sub"}},
        // The same name where STATs go out in a batch with one sentinel after the last: the
        // forged end makes the rest of /top/d1's answer pass for /top/d2's, and the extra
        // answer shows where the sentinel's replies are due. Nothing of the batch is used; the
        // folders are listed over data connections, each with its own rows.
        HostileCase{.name = "stat_name_that_forges_replies_inside_a_batch",
                    .scenario = "stat-forged-in-batch",
                    .entry = "127.0.0.1/top",
                    .rows = {Row("127.0.0.1/top/d1/a.txt", 1), Row("127.0.0.1/top/d1/x", 7),
                             Row("127.0.0.1/top/d1/b.txt", 2), Row("127.0.0.1/top/d2/f2.txt", 2),
                             Row("127.0.0.1/top/d3/f3.txt", 3)},
                    .messages = {"Connecting to the 127.0.0.1/top...", kLoginOk, kFinished},
                    .sent = {"STAT /top/d1\\r\\n", "STAT /top/d2\\r\\n", "LIST /top/d1\\r\\n",
                             "LIST /top/d2\\r\\n"}},
        // "x/../..", "a/b", "/etc-like" and "../c.mp3" are neither entered nor reported: the
        // walk stays in /pub.
        // Answers read ahead for /d2 and /d3 nearly fill the bound on answers held (32 MB)
        // before the walk wants /d1/x, whose answer does not fit beside them: it is kept all
        // the same, as the walk uses it at once. Letting it go asked for it again, without end.
        HostileCase{.name = "an_answer_wanted_beyond_the_bound_on_answers_held",
                    .scenario = "large-siblings",
                    .pattern = "x00042*",
                    .rows = {Row("127.0.0.1/d1/x/x00042" + std::string(154, 'n'), 1)},
                    .messages = {kConnecting, kLoginOk, kFinished},
                    .sent = {"STAT /d1/x\\r\\n", "STAT /d2\\r\\n", "STAT /d3\\r\\n"}},
        HostileCase{.name = "names_that_are_paths",
                    .scenario = "path-names",
                    .entry = "127.0.0.1/pub",
                    .rows = {kPubRow, kSubRow},
                    .messages = {"Connecting to the 127.0.0.1/pub...", kLoginOk, kFinished},
                    .unsent = {"LIST /pub/x", "LIST /pub/a", "LIST /pub//etc-like"}},
        // Three subfolders everywhere, at most five folders waiting at once across the levels:
        // the first listing below the start already meets the bound and keeps two of three.
        HostileCase{.name = "directories_waiting_at_every_level_are_bounded_together",
                    .scenario = "wide-dirs",
                    .options = {"--width", "3"},
                    .limits = Limits(2, 5),
                    .rows =
                        [] {
                            std::vector<std::string> rows;
                            WideTreeRows("", 2, 3, 2, rows);
                            return rows;
                        }(),
                    .messages = {kConnecting, kLoginOk,
                                 "Listing of /d0000000 on server 127.0.0.1 makes more directories "
                                 "wait than can be held; those beyond 5 directories (or 64 MB of "
                                 "their names) are not searched.",
                                 "Directories more than 2 levels below the start on server "
                                 "127.0.0.1 are not searched.",
                                 kFinished}},
        // A unique id of 256 bytes is kept and ends the loop after one round; one of 257 is
        // not kept, and only the depth bound ends the loop.
        HostileCase{.name = "unique_id_of_256_bytes_is_kept",
                    .scenario = "loop-mlsd",
                    .options = {"--id-length", "256"},
                    .pattern = "f.txt",
                    .limits = Limits(5),
                    .rows = LoopRows(1),
                    .messages = {kConnecting, kLoginOk, kFinished}},
        HostileCase{.name = "unique_id_of_257_bytes_is_not_kept",
                    .scenario = "loop-mlsd",
                    .options = {"--id-length", "257"},
                    .pattern = "f.txt",
                    .limits = Limits(5),
                    .rows = LoopRows(5),
                    .messages = {kConnecting, kLoginOk,
                                 "Directories more than 5 levels below the start on server "
                                 "127.0.0.1 are not searched.",
                                 kFinished}},
        // 150 lines every half second do not keep a silent listing alive past the data idle
        // timeout, and the user is told that the listing is incomplete.
        HostileCase{.name = "keep_alives_during_a_silent_listing",
                    .scenario = "keepalive-150",
                    .options = {"--keepalive", "0.5"},
                    .timeouts = {60s, 60s, 2s},
                    .rows = {kRootRow, kPubRow, kSubRow},
                    .messages = {kConnecting, kLoginOk,
                                 "Listing of / on server 127.0.0.1 is incomplete: the server sent "
                                 "nothing more for 2 s",
                                 kFinished}},
        // However many 120 lines come, the greeting is due within one reply timeout.
        HostileCase{.name = "keep_alives_before_the_greeting",
                    .scenario = "keepalive-120",
                    .options = {"--keepalive", "0.5"},
                    .timeouts = {60s, 2s, 60s},
                    .messages = {kConnecting, "Can't connect to 127.0.0.1!"},
                    .outcome = ServerOutcome::CouldNotConnect},
        HostileCase{.name = "flood_of_120_before_the_greeting",
                    .scenario = "flood-120",
                    .timeouts = {60s, 1s, 60s},
                    .messages = {kConnecting, "Can't connect to 127.0.0.1!"},
                    .outcome = ServerOutcome::CouldNotConnect},
        HostileCase{.name = "log_in_reply_that_never_ends",
                    .scenario = "endless-reply",
                    .timeouts = {60s, 1s, 60s},
                    .messages = {kConnecting, "Can't connect to 127.0.0.1!"},
                    .outcome = ServerOutcome::CouldNotConnect},
        // A connection that breaks once the server has greeted is lost, and the user is told
        // where.
        HostileCase{
            .name = "reset_right_after_the_log_in",
            .scenario = "reset-after-login",
            .messages = {kConnecting, "Lost the connection to server 127.0.0.1 during the log-in!"},
            .outcome = ServerOutcome::ConnectionLost},
        HostileCase{.name = "reset_at_the_first_command_of_the_walk",
                    .scenario = "reset-at-pwd",
                    .messages = {kConnecting, kLoginOk,
                                 "Lost the connection to server 127.0.0.1 at the start of the "
                                 "search!"},
                    .outcome = ServerOutcome::ConnectionLost},
        HostileCase{.name = "connection_dropped_at_the_first_listing",
                    .scenario = "close-on-list",
                    .messages = {kConnecting, kLoginOk,
                                 "Lost the connection to server 127.0.0.1 while listing /!"},
                    .outcome = ServerOutcome::ConnectionLost},
        // A 229 without a port is as good as a refusal: PASV lists the whole tree.
        HostileCase{.name = "epsv_reply_without_a_port",
                    .scenario = "bad-epsv",
                    .rows = {kRootRow, kPubRow, kSubRow},
                    .messages = {kConnecting, kLoginOk, kFinished},
                    .sent = {"EPSV\\r\\n", "PASV\\r\\n"}},
        // The link keeps its name although its target holds a space; the line of words is no
        // entry.
        HostileCase{.name = "mlsd_link_target_with_a_space_and_a_line_without_facts",
                    .scenario = "mlsd-odd-facts",
                    .rows = {kRootRow, Row("127.0.0.1/link to dir", 3), kPubRow, kSubRow},
                    .messages = {kConnecting, kLoginOk, kFinished}},
        HostileCase{.name = "sizes_of_64_bits_and_beyond",
                    .scenario = "huge-size",
                    .rows = {kRootRow, Row("127.0.0.1/largest.iso", kLargest),
                             Row("127.0.0.1/huge.iso", kLargest),
                             Row("127.0.0.1/huger.iso", kLargest), kPubRow, kSubRow},
                    .messages = {kConnecting, kLoginOk, kFinished}},
        // Lines beyond the limit are left out and said so, over STAT and over LIST; a name
        // just inside it is found.
        HostileCase{.name = "over_long_names_in_stat_listings",
                    .scenario = "long-names",
                    .rows = {kRootRow, kPubRow,
                             Row("127.0.0.1/pub/" + std::string(8100, 'M') + ".txt", 1), kSubRow},
                    .messages = {kConnecting, kLoginOk,
                                 "Listing of /pub on server 127.0.0.1 is incomplete: 1 line "
                                 "longer than 8192 bytes is left out",
                                 "Listing of /pub/sub on server 127.0.0.1 is incomplete: 2 lines "
                                 "longer than 8192 bytes are left out",
                                 kFinished},
                    .sent = {"STAT /pub\\r\\n", "STAT /pub/sub\\r\\n"}},
        HostileCase{.name = "over_long_line_in_a_list_listing",
                    .scenario = "long-lines",
                    .rows = {kRootRow, kPubRow, kSubRow},
                    .messages = {kConnecting, kLoginOk,
                                 "Listing of / on server 127.0.0.1 is incomplete: 1 line longer "
                                 "than 8192 bytes is left out",
                                 kFinished}},
        // Without a path from PWD, the entry's start folder is the walk's start and names it.
        HostileCase{.name = "unreadable_pwd_with_a_start_folder",
                    .scenario = "bad-pwd",
                    .entry = "127.0.0.1/pub",
                    .rows = {kPubRow, kSubRow},
                    .messages = {"Connecting to the 127.0.0.1/pub...", kLoginOk, kFinished}},
        // After the 226, a data connection the server keeps open is waited for briefly only:
        // three listings take seconds, not three data idle timeouts.
        HostileCase{.name = "data_connection_kept_open_after_226",
                    .scenario = "data-open-after-226",
                    .rows = {kRootRow, kPubRow, kSubRow},
                    .messages = {kConnecting, kLoginOk, kFinished}}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// --- floods: Stop and the reply deadline ---------------------------------------------------

ConnectParams ParamsFor(const testing::FtpServer& server) {
    ConnectParams params;
    params.host = server.host();
    params.port = server.port();
    return params;
}

class ClientOnFloodingServer : public ::testing::TestWithParam<const char*> {};

TEST_P(ClientOnFloodingServer, StopEndsTheLogInAtOnce) {
    auto server = testing::StartBadServer(GetParam());
    ASSERT_NE(server, nullptr);
    // Timeouts far beyond the test's patience: only the stop can end the wait in time.
    FtpClientConnector session(FtpTimeouts{10min, 10min, 10min});
    CancelToken cancel;
    auto connecting =
        std::async(std::launch::async, [&] { return session.connect(ParamsFor(*server), cancel); });
    ASSERT_EQ(connecting.wait_for(300ms), std::future_status::timeout) << "the flood holds it";
    cancel.cancel();
    const bool ended = connecting.wait_for(2s) == std::future_status::ready;
    if (!ended)
        server.reset(); // the flood ends with the server, and with it the wait
    ASSERT_TRUE(ended) << "the log-in went on for 2 s after the stop";
    const auto connection = connecting.get();
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error().code(), Error::Code::Cancelled);
}

TEST_P(ClientOnFloodingServer, TheReplyDeadlineHoldsWhileTheServerFloods) {
    auto server = testing::StartBadServer(GetParam());
    ASSERT_NE(server, nullptr);
    FtpClientConnector session(FtpTimeouts{60s, 1s, 60s});
    CancelToken cancel;
    auto connecting =
        std::async(std::launch::async, [&] { return session.connect(ParamsFor(*server), cancel); });
    const bool ended = connecting.wait_for(10s) == std::future_status::ready;
    if (!ended)
        server.reset();
    ASSERT_TRUE(ended) << "a reply deadline of 1 s did not end the log-in within 10 s";
    const auto connection = connecting.get();
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error().code(), Error::Code::Timeout);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ClientOnFloodingServer,
                         ::testing::Values("flood-120", "endless-reply"), [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// --- an honest server: vsftpd sends a bare LF in a name as it is ------------------------------

TEST(HonestServerWithHostileNames, VsftpdNameWithABareLineFeedEndsNoStatAnswer) {
    testing::TempDir root;
    const std::string evil = "evil\n213 End of status";
    testing::WriteTree(root.path(), {{"c.mp3", 5},
                                     {"pub/a.txt", 100},
                                     {"pub/" + evil, 7},
                                     {"pub/sub/b.zip", 2048},
                                     {"pub/sub/z.txt", 1}});
    auto vsftpd = testing::StartVsftpd(root.path());
    ASSERT_NE(vsftpd, nullptr);
    FtpClientConnector connector(kPatient);
    testing::RecordingSink sink;
    SearchOptions options;
    options.port = vsftpd->port();
    options.startPause = 0ms;
    SearchEngine engine(connector, sink, options);
    const RunId run = engine.startRun("*", {kHost}).value();
    ASSERT_TRUE(sink.waitForFinish(run, kWithin));
    std::vector<std::string> rows;
    for (const testing::SinkEvent& event : sink.events())
        if (event.kind == testing::SinkEvent::Kind::Row)
            rows.push_back(Row(event.text, event.size));
    EXPECT_THAT(rows, UnorderedElementsAreArray({kRootRow, kPubRow, Row("127.0.0.1/pub/" + evil, 7),
                                                 kSubRow, Row("127.0.0.1/pub/sub/z.txt", 1)}));
    EXPECT_THAT(sink.outcomes(run), ElementsAreArray({ServerOutcome::Searched}));
}

// --- zozevor-find ------------------------------------------------------------------------------

struct FindCase {
    const char* name;
    const char* scenario;
    std::string entry;
    std::vector<std::string> rows;
    std::vector<std::string> messages;
    int exitCode;
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindOnHostileServer : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindOnHostileServer, PrintsWhatHappenedAndExitsWithItsStatus) {
    const FindCase& c = GetParam();
    auto server = testing::StartBadServer(c.scenario);
    ASSERT_NE(server, nullptr);
    const FindRun run =
        RunFind({"--pattern", "*", "--port", std::to_string(server->port()), c.entry}, {}, kWithin);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_THAT(run.rows(), ElementsAreArray(c.rows));
    EXPECT_THAT(run.messages(), ElementsAreArray(c.messages));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FindOnHostileServer,
    ::testing::Values(
        FindCase{"reset_right_after_the_log_in",
                 "reset-after-login",
                 kHost,
                 {},
                 {kConnecting, "Lost the connection to server 127.0.0.1 during the log-in!",
                  "Search finished, 0 files found!"},
                 1},
        FindCase{"reset_at_the_first_command_of_the_walk",
                 "reset-at-pwd",
                 kHost,
                 {},
                 {kConnecting, kLoginOk,
                  "Lost the connection to server 127.0.0.1 at the start of the search!",
                  "Search finished, 0 files found!"},
                 1},
        FindCase{"stat_name_that_forges_replies",
                 "stat-forged-reply",
                 kHost,
                 {"127.0.0.1/c.mp3\t5 bytes\tmedia", "127.0.0.1/pub/a.txt\t100 bytes\tdocument",
                  "127.0.0.1/pub/x\t7 bytes\tother", "127.0.0.1/pub/sub/b.zip\t2 Kbytes\tarchive"},
                 {kConnecting, kLoginOk, kFinished, "Search finished, 4 files found!"},
                 0},
        // Searched on over a new connection that asks one listing at a time.
        FindCase{"reset_under_listings_asked_ahead",
                 "reset-when-pipelined",
                 kHost,
                 {"127.0.0.1/c.mp3\t5 bytes\tmedia", "127.0.0.1/pub/a.txt\t100 bytes\tdocument",
                  "127.0.0.1/pub/sub/b.zip\t2 Kbytes\tarchive"},
                 {kConnecting, kLoginOk, kFinished, "Search finished, 3 files found!"},
                 0},
        FindCase{"names_that_are_paths",
                 "path-names",
                 "127.0.0.1/pub",
                 {"127.0.0.1/pub/a.txt\t100 bytes\tdocument",
                  "127.0.0.1/pub/sub/b.zip\t2 Kbytes\tarchive"},
                 {"Connecting to the 127.0.0.1/pub...", kLoginOk, kFinished,
                  "Search finished, 2 files found!"},
                 0}),
    [](const ::testing::TestParamInfo<FindCase>& info) { return info.param.name; });

// --- protocol chaos ------------------------------------------------------------------------------

// Every chaotic session ends within this; the client must end soon after, whatever it met.
constexpr const char* kChaosSessionSeconds = "2";
constexpr auto kChaosBound = 45s;

const char* const kSanitizerMarks[] = {"AddressSanitizer", "LeakSanitizer", "ThreadSanitizer",
                                       "runtime error:", "==ABORTING"};

// A server that chokes on listings asked ahead gets them one at a time once it was slow to
// answer: one answer comes late, no other.
TEST(FindOnHostileServer, AServerSlowUnderListingsAskedAheadGetsThemOneAtATime) {
    auto server = testing::StartBadServer("slow-when-pipelined");
    ASSERT_NE(server, nullptr);
    const FindRun run = RunFind(
        {"--pattern", "*.txt", "--port", std::to_string(server->port()), kHost}, {}, kWithin);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.rows(), UnorderedElementsAreArray({"127.0.0.1/pub/a.txt\t100 bytes\tdocument",
                                                       "127.0.0.1/d1/f1.txt\t1 bytes\tdocument",
                                                       "127.0.0.1/d2/f2.txt\t2 bytes\tdocument",
                                                       "127.0.0.1/d3/f3.txt\t3 bytes\tdocument"}));
    const std::vector<std::string> log = server->commandLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "PIPELINED"), 1) << run.err;
}

class FindUnderProtocolChaos : public ::testing::TestWithParam<int> {};

TEST_P(FindUnderProtocolChaos, EndsInTimeWithASaneStatusAndNoSanitizerReport) {
    auto server = testing::StartBadServer(
        "chaos", {"--seed", std::to_string(GetParam()), "--session-seconds", kChaosSessionSeconds});
    ASSERT_NE(server, nullptr);
    const std::vector<std::string> servers = {kHost, "u@127.0.0.1"};
    const FindRun run = RunFind({"--pattern", "*", "--port", std::to_string(server->port()), kHost,
                                 "127.0.0.1/pub", "u:p@127.0.0.1"},
                                {}, 2 * kChaosBound);
    ASSERT_FALSE(run.timedOut) << "still running after " << 2 * kChaosBound.count() << " s";
    EXPECT_LT(run.took, kChaosBound) << run.err;
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1) << run.exitCode << "\n" << run.err;
    for (const char* mark : kSanitizerMarks)
        EXPECT_THAT(run.err, Not(HasSubstr(mark)));
    const std::vector<std::string> messages = run.messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              "Search finished, " + std::to_string(run.rows().size()) + " files found!");
    for (const std::string& row : run.rows())
        EXPECT_TRUE(std::any_of(servers.begin(), servers.end(), [&](const std::string& text) {
            return row.starts_with(text + "/");
        })) << row;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FindUnderProtocolChaos, ::testing::Range(1, 21));

} // namespace
} // namespace zozevor
