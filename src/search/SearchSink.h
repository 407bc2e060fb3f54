#pragma once
// The narrow way from the engine's worker threads to whoever shows the search: the window or
// the command line. Each call returns only when it has been carried out (the line shown, the
// row added), so one worker's lines and rows keep their order.

#include <cstddef>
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

// Where one server of a run stands; read while the run goes on, a few times a second.
struct ServerProgress {
    enum class State { Waiting, Connecting, Searching, Finished };
    State state = State::Waiting;
    std::size_t foldersListed = 0;
    std::size_t matches = 0;
    ServerOutcome outcome = ServerOutcome::Stopped; // once Finished
};

// One line for the Messages pane, and the server of the run it is about.
struct SearchMessage {
    std::size_t server = 0;    // the entry's index in the run
    std::string serverText;    // the entry's server text, for front ends that must name it
    std::string text;          // the line, unchanged
    bool serversWords = false; // the line is the server's own reply and names nobody
};

class SearchSink {
public:
    virtual ~SearchSink() = default;
    virtual void appendMessage(RunId run, const SearchMessage& message) = 0;
    // One match of the run's entry number server. The location names the server without its
    // password; server tells which entry, credentials and all, found it. The run may have been
    // stopped meanwhile: the sink decides on its own thread whether a row of that run still
    // belongs to what it shows.
    virtual void addResultRow(RunId run, std::size_t server, const std::string& location,
                              std::uint64_t size) = 0;
    // A folder's rows have all been given: a front end that holds rows back, to write many at
    // once, shows them now, before the next folder's wait.
    virtual void folderSearched(RunId /*run*/) {}
    // The run's last worker has ended; outcomes has one value per entry of the run, in the
    // entries' order. Called exactly once per run, after every other call of that run, whether
    // it ended by itself or by a stop, also when every server failed.
    virtual void finishRun(RunId run, const std::vector<ServerOutcome>& outcomes) = 0;
};

} // namespace zozevor
