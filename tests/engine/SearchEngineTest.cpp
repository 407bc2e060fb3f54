// Run control and the server worker over fake connections (and once over our own client, for
// host names no look-up can take): the lines each server gets, that every run ends exactly
// once, and that runs never leak into each other.

#include "search/SearchEngine.h"

#include "FakeFtp.h"
#include "search/FtpClientConnector.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zozevor {
namespace {

using testing::Dir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::FakeConnection;
using testing::FakeConnector;
using testing::FakeTree;
using testing::File;
using testing::RecordingSink;
using testing::SinkEvent;

// Root and /pub list normally; /lost holds c.txt, then a directory whose listing drops the
// connection, then one after it that is never reached.
FakeTree ServerTree() {
    FakeTree tree;
    tree.directories["/"] = {{File("a.txt", 3), Dir("pub")}};
    tree.directories["/pub"] = {{File("b.txt", 4)}};
    tree.directories["/lost"] = {{File("c.txt", 5), Dir("deeper"), Dir("never")}};
    // operator[] creates the entry for /lost/deeper so its flag can be set.
    tree.directories["/lost/deeper"].dropsConnection = true;
    // Lies after deeper in /lost, so d.txt never appears once the connection is lost.
    tree.directories["/lost/never"] = {{File("d.txt", 6)}};
    return tree;
}

SearchOptions QuickOptions() {
    SearchOptions options;
    // Params expects the same port, so each case checks that the option reaches the connector.
    options.port = 2121;
    // No pause between worker starts, keeping the tests quick.
    options.startPause = std::chrono::milliseconds(0);
    return options;
}

// Only rows of the given run, as plain text, so a row leaking in from another run shows up as a
// mismatch.
std::vector<std::string> Rows(const RecordingSink& sink, RunId run) {
    std::vector<std::string> rows;
    for (const SinkEvent& event : sink.events())
        if (event.kind == SinkEvent::Kind::Row && event.run == run)
            rows.push_back(event.text);
    return rows;
}

// Where in the run's events the finish lies, and how many events the run had.
void ExpectFinishedLast(const RecordingSink& sink, RunId run) {
    // Only this run's events, so events of other runs cannot hide a late event after this run's
    // finish.
    std::vector<SinkEvent> ofRun;
    for (const SinkEvent& event : sink.events())
        if (event.run == run)
            ofRun.push_back(event);
    ASSERT_FALSE(ofRun.empty());
    EXPECT_EQ(ofRun.back().kind, SinkEvent::Kind::Finish) << "finishRun is the run's last call";
    EXPECT_EQ(sink.finishCount(run), 1u) << "finishRun exactly once";
}

struct WorkerCase {
    const char* name;
    std::string entry;
    bool passive;
    std::vector<std::string> lines;
    // Compared field by field, port included.
    ConnectParams connect; // host, user, password and mode expected
    // Targets of each CWD the connection saw, in order.
    std::vector<std::string> changes;
    std::vector<std::string> rows;
    ServerOutcome outcome;
};

void PrintTo(const WorkerCase& c, std::ostream* os) {
    *os << c.name;
}

// The port is fixed at 2121, as QuickOptions sets it.
ConnectParams Params(std::string host, std::string user, std::string password, bool passive) {
    ConnectParams params;
    params.host = std::move(host);
    params.port = 2121;
    params.user = std::move(user);
    params.password = std::move(password);
    params.passive = passive;
    return params;
}

class WorkerLines : public ::testing::TestWithParam<WorkerCase> {};

TEST_P(WorkerLines, FollowTheEntryFromConnectToEnd) {
    const WorkerCase& c = GetParam();
    FakeConnector connector(ServerTree());
    std::mutex changesMutex;
    std::vector<std::string> changes;
    // The hook records each CWD target; it runs on the worker's thread while the test reads
    // changes later, hence the mutex.
    connector.prepare = [&](FakeConnection& connection) {
        connection.onEvent = [&](const std::string& event) {
            if (event.rfind("CWD ", 0) == 0) {
                std::lock_guard lock(changesMutex);
                changes.push_back(event.substr(4));
            }
        };
    };
    RecordingSink sink;
    SearchEngine engine(connector, sink, QuickOptions());
    // Passive mode is set on the engine and must show up in the connect parameters.
    engine.setPassiveMode(c.passive);
    const RunId run = engine.startRun("*.txt", {c.entry}).value();
    ASSERT_TRUE(sink.waitForFinish(run));

    EXPECT_THAT(sink.messages(run), ElementsAreArray(c.lines));
    // Each case makes exactly one connection.
    ASSERT_EQ(connector.params().size(), 1u);
    const ConnectParams params = connector.params()[0];
    EXPECT_EQ(params.host, c.connect.host);
    EXPECT_EQ(params.port, c.connect.port);
    EXPECT_EQ(params.user, c.connect.user);
    EXPECT_EQ(params.password, c.connect.password);
    EXPECT_EQ(params.passive, c.connect.passive);
    EXPECT_THAT(changes, ElementsAreArray(c.changes));
    EXPECT_THAT(Rows(sink, run), ElementsAreArray(c.rows));
    EXPECT_THAT(sink.outcomes(run), ElementsAre(c.outcome));
    ExpectFinishedLast(sink, run);
}

// An entry gives user and password before "@", then the host and an optional start directory;
// lines and rows show only the user. Without a directory no CWD is sent; a failed CWD to the start
// directory ends that server with no rows; a lost connection keeps rows already found; a refused
// log-in shows the server's reply as its line.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkerLines,
    ::testing::Values(
        WorkerCase{"credentials_and_start_directory",
                   "u:p@h/pub",
                   true,
                   {"Connecting to the u@h/pub...", "Login OK! Searching on u@h...",
                    "Search finished on server u@h!"},
                   Params("h", "u", "p", true),
                   {"/pub"},
                   {"u@h/pub/b.txt"},
                   ServerOutcome::Searched},
        WorkerCase{"anonymous_in_active_mode",
                   "h",
                   false,
                   {"Connecting to the h...", "Login OK! Searching on h...",
                    "Search finished on server h!"},
                   Params("h", "", "", false),
                   {},
                   {"h/a.txt", "h/pub/b.txt"},
                   ServerOutcome::Searched},
        // Walking the log-in folder instead would give rows from a tree nobody asked for.
        WorkerCase{"start_folder_that_does_not_exist_ends_the_search_of_that_server",
                   "h/no-such-folder",
                   true,
                   {"Connecting to the h/no-such-folder...",
                    "Can't open the folder /no-such-folder on server h!"},
                   Params("h", "", "", true),
                   {"/no-such-folder"},
                   {},
                   ServerOutcome::StartFolderMissing},
        WorkerCase{"connection_lost_in_the_walk_is_said_and_keeps_what_was_found",
                   "h/lost",
                   true,
                   {"Connecting to the h/lost...", "Login OK! Searching on h...",
                    "Lost the connection to server h while listing /lost/deeper!"},
                   Params("h", "", "", true),
                   {"/lost"},
                   {"h/lost/c.txt"},
                   ServerOutcome::ConnectionLost},
        WorkerCase{"refused_login_shows_the_servers_text",
                   "u:x@refused/pub",
                   true,
                   {"Connecting to the u@refused/pub...", "530-Login incorrect.\r\n530 Bye."},
                   Params("refused", "u", "x", true),
                   {},
                   {},
                   ServerOutcome::LoginRefused},
        WorkerCase{
            "no_answer_names_the_server",
            "unknown.example/pub",
            true,
            {"Connecting to the unknown.example/pub...", "Can't connect to unknown.example!"},
            Params("unknown.example", "", "", true),
            {},
            {},
            ServerOutcome::CouldNotConnect}),
    [](const ::testing::TestParamInfo<WorkerCase>& info) { return info.param.name; });

