/*
 * Drives one transfer's data connection together with the control replies that frame it. start
 * waits for both the first reply and the data connection, then secures the data when the control
 * channel asks for that; read hands out data while taking any replies that arrive; finish or
 * abandon end the transfer. takeReply is the one place that reads a reply: 1xx replies are passed
 * over, and the first other reply becomes m_closing, which every later step checks to learn
 * whether the server already ended the transfer. m_done records that the end is accounted for, so
 * abandon acts once.
 */
#include "search/FtpTransfer.h"

#include <algorithm>

namespace zozevor {

namespace {

// Bounds the wait for more data once a closing reply is in: read returns 0 when this passes
// quietly, even if the idle timeout is longer.
constexpr std::chrono::milliseconds kDataAfterClosingReply{2000};

} // namespace

FtpTransfer::FtpTransfer(FtpControlChannel& control) : m_control(&control) {}

FtpTransfer::FtpTransfer(FtpTransfer&& other) noexcept
    : m_control(other.m_control), m_data(std::move(other.m_data)),
      m_closing(std::move(other.m_closing)), m_done(other.m_done) {
    // The moved-from object is marked done, so its destructor's abandon does not report a closing
    // reply that this object now owns.
    other.m_done = true;
}

FtpTransfer& FtpTransfer::operator=(FtpTransfer&& other) noexcept {
    if (this != &other) {
        // The transfer held until now is ended first, so a closing reply it still owes is
        // accounted for before the other's state replaces it.
        abandon();
        m_control = other.m_control;
        m_data = std::move(other.m_data);
        m_closing = std::move(other.m_closing);
        m_done = other.m_done;
        other.m_done = true;
    }
    return *this;
}

FtpTransfer::~FtpTransfer() {
    abandon();
}

// A 1xx leaves m_closing empty and succeeds; any other reply becomes m_closing, and a non-2xx one
// is also returned as Refused with its text. Callers therefore loop until m_closing is set.
Status FtpTransfer::takeReply(Deadline deadline) {
    Result<FtpReply> reply = m_control->readReply(deadline);
    if (!reply)
        return reply.error();
    if (reply->preliminary())
        return Status::success();
    m_closing = std::move(*reply);
    if (!m_closing->completion())
        return Error::refused(m_closing->text);
    return Status::success();
}

// Replies are read until the closing one, all within one reply timeout. Only a Refused error
// replaces the caller's error; a timeout, another failure or a 2xx reply yields nothing.
std::optional<Error> FtpTransfer::refusal() {
    if (m_closing || m_control->broken())
        return std::nullopt;
    const Deadline deadline = DeadlineAfter(m_control->timeouts().reply);
    while (!m_closing) {
        if (Status taken = takeReply(deadline); !taken) {
            if (taken.error().code() == Error::Code::Refused)
                return taken.error();
            return std::nullopt;
        }
    }
    return std::nullopt;
}

Status FtpTransfer::start(SocketFd data, bool passive, const SocketAddress& peer) {
    // The first reply and the data connection are awaited together: servers differ in which
    // comes first.
    const FtpTimeouts& timeouts = m_control->timeouts();
    const Deadline replyDeadline = DeadlineAfter(timeouts.reply);
    const Deadline dataDeadline = DeadlineAfter(timeouts.connect);
    const CancelToken& cancel = m_control->cancelToken();
    bool replied = false;
    bool connected = false;
    // In active mode data is the listening socket, so it moves to listener, and data is reused
    // later to hold the accepted connection.
    SocketFd listener;
    if (!passive)
        listener = std::move(data);

    auto fail = [this](Error error) -> Status {
        abandon();
        return error;
    };
    auto takeFirstReply = [&]() -> Status {
        Status taken = takeReply(replyDeadline);
        // replied becomes true on a 1xx, and also on a 2xx that already closes the transfer.
        replied = taken.ok();
        return taken;
    };

    while (!replied || !connected) {
        // A reply the control channel already buffered would not make its socket readable again,
        // so it is taken without polling.
        if (!replied && m_control->hasBufferedInput()) {
            if (Status taken = takeFirstReply(); !taken)
                return fail(taken.error());
            continue;
        }
        pollfd fds[2];
        std::size_t count = 0;
        // 2 marks a socket not polled this round: count never exceeds 2, so the index checks below
        // then fail.
        std::size_t controlIndex = 2;
        std::size_t dataIndex = 2;
        if (!replied) {
            controlIndex = count;
            fds[count++] = pollfd{m_control->fd(), POLLIN, 0};
        }
        if (!connected) {
            dataIndex = count;
            fds[count++] =
                passive ? pollfd{data.get(), POLLOUT, 0} : pollfd{listener.get(), POLLIN, 0};
        }
        // Only the deadline of what is still awaited applies; while both are awaited, the earlier
        // of the two.
        const Deadline deadline = connected ? replyDeadline
                                  : replied ? dataDeadline
                                            : std::min(replyDeadline, dataDeadline);
        const WaitOutcome outcome = WaitForEvents({fds, count}, deadline, cancel);
        if (outcome != WaitOutcome::Ready)
            return fail(WaitError(outcome));
        if (controlIndex < count && fds[controlIndex].revents != 0) {
            if (Status taken = takeFirstReply(); !taken)
                return fail(taken.error());
        }
        if (dataIndex < count && fds[dataIndex].revents != 0) {
            if (passive) {
                if (Status done = FinishConnect(data); !done)
                    return fail(done.error());
                connected = true;
            } else {
                SocketAddress from;
                // An accepted socket that is not valid, or whose peer is not the server's host,
                // leaves connected false, and the listener is polled again.
                Result<SocketFd> accepted = AcceptConnection(listener, from);
                if (!accepted)
                    return fail(accepted.error());
                // Only the server itself may deliver the data; anybody else is turned away.
                if (accepted->valid() && from.sameHost(peer)) {
                    data = std::move(*accepted);
                    connected = true;
                }
            }
        }
    }
    ByteStream stream(std::move(data));
    if (m_control->protectsData()) {
        if (Status secured = m_control->secureData(stream, DeadlineAfter(timeouts.reply));
            !secured) {
            // A failed handshake may be the server refusing the data connection. Unless the user
            // stopped, its reply is looked for and reported in place of the handshake error when
            // it is a refusal.
            if (secured.error().code() != Error::Code::Cancelled)
                if (std::optional<Error> refused = refusal())
                    return fail(*refused);
            return fail(secured.error());
        }
    }
    m_data = std::move(stream);
    return Status::success();
}

Result<std::size_t> FtpTransfer::read(char* buffer, std::size_t size) {
    const CancelToken& cancel = m_control->cancelToken();
    // Computed once per call, so the continues below never stretch this call's wait beyond one
    // idle timeout.
    const Deadline idle = DeadlineAfter(m_control->timeouts().dataIdle);
    for (;;) {
        // Once the server said the transfer is complete, a data connection it keeps open is
        // waited for briefly only: data that comes after the 226 still comes at once.
        const Deadline deadline =
            m_closing ? std::min(idle, DeadlineAfter(kDataAfterClosingReply)) : idle;
        // A stop must end even a transfer that never pauses.
        if (cancel.cancelled())
            return Error::cancelled();
        // A data stream that is not valid reads as the end: 0 bytes.
        if (!m_data.valid())
            return std::size_t{0};
        // Decrypted data waiting in the stream would not wake a poll of its socket.
        if (m_data.hasBuffered())
            return m_data.receiveSome(buffer, size, idle, cancel);
        if (!m_closing && m_control->hasBufferedInput()) {
            if (Status taken = takeReply(DeadlineAfter(m_control->timeouts().reply)); !taken)
                return taken.error();
            continue;
        }
        pollfd fds[2] = {{m_data.fd(), POLLIN, 0}, {m_control->fd(), POLLIN, 0}};
        // Once m_closing is set, only the data socket is polled and no more replies are taken
        // here.
        const std::size_t count = m_closing ? 1 : 2;
        const WaitOutcome outcome = WaitForEvents({fds, count}, deadline, cancel);
        // With a 2xx already in, a data connection that stays quiet past the deadline is taken as
        // the end of data rather than a timeout.
        if (outcome == WaitOutcome::Timeout && m_closing && m_closing->completion())
            return std::size_t{0};
        if (outcome != WaitOutcome::Ready)
            return WaitError(outcome);
        if (count == 2 && fds[1].revents != 0) {
            if (Status taken = takeReply(DeadlineAfter(m_control->timeouts().reply)); !taken)
                return taken.error();
        }
        if (fds[0].revents == 0)
            continue;
        // A 226 may come before the last data: the data is still read to its end.
        // A data connection that fails is waited on no further: the server may say why. A clean
        // end is not, since servers may hold back the closing reply until we close.
        Result<std::size_t> received = m_data.receiveSome(buffer, size, idle, cancel);
        // The server's reason is only sought when the data failed with no closing reply yet.
        // Success (including 0 at the end), a cancel or a timeout returns as it is.
        if (m_closing || received || received.error().code() == Error::Code::Cancelled ||
            received.error().code() == Error::Code::Timeout)
            return received;
        if (std::optional<Error> refused = refusal())
            return *refused;
        return received;
    }
}

Status FtpTransfer::finish() {
    // The data connection's session goes to the control channel before the close. The data closes
    // before the wait, since servers may send the closing reply only after that.
    m_control->keepDataSession(m_data.session());
    m_data.close();
    // Set before waiting, so neither a failure below nor the later destructor reports a closing
    // reply as owed again.
    m_done = true;
    const Deadline deadline = DeadlineAfter(m_control->timeouts().reply);
    while (!m_closing) {
        if (Status taken = takeReply(deadline); !taken)
            return taken;
    }
    if (!m_closing->completion())
        return Error::refused(m_closing->text);
    return Status::success();
}

void FtpTransfer::abandon() {
    if (m_control != nullptr)
        m_control->keepDataSession(m_data.session());
    m_data.reset();
    if (m_done)
        return;
    m_done = true;
    // A closing reply not yet read is registered with the control channel, so it is read before
    // the next command's reply; a broken control connection gets nothing registered.
    if (!m_closing && !m_control->broken())
        m_control->expectTransferEnd();
}

} // namespace zozevor
