#pragma once
// One found file fetched to the local computer on a thread of its own, over a new connection, in
// binary mode. The bytes go to a temporary file in the target's folder that is renamed to the
// target only when the whole file has arrived, so a failed or cancelled download leaves nothing
// under the chosen name and removes its temporary file. Progress and the outcome reach the window
// thread by queued calls; the worker never waits for the window. Create, cancel and destroy on
// the window thread; the destructor cancels and joins.

#include "common/Result.h"
#include "search/CancelToken.h"
#include "search/FtpConnector.h"
#include "search/SearchOptions.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

namespace zozevor {

// The file name a save dialog suggests for a location: its last path component, without control
// characters, at most 255 bytes in UTF-8; "download" when nothing usable is left ("", ".", "..").
QString SuggestedFileName(std::string_view location);

struct DownloadRequest {
    ConnectParams connect;        // as the search that found the row connected
    std::string remotePath;       // the location's path on its server
    std::filesystem::path target; // the chosen local file
    bool replaceTarget = false;   // the user agreed to replace a file of that name
};

// The row's connection and remote path. The connection is the one the search made: the entry
// that found the row (RowServer: host, port, credentials, TLS mode) with the search's options
// (their port and TLS mode for entries without, trusted certificates, netrc) and passive mode.
// Fails when the location names no file or its server does not read.
Result<DownloadRequest> MakeDownloadRequest(std::string_view location, std::string_view entry,
                                            const SearchOptions& options, bool passive);

class ResultDownload : public QObject {
    Q_OBJECT

public:
    ResultDownload(FtpConnector& connector, DownloadRequest request, QObject* parent = nullptr);
    ~ResultDownload() override;
    ResultDownload(const ResultDownload&) = delete;
    ResultDownload& operator=(const ResultDownload&) = delete;

    void start();
    // Any number of times; the outcome is then Error::Code::Cancelled unless already complete.
    void cancel();
    // Cancels and waits for the thread (prompt); finished() is not emitted after this.
    void cancelAndWait();

    // Progress so far, readable at any time from the window thread; the total is 0 while the
    // server has not told the size.
    std::uint64_t bytesDone() const { return m_done.load(std::memory_order_relaxed); }
    std::uint64_t bytesTotal() const { return m_total.load(std::memory_order_relaxed); }
    // After finished(): the outcome.
    const Status& outcome() const { return m_outcome; }

signals:
    // On the window thread, once, after the file is in place or cleaned up.
    void finished();

private:
    Status run();
    void deliver(Status outcome);

    FtpConnector& m_connector;
    DownloadRequest m_request;
    CancelToken m_cancel;
    std::atomic<std::uint64_t> m_done{0};
    std::atomic<std::uint64_t> m_total{0};
    Status m_outcome;
    bool m_abandoned = false; // window thread: cancelAndWait() ran, the outcome is not wanted
    std::thread m_thread;
};

} // namespace zozevor
