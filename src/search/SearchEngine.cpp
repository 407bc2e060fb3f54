#include "search/SearchEngine.h"

#include "search/ServerWorker.h"
#include "serverlist/ServerAddress.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace zozevor {

// One press of Search: its own token and count, so a stopped run's workers that are still
// unwinding can neither carry on as part of a later run nor end it.
struct SearchEngine::Run {
    RunId id = 0;
    std::string pattern;
    std::vector<std::string> entries;
    KeptListings* kept = nullptr;
    CancelToken cancel;
    std::vector<ServerOutcome> outcomes; // each written by its own worker only
    std::unique_ptr<ProgressCounters[]> progress;
    std::atomic<std::size_t> live{0};  // workers not yet counted off
    std::atomic<bool> finished{false}; // finishRun has returned
    std::thread launcher;
    std::vector<std::thread> workers; // filled by the launcher only; read once it is joined
};

namespace {

std::string threadStartFailure(const std::string& serverText, const std::system_error& error) {
    return "Can't start the search on server " + serverText + ": " + error.what();
}

} // namespace

SearchEngine::SearchEngine(FtpConnector& connector, SearchSink& sink, SearchOptions options)
    : m_connector(connector), m_sink(sink), m_options(options) {}

SearchEngine::~SearchEngine() {
    shutdown();
}

Result<RunId> SearchEngine::startRun(const std::string& pattern,
                                     const std::vector<std::string>& entries) {
    std::vector<std::shared_ptr<Run>> finished;
    RunId id = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_shutDown)
            return Error::failed("The search engine has shut down.");
        finished = takeFinishedRuns();
        auto run = std::make_shared<Run>();
        run->id = m_nextRun++;
        run->pattern = pattern;
        run->entries = entries;
        run->kept = m_kept.load();
        run->outcomes.assign(entries.size(), ServerOutcome::Stopped);
        run->progress = std::make_unique<ProgressCounters[]>(entries.size());
        // Counted before the first worker starts, so a worker that fails at once cannot end
        // the run while others are still to start.
        run->live.store(entries.size());
        run->workers.reserve(entries.size());
        try {
            // The sink hears of the run on this thread and the workers' only, so a caller on
            // the sink's own thread has the id before any call of the run reaches it.
            run->launcher = std::thread([this, r = run.get()] { launchWorkers(*r); });
        } catch (const std::system_error& error) {
            return Error::failed(std::string("Can't start the search: ") + error.what());
        }
        id = run->id;
        m_runs.push_back(std::move(run));
    }
    for (const std::shared_ptr<Run>& old : finished)
        joinThreads(*old);
    return id;
}

void SearchEngine::stopRun(RunId id) {
    std::lock_guard lock(m_mutex);
    for (const std::shared_ptr<Run>& run : m_runs)
        if (run->id == id)
            run->cancel.cancel();
}

std::vector<ServerProgress> SearchEngine::progress(RunId id) const {
    std::lock_guard lock(m_mutex);
    for (const std::shared_ptr<Run>& run : m_runs) {
        if (run->id != id)
            continue;
        std::vector<ServerProgress> progress;
        progress.reserve(run->entries.size());
        for (std::size_t i = 0; i < run->entries.size(); ++i)
            progress.push_back(run->progress[i].snapshot());
        return progress;
    }
    return {};
}

void SearchEngine::shutdown() {
    std::vector<std::shared_ptr<Run>> runs;
    {
        std::lock_guard lock(m_mutex);
        m_shutDown = true;
        runs.swap(m_runs);
    }
    for (const std::shared_ptr<Run>& run : runs)
        run->cancel.cancel();
    for (const std::shared_ptr<Run>& run : runs)
        joinThreads(*run);
}

void SearchEngine::launchWorkers(Run& run) {
    if (run.entries.empty()) {
        m_sink.finishRun(run.id, run.outcomes);
        run.finished.store(true);
        return;
    }
    for (std::size_t i = 0; i < run.entries.size(); ++i) {
        // A stop ends the pause at once; the workers still to start then end straight away
        // with their aborted line, so every entry of the run gets its lines.
        if (i > 0)
            static_cast<void>(run.cancel.sleepFor(m_options.startPause));
        try {
            run.workers.emplace_back([this, &run, i] { runWorker(run, i); });
        } catch (const std::system_error& error) {
            // Named as its worker would have named it: never with the password.
            const std::string serverText = EntryServerText(run.entries[i]);
            m_sink.appendMessage(
                run.id, SearchMessage{i, serverText, threadStartFailure(serverText, error)});
            run.outcomes[i] = ServerOutcome::CouldNotConnect;
            run.progress[i].outcome.store(ServerOutcome::CouldNotConnect);
            run.progress[i].state.store(ServerProgress::State::Finished);
            countOffWorker(run);
        }
    }
}

void SearchEngine::runWorker(Run& run, std::size_t index) {
    ServerWorker worker(m_connector, m_sink, WorkerPlace{run.id, index, &run.progress[index]},
                        run.cancel, m_passive, m_options, run.pattern, run.entries[index],
                        run.kept);
    run.outcomes[index] = worker.run();
    countOffWorker(run);
}

void SearchEngine::countOffWorker(Run& run) {
    // The one decrement that reaches zero elects the thread that ends the run; every other
    // worker has made its last sink call before its own decrement.
    if (run.live.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    m_sink.finishRun(run.id, run.outcomes);
    run.finished.store(true, std::memory_order_release);
}

std::vector<std::shared_ptr<SearchEngine::Run>> SearchEngine::takeFinishedRuns() {
    std::vector<std::shared_ptr<Run>> finished;
    const auto split =
        std::stable_partition(m_runs.begin(), m_runs.end(), [](const std::shared_ptr<Run>& run) {
            return !run->finished.load(std::memory_order_acquire);
        });
    std::move(split, m_runs.end(), std::back_inserter(finished));
    m_runs.erase(split, m_runs.end());
    return finished;
}

void SearchEngine::joinThreads(Run& run) {
    // The launcher first: once it has ended, nothing adds to the list of workers.
    if (run.launcher.joinable())
        run.launcher.join();
    for (std::thread& worker : run.workers)
        if (worker.joinable())
            worker.join();
}

} // namespace zozevor
