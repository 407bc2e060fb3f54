#include "search/FtpClient.h"

#include "search/FtpDataListing.h"
#include "search/FtpStatListing.h"
#include "search/ListingNames.h"
#include "search/ListingParser.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

namespace zozevor {

namespace {

// What a harmless anonymous log-in gives as its password.
constexpr std::string_view anonymousPassword = "anonymous@";
// QUIT is a courtesy: never worth more than this wait.
constexpr std::chrono::milliseconds quitWait{500};
constexpr std::size_t receiveChunk = 65536;

Error RefusedBy(const FtpReply& reply) {
    return Error{Error::Code::Refused, reply.text};
}

// Log-in failures carry text only when it is the server's refusal.
Error WithoutText(Error error) {
    error.text.clear();
    return error;
}

bool IsStatListingCode(int code) {
    return code == 211 || code == 212 || code == 213;
}

// The size in "213 12345".
std::uint64_t SizeFromReply(const FtpReply& reply) {
    std::string_view text = reply.lastLine;
    if (reply.code != 213 || text.size() < 5)
        return 0;
    text.remove_prefix(4);
    std::uint64_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    return error == std::errc() ? size : 0;
}

Status WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return Error{Error::Code::Io,
                         std::error_code(errno, std::generic_category()).message()};
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return Status::success();
}

} // namespace

bool IsPlainListingPath(std::string_view path) {
    return !path.empty() && path.front() != '-' &&
           path.find_first_of(std::string_view("*?[{\r\n\0", 8)) == std::string_view::npos;
}

FtpClient::FtpClient(SocketFd control, const SocketAddress& peer, const SocketAddress& local,
                     bool passive, const FtpTimeouts& timeouts, const CancelToken& cancel)
    : m_control(std::move(control), timeouts, cancel), m_data(passive, peer, local) {}

FtpClient::~FtpClient() {
    close();
}

Status FtpClient::logIn(const std::string& user, const std::string& password) {
    if (IsUnsafeForCommand(user) || IsUnsafeForCommand(password))
        return Error{Error::Code::Invalid, {}};
    // 120 announces that the real greeting follows later.
    Result<FtpReply> greeting = m_control.readReply();
    while (greeting && greeting->preliminary())
        greeting = m_control.readReply();
    if (!greeting)
        return WithoutText(greeting.error());
    if (greeting->code >= 400)
        return RefusedBy(*greeting);
    if (greeting->code != 220)
        return Error{Error::Code::Protocol, {}};

    const bool anonymous = user.empty();
    Result<FtpReply> reply = m_control.command("USER", anonymous ? "anonymous" : user);
    if (!reply)
        return WithoutText(reply.error());
    if (reply->code == 331) {
        const bool anonymousName = anonymous || user == "anonymous" || user == "ftp";
        const std::string_view secret =
            anonymousName && password.empty() ? anonymousPassword : std::string_view(password);
        reply = m_control.command("PASS", secret);
        if (!reply)
            return WithoutText(reply.error());
    }
    // 230 straight after USER: no password needed. 202: PASS was superfluous.
    // 332 asks for an account, which we never have: the server's words say why we stop.
    if (reply->code >= 400 || reply->code == 332)
        return RefusedBy(*reply);
    if (reply->code != 230 && reply->code != 202)
        return Error{Error::Code::Protocol, {}};
    if (Status set = setUp(); !set)
        return WithoutText(set.error());
    return Status::success();
}

Status FtpClient::setUp() {
    Result<FtpReply> feat = m_control.command("FEAT");
    if (!feat)
        return feat.error();
    m_features = ParseFeatures(*feat);
    // Names stay the server's bytes either way; UTF8 only stops servers from re-encoding them.
    if (m_features.utf8) {
        if (Result<FtpReply> utf8 = m_control.command("OPTS", "UTF8 ON"); !utf8)
            return utf8.error();
    }
    if (!m_features.mlstFactsToEnable.empty()) {
        Result<FtpReply> facts = m_control.command("OPTS", "MLST " + m_features.mlstFactsToEnable);
        if (!facts)
            return facts.error();
    }
    // Once per connection: sizes and downloads are then in bytes, listings too.
    if (Result<FtpReply> type = m_control.command("TYPE", "I"); !type)
        return type.error();
    return Status::success();
}