// Names of 300 characters; both workers run at once, so the lines are checked in any order.
TEST(SearchEngine, HostNamesOfAnyLengthAreNamedWholeWhenTheyCannotBeReached) {
    // Our own client, so the names really go to the look-up; nothing in the engine limits them.
    FtpClientConnector session;
    RecordingSink sink;
    SearchEngine engine(session, sink, QuickOptions());
    const std::string host(300, 'h');
    // named keeps "u@" for the expected lines; the entry drops those two characters and puts
    // "u:p@" before the host, so the password must vanish from every line.
    const std::string named = "u@" + std::string(300, 'n') + ".invalid";
    const RunId run = engine.startRun("*", {host + "/pub", "u:p@" + named.substr(2)}).value();
    ASSERT_TRUE(sink.waitForFinish(run));
    EXPECT_THAT(sink.messages(run),
                ::testing::UnorderedElementsAre(
                    "Connecting to the " + host + "/pub...", "Can't connect to " + host + "!",
                    "Connecting to the " + named + "...", "Can't connect to " + named + "!"));
    ExpectFinishedLast(sink, run);
}

// Rows name their server without the password; the entry that found a row, credentials and
// all, is known by its index in the run, so two entries of one name stay apart.
TEST(SearchEngine, RowsNameTheServerWithoutPasswordAndCarryTheirEntrysIndex) {
    FakeConnector connector(ServerTree());
    RecordingSink sink;
    SearchEngine engine(connector, sink, QuickOptions());
    // Two entries name host h with different credentials; event.server is the entry's index, so
    // entries 1 and 2 stay apart though their row text is the same.
    const RunId run = engine.startRun("b.txt", {"h", "u:secret@h", "u:other@h/pub"}).value();
    ASSERT_TRUE(sink.waitForFinish(run));
    std::vector<std::pair<std::size_t, std::string>> rows;
    for (const SinkEvent& event : sink.events())
        if (event.kind == SinkEvent::Kind::Row && event.run == run)
            rows.emplace_back(event.server, event.text);
    EXPECT_THAT(rows, ::testing::UnorderedElementsAre(
                          std::pair<std::size_t, std::string>{0, "h/pub/b.txt"},
                          std::pair<std::size_t, std::string>{1, "u@h/pub/b.txt"},
                          std::pair<std::size_t, std::string>{2, "u@h/pub/b.txt"}));
    // No event of any kind may contain the second entry's password.
    for (const SinkEvent& event : sink.events())
        EXPECT_EQ(event.text.find("secret"), std::string::npos) << event.text;
}

