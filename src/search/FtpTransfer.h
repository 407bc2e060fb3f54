#pragma once
// One data transfer (a listing or a download) from the moment its command is sent until its
// closing reply: the data connection, and the control connection's replies that frame it. The
// one place that waits on data and control together, reads replies until they are no longer
// 1xx, and leaves the control connection in step when a transfer is given up.
// One thread at a time, like the connection it belongs to.

#include "common/Result.h"
#include "search/ByteStream.h"
#include "search/FtpControlChannel.h"
#include "search/Socket.h"

#include <cstddef>
#include <optional>

namespace zozevor {

class FtpTransfer {
public:
    // The transfer's command has just been sent on control.
    explicit FtpTransfer(FtpControlChannel& control);
    ~FtpTransfer();
    FtpTransfer(FtpTransfer&& other) noexcept;
    FtpTransfer& operator=(FtpTransfer&& other) noexcept;
    FtpTransfer(const FtpTransfer&) = delete;
    FtpTransfer& operator=(const FtpTransfer&) = delete;

    // The server's answer to the command: waits until it said the transfer starts (1xx, or
    // already its closing 2xx) and the data connection is there. passive: data is a socket
    // whose connect is under way; active: a socket listening for the server, which is taken
    // only from peer. Refused with the reply when the server will not transfer. When the
    // control connection protects data, the data connection's handshake starts only now that
    // both are there: servers drop one that starts before they answered the command.
    Status start(SocketFd data, bool passive, const SocketAddress& peer);

    // Up to size bytes of data; 0 at its end. Replies that come meanwhile are taken: an error
    // reply ends the transfer and is the error. Waits at most the data idle timeout.
    Result<std::size_t> read(char* buffer, std::size_t size);
    // After the data: closes the data connection and waits for the closing reply; Refused with
    // it when it is not a success.
    Status finish();
    // Ends the transfer early: the data connection closes at once, and a closing reply still
    // owed is read before the next command's reply. Safe to call at any time, also twice.
    void abandon();

    long long idleTimeoutSeconds() const {
        return std::chrono::duration_cast<std::chrono::seconds>(m_control->timeouts().dataIdle)
            .count();
    }
    // The closing reply, once it came.
    const std::optional<FtpReply>& closingReply() const { return m_closing; }

private:
    Status takeReply(Deadline deadline);
    // The data connection failed or ended before the closing reply: the server may say why
    // there (vsftpd answers 522 to a data connection that did not resume the control
    // connection's session, once its handshake is done). Its error reply, if that is what comes
    // within the reply timeout; else nothing, and the caller's own error stands.
    std::optional<Error> refusal();

    FtpControlChannel* m_control;
    ByteStream m_data;
    std::optional<FtpReply> m_closing;
    bool m_done = false;
};

} // namespace zozevor