Status FtpClient::ready() {
    if (m_closed)
        return Error{Error::Code::Failed, {}};
    // One listing at a time: a command while one is open ends it.
    if (m_openListing != nullptr)
        m_openListing->close();
    return m_control.settle();
}

Status FtpClient::changeDirectory(const std::string& path) {
    if (path.empty() || IsUnsafeForCommand(path))
        return Error{Error::Code::Invalid, {}};
    if (Status ok = ready(); !ok)
        return ok;
    m_currentDirectory.reset();
    Result<FtpReply> reply = m_control.command("CWD", path);
    if (!reply)
        return reply.error();
    if (!reply->completion())
        return RefusedBy(*reply);
    return Status::success();
}

Result<std::string> FtpClient::currentDirectory() {
    if (m_currentDirectory)
        return *m_currentDirectory;
    if (m_closed)
        return Error{Error::Code::Failed, {}};
    // Asking now would mix PWD into the open listing's transfer; some servers read no command
    // before a transfer ends while we would wait for the answer.
    if (m_openListing != nullptr)
        return Error{Error::Code::Failed,
                     "The current directory cannot be asked during a listing."};
    if (Status ok = ready(); !ok)
        return ok.error();
    Result<std::string> directory = askCurrentDirectory();
    if (directory)
        m_currentDirectory = directory;
    return directory;
}

Result<std::string> FtpClient::askCurrentDirectory() {
    Result<FtpReply> reply = m_control.command("PWD");
    if (!reply)
        return reply.error();
    if (reply->code != 257)
        return RefusedBy(*reply);
    std::optional<std::string> path = ParsePwdReply(reply->text);
    if (!path)
        return Error{Error::Code::Protocol, reply->text};
    return std::move(*path);
}

std::string FtpClient::knownPlainDirectory() const {
    if (m_currentDirectory && m_currentDirectory->ok() &&
        IsPlainListingPath(m_currentDirectory->value()))
        return m_currentDirectory->value();
    return {};
}

Result<std::unique_ptr<FtpListing>> FtpClient::openListing(const std::string& path) {
    if (IsUnsafeForCommand(path))
        return Error{Error::Code::Invalid, {}};
    if (Status ok = ready(); !ok)
        return ok.error();
    std::string argument = path;
    if (path.empty()) {
        if (!m_currentDirectory)
            m_currentDirectory = askCurrentDirectory();
    } else if (!IsPlainListingPath(path)) {
        if (Status changed = changeDirectory(path); !changed)
            return changed.error();
        argument.clear();
    }

    // STAT is only used where MLSD is missing: MLSD's facts (exact types, sizes, and the
    // unique ids that let the walk notice linked loops) are worth the data connection.
    std::optional<Result<std::unique_ptr<FtpClientListing>>> listing;
    if (!m_features.mlsd && m_stat == StatUse::Trusted) {
        const std::string statPath = argument.empty() ? knownPlainDirectory() : argument;
        if (!statPath.empty())
            listing = openStatListing(statPath);
    }
    if (!listing)
        listing = openDataListing(argument);
    if (!*listing)
        return listing->error();
    m_openListing = listing->value().get();
    return std::unique_ptr<FtpListing>(std::move(listing->value()));
}