TEST(SearchEngine, StopWhileConnectingEndsWithTheAbortedLine) {
    FakeConnector connector;
    RecordingSink sink;
    SearchEngine engine(connector, sink, QuickOptions());
    const RunId run = engine.startRun("*", {"u:p@hang/pub"}).value();
    // The worker is inside connect before the stop, so the stop must cut a connect short.
    ASSERT_TRUE(connector.waitForConnects(1));
    engine.stopRun(run);
    ASSERT_TRUE(sink.waitForFinish(run));
    EXPECT_THAT(sink.messages(run),
                ElementsAre("Connecting to the u@hang/pub...", "Search aborted on server u@hang!"));
    EXPECT_THAT(sink.outcomes(run), ElementsAre(ServerOutcome::Stopped));
    ExpectFinishedLast(sink, run);
}

TEST(SearchEngine, RunOfFailingServersFinishesOnceAfterEveryLine) {
    FakeConnector connector;
    RecordingSink sink;
    SearchEngine engine(connector, sink, QuickOptions());
    const RunId run = engine.startRun("*", {"unknown1", "refused2", "unknown3"}).value();
    ASSERT_TRUE(sink.waitForFinish(run));
    // A Connecting line and a failure line for each of the three servers make six.
    EXPECT_EQ(sink.messages(run).size(), 6u);
    EXPECT_THAT(sink.outcomes(run),
                ElementsAre(ServerOutcome::CouldNotConnect, ServerOutcome::LoginRefused,
                            ServerOutcome::CouldNotConnect))
        << "one outcome per entry, in the entries' order";
    ExpectFinishedLast(sink, run);
}

TEST(SearchEngine, RunWithoutEntriesStillFinishes) {
    FakeConnector connector;
    RecordingSink sink;
    SearchEngine engine(connector, sink, QuickOptions());
    // With no entries there is no worker to end the run, yet finishRun must still come.
    const RunId run = engine.startRun("*", {}).value();
    ASSERT_TRUE(sink.waitForFinish(run));
    ExpectFinishedLast(sink, run);
}

