#pragma once
// A connection's bytes, plain or over TLS, behind one interface, so that the control channel
// and data transfers have a single code path for both. Starts plain; startTls() moves the
// socket under a TlsStream for the rest of the connection's life. One thread at a time.

#include "common/Result.h"
#include "search/CancelToken.h"
#include "search/Socket.h"
#include "search/TlsStream.h"

#include <cstddef>
#include <memory>
#include <string_view>

namespace zozevor {

class ByteStream {
public:
    ByteStream() = default;
    explicit ByteStream(SocketFd socket) : m_socket(std::move(socket)) {}

    // The TLS handshake on this connection, resuming session when it is set, with keyGroup's
    // key share first (see TlsStream::resumeFrom). The peer is only described: whether its
    // certificate is acceptable is the caller's decision.
    Result<TlsPeer> startTls(std::shared_ptr<const TlsContext> context, std::string_view hostName,
                             TlsSession session, int keyGroup, Deadline deadline,
                             const CancelToken& cancel);

    bool isTls() const { return m_tls != nullptr; }
    bool valid() const { return fd() >= 0; }
    int fd() const { return m_tls ? m_tls->fd() : m_socket.get(); }
    // The newest session the server handed out on this connection (TLS only).
    TlsSession session() const { return m_tls ? m_tls->session() : TlsSession(); }
    int keyGroup() const { return m_tls ? m_tls->keyGroup() : 0; }

    Result<std::size_t> receiveSome(char* buffer, std::size_t size, Deadline deadline,
                                    const CancelToken& cancel);
    Status sendAll(std::string_view data, Deadline deadline, const CancelToken& cancel);
    // Sends what goes out at once, never waits (goodbyes on a connection being dropped).
    void sendWithoutWaiting(std::string_view data);
    // Decrypted input waiting inside the stream, which polling fd() would not show.
    bool hasBuffered() const { return m_tls && m_tls->hasBuffered(); }

    // A TLS close_notify if it goes out at once; then the socket closes.
    void close();
    // Closes the socket at once, sending nothing more.
    void reset();

private:
    SocketFd m_socket;
    std::unique_ptr<TlsStream> m_tls;
};

} // namespace zozevor