Result<std::unique_ptr<FtpClientListing>> FtpClient::openDataListing(const std::string& path) {
    if (Status settled = m_control.settle(); !settled)
        return settled.error();
    const std::string_view verb = m_features.mlsd ? "MLSD" : "LIST";
    Result<DataTransfer> transfer = m_data.open(m_control, verb, path);
    // A server may offer MLST without understanding MLSD: LIST from then on.
    if (!transfer && m_features.mlsd && transfer.error().code == Error::Code::Refused &&
        (transfer.error().text.starts_with("500") || transfer.error().text.starts_with("502"))) {
        m_features.mlsd = false;
        transfer = m_data.open(m_control, "LIST", path);
    }
    if (!transfer)
        return transfer.error();

    std::string verifyPath;
    if (!m_features.mlsd && m_stat == StatUse::Unknown)
        verifyPath = path.empty() ? knownPlainDirectory() : path;
    const ListingFormat format = m_features.mlsd ? ListingFormat::Mlsd : ListingFormat::List;
    return std::unique_ptr<FtpClientListing>(std::make_unique<FtpDataListing>(
        m_control, std::move(*transfer), format, asOwner(), std::move(verifyPath)));
}

Result<std::unique_ptr<FtpClientListing>> FtpClient::openStatListing(const std::string& path) {
    if (Status settled = m_control.settle(); !settled)
        return settled.error();
    if (Status sent = m_control.send("STAT", path); !sent)
        return sent.error();
    std::string line;
    bool cut = false;
    if (Status read = m_control.readLine(line, cut, DeadlineAfter(m_control.timeouts().reply));
        !read)
        return read.error();
    const int code = LeadingReplyCode(line);
    if (code == 0) {
        m_control.markBroken();
        return Error{Error::Code::Protocol, {}};
    }
    const bool multiLine = line.size() > 3 && line[3] == '-';
    if (IsStatListingCode(code))
        return std::unique_ptr<FtpClientListing>(std::make_unique<FtpStatListing>(
            m_control, multiLine ? code : 0, asOwner(), path, m_statHidesDotNames));
    // Not a listing (550: not allowed, perhaps): the data connection has to do.
    if (multiLine) {
        m_control.expectRestOfReply(code);
        if (Status settled = m_control.settle(); !settled)
            return settled.error();
    }
    return openDataListing(path);
}

void FtpClient::listingClosed(const FtpListing& listing) {
    if (m_openListing == &listing)
        m_openListing = nullptr;
}

// STAT with a path answers with a listing on many servers, and with the server's status on
// others; taking the status for an empty listing would lose every result. So STAT is
// trusted only after it listed the first non-empty directory of this connection as LIST did
// (same names, same directory flags; names beginning with "." left out where this server's
// LIST hides them); if not, it is never used on this connection. A STAT that later fails or
// holds no listing line falls back to LIST for that directory.
void FtpClient::dataListingCompleted(const std::string& path, const ListingNames& names) {
    if (m_stat != StatUse::Unknown)
        return;
    const StatAgreement agreement = compareStat(path, names);
    m_stat = agreement == StatAgreement::Differs ? StatUse::Rejected : StatUse::Trusted;
    m_statHidesDotNames = agreement == StatAgreement::SameWithoutDotNames;
}

StatAgreement FtpClient::compareStat(const std::string& path, const ListingNames& names) {
    constexpr StatAgreement differs = StatAgreement::Differs;
    if (!m_control.settle() || !m_control.send("STAT", path))
        return differs;
    const Deadline deadline = DeadlineAfter(m_control.timeouts().reply);
    std::string line;
    bool cut = false;
    if (!m_control.readLine(line, cut, deadline))
        return differs;
    const int code = LeadingReplyCode(line);
    if (code == 0) {
        m_control.markBroken();
        return differs;
    }
    if (line.size() <= 3 || line[3] != '-')
        return differs;
    ListingNames statNames;
    for (;;) {
        if (!m_control.readLine(line, cut, DeadlineAfter(m_control.timeouts().dataIdle)))
            return differs;
        if (!cut && ClosesReply(line, code))
            break;
        if (!cut)
            statNames.add(ParseListLine(StatListingLine(line)));
    }
    return IsStatListingCode(code) ? CompareStatWithList(names, statNames) : differs;
}

