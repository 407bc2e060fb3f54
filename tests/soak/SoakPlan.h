#pragma once
// What window_soak is told to do: its command line, and the plan of searches that the
// orchestrator drew at random (one run per line), so every random choice lives in one seeded
// place and a failing soak can be replayed from its plan file. Plain values; any thread.

#include "common/Result.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zozevor::soak {

// How one press of Search is to end.
enum class RunEnd {
    Finish,         // nobody presses Stop; the run must end by itself
    StopAndWait,    // Stop after the delay, then wait for the run's final box
    StopAndReplace, // Stop after the delay, then at once the next Search: no box for this run
};

struct PlannedRun {
    std::string setName;  // for the report only
    std::string listFile; // the server list (.fsl) to search, opened through the window
    std::string pattern;
    RunEnd end = RunEnd::Finish;
    std::chrono::milliseconds delay{0}; // from Search to Stop
};

struct SoakOptions {
    std::uint16_t port = 21;
    std::chrono::milliseconds timeout{5000}; // connect, reply and data silence
    std::chrono::milliseconds startPause{100};
    std::chrono::milliseconds finishDeadline{300000}; // a run left alone must end by then
    std::chrono::milliseconds stopDeadline{20000};    // from Stop to the final box
    std::chrono::milliseconds settleDeadline{30000};  // every worker has ended after the last run
    std::string planFile;                             // plan mode
    std::string outDir;   // plan mode: rows of completed runs and the Messages pane go here
    std::string listFile; // exit mode: the servers searched when Exit comes
    std::int64_t exitAfterMs = -1; // exit mode when not negative
    std::string pattern = "*.*";   // exit mode
};

// Error::Code::Invalid with a text for people on a bad command line.
Result<SoakOptions> ParseSoakOptions(const std::vector<std::string>& arguments);

// Lines "SET<TAB>LISTFILE<TAB>PATTERN<TAB>finish|stop-wait|stop-replace<TAB>DELAY_MS".
Result<std::vector<PlannedRun>> ReadSoakPlan(const std::string& path);

const char* RunEndName(RunEnd end);

std::string SoakUsage();

} // namespace zozevor::soak
