#pragma once
// How connections are opened: the seam through which tests may hand the engine other
// connections, and the one operation beyond the walk's (a download).

#include "common/Result.h"
#include "search/CancelToken.h"
#include "search/FtpConnection.h"
#include "serverlist/ServerAddress.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zozevor {

struct ConnectParams {
    std::string host;
    std::uint16_t port = 21;
    std::string user; // empty user and password: anonymous
    std::string password;
    bool passive = true;
    TlsMode tls = TlsMode::Auto;
    // Certificates accepted although they do not verify, "sha256:" and 64 lowercase hex digits,
    // besides those of the user's trust file.
    std::vector<std::string> trustedFingerprints;
    bool listAhead = true; // listings may be asked for ahead of time
};

// Progress of a download: bytes so far and the size when the server told it (else 0).
using TransferProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// A connection of our own client: the walk's operations plus a file download.
class FtpClientConnection : public FtpConnection {
public:
    // Retrieves remotePath in binary mode into the local file localPath (created or truncated).
    virtual Status retrieveFile(const std::string& remotePath, const std::string& localPath,
                                const TransferProgress& progress) = 0;
    // The TLS version the connection is protected by ("TLSv1.3"), or empty when it is plain.
    virtual std::string tlsProtocol() const { return {}; }
};

class FtpConnector {
public:
    virtual ~FtpConnector() = default;
    // Connects and logs in. The connection keeps using cancel for every later wait, so the token
    // must outlive it. A refused log-in is Refused with the server's reply; Cancelled when the
    // token was cancelled meanwhile.
    virtual Result<std::unique_ptr<FtpClientConnection>> connect(const ConnectParams& params,
                                                                 const CancelToken& cancel) = 0;
};

} // namespace zozevor
