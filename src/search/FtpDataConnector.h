#pragma once
// Sets up the data connection of one transfer (a listing or a download) and sends the
// transfer's command: passive (EPSV, or PASV once EPSV was refused) or active (EPRT, or PORT
// once EPRT was refused). Remembers those refusals for the life of its connection.
// One thread at a time, like the connection it belongs to.

#include "common/Result.h"
#include "search/FtpControlChannel.h"
#include "search/FtpTransfer.h"
#include "search/Socket.h"
#include "search/SocketAddress.h"

#include <string_view>

namespace zozevor {

class FtpDataConnector {
public:
    // peer and local: the two ends of the control connection.
    FtpDataConnector(bool passive, const SocketAddress& peer, const SocketAddress& local);

    // Opens the data connection for "verb argument" and sends it; the transfer has started
    // when this returns. Refused with the server's reply when it will not transfer, e.g.
    // 450/550 for a listing.
    Result<FtpTransfer> open(FtpControlChannel& control, std::string_view verb,
                             std::string_view argument);

private:
    Result<SocketFd> preparePassive(FtpControlChannel& control);
    Result<SocketFd> prepareActive(FtpControlChannel& control);

    bool m_passive;
    SocketAddress m_peer;
    SocketAddress m_local;
    bool m_epsvRefused = false;
    bool m_eprtRefused = false;
};

} // namespace zozevor
