/*
 * Opens a logged-in FtpClient for one set of connect parameters. It builds the TLS settings first,
 * resolves the host, then tries each resolved address until one socket connects and reports both
 * its peer and local address. That socket becomes an FtpClient, which gets the list-ahead choice
 * before logIn runs. A log-in failure on that address returns at once rather than trying the next
 * address.
 */
#include "search/FtpClientConnector.h"

#include "search/FtpClient.h"
#include "search/HostResolver.h"

namespace zozevor {

FtpClientConnector::FtpClientConnector(FtpTimeouts timeouts, std::shared_ptr<const TlsContext> tls)
    : m_timeouts(timeouts), m_tls(std::move(tls)) {}

void FtpClientConnector::close() {
    m_open.store(false);
}

bool FtpClientConnector::isOpen() const {
    return m_open.load();
}

Result<std::unique_ptr<FtpClientConnection>>
FtpClientConnector::connect(const ConnectParams& params, const CancelToken& cancel) {
    // After close() has stored false, connect fails here, before any lookup or socket is made.
    if (!isOpen())
        return Error::failed();
    if (cancel.cancelled())
        return Error::cancelled();
    FtpTlsSettings tls;
    tls.mode = params.tls;
    tls.hostName = params.host;
    tls.trustedFingerprints = params.trustedFingerprints;
    tls.judge = m_judge;
    // Only TLS modes need a context: the constructor's context if one was given, else the system
    // default, whose failure to load ends the connect.
    if (tls.mode != TlsMode::PlainOnly) {
        tls.context = m_tls;
        if (tls.context == nullptr) {
            Result<std::shared_ptr<const TlsContext>> system = TlsContext::systemDefault();
            if (!system)
                return system.error();
            tls.context = *system;
        }
    }
    Result<std::vector<SocketAddress>> addresses =
        ResolveHost(params.host, params.port, m_timeouts.connect, cancel);
    if (!addresses)
        return addresses.error();

    // Each address in turn, as the system orders them (IPv6 and IPv4 alike).
    Error lastError = Error::network();
    for (const SocketAddress& address : *addresses) {
        Result<SocketFd> socket = ConnectSocket(address, DeadlineAfter(m_timeouts.connect), cancel);
        if (!socket) {
            // Cancellation ends the whole attempt; any other connect failure is kept and the next
            // address is tried.
            if (socket.error().code() == Error::Code::Cancelled)
                return socket.error();
            lastError = socket.error();
            continue;
        }
        Result<SocketAddress> peer = SocketAddress::peerOf(socket->get());
        Result<SocketAddress> local = SocketAddress::localOf(socket->get());
        if (!peer || !local) {
            lastError = !peer ? peer.error() : local.error();
            continue;
        }
        auto client = std::make_unique<FtpClient>(std::move(*socket), *peer, *local, params.passive,
                                                  m_timeouts, cancel, tls);
        client->setListAhead(params.listAhead);
        if (Status loggedIn = client->logIn(params.user, params.password); !loggedIn)
            return loggedIn.error();
        return std::unique_ptr<FtpClientConnection>(std::move(client));
    }
    return lastError;
}

} // namespace zozevor