TEST(SearchEngine, WorkersStillToStartKeepTheRunAlive) {
    // The first worker fails at once while the second is still to start: counting workers as
    // they start would end the run here.
    FakeConnector connector(ServerTree());
    RecordingSink sink;
    SearchOptions options = QuickOptions();
    // With a 300 ms pause the unknown host fails before h starts, so counting workers as they
    // start would reach zero and end the run early.
    options.startPause = std::chrono::milliseconds(300);
    SearchEngine engine(connector, sink, options);
    const RunId run = engine.startRun("*", {"unknown", "h"}).value();
    // h's finish line must arrive, so the run lasted past the first failure.
    ASSERT_TRUE(sink.waitForMessage(run, "Search finished on server h!"));
    ASSERT_TRUE(sink.waitForFinish(run));
    ExpectFinishedLast(sink, run);
    EXPECT_EQ(connector.params()[0].host, "unknown") << "started in list order";
}

TEST(SearchEngine, StopCutsThePauseBetweenStartsShort) {
    // A pause that could not be cut short would hold the run for minutes.
    FakeConnector connector;
    RecordingSink sink;
    SearchOptions options = QuickOptions();
    // Five minutes, far longer than the sink waits, so the finish can only come if stop cuts the
    // pause.
    options.startPause = std::chrono::minutes(5);
    SearchEngine engine(connector, sink, options);
    const RunId run = engine.startRun("*", {"hang1", "unknown2", "unknown3"}).value();
    // The first worker is inside connect; the other two have not started yet.
    ASSERT_TRUE(connector.waitForConnects(1));
    engine.stopRun(run);
    ASSERT_TRUE(sink.waitForFinish(run));
    const std::vector<std::string> lines = sink.messages(run);
    // Each of the three, started or not, gets exactly one aborted line.
    for (const char* server : {"hang1", "unknown2", "unknown3"}) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(),
                             "Search aborted on server " + std::string(server) + "!"),
                  1)
            << server;
    }
    ExpectFinishedLast(sink, run);
}

