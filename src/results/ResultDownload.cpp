#include "results/ResultDownload.h"

#include "results/FolderAddress.h"
#include "search/ServerConnect.h"
#include "ui/ServerText.h"

#include <QByteArray>
#include <QMetaObject>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace zozevor {

namespace {

constexpr qsizetype kMaxFileNameBytes = 255;

// Creates a new, empty file of a name of our own in folder; the process's umask applies, as for
// any file the user saves.
Result<std::string> CreateTemporaryFile(const std::filesystem::path& folder) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, ".zozevor-%012llx.part",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        const std::string path = (folder / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return Error::io("Can't create a file in " + folder.string() + ": " +
                             SystemErrorText(errno));
    }
    return Error::io("Can't create a file in " + folder.string() + ".");
}

// Moves the finished file to its name. Without the user's consent to replace, a file that
// appeared under that name meanwhile is kept and the download fails instead.
Status MoveIntoPlace(const std::string& from, const std::filesystem::path& to, bool replace) {
    const std::string target = to.string();
    if (replace) {
        if (::rename(from.c_str(), target.c_str()) == 0)
            return Status::success();
    } else {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return Status::success();
        // Some file systems cannot rename without replacing; a hard link refuses to replace too.
        if ((errno == EINVAL || errno == ENOSYS) && ::link(from.c_str(), target.c_str()) == 0) {
            ::unlink(from.c_str());
            return Status::success();
        }
    }
    return Error::io("Can't write " + target + ": " + SystemErrorText(errno));
}

} // namespace

QString SuggestedFileName(std::string_view location) {
    const std::size_t slash = location.rfind('/');
    const std::string_view last =
        slash == std::string_view::npos ? location : location.substr(slash + 1);
    std::string kept;
    kept.reserve(last.size());
    for (const char c : last) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            kept += c;
    }
    QString decoded = DecodeServerText(kept);
    // C1 controls (U+0080 to U+009F) are no bytes below 0x20: they arrive as characters of their
    // own, from UTF-8 and from the Latin-1 reading of other bytes alike.
    decoded.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    QByteArray utf8 = decoded.toUtf8();
    if (utf8.size() > kMaxFileNameBytes) {
        // Cut before the character that would cross the limit, never inside one.
        qsizetype end = kMaxFileNameBytes;
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        utf8.truncate(end);
    }
    const QString name = QString::fromUtf8(utf8);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
}

Result<DownloadRequest> MakeDownloadRequest(std::string_view location, std::string_view entry,
                                            const SearchOptions& options, bool passive) {
    const std::string_view path = RowPath(location, entry);
    if (path.empty() || path.back() == '/')
        return Error::invalid("The location names no file.");
    Result<ServerAddress> server = RowServer(location, entry);
    if (!server)
        return server.error();
    DownloadRequest request;
    request.connect = ServerConnectParams(std::move(*server), options, passive);
    request.remotePath = std::string(path);
    return request;
}

ResultDownload::ResultDownload(FtpConnector& connector, DownloadRequest request, QObject* parent)
    : QObject(parent), m_connector(connector), m_request(std::move(request)) {}

ResultDownload::~ResultDownload() {
    cancelAndWait();
}

void ResultDownload::start() {
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this] { deliver(run()); });
}

void ResultDownload::cancel() {
    m_cancel.cancel();
}

void ResultDownload::cancelAndWait() {
    m_abandoned = true;
    m_cancel.cancel();
    if (m_thread.joinable())
        m_thread.join();
}

Status ResultDownload::run() {
    std::filesystem::path folder = m_request.target.parent_path();
    if (folder.empty())
        folder = ".";
    Result<std::string> temporary = CreateTemporaryFile(folder);
    if (!temporary)
        return temporary.status();
    const std::string& partPath = *temporary;

    Status outcome = [&]() -> Status {
        Result<std::unique_ptr<FtpClientConnection>> connection =
            m_connector.connect(m_request.connect, m_cancel);
        if (!connection) {
            const Error& error = connection.error();
            if (error.serverReply().empty() && error.code() != Error::Code::Cancelled)
                return error.describedAs("Can't connect to " + m_request.connect.host + "!");
            return error;
        }
        Status got = (*connection)
                         ->retrieveFile(m_request.remotePath, partPath,
                                        [this](std::uint64_t done, std::uint64_t total) {
                                            m_done.store(done, std::memory_order_relaxed);
                                            m_total.store(total, std::memory_order_relaxed);
                                        });
        (*connection)->close();
        if (got.ok() && m_cancel.cancelled())
            return Error::cancelled();
        return got;
    }();
    if (outcome.ok())
        outcome = MoveIntoPlace(partPath, m_request.target, m_request.replaceTarget);
    if (!outcome.ok())
        ::unlink(partPath.c_str());
    return outcome;
}

void ResultDownload::deliver(Status outcome) {
    // Posted to this object, so it is dropped if the object goes away first.
    QMetaObject::invokeMethod(
        this,
        [this, outcome = std::move(outcome)] {
            if (m_abandoned)
                return;
            m_outcome = outcome;
            emit finished();
        },
        Qt::QueuedConnection);
}

} // namespace zozevor
