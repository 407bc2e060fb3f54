#include "search/ServerWorker.h"

#include "search/DirectoryWalk.h"
#include "search/Messages.h"
#include "serverlist/ServerEntry.h"

#include <memory>
#include <utility>

namespace zozevor {

namespace {

// The walk reports without knowing its run; this adds the run's id on the way to the sink.
class RunWalkSink : public WalkSink {
public:
    RunWalkSink(SearchSink& sink, RunId run) : m_sink(sink), m_run(run) {}
    void addResultRow(const std::string& location, std::uint64_t size) override {
        m_sink.addResultRow(m_run, location, size);
    }
    void appendMessage(const std::string& line) override { m_sink.appendMessage(m_run, line); }

private:
    SearchSink& m_sink;
    RunId m_run;
};

} // namespace

ServerWorker::ServerWorker(FtpConnector& connector, SearchSink& sink, RunId run,
                           const CancelToken& cancel, const std::atomic<bool>& passiveMode,
                           const SearchOptions& options, std::string pattern, std::string entry)
    : m_connector(connector), m_sink(sink), m_run(run), m_cancel(cancel),
      m_passiveMode(passiveMode), m_options(options), m_pattern(std::move(pattern)),
      m_entry(std::move(entry)) {}

ServerOutcome ServerWorker::run() {
    m_sink.appendMessage(m_run, messages::connecting(m_entry));
    const ServerEntryParts parts = SplitServerEntry(m_entry);
    auto stopped = [&] {
        m_sink.appendMessage(m_run, messages::abortedOnServer(parts.serverText));
        return ServerOutcome::Stopped;
    };

    ConnectParams params;
    params.host = parts.host;
    params.port = m_options.port;
    params.user = parts.user;
    params.password = parts.password;
    // Read now: a later change of the option reaches only later connections.
    params.passive = m_passiveMode.load();

    Result<std::unique_ptr<FtpClientConnection>> connected = m_connector.connect(params, m_cancel);
    if (!connected) {
        const Error& error = connected.error();
        if (error.code() == Error::Code::Cancelled || m_cancel.cancelled())
            return stopped();
        if (error.code() == Error::Code::Refused) {
            m_sink.appendMessage(m_run, error.serverReply()); // the server's own words
            return ServerOutcome::LoginRefused;
        }
        m_sink.appendMessage(m_run, messages::cantConnect(parts.serverText));
        return ServerOutcome::CouldNotConnect;
    }
    FtpClientConnection& connection = *connected.value();

    // A start folder that cannot be entered ends the search of this server: walking the
    // log-in folder instead would give rows from a tree the user did not ask for.
    if (!parts.startDirectory.empty()) {
        if (Status changed = connection.changeDirectory(parts.startDirectory); !changed) {
            if (changed.error().code() == Error::Code::Cancelled || m_cancel.cancelled())
                return stopped();
            if (changed.error().code() == Error::Code::Refused ||
                changed.error().code() == Error::Code::Invalid) {
                m_sink.appendMessage(
                    m_run, messages::startFolderMissing(parts.serverText, parts.startDirectory));
                return ServerOutcome::StartFolderMissing;
            }
            m_sink.appendMessage(m_run,
                                 messages::connectionLost(parts.serverText,
                                                          "while opening " + parts.startDirectory));
            return ServerOutcome::ConnectionLost;
        }
    }

    m_sink.appendMessage(m_run, messages::loginOk(parts.serverText));
    RunWalkSink walkSink(m_sink, m_run);
    const WalkOutcome walked = WalkStartDirectory(connection, parts.serverText, m_pattern, m_cancel,
                                                  walkSink, m_options.walk);
    connection.close();
    connected.value().reset();

    if (walked.end == WalkOutcome::End::Stopped || m_cancel.cancelled())
        return stopped();
    if (walked.end == WalkOutcome::End::ConnectionLost) {
        const std::string where = walked.lostAt.empty() ? std::string("at the start of the search")
                                                        : "while listing " + walked.lostAt;
        m_sink.appendMessage(m_run, messages::connectionLost(parts.serverText, where));
        return ServerOutcome::ConnectionLost;
    }
    m_sink.appendMessage(m_run, messages::finishedOnServer(parts.serverText));
    return ServerOutcome::Searched;
}

} // namespace zozevor
