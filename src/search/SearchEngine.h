#pragma once
// Search run control: one worker thread per server entry, each run with its own cancellation,
// so a worker of a stopped run can never add to, or end, a later run.

#include "common/Result.h"
#include "search/FtpConnector.h"
#include "search/KeptListing.h"
#include "search/SearchOptions.h"
#include "search/SearchSink.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zozevor {

// Any thread may call it (in practice the window's, or the command line's main thread). Only
// shutdown() waits; everything else returns at once: the pauses between starts and all FTP
// work run on threads of the engine.
class SearchEngine {
public:
    // The connector and the sink must outlive the engine.
    SearchEngine(FtpConnector& connector, SearchSink& sink, SearchOptions options = {});
    // Cancels every run and waits for its threads (they wind down at once).
    ~SearchEngine();
    SearchEngine(const SearchEngine&) = delete;
    SearchEngine& operator=(const SearchEngine&) = delete;

    // Read by each worker at the moment it connects.
    void setPassiveMode(bool passive) { m_passive.store(passive); }
    bool passiveMode() const { return m_passive.load(); }
    // Where the runs started from now on keep each server's listing; null keeps none. The
    // store must outlive the engine.
    void setKeptListings(KeptListings* kept) { m_kept.store(kept); }

    // Starts a run over the entries, in order, startPause apart; returns at once, and the
    // sink hears of the run only on the engine's threads, never before this has returned.
    // The run counts all its workers before the first starts, and every worker is counted off
    // on every path (also when its thread cannot be started), so finishRun always comes.
    // Fails, and nothing of the run reaches the sink, when not even the run's own thread can
    // be started, or after shutdown().
    Result<RunId> startRun(const std::string& pattern, const std::vector<std::string>& entries);
    // Where each server of the run stands, in the entries' order; empty for a run that is
    // unknown or already taken away after its end (a later startRun takes ended runs away).
    std::vector<ServerProgress> progress(RunId run) const;
    // Asks the run's workers to stop; returns at once. Unknown or ended runs are ignored.
    void stopRun(RunId run);
    // Stops every run and waits for every thread of the engine.
    void shutdown();

private:
    struct Run;
    void launchWorkers(Run& run);
    void runWorker(Run& run, std::size_t index);
    void countOffWorker(Run& run);
    // Under m_mutex: the runs whose finishRun has been delivered, taken out of m_runs.
    std::vector<std::shared_ptr<Run>> takeFinishedRuns();
    static void joinThreads(Run& run);

    FtpConnector& m_connector;
    SearchSink& m_sink;
    SearchOptions m_options;
    std::atomic<bool> m_passive{true};
    std::atomic<KeptListings*> m_kept{nullptr};
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Run>> m_runs; // started and not yet joined
    RunId m_nextRun = 1;
    bool m_shutDown = false;
};

} // namespace zozevor
