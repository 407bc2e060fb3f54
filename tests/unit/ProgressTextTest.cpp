// The progress a front end shows while a run goes on and after it: server names without
// passwords, each server's state in a few words, and the run's end counted by outcome.

#include "search/ProgressText.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zozevor {
namespace {

using State = ServerProgress::State;

// Builds a ServerProgress from only the fields the text functions are checked on. Folders and
// matches default to zero, and outcome is always set, Stopped by default, so no row depends on
// what ServerProgress would hold on its own.
ServerProgress At(State state, std::size_t folders = 0, std::size_t matches = 0,
                  ServerOutcome outcome = ServerOutcome::Stopped) {
    ServerProgress progress;
    progress.state = state;
    progress.foldersListed = folders;
    progress.matches = matches;
    progress.outcome = outcome;
    return progress;
}

// Puts the outcome first because it decides a finished server's words. The counts default to zero,
// so Finished(ServerOutcome::Stopped) is the "stopped_before_listing" row that shows no counts.
ServerProgress Finished(ServerOutcome outcome, std::size_t folders = 0, std::size_t matches = 0) {
    return At(State::Finished, folders, matches, outcome);
}

// One table row: a label that also names the generated test, the server-list entry as typed, and
// the text expected for it.
struct NameCase {
    const char* name;
    const char* entry;
    const char* shown;
};

// gtest prints a failing parameter through this overload, so a failure shows only the row's label
// and not the entry, which may hold a password.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class ProgressServerNameTest : public testing::TestWithParam<NameCase> {};

// The whole expected text is compared, so a stray character left from the password fails just as
// the password itself would.
TEST_P(ProgressServerNameTest, NamesTheServerWithoutItsPassword) {
    EXPECT_EQ(ProgressServerName(GetParam().entry), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressServerNameTest,
    testing::Values(NameCase{"host", "ftp.example.org", "ftp.example.org"},
                    NameCase{"start_folder", "ftp.example.org/pub/x", "ftp.example.org/pub/x"},
                    NameCase{"user_and_password", "joe:secret@h/pub", "joe@h/pub"},
                    NameCase{"port", "u:pw@127.0.0.1:2121", "u@127.0.0.1:2121"},
                    NameCase{"ipv6", "[::1]:2121/d", "[::1]:2121/d"},
                    NameCase{"url", "ftpes://joe:s%40cret@h:990/pub", "joe@h:990/pub"},
                    // Refused as an entry: named as its Messages lines name it, never with
                    // what would be the password.
                    NameCase{"unreadable", "gopher://joe:secret@h", "gopher:"},
                    NameCase{"unreadable_old_form", "joe:secret@h:x/pub", "joe@h:x"}),
    [](const auto& info) { return std::string(info.param.name); });

// A label, a progress value, and the exact text ServerProgressText must give for it.
struct StateCase {
    const char* name;
    ServerProgress progress;
    const char* text;
};

void PrintTo(const StateCase& c, std::ostream* os) {
    *os << c.name;
}

class ServerProgressTextTest : public testing::TestWithParam<StateCase> {};

TEST_P(ServerProgressTextTest, SaysWhereTheServerStands) {
    EXPECT_EQ(ServerProgressText(GetParam().progress), GetParam().text);
}

// Waiting and connecting show no counts, while searching always does, even "0 folders, 0 matches".
// A count is singular only when it is exactly 1. A Searched server shows counts even when they are
// zero. A Stopped server shows them only after something was listed: 4 and 2 give "stopped, 4
// folders, 2 matches", but 0 and 0 give just "stopped".
INSTANTIATE_TEST_SUITE_P(
    Table, ServerProgressTextTest,
    testing::Values(
        StateCase{"waiting", At(State::Waiting), "waiting"},
        StateCase{"connecting", At(State::Connecting), "connecting"},
        StateCase{"searching_nothing_yet", At(State::Searching), "searching, 0 folders, 0 matches"},
        StateCase{"searching_one_each", At(State::Searching, 1, 1), "searching, 1 folder, 1 match"},
        StateCase{"searching_many", At(State::Searching, 12, 3),
                  "searching, 12 folders, 3 matches"},
        StateCase{"searched", Finished(ServerOutcome::Searched, 7, 0),
                  "searched, 7 folders, 0 matches"},
        StateCase{"searched_empty_tree", Finished(ServerOutcome::Searched),
                  "searched, 0 folders, 0 matches"},
        StateCase{"stopped_midway", Finished(ServerOutcome::Stopped, 4, 2),
                  "stopped, 4 folders, 2 matches"},
        StateCase{"stopped_before_listing", Finished(ServerOutcome::Stopped), "stopped"},
        StateCase{"could_not_connect", Finished(ServerOutcome::CouldNotConnect),
                  "could not connect"},
        StateCase{"login_refused", Finished(ServerOutcome::LoginRefused), "log-in refused"},
        StateCase{"connection_lost", Finished(ServerOutcome::ConnectionLost, 3, 1),
                  "connection lost, 3 folders, 1 match"},
        StateCase{"start_folder_missing", Finished(ServerOutcome::StartFolderMissing),
                  "start folder missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// Names and progress are paired by position. Each pair becomes "name: text", and the pairs are
// joined with "; ".
TEST(RunProgressLine, NamesEveryServerInTheEntriesOrder) {
    EXPECT_EQ(RunProgressLine({"a", "u@b:2121", "c/pub"},
                              {At(State::Searching, 2, 1), At(State::Connecting),
                               Finished(ServerOutcome::CouldNotConnect)}),
              "a: searching, 2 folders, 1 match; u@b:2121: connecting; c/pub: could not connect");
    EXPECT_EQ(RunProgressLine({"a"}, {At(State::Waiting)}), "a: waiting");
    // A name without a matching progress entry is left out, so one name with an empty progress
    // list gives an empty line.
    EXPECT_EQ(RunProgressLine({"a"}, {}), "") << "a run already taken away shows nothing";
}

// A label, the progress of every server in a run, and the one summary line expected.
struct OutcomeCase {
    const char* name;
    std::vector<ServerProgress> progress;
    const char* line;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class RunOutcomeLineTest : public testing::TestWithParam<OutcomeCase> {};

TEST_P(RunOutcomeLineTest, CountsTheServersByHowTheyEnded) {
    EXPECT_EQ(RunOutcomeLine(GetParam().progress), GetParam().line);
}

// Outcomes are always listed in one order: searched, stopped, could not connect, log-in refused,
// connection lost, start folder missing. Input order does not matter, and outcomes with a zero
// count are left out. "server" is singular only for 1. In the last row, the Searching and Waiting
// servers both count as stopped, giving "3 servers: 1 searched, 2 stopped".
INSTANTIATE_TEST_SUITE_P(
    Table, RunOutcomeLineTest,
    testing::Values(
        OutcomeCase{
            "one_searched", {Finished(ServerOutcome::Searched, 5, 2)}, "1 server: 1 searched"},
        OutcomeCase{"mixed_in_fixed_order",
                    {Finished(ServerOutcome::CouldNotConnect), Finished(ServerOutcome::Searched),
                     Finished(ServerOutcome::Searched)},
                    "3 servers: 2 searched, 1 could not connect"},
        OutcomeCase{"every_outcome",
                    {Finished(ServerOutcome::StartFolderMissing),
                     Finished(ServerOutcome::ConnectionLost), Finished(ServerOutcome::LoginRefused),
                     Finished(ServerOutcome::CouldNotConnect), Finished(ServerOutcome::Stopped),
                     Finished(ServerOutcome::Searched)},
                    "6 servers: 1 searched, 1 stopped, 1 could not connect, 1 log-in refused, "
                    "1 connection lost, 1 start folder missing"},
        OutcomeCase{
            "unfinished_count_as_stopped",
            {At(State::Searching, 3, 0), At(State::Waiting), Finished(ServerOutcome::Searched)},
            "3 servers: 1 searched, 2 stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zozevor
