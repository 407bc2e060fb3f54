/*
 * Frames FTP commands as CRLF lines and reads replies line by line from a buffer, assembling them
 * into FtpReply values. settle() runs before every command and consumes what earlier exchanges
 * still owe: the rest of a reply with a known code and a count of transfer-end replies. Only then
 * does the next reply read belong to the new command. A failed send, read, poll or malformed reply
 * goes through fail(), which marks the channel broken, so every later send or read returns a
 * network error at once. The channel can also switch its stream to TLS and secure data streams
 * with the same context, host name and session.
 */
#include "search/FtpControlChannel.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace zozevor {

namespace {

// Bytes asked for per receive; receiveMore holds this much on the stack.
constexpr std::size_t receiveChunk = 16384;

} // namespace

// For example "226 Done" gives 226, while "2x6" or "600" gives 0, since the first digit must be 1
// to 5.
int LeadingReplyCode(std::string_view line) {
    if (line.size() < 3 || line[0] < '1' || line[0] > '5' || line[1] < '0' || line[1] > '9' ||
        line[2] < '0' || line[2] > '9')
        return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool ClosesReply(std::string_view line, int code) {
    // "226" alone or "226 Done" ends a reply, but "226-more" is a continuation line and does not.
    return LeadingReplyCode(line) == code && (line.size() == 3 || line[3] == ' ');
}

FtpControlChannel::FtpControlChannel(SocketFd socket, const FtpTimeouts& timeouts,
                                     const CancelToken& cancel)
    : m_stream(std::move(socket)), m_timeouts(timeouts), m_cancel(cancel) {}

Error FtpControlChannel::fail(Error error) {
    m_broken = true;
    return error;
}

Status FtpControlChannel::send(std::string_view verb, std::string_view argument) {
    const FtpCommand command{verb, argument};
    return send(std::span<const FtpCommand>(&command, 1));
}

Status FtpControlChannel::send(std::span<const FtpCommand> commands) {
    std::string lines;
    for (const FtpCommand& command : commands) {
        // Every command is checked before anything is sent, so one unsafe command sends none of
        // the batch. This check comes before the broken check and does not break the channel.
        if (IsUnsafeForCommand(command.verb) || IsUnsafeForCommand(command.argument))
            return Error::invalid();
        lines.append(command.verb);
        if (!command.argument.empty()) {
            lines += ' ';
            lines.append(command.argument);
        }
        lines += "\r\n";
    }
    if (m_broken || !m_stream.valid())
        return Error::network();
    // The whole batch goes out in a single send under one reply-timeout deadline.
    if (Status sent = m_stream.sendAll(lines, DeadlineAfter(m_timeouts.reply), m_cancel); !sent)
        return fail(sent.error());
    return Status::success();
}

Status FtpControlChannel::receiveMore(Deadline deadline) {
    char buffer[receiveChunk];
    Result<std::size_t> received = m_stream.receiveSome(buffer, sizeof buffer, deadline, m_cancel);
    if (!received)
        return fail(received.error());
    // A receive of zero bytes means the server closed its side.
    if (*received == 0)
        return fail(Error::network("The server closed the connection."));
    m_lines.append(std::string_view(buffer, *received));
    return Status::success();
}

Status FtpControlChannel::readLine(std::string& line, bool& cut, Deadline deadline) {
    if (m_broken || !m_stream.valid())
        return Error::network();
    // Cancellation and an expired deadline both break the channel here, unlike in inputWaiting.
    if (m_cancel.cancelled())
        return fail(Error::cancelled());
    if (Clock::now() >= deadline)
        return fail(Error::timeout());
    while (!m_lines.nextLine(line, cut)) {
        if (Status more = receiveMore(deadline); !more)
            return more;
    }
    return Status::success();
}

Result<bool> FtpControlChannel::inputWaiting(Deadline deadline) {
    if (m_broken || !m_stream.valid())
        return Error::network();
    // Input that is already buffered counts as waiting without polling the socket.
    if (hasBufferedInput())
        return true;
    if (m_cancel.cancelled())
        return Error::cancelled();
    pollfd fds[2] = {{fd(), POLLIN, 0}, {m_cancel.waitFd(), POLLIN, 0}};
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // With the deadline passed, poll gets 0 and only checks once without waiting; a plain
        // timeout returns false.
        const int timeout = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return fail(Error::fromErrno(Error::Code::Network, errno));
        // The cancel descriptor is checked first, so cancellation wins even when the socket is
        // readable too. It returns Cancelled without breaking the channel.
        if (fds[1].revents != 0)
            return Error::cancelled();
        return fds[0].revents != 0;
    }
}

Result<FtpReply> FtpControlChannel::readReply() {
    return readReply(DeadlineAfter(m_timeouts.reply));
}

