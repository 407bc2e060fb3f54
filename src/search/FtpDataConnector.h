#pragma once
// Sets up the data connection of one transfer (a listing or a download) and sends the
// transfer's command: passive (EPSV, or PASV once EPSV was refused) or active (EPRT, or PORT
// once EPRT was refused). Remembers those refusals for the life of its connection.
// One thread at a time, like the connection it belongs to.

#include "common/Result.h"
#include "search/FtpControlChannel.h"
#include "search/Socket.h"
#include "search/SocketAddress.h"

#include <string_view>

namespace zozevor {

// A transfer under way: the data connection is open and the server said it starts.
struct DataTransfer {
    SocketFd socket;
    FtpReply firstReply; // 125/150, or already the closing 2xx
    bool finished() const { return !firstReply.preliminary(); }
};

class FtpDataConnector {
public:
    // peer and local: the two ends of the control connection.
    FtpDataConnector(bool passive, const SocketAddress& peer, const SocketAddress& local);

    // Opens the data connection for "verb argument" and sends it. Fails with the server's
    // reply (Refused) when it will not transfer, e.g. 450/550 for a listing.
    Result<DataTransfer> open(FtpControlChannel& control, std::string_view verb,
                              std::string_view argument);

private:
    Result<SocketFd> preparePassive(FtpControlChannel& control);
    Result<SocketFd> prepareActive(FtpControlChannel& control);
    Result<DataTransfer> awaitStart(FtpControlChannel& control, SocketFd data);

    bool m_passive;
    SocketAddress m_peer;
    SocketAddress m_local;
    bool m_epsvRefused = false;
    bool m_eprtRefused = false;
};

} // namespace zozevor
