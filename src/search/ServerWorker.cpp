#include "search/ServerWorker.h"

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
                           WorkerSettings settings, std::string pattern, std::string entry)
    : m_connector(connector), m_sink(sink), m_run(run), m_cancel(cancel),
      m_passiveMode(passiveMode), m_settings(settings), m_pattern(std::move(pattern)),
      m_entry(std::move(entry)) {}

void ServerWorker::run() {
    m_sink.appendMessage(m_run, messages::connecting(m_entry));
    const ServerEntryParts parts = SplitServerEntry(m_entry);

    ConnectParams params;
    params.host = parts.host;
    params.port = m_settings.port;
    params.user = parts.user;
    params.password = parts.password;
    // Read now: a later change of the option reaches only later connections.
    params.passive = m_passiveMode.load();

    Result<std::unique_ptr<FtpClientConnection>> connected = m_connector.connect(params, m_cancel);
    if (!connected) {
        const Error& error = connected.error();
        if (error.code == Error::Code::Cancelled || m_cancel.cancelled())
            m_sink.appendMessage(m_run, messages::abortedOnServer(parts.serverText));
        else if (!error.text.empty())
            m_sink.appendMessage(m_run, error.text); // a refused log-in shows the server's words
        else
            m_sink.appendMessage(m_run, messages::cantConnect(parts.serverText));
        return;
    }
    FtpClientConnection& connection = *connected.value();

    // A start directory that cannot be entered is not reported: the walk then covers the
    // directory the log-in left us in, and its locations name that directory.
    if (!parts.startDirectory.empty())
        static_cast<void>(connection.changeDirectory(parts.startDirectory));

    m_sink.appendMessage(m_run, messages::loginOk(parts.serverText));
    RunWalkSink walkSink(m_sink, m_run);
    WalkStartDirectory(connection, parts.serverText, m_pattern, m_cancel, walkSink,
                       m_settings.walk);
    connection.close();
    connected.value().reset();

    m_sink.appendMessage(m_run, m_cancel.cancelled()
                                    ? messages::abortedOnServer(parts.serverText)
                                    : messages::finishedOnServer(parts.serverText));
}

} // namespace zozevor
