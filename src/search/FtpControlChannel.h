#pragma once
// The control connection of one FTP connection: commands out, replies in. Every wait is
// bounded by a timeout and ends as soon as the run's token is cancelled. A wait that fails
// leaves the dialogue out of step (a reply may still be on its way), so the channel then
// refuses every later command: the connection "fails cleanly" instead of misreading replies.
// One thread at a time.

#include "common/Result.h"
#include "search/ByteStream.h"
#include "search/CancelToken.h"
#include "search/FtpLimits.h"
#include "search/FtpReplies.h"
#include "search/LineSplitter.h"
#include "search/SearchOptions.h"
#include "search/Socket.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zozevor {

struct FtpCommand {
    std::string_view verb;
    std::string_view argument;
};

class FtpControlChannel {
public:
    FtpControlChannel(SocketFd socket, const FtpTimeouts& timeouts, const CancelToken& cancel);

    int fd() const { return m_stream.fd(); }
    const FtpTimeouts& timeouts() const { return m_timeouts; }
    const CancelToken& cancelToken() const { return m_cancel; }

    // Sends "verb argument\r\n" (or "verb\r\n"). An argument holding CR, LF or NUL is never
    // sent (Invalid): it would smuggle in a command of its own.
    Status send(std::string_view verb, std::string_view argument = {});
    // Several commands in one write, for commands sent without waiting for each reply.
    Status send(std::span<const FtpCommand> commands);
    // The next whole reply, preliminary (1xx) ones included, due within the reply timeout.
    Result<FtpReply> readReply();
    Result<FtpReply> readReply(Deadline deadline);
    // send() and readReply().
    Result<FtpReply> command(std::string_view verb, std::string_view argument = {});
    // Commands whose replies decide nothing about the next one go out in one write, which
    // saves a round trip each; their replies come back in order.
    Result<std::vector<FtpReply>> commands(std::span<const FtpCommand> commands);
    // One line of a reply, for replies that are read as they arrive (a STAT listing). The
    // token and the deadline are looked at before every line, so that a server that floods
    // the connection can neither delay a stop nor stretch a deadline.
    Status readLine(std::string& line, bool& cut, Deadline deadline);
    // Input already received and not yet read: poll() on fd() would not show it.
    bool hasBufferedInput() const { return m_lines.hasInput() || m_stream.hasBuffered(); }
    // Whether the server has sent anything not yet read, waiting for it until deadline (by
    // default not at all).
    Result<bool> inputWaiting(Deadline deadline = Clock::now());

    // A transfer was left early: its closing reply (after any 1xx) is still to come.
    void expectTransferEnd() { ++m_pendingTransferEnds; }
    // A multi-line reply with this code was left early: the rest of its lines are to come.
    void expectRestOfReply(int code) { m_pendingReplyCode = code; }
    // Reads what expectTransferEnd/expectRestOfReply announced, so the next command's reply
    // is its own. Called by command() and before every data transfer.
    Status settle();

    // The TLS handshake on this connection (after AUTH TLS's 234, or before the greeting).
    // hostName is what the certificate must name. Bytes the server sent in the clear after
    // the reply that preceded the handshake would pass as protected: they fail it instead.
    Result<TlsPeer> startTls(std::shared_ptr<const TlsContext> context, std::string hostName);
    bool isTls() const { return m_stream.isTls(); }
    // From PROT P on, data connections are TLS too.
    void protectData(std::string certificateFingerprint) {
        m_dataFingerprint = std::move(certificateFingerprint);
        m_protectData = true;
    }
    bool protectsData() const { return m_protectData; }
    // The handshake of a data connection of this control connection, resuming its session.
    // Refused unless the data connection shows the control connection's certificate.
    Status secureData(ByteStream& data, Deadline deadline);
    // The newest session a data connection received, offered by the next one: servers may
    // take a TLS 1.3 ticket only once, so the control connection's first is soon used up.
    void keepDataSession(TlsSession session) {
        if (session)
            m_dataSession = std::move(session);
    }

    void markBroken() { m_broken = true; }
    bool broken() const { return m_broken; }

    // Says QUIT and waits briefly for the answer (not at all when cancelled), then closes.
    void quitAndClose(std::chrono::milliseconds wait);
    // Closes at once, sending nothing more: for a server that is not trusted.
    void closeSilently();

private:
    Status receiveMore(Deadline deadline);
    Error fail(Error error);

    ByteStream m_stream;
    std::shared_ptr<const TlsContext> m_tlsContext;
    std::string m_tlsHost;
    std::string m_dataFingerprint;
    TlsSession m_dataSession;
    bool m_protectData = false;
    FtpTimeouts m_timeouts;
    const CancelToken& m_cancel;
    LineSplitter m_lines{kMaxLineLength, LineSplitter::Ends::CrLfOnly};
    std::string m_line;
    int m_pendingTransferEnds = 0;
    int m_pendingReplyCode = 0;
    bool m_broken = false;
};

// The reply code that begins line ("213-..." or "213 ..."), or 0.
int LeadingReplyCode(std::string_view line);
// Whether line closes a multi-line reply with code: "213 ..." or just "213".
bool ClosesReply(std::string_view line, int code);

} // namespace zozevor