TEST(SearchEngine, StoppedRunNeverReachesIntoTheNextRun) {
    // The first run's worker is held in the middle of a listing while the run is stopped and a
    // new one started; released, it must neither add rows nor end the new run.
    FakeConnector connector(ServerTree());
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    std::atomic<int> connections{0};
    // Only the first connection gets the hook, so the second run's worker is never held.
    connector.prepare = [&](FakeConnection& connection) {
        if (connections++ != 0)
            return;
        // Holds the first run's worker at its first entry, a.txt in /, before that row is added,
        // until released.
        connection.onEvent = [&](const std::string& event) {
            if (event != "ENTRY / a.txt")
                return;
            std::unique_lock lock(mutex);
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        };
    };
    RecordingSink sink;
    SearchEngine engine(connector, sink, QuickOptions());
    const RunId first = engine.startRun("*", {"h"}).value();
    {
        std::unique_lock lock(mutex);
        // Waits at most 20 seconds for the worker to be held, so a fault fails the test rather
        // than stalling it.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return held; }));
    }
    engine.stopRun(first);
    // Started while the first run's worker is still held inside its listing.
    const RunId second = engine.startRun("*", {"h"}).value();
    ASSERT_NE(first, second);
    {
        // released is set under the lock and the notify follows, so the held worker cannot miss
        // it.
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(sink.waitForFinish(first));
    ASSERT_TRUE(sink.waitForFinish(second));

    EXPECT_TRUE(Rows(sink, first).empty()) << "a stopped run adds nothing";
    EXPECT_EQ(sink.messages(first).back(), "Search aborted on server h!");
    EXPECT_THAT(Rows(sink, second), ElementsAre("h/a.txt", "h/pub/b.txt"));
    EXPECT_EQ(sink.messages(second).back(), "Search finished on server h!");
    ExpectFinishedLast(sink, first);
    ExpectFinishedLast(sink, second);
}

TEST(SearchEngine, ProgressTellsWhereEachServerStandsWhileTheRunGoesOn) {
    FakeConnector connector(ServerTree());
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    // Holds h's worker at b.txt in /pub: by then / and /pub are listed and a.txt has matched.
    connector.prepare = [&](FakeConnection& connection) {
        connection.onEvent = [&](const std::string& event) {
            if (event != "ENTRY /pub b.txt")
                return;
            std::unique_lock lock(mutex);
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        };
    };
    RecordingSink sink;
    SearchEngine engine(connector, sink, QuickOptions());
    // h is entry 0 and refused1 entry 1, which progress and event.server both use.
    const RunId run = engine.startRun("*.txt", {"h", "refused1"}).value();
    ASSERT_TRUE(sink.waitForMessage(run, "530-Login incorrect.\r\n530 Bye."));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return held; }));
    }
    // The refusal's line comes before the worker has counted itself finished.
    const auto refusedFinished = [&] {
        const std::vector<ServerProgress> progress = engine.progress(run);
        return progress.size() == 2 && progress[1].state == ServerProgress::State::Finished;
    };
    // Polls up to 2000 times 10 ms, 20 seconds in all, since the refused worker's progress may lag
    // its line.
    for (int i = 0; i < 2000 && !refusedFinished(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::vector<ServerProgress> now = engine.progress(run);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].state, ServerProgress::State::Searching);
    EXPECT_EQ(now[0].foldersListed, 2u) << "/ and /pub";
    EXPECT_EQ(now[0].matches, 1u) << "a.txt so far";
    EXPECT_EQ(now[1].state, ServerProgress::State::Finished);
    EXPECT_EQ(now[1].outcome, ServerOutcome::LoginRefused);
    {
        std::lock_guard lock(mutex);
        released = true;
    }
    changed.notify_all();
    ASSERT_TRUE(sink.waitForFinish(run));
    now = engine.progress(run);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].state, ServerProgress::State::Finished);
    EXPECT_EQ(now[0].outcome, ServerOutcome::Searched);
    // After release b.txt matches too, making two.
    EXPECT_EQ(now[0].matches, 2u);

    // Each line says which server it is about, and whether it is the server's own words.
    for (const SinkEvent& event : sink.events()) {
        if (event.kind != SinkEvent::Kind::Message)
            continue;
        // Lines starting with 530 are the refusal's reply; only these count as the server's own
        // words.
        const bool refusal = event.text.rfind("530", 0) == 0;
        EXPECT_EQ(event.server,
                  event.text.find("refused1") != std::string::npos || refusal ? 1u : 0u)
            << event.text;
        EXPECT_EQ(event.serversWords, refusal) << event.text;
    }
    // A run id never started has no progress.
    EXPECT_TRUE(engine.progress(run + 100).empty()) << "no such run";
}

TEST(SearchEngine, ShutdownInTheMiddleOfRunsReturnsPromptly) {
    FakeTree endless;
    // The root listing never ends, so that worker stops only when told to.
    endless.directories["/"].endless = true;
    FakeConnector connector(endless);
    RecordingSink sink;
    auto engine = std::make_unique<SearchEngine>(connector, sink, QuickOptions());
    // hang1 and hang2 stay in connect while endless lists; the pattern matches nothing, so no rows
    // come.
    const RunId run = engine->startRun("*.none", {"hang1", "endless", "hang2"}).value();
    // All three workers are connecting or listing before the shutdown.
    ASSERT_TRUE(connector.waitForConnects(3));
    ASSERT_TRUE(sink.waitForMessage(run, "Login OK! Searching on endless..."));

    // Shut down on another thread so that a hang fails the test instead of stalling it.
    auto done = std::async(std::launch::async, [&] { engine->shutdown(); });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ExpectFinishedLast(sink, run);
    // The run's last message is an aborted line for one of its servers.
    EXPECT_EQ(sink.messages(run).back().rfind("Search aborted on server ", 0), 0u);
    EXPECT_FALSE(engine->startRun("*", {"h"}).ok()) << "nothing starts after shutdown";
}

