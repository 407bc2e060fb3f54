#pragma once
// The narrow way from the engine's worker threads to whoever shows the search: the window or
// the command line. Each call returns only when it has been carried out (the line shown, the
// row added), so one worker's lines and rows keep their order.

#include <cstdint>
#include <string>
#include <vector>

namespace zozevor {

using RunId = std::uint64_t;

// How the search of one server ended.
enum class ServerOutcome {
    Searched,           // walked to the end
    Stopped,            // a stop ended it
    CouldNotConnect,    // no connection, or it failed before the log-in was through
    LoginRefused,       // the server refused the log-in
    ConnectionLost,     // the connection failed after the log-in
    StartFolderMissing, // the entry's start folder could not be entered
};

class SearchSink {
public:
    virtual ~SearchSink() = default;
    // One line for the Messages pane, unchanged.
    virtual void appendMessage(RunId run, const std::string& line) = 0;
    // One match. The run may have been stopped meanwhile: the sink decides on its own thread
    // whether a row of that run still belongs to what it shows.
    virtual void addResultRow(RunId run, const std::string& location, std::uint64_t size) = 0;
    // The run's last worker has ended; outcomes has one value per entry of the run, in the
    // entries' order. Called exactly once per run, after every other call of that run, whether
    // it ended by itself or by a stop, also when every server failed.
    virtual void finishRun(RunId run, const std::vector<ServerOutcome>& outcomes) = 0;
};

} // namespace zozevor
