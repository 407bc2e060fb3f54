#pragma once
// The search of one server entry, from its first progress line to its last: connect and log
// in, change to the entry's start directory, walk, close. Runs on the worker's own thread;
// everything it shares with other threads (the sink, the connector, the run's token and the
// Passive mode option) is safe to use from any thread.

#include "search/CancelToken.h"
#include "search/FtpConnector.h"
#include "search/KeptListing.h"
#include "search/SearchOptions.h"
#include "search/SearchSink.h"

#include <atomic>
#include <string>

namespace zozevor {

// What a worker tells of its progress as it goes; any thread may read it at any time.
struct ProgressCounters {
    std::atomic<ServerProgress::State> state{ServerProgress::State::Waiting};
    std::atomic<std::size_t> foldersListed{0};
    std::atomic<std::size_t> matches{0};
    std::atomic<ServerOutcome> outcome{ServerOutcome::Stopped};
    ServerProgress snapshot() const;
};

// Which server of which run a worker searches, and where it tells how far it got.
struct WorkerPlace {
    RunId run = 0;
    std::size_t server = 0; // the entry's index in the run
    ProgressCounters* progress = nullptr;
};

class ServerWorker {
public:
    // The worker keeps its own copies of the pattern and the entry. The token, the option,
    // the search options, the counters and the kept listings must outlive run().
    ServerWorker(FtpConnector& connector, SearchSink& sink, WorkerPlace place,
                 const CancelToken& cancel, const std::atomic<bool>& passiveMode,
                 const SearchOptions& options, std::string pattern, std::string entry,
                 KeptListings* keptListings = nullptr);

    // Every step but the run's finishing step, which the caller takes when this returns.
    // Every path returns: a failed log-in, a stop, a finished walk.
    ServerOutcome run();

private:
    void say(const std::string& serverText, std::string line, bool serversWords = false);
    ServerOutcome search();

    FtpConnector& m_connector;
    SearchSink& m_sink;
    WorkerPlace m_place;
    RunId m_run;
    const CancelToken& m_cancel;
    const std::atomic<bool>& m_passiveMode;
    const SearchOptions& m_options;
    std::string m_pattern;
    std::string m_entry;
    KeptListings* m_keptListings; // where a walk that runs to its end is kept; may be null
};

} // namespace zozevor
