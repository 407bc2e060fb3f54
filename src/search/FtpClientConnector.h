#pragma once
// Opens our own client's connections: looks the host up, connects, logs in. One instance
// serves every worker of the program; close() at exit makes every later connect fail at once,
// while connections already open go on until their owners close them. Any thread.

#include "search/FtpClient.h"
#include "search/FtpConnector.h"
#include "search/SearchOptions.h"

#include <atomic>

namespace zozevor {

class FtpClientConnector : public FtpConnector {
public:
    // tls: the TLS settings to use (tests give their own CA); none: the system's CA store.
    explicit FtpClientConnector(FtpTimeouts timeouts = {},
                                std::shared_ptr<const TlsContext> tls = nullptr);

    // Asked about a certificate that neither verifies nor is trusted by fingerprint (the
    // connection's or the trust file's); without a judge such a server is refused. Set before
    // the first connect; called on the connecting thread.
    void setCertificateJudge(CertificateJudge judge) { m_judge = std::move(judge); }

    Result<std::unique_ptr<FtpClientConnection>> connect(const ConnectParams& params,
                                                         const CancelToken& cancel) override;
    void close();
    bool isOpen() const;
    const FtpTimeouts& timeouts() const { return m_timeouts; }

private:
    FtpTimeouts m_timeouts;
    std::shared_ptr<const TlsContext> m_tls;
    CertificateJudge m_judge;
    std::atomic<bool> m_open{true};
};

} // namespace zozevor
