/*
 * Opens logged-in FTP control connections for the shared session. connect() resolves the host,
 * tries each address until a TCP connect succeeds, and builds an FtpClient on that socket with its
 * peer and local addresses, which then logs in. close() clears an atomic flag, so every later
 * connect fails at once without touching connections already handed out.
 */
#include "search/FtpSession.h"

#include "search/FtpClient.h"
#include "search/HostResolver.h"

namespace zozevor {

FtpSession::FtpSession(FtpTimeouts timeouts) : m_timeouts(timeouts) {}

FtpSession::~FtpSession() = default;

void FtpSession::close() {
    m_open.store(false);
}

bool FtpSession::isOpen() const {
    return m_open.load();
}

Result<std::unique_ptr<FtpClientConnection>> FtpSession::connect(const ConnectParams& params,
                                                                 const CancelToken& cancel) {
    // A closed session refuses before any name lookup, with an empty text.
    if (!isOpen())
        return Error{Error::Code::Failed, {}};
    if (cancel.cancelled())
        return Error{Error::Code::Cancelled, {}};
    Result<std::vector<SocketAddress>> addresses =
        ResolveHost(params.host, params.port, m_timeouts.connect, cancel);
    if (!addresses)
        return Error{addresses.error().code, {}};

    // Each address in turn, as the system orders them (IPv6 and IPv4 alike).
    Error lastError{Error::Code::Network, {}};
    for (const SocketAddress& address : *addresses) {
        Result<SocketFd> socket = ConnectSocket(address, DeadlineAfter(m_timeouts.connect), cancel);
        if (!socket) {
            // Cancellation ends the whole attempt; any other failure moves on to the next address
            // and keeps its code.
            if (socket.error().code == Error::Code::Cancelled)
                return Error{Error::Code::Cancelled, {}};
            lastError = Error{socket.error().code, {}};
            continue;
        }
        Result<SocketAddress> peer = SocketAddress::peerOf(socket->get());
        Result<SocketAddress> local = SocketAddress::localOf(socket->get());
        if (!peer || !local) {
            lastError = Error{Error::Code::Network, {}};
            continue;
        }
        auto client = std::make_unique<FtpClient>(std::move(*socket), *peer, *local, params.passive,
                                                  m_timeouts, cancel);
        // A failed login is returned unchanged and no further address is tried, because this
        // server was reached and answered.
        if (Status loggedIn = client->logIn(params.user, params.password); !loggedIn)
            return loggedIn.error();
        return std::unique_ptr<FtpClientConnection>(std::move(client));
    }
    // Reached when no address worked: the last failure's code, or Network when the resolver gave
    // no address.
    return lastError;
}

} // namespace zozevor
