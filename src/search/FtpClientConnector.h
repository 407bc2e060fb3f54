#pragma once
// Opens our own client's connections: looks the host up, connects, logs in. One instance
// serves every worker of the program; close() at exit makes every later connect fail at once,
// while connections already open go on until their owners close them. Any thread.

#include "search/FtpConnector.h"
#include "search/SearchOptions.h"

#include <atomic>

namespace zozevor {

class FtpClientConnector : public FtpConnector {
public:
    explicit FtpClientConnector(FtpTimeouts timeouts = {});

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