// Lets this process start only `more` further threads: run as a user of its own with a process
// limit (threads count as processes), which binds only without root's privileges.
bool LimitFurtherThreads(int more) {
    // Reads the current thread count from the "Threads:" line of /proc/self/status.
    std::ifstream status("/proc/self/status");
    int threads = 0;
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            threads = std::stoi(line.substr(8));
    // The group is changed before the user, since after setuid the process may no longer change
    // its group.
    const uid_t loneUser = 47113;
    // The limit is the threads already running plus the number asked for.
    const rlim_t limit = static_cast<rlim_t>(threads + more);
    const rlimit processes{limit, limit};
    // threads > 0 checks that the count was read; any failed call makes the whole set-up return
    // false.
    return threads > 0 && ::setgid(loneUser) == 0 && ::setuid(loneUser) == 0 &&
           ::setrlimit(RLIMIT_NPROC, &processes) == 0;
}

// In a child process: a run whose threads cannot all be started. Exit code 0 when it ended
// exactly once, with a line for every server that could not be searched. How many threads
// the runtime itself takes varies (sanitizers start their own), so which start fails does too.
void RunWithThreadsToSpare(int spare) {
    // Exit code 3 tells a failed set-up apart from a failed check, which exits with 1.
    if (!LimitFurtherThreads(spare))
        std::_Exit(3);
    FakeConnector connector;
    RecordingSink sink;
    bool ok = false;
    {
        // The engine lives in this scope, so its destructor has run before the final exit.
        SearchEngine engine(connector, sink, QuickOptions());
        const Result<RunId> started =
            engine.startRun("*", {"u:secret@unknown1", "u:secret@unknown2"});
        // Even the run's own thread could not start: the error goes to the caller and nothing
        // reaches the sink.
        if (!started) {
            // Not even the run's thread: said to the caller, and nothing reaches the sink.
            std::_Exit(started.error().text().rfind("Can't start the search: ", 0) == 0 &&
                               sink.events().empty()
                           ? 0
                           : 1);
        }
        const RunId run = *started;
        // The run finished exactly once, with the finish as the sink's last event.
        ok = sink.waitForFinish(run) && sink.finishCount(run) == 1 &&
             sink.events().back().kind == SinkEvent::Kind::Finish;
        const std::vector<std::string> lines = sink.messages(run);
        const auto has = [&](const std::string& prefix) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        };
        bool somethingFailed = false;
        // Each server gets either a line saying its worker could not start, or its Connecting
        // line.
        for (const char* server : {"u@unknown1", "u@unknown2"}) {
            const bool workerFailed =
                has("Can't start the search on server " + std::string(server) + ": ");
            somethingFailed = somethingFailed || workerFailed;
            ok = ok && (workerFailed || has("Connecting to the " + std::string(server) + "..."));
        }
        // At least one worker must have failed to start, or the limit bound nothing; and no line
        // may contain the password.
        ok = ok && somethingFailed &&
             std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
                 return line.find("secret") != std::string::npos;
             });
    }
    // std::_Exit ends the child with its result at once, skipping static destructors and atexit
    // handlers.
    std::_Exit(ok ? 0 : 1);
}

class ThreadStartFailure : public ::testing::TestWithParam<int> {
protected:
    // Skipped without root, since setuid and the process limit both need it; the "threadsafe"
    // style re-executes the test binary for the child, so the child does not start with threads
    // left by earlier tests.
    void SetUp() override {
        if (::getuid() != 0)
            GTEST_SKIP() << "needs root to run as a user with a thread limit";
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    }
};

TEST_P(ThreadStartFailure, IsReportedAndTheRunStillFinishesOnce) {
    // Only exit code 0 passes; the child's stderr is not checked.
    EXPECT_EXIT(RunWithThreadsToSpare(GetParam()), ::testing::ExitedWithCode(0), "");
}

// Zero or one spare thread, so either the run's thread or a worker's thread fails to start,
// depending on how many threads the runtime takes.
INSTANTIATE_TEST_SUITE_P(SpareThreads, ThreadStartFailure, ::testing::Values(0, 1));

} // namespace
} // namespace zozevor
