/*
 * Sends each receive, send and close either to the plain socket or, after startTls, to the
 * TlsStream that then owns that socket, so callers use one set of calls for both.
 */
#include "search/ByteStream.h"

namespace zozevor {

Result<TlsPeer> ByteStream::startTls(std::shared_ptr<const TlsContext> context,
                                     std::string_view hostName, TlsSession session, int keyGroup,
                                     Deadline deadline, const CancelToken& cancel) {
    // The socket can be handed to a TlsStream only once, so a second start or a closed socket is
    // refused.
    if (m_tls || !m_socket.valid())
        return Error::failed("TLS: the connection is not open");
    // The socket moves into the TlsStream, so m_socket stays empty and every later call goes
    // through m_tls.
    m_tls = std::make_unique<TlsStream>(std::move(context), std::move(m_socket));
    m_tls->resumeFrom(std::move(session), keyGroup);
    return m_tls->handshake(hostName, deadline, cancel);
}

Result<std::size_t> ByteStream::receiveSome(char* buffer, std::size_t size, Deadline deadline,
                                            const CancelToken& cancel) {
    if (m_tls)
        return m_tls->receiveSome(buffer, size, deadline, cancel);
    return ReceiveSome(m_socket.get(), buffer, size, deadline, cancel);
}

Status ByteStream::sendAll(std::string_view data, Deadline deadline, const CancelToken& cancel) {
    if (m_tls)
        return m_tls->sendAll(data, deadline, cancel);
    return SendAll(m_socket.get(), data, deadline, cancel);
}

void ByteStream::sendWithoutWaiting(std::string_view data) {
    if (m_tls) {
        // A TLS record cannot be cut short like a plain write: it goes out whole or not at all.
        static const CancelToken never;
        // The deadline is the present moment and the token is never cancelled; the result is
        // dropped.
        static_cast<void>(m_tls->sendAll(data, Clock::now(), never));
        return;
    }
    SendWithoutWaiting(m_socket.get(), data);
}

void ByteStream::close() {
    if (m_tls)
        m_tls->shutdown();
    reset();
}

void ByteStream::reset() {
    m_tls.reset();
    m_socket.reset();
}

} // namespace zozevor
