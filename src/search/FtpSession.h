#pragma once
// Our FTP client: the session all workers share, and the connections it opens.
// Everything here is window-free and safe to use from any thread; one connection belongs to
// one thread at a time.

#include "common/Result.h"
#include "search/CancelToken.h"
#include "search/FtpConnection.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zozevor {

struct FtpTimeouts {
    std::chrono::milliseconds connect{15000};  // each TCP connect, control and data
    std::chrono::milliseconds reply{30000};    // each reply of the server
    std::chrono::milliseconds dataIdle{30000}; // silence on a data connection
};

struct ConnectParams {
    std::string host;
    std::uint16_t port = 21;
    std::string user; // empty user and password: anonymous
    std::string password;
    bool passive = true;
};

// Progress of a download: bytes so far and the size when the server told it (else 0).
using TransferProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// A connection of our own client: the walk's operations plus a file download.
class FtpClientConnection : public FtpConnection {
public:
    // Retrieves remotePath in binary mode into the local file localPath (created or truncated).
    virtual Status retrieveFile(const std::string& remotePath, const std::string& localPath,
                                const TransferProgress& progress) = 0;
};

// Opens connections; the seam through which tests may hand the engine other connections.
class FtpConnector {
public:
    virtual ~FtpConnector() = default;
    // Connects and logs in. The connection keeps using cancel for every later wait, so the token
    // must outlive it. On failure the Error's text is the server's refusal exactly as sent
    // (its last reply, without the final line end) when the server refused, else empty;
    // Error::Code::Cancelled when the token was cancelled meanwhile.
    virtual Result<std::unique_ptr<FtpClientConnection>> connect(const ConnectParams& params,
                                                                 const CancelToken& cancel) = 0;
};

// The one client session of the program: opened once, shared by every worker, closed at exit.
// After close() every connect fails at once (empty text); connections already open go on
// until their owners close them.
class FtpSession : public FtpConnector {
public:
    explicit FtpSession(FtpTimeouts timeouts = {});
    ~FtpSession() override;

    Result<std::unique_ptr<FtpClientConnection>> connect(const ConnectParams& params,
                                                         const CancelToken& cancel) override;
    void close();
    bool isOpen() const;
    const FtpTimeouts& timeouts() const { return m_timeouts; }

private:
    FtpTimeouts m_timeouts;
    std::atomic<bool> m_open{true};
};

} // namespace zozevor