Result<FtpReply> FtpControlChannel::readReply(Deadline deadline) {
    // The assembler bounds line length and line count; exceeding them shows up as Malformed.
    FtpReplyAssembler assembler(kMaxLineLength, kMaxReplyLines);
    bool started = false;
    for (;;) {
        bool cut = false;
        if (Status read = readLine(m_line, cut, deadline); !read)
            return read.error();
        // A stray empty line between replies is noise some servers make, not a reply.
        if (!started && m_line.empty())
            continue;
        started = true;
        switch (assembler.feedLine(m_line)) {
        case FtpReplyAssembler::Step::Complete:
            return assembler.reply();
        case FtpReplyAssembler::Step::Malformed:
            return fail(Error::protocol());
        case FtpReplyAssembler::Step::NeedMore:
            break;
        }
    }
}

Result<FtpReply> FtpControlChannel::command(std::string_view verb, std::string_view argument) {
    if (Status settled = settle(); !settled)
        return settled.error();
    if (Status sent = send(verb, argument); !sent)
        return sent.error();
    return readReply();
}

Result<std::vector<FtpReply>> FtpControlChannel::commands(std::span<const FtpCommand> commands) {
    if (Status settled = settle(); !settled)
        return settled.error();
    if (Status sent = send(commands); !sent)
        return sent.error();
    std::vector<FtpReply> replies;
    // Exactly one reply is read per command, in the order sent. The first failed read returns its
    // error, and the replies read before it are dropped.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        Result<FtpReply> reply = readReply();
        if (!reply)
            return reply.error();
        replies.push_back(std::move(*reply));
    }
    return replies;
}

Status FtpControlChannel::settle() {
    // Nothing is owed, so no line is read and no deadline is started.
    if (m_pendingTransferEnds == 0 && m_pendingReplyCode == 0)
        return Status::success();
    // One deadline covers both the reply tail and all transfer ends.
    const Deadline deadline = DeadlineAfter(m_timeouts.reply);
    if (m_pendingReplyCode != 0) {
        bool cut = false;
        do {
            if (Status read = readLine(m_line, cut, deadline); !read)
                return read;
        } while (cut || !ClosesReply(m_line, m_pendingReplyCode));
        m_pendingReplyCode = 0;
    }
    while (m_pendingTransferEnds > 0) {
        Result<FtpReply> reply = readReply(deadline);
        if (!reply)
            return reply.error();
        // Preliminary 1xx replies come before a transfer's end, so only a final reply settles one
        // pending transfer.
        if (!reply->preliminary())
            --m_pendingTransferEnds;
    }
    return Status::success();
}

void FtpControlChannel::quitAndClose(std::chrono::milliseconds wait) {
    if (!m_stream.valid())
        return;
    if (!m_broken && !m_cancel.cancelled()) {
        // Whatever was still pending is not worth waiting for: QUIT goes out at once and the
        // first complete reply or the server's close ends the wait.
        const Deadline deadline = DeadlineAfter(wait);
        if (m_stream.sendAll("QUIT\r\n", deadline, m_cancel)) {
            for (;;) {
                Result<FtpReply> reply = readReply(deadline);
                // The wait ends at 221, at any other final reply, or at a read error or the
                // deadline; preliminary replies are skipped.
                if (!reply || reply->code == 221 || !reply->preliminary())
                    break;
            }
        }
    } else {
        // A broken or cancelled channel gets QUIT without any wait for it to be sent or answered.
        m_stream.sendWithoutWaiting("QUIT\r\n");
    }
    m_stream.close();
    m_broken = true;
}

void FtpControlChannel::closeSilently() {
    // The stream is reset without sending QUIT.
    m_stream.reset();
    m_broken = true;
}

Result<TlsPeer> FtpControlChannel::startTls(std::shared_ptr<const TlsContext> context,
                                            std::string hostName) {
    if (m_broken || !m_stream.valid())
        return Error::network();
    // Bytes already buffered in plain text would be read as if they had come over TLS, so the
    // upgrade is refused.
    if (m_lines.hasInput())
        return fail(Error::protocol().describedAs(
            "TLS: the server sent more than its answer before the handshake"));
    // Context and host are kept for secureData, which protects data connections with them.
    m_tlsContext = context;
    m_tlsHost = hostName;
    Result<TlsPeer> peer = m_stream.startTls(std::move(context), hostName, {}, 0,
                                             DeadlineAfter(m_timeouts.reply), m_cancel);
    if (!peer)
        return fail(peer.error());
    return peer;
}

Status FtpControlChannel::secureData(ByteStream& data, Deadline deadline) {
    // A stored data session is used once and then cleared; without one, the control connection's
    // session is offered for resumption.
    TlsSession session = m_dataSession ? std::move(m_dataSession) : m_stream.session();
    m_dataSession.reset();
    Result<TlsPeer> peer = data.startTls(m_tlsContext, m_tlsHost, std::move(session),
                                         m_stream.keyGroup(), deadline, m_cancel);
    if (!peer)
        return peer.error();
    // Whoever answers on the data port must be the server we judged on the control connection.
    if (peer->certificate.fingerprint != m_dataFingerprint)
        return Error::failed("TLS: the data connection showed another certificate");
    return Status::success();
}

} // namespace zozevor
