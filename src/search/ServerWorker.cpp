#include "search/ServerWorker.h"

#include "search/DirectoryWalk.h"
#include "search/Messages.h"
#include "search/ServerConnect.h"
#include "serverlist/ServerAddress.h"

#include <memory>
#include <utility>

namespace zozevor {

namespace {

// The walk reports without knowing its run or its server; this adds both on the way to the
// sink, and counts what the walk did for the progress shown meanwhile.
class RunWalkSink : public WalkSink {
public:
    RunWalkSink(SearchSink& sink, const WorkerPlace& place, const std::string& serverText,
                KeptListings::Recorder* recorder, const KeptListings* kept)
        : m_sink(sink), m_place(place), m_serverText(serverText), m_recorder(recorder),
          m_kept(kept) {}
    void addResultRow(const std::string& location, std::uint64_t size) override {
        if (m_place.progress != nullptr)
            m_place.progress->matches.fetch_add(1, std::memory_order_relaxed);
        m_sink.addResultRow(m_place.run, m_place.server, location, size);
    }
    void appendMessage(const std::string& line) override {
        m_sink.appendMessage(m_place.run, SearchMessage{m_place.server, m_serverText, line, false});
    }
    void listedDirectory() override {
        if (m_place.progress != nullptr)
            m_place.progress->foldersListed.fetch_add(1, std::memory_order_relaxed);
        if (m_recorder != nullptr)
            m_recorder->listedDirectory();
    }
    void searchedDirectory() override { m_sink.folderSearched(m_place.run); }
    void listedEntry(const std::string& path, const ListingEntry& entry) override {
        if (m_recorder != nullptr && !m_recorder->listedEntry(path, entry))
            appendMessage(ListingNotKeptMessage(m_serverText, m_kept->limits()));
    }

private:
    SearchSink& m_sink;
    const WorkerPlace& m_place;
    const std::string& m_serverText;
    KeptListings::Recorder* m_recorder;
    const KeptListings* m_kept;
};

} // namespace

ServerProgress ProgressCounters::snapshot() const {
    ServerProgress progress;
    progress.state = state.load(std::memory_order_acquire);
    progress.foldersListed = foldersListed.load(std::memory_order_relaxed);
    progress.matches = matches.load(std::memory_order_relaxed);
    progress.outcome = outcome.load(std::memory_order_relaxed);
    return progress;
}

ServerWorker::ServerWorker(FtpConnector& connector, SearchSink& sink, WorkerPlace place,
                           const CancelToken& cancel, const std::atomic<bool>& passiveMode,
                           const SearchOptions& options, std::string pattern, std::string entry,
                           KeptListings* keptListings)
    : m_connector(connector), m_sink(sink), m_place(place), m_run(place.run), m_cancel(cancel),
      m_passiveMode(passiveMode), m_options(options), m_pattern(std::move(pattern)),
      m_entry(std::move(entry)), m_keptListings(keptListings) {}

void ServerWorker::say(const std::string& serverText, std::string line, bool serversWords) {
    m_sink.appendMessage(m_run,
                         SearchMessage{m_place.server, serverText, std::move(line), serversWords});
}

ServerOutcome ServerWorker::run() {
    const ServerOutcome outcome = search();
    if (m_place.progress != nullptr) {
        m_place.progress->outcome.store(outcome, std::memory_order_relaxed);
        m_place.progress->state.store(ServerProgress::State::Finished, std::memory_order_release);
    }
    return outcome;
}

ServerOutcome ServerWorker::search() {
    Result<ServerAddress> parsed = ParseServerAddress(m_entry);
    // Lines and rows name the server without its password; the front end that needs the
    // credentials again (a download) knows the row's entry by its index in the run.
    const std::string server = EntryServerText(m_entry);
    auto setState = [this](ServerProgress::State state) {
        if (m_place.progress != nullptr)
            m_place.progress->state.store(state, std::memory_order_release);
    };
    setState(ServerProgress::State::Connecting);
    say(server, messages::connecting(HidePassword(m_entry)));
    auto stopped = [&] {
        say(server, messages::abortedOnServer(server));
        return ServerOutcome::Stopped;
    };
    if (!parsed) {
        say(server, parsed.error().text());
        say(server, messages::cantConnect(server));
        return ServerOutcome::CouldNotConnect;
    }
    const ServerAddress& address = *parsed;
    // Passive mode is read now: a later change of the option reaches only later connections.
    const ConnectParams params = ServerConnectParams(address, m_options, m_passiveMode.load());

    Result<std::unique_ptr<FtpClientConnection>> connected = m_connector.connect(params, m_cancel);
    if (!connected) {
        const Error& error = connected.error();
        if (error.code() == Error::Code::Cancelled || m_cancel.cancelled())
            return stopped();
        // Why TLS stopped the connection (an untrusted certificate with its fingerprint, a
        // server without TLS where it is required) is worth more than the outcome alone.
        if (error.description().starts_with("TLS: "))
            say(server, error.description());
        if (error.code() == Error::Code::Refused) {
            say(server, error.serverReply(), true);
            return ServerOutcome::LoginRefused;
        }
        if (error.code() == Error::Code::Lost) {
            say(server, messages::connectionLost(server, "during the log-in"));
            return ServerOutcome::ConnectionLost;
        }
        say(server, messages::cantConnect(server));
        return ServerOutcome::CouldNotConnect;
    }
    FtpClientConnection& connection = *connected.value();

    // A start folder that cannot be entered ends the search of this server: walking the
    // log-in folder instead would give rows from a tree the user did not ask for.
    const std::string& startDirectory = address.startDirectory;
    if (!startDirectory.empty()) {
        if (Status changed = connection.changeDirectory(startDirectory); !changed) {
            const Error::Code code = changed.error().code();
            if (code == Error::Code::Cancelled || m_cancel.cancelled())
                return stopped();
            if (code == Error::Code::Refused || code == Error::Code::Invalid) {
                say(server, messages::startFolderMissing(server, startDirectory));
                return ServerOutcome::StartFolderMissing;
            }
            say(server, messages::connectionLost(server, "while opening " + startDirectory));
            return ServerOutcome::ConnectionLost;
        }
    }

    setState(ServerProgress::State::Searching);
    say(server, messages::loginOk(server));
    if (const std::string protocol = connection.tlsProtocol(); !protocol.empty())
        say(server, messages::searchingOverTls(server, protocol));
    std::unique_ptr<KeptListings::Recorder> recorder;
    if (m_keptListings != nullptr)
        recorder = m_keptListings->startRecording(m_entry, server);
    RunWalkSink walkSink(m_sink, m_place, server, recorder.get(), m_keptListings);
    // A server that breaks off under listings asked ahead is searched on, one at a time.
    std::unique_ptr<FtpClientConnection> again;
    const auto reconnect = [&]() -> FtpConnection* {
        connection.close();
        ConnectParams oneAtATime = params;
        oneAtATime.listAhead = false;
        Result<std::unique_ptr<FtpClientConnection>> fresh =
            m_connector.connect(oneAtATime, m_cancel);
        if (!fresh || (!startDirectory.empty() && !(*fresh)->changeDirectory(startDirectory)))
            return nullptr;
        again = std::move(*fresh);
        return again.get();
    };
    const WalkOutcome walked = WalkStartDirectory(connection, server, m_pattern, m_cancel, walkSink,
                                                  m_options.walk, startDirectory, reconnect);
    connection.close();
    connected.value().reset();
    if (again)
        again->close();

    if (walked.end == WalkOutcome::End::Stopped || m_cancel.cancelled())
        return stopped();
    if (walked.end == WalkOutcome::End::ConnectionLost) {
        const std::string where = walked.lostAt.empty() ? std::string("at the start of the search")
                                                        : "while listing " + walked.lostAt;
        say(server, messages::connectionLost(server, where));
        return ServerOutcome::ConnectionLost;
    }
    // Only a listing read to its end can stand for the server in a later search.
    if (recorder)
        recorder->keep();
    say(server, messages::finishedOnServer(server));
    return ServerOutcome::Searched;
}

} // namespace zozevor
