#pragma once
// The search of one server entry, from its first progress line to its last: connect and log
// in, change to the entry's start directory, walk, close. Runs on the worker's own thread;
// everything it shares with other threads (the sink, the connector, the run's token and the
// Passive mode option) is safe to use from any thread.

#include "search/CancelToken.h"
#include "search/FtpConnector.h"
#include "search/SearchOptions.h"
#include "search/SearchSink.h"

#include <atomic>
#include <string>

namespace zozevor {

class ServerWorker {
public:
    // The worker keeps its own copies of the pattern and the entry. The token, the option and
    // the search options must outlive run().
    ServerWorker(FtpConnector& connector, SearchSink& sink, RunId run, const CancelToken& cancel,
                 const std::atomic<bool>& passiveMode, const SearchOptions& options,
                 std::string pattern, std::string entry);

    // Every step but the run's finishing step, which the caller takes when this returns.
    // Every path returns: a failed log-in, a stop, a finished walk.
    ServerOutcome run();

private:
    FtpConnector& m_connector;
    SearchSink& m_sink;
    RunId m_run;
    const CancelToken& m_cancel;
    const std::atomic<bool>& m_passiveMode;
    const SearchOptions& m_options;
    std::string m_pattern;
    std::string m_entry;
};

} // namespace zozevor