Status FtpClient::retrieveFile(const std::string& remotePath, const std::string& localPath,
                               const TransferProgress& progress) {
    if (remotePath.empty() || IsUnsafeForCommand(remotePath))
        return Error{Error::Code::Invalid, {}};
    if (Status ok = ready(); !ok)
        return ok;
    std::uint64_t total = 0;
    if (m_features.size || !m_features.answered) {
        Result<FtpReply> size = m_control.command("SIZE", remotePath);
        if (!size)
            return size.error();
        total = SizeFromReply(*size);
    }

    SocketFd file(::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid())
        return Error{Error::Code::Io, std::error_code(errno, std::generic_category()).message()};
    Result<DataTransfer> transfer = m_data.open(m_control, "RETR", remotePath);
    if (!transfer)
        return transfer.error();

    SocketFd data = std::move(transfer->socket);
    std::optional<FtpReply> closing;
    if (transfer->finished())
        closing = std::move(transfer->firstReply);
    const CancelToken& cancel = m_control.cancelToken();
    auto abandon = [&](Error error) -> Status {
        data.reset();
        if (!closing)
            m_control.expectTransferEnd();
        return error;
    };

    // Takes the next control reply; a failure said there ends the download, whatever the data
    // connection still does.
    auto readControlReply = [&]() -> Status {
        Result<FtpReply> reply = m_control.readReply();
        if (!reply)
            return reply.error();
        if (!reply->preliminary())
            closing = std::move(*reply);
        if (closing && !closing->completion())
            return RefusedBy(*closing);
        return Status::success();
    };

    std::uint64_t done = 0;
    if (progress)
        progress(done, total);
    char buffer[receiveChunk];
    for (;;) {
        if (cancel.cancelled())
            return abandon(Error{Error::Code::Cancelled, {}});
        if (!closing && m_control.hasBufferedInput()) {
            if (Status replied = readControlReply(); !replied)
                return replied;
            continue;
        }
        pollfd fds[2] = {{data.get(), POLLIN, 0}, {m_control.fd(), POLLIN, 0}};
        const std::size_t count = closing ? 1 : 2;
        const WaitOutcome outcome =
            WaitForEvents({fds, count}, DeadlineAfter(m_control.timeouts().dataIdle), cancel);
        if (outcome != WaitOutcome::Ready)
            return abandon(WaitError(outcome));
        if (count == 2 && fds[1].revents != 0) {
            if (Status replied = readControlReply(); !replied)
                return replied;
        }
        if (fds[0].revents == 0)
            continue;
        Result<std::size_t> received =
            ReceiveSome(data.get(), buffer, sizeof buffer,
                        DeadlineAfter(m_control.timeouts().dataIdle), cancel);
        if (!received) {
            // The server's reason beats the socket's, if it gives one.
            data.reset();
            Error error = received.error();
            while (!closing) {
                Result<FtpReply> reply = m_control.readReply();
                if (!reply)
                    return error;
                if (!reply->preliminary())
                    closing = std::move(*reply);
            }
            return closing->completion() ? Status(error) : Status(RefusedBy(*closing));
        }
        if (*received == 0)
            break;
        if (Status written = WriteAll(file.get(), buffer, *received); !written)
            return abandon(written.error());
        done += *received;
        if (progress)
            progress(done, total);
    }
    data.reset();
    while (!closing) {
        Result<FtpReply> reply = m_control.readReply();
        if (!reply)
            return reply.error();
        if (!reply->preliminary())
            closing = std::move(*reply);
    }
    if (!closing->completion())
        return RefusedBy(*closing);
    if (::close(file.release()) != 0)
        return Error{Error::Code::Io, std::error_code(errno, std::generic_category()).message()};
    return Status::success();
}

void FtpClient::close() {
    if (m_closed)
        return;
    m_closed = true;
    if (m_openListing != nullptr) {
        m_openListing->detach();
        m_openListing = nullptr;
    }
    m_control.quitAndClose(std::min(quitWait, m_control.timeouts().reply));
}

} // namespace zozevor
