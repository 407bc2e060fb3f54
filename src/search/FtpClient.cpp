#include "search/FtpClient.h"

#include "common/AsciiText.h"
#include "search/FtpDataListing.h"
#include "search/FtpStatListing.h"
#include "search/ListingNames.h"
#include "search/TrustFile.h"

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
            return Error::fromErrno(Error::Code::Io, errno);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return Status::success();
}

// What the walk holds of a listing: it reads through it while the connection has not ended
// the listing, and finds it over once the connection has.
class ListingHandle final : public FtpListing {
public:
    explicit ListingHandle(std::weak_ptr<FtpListing> listing) : m_listing(std::move(listing)) {}
    bool next(ListingEntry& entry) override {
        const std::shared_ptr<FtpListing> listing = m_listing.lock();
        return listing != nullptr && listing->next(entry);
    }
    void close() override {
        if (const std::shared_ptr<FtpListing> listing = m_listing.lock())
            listing->close();
    }
    std::string notice() const override {
        const std::shared_ptr<FtpListing> listing = m_listing.lock();
        return listing != nullptr ? listing->notice() : std::string();
    }
    std::string directoryId() const override {
        const std::shared_ptr<FtpListing> listing = m_listing.lock();
        return listing != nullptr ? listing->directoryId() : std::string();
    }

private:
    std::weak_ptr<FtpListing> m_listing;
};

} // namespace

bool IsStatPath(std::string_view path) {
    // Some servers split STAT's argument at spaces.
    return IsPlainListingPath(path) && path.find(' ') == std::string_view::npos;
}

bool IsPlainListingPath(std::string_view path) {
    return !path.empty() && path.front() != '-' &&
           path.find_first_of(std::string_view("*?[{\r\n\0", 8)) == std::string_view::npos;
}

FtpClient::FtpClient(SocketFd control, const SocketAddress& peer, const SocketAddress& local,
                     bool passive, const FtpTimeouts& timeouts, const CancelToken& cancel,
                     FtpTlsSettings tls)
    : m_control(std::move(control), timeouts, cancel), m_tls(std::move(tls)),
      m_data(passive, peer, local) {}

FtpClient::~FtpClient() {
    close();
}

Status FtpClient::logIn(const std::string& user, const std::string& password) {
    if (IsUnsafeForCommand(user) || IsUnsafeForCommand(password))
        return Error::invalid();
    if (m_tls.mode == TlsMode::Implicit) {
        if (Status secured = secureControl(); !secured)
            return secured;
    }
    // 120 announces that the real greeting follows later; however often it is said, the
    // greeting is due within one reply timeout.
    const Deadline greetingDeadline = DeadlineAfter(m_control.timeouts().reply);
    Result<FtpReply> greeting = m_control.readReply(greetingDeadline);
    while (greeting && greeting->preliminary())
        greeting = m_control.readReply(greetingDeadline);
    if (!greeting)
        return greeting.error();
    if (greeting->code >= 400)
        return Error::refused(greeting->text);
    if (greeting->code != 220)
        return Error::protocol(greeting->text);

    if (m_tls.mode == TlsMode::Auto || m_tls.mode == TlsMode::RequireExplicit) {
        Result<FtpReply> auth = m_control.command("AUTH", "TLS");
        if (!auth)
            return auth.error();
        if (auth->code == 234) {
            if (Status secured = secureControl(); !secured)
                return secured;
        } else if (m_tls.mode == TlsMode::RequireExplicit || auth->code < 400) {
            // A server that neither refuses nor starts TLS is not one to trust with a password.
            return Error::refused(auth->text)
                .describedAs("TLS: the server did not accept AUTH TLS, and TLS is required");
        }
        // Auto: a refusal means the server has no TLS, and the log-in goes on as plain FTP.
    }

    // From here on the server is there: a connection that breaks is lost, not unreachable.
    Status loggedIn = logInAfterGreeting(user, password);
    if (!loggedIn && loggedIn.error().code() == Error::Code::Network)
        return Error::lost(loggedIn.error().description());
    return loggedIn;
}

Status FtpClient::logInAfterGreeting(const std::string& user, const std::string& password) {
    const bool anonymous = user.empty();
    Result<FtpReply> reply = m_control.command("USER", anonymous ? "anonymous" : user);
    if (!reply)
        return reply.error();
    if (reply->code == 331) {
        const bool anonymousName = anonymous || user == "anonymous" || user == "ftp";
        const std::string_view secret =
            anonymousName && password.empty() ? anonymousPassword : std::string_view(password);
        reply = m_control.command("PASS", secret);
        if (!reply)
            return reply.error();
    }
    // 230 straight after USER: no password needed. 202: PASS was superfluous.
    // 332 asks for an account, which we never have: the server's words say why we stop.
    if (reply->code >= 400 || reply->code == 332)
        return Error::refused(reply->text);
    if (reply->code != 230 && reply->code != 202)
        return Error::protocol(reply->text);
    if (m_control.isTls()) {
        // Listings and downloads travel protected too; a server that will not is not used.
        const FtpCommand protect[] = {{"PBSZ", "0"}, {"PROT", "P"}};
        Result<std::vector<FtpReply>> replies = m_control.commands(protect);
        if (!replies)
            return replies.error();
        for (const FtpReply& reply : *replies)
            if (!reply.completion())
                return Error::refused(reply.text)
                    .describedAs("TLS: the server will not protect data connections");
        m_control.protectData(m_fingerprint);
    }
    return setUp();
}

bool FtpClient::isTrusted(const TlsPeer& peer) const {
    const std::string& fingerprint = peer.certificate.fingerprint;
    if (fingerprint.empty())
        return false;
    if (std::find(m_tls.trustedFingerprints.begin(), m_tls.trustedFingerprints.end(),
                  fingerprint) != m_tls.trustedFingerprints.end())
        return true;
    if (m_tls.useTrustFile) {
        if (Result<std::string> path = TrustFilePath(); path) {
            if (Result<bool> trusted = IsTrustedFingerprint(*path, fingerprint);
                trusted && *trusted)
                return true;
        }
    }
    return m_tls.judge && m_tls.judge(m_tls.hostName, peer);
}

Status FtpClient::secureControl() {
    if (m_tls.context == nullptr)
        return Error::failed("TLS: no TLS context");
    Result<TlsPeer> peer = m_control.startTls(m_tls.context, m_tls.hostName);
    if (!peer) {
        m_control.closeSilently();
        return peer.error();
    }
    if (!peer->verified && !isTrusted(*peer)) {
        // Nothing more goes to a server we could not trust, not even QUIT.
        m_control.closeSilently();
        const CertificateDetails& c = peer->certificate;
        return Error::failed("TLS: the certificate of " + m_tls.hostName + " is not trusted (" +
                             peer->problem + "): subject " + c.subject + ", issuer " + c.issuer +
                             ", valid from " + c.notBefore + " to " + c.notAfter +
                             ", fingerprint " + c.fingerprint);
    }
    m_fingerprint = peer->certificate.fingerprint;
    m_tlsProtocol = peer->protocol;
    return Status::success();
}

Status FtpClient::setUp() {
    Result<FtpReply> feat = m_control.command("FEAT");
    if (!feat)
        return feat.error();
    m_features = ParseFeatures(*feat);
    // Their replies change nothing we do, so they go out together.
    std::vector<FtpCommand> settings;
    // Names stay the server's bytes either way; UTF8 only stops servers from re-encoding them.
    if (m_features.utf8)
        settings.push_back({"OPTS", "UTF8 ON"});
    const std::string facts = "MLST " + m_features.mlstFactsToEnable;
    if (!m_features.mlstFactsToEnable.empty())
        settings.push_back({"OPTS", facts});
    // Once per connection: sizes and downloads are then in bytes, listings too.
    settings.push_back({"TYPE", "I"});
    if (Result<std::vector<FtpReply>> replies = m_control.commands(settings); !replies)
        return replies.error();
    return Status::success();
}

void FtpClient::endOpenListing() {
    // One listing at a time: a command while one is open ends it.
    if (m_open) {
        m_open->close();
        m_open.reset();
    }
    if (m_statCandidate) {
        const std::shared_ptr<FtpDataListing> candidate = std::move(m_statCandidate);
        if (const ListingNames* names = candidate->completedNames())
            checkStat(m_statCandidatePath, *names);
    }
}

Status FtpClient::drainPipeline() {
    if (!m_pipeline)
        return Status::success();
    if (Status drained = m_pipeline->drain(); !drained)
        return drained;
    if (m_pipeline->outOfStep())
        return stopTrustingStat();
    return Status::success();
}

Status FtpClient::ready() {
    if (m_closed)
        return Error::failed();
    endOpenListing();
    if (Status settled = m_control.settle(); !settled)
        return settled;
    // Answers asked for ahead of time come before any other command's reply.
    return drainPipeline();
}

void FtpClient::willList(const std::vector<std::string>& paths) {
    if (m_closed)
        return;
    // Ending the open listing runs a due STAT check, which may start the pipeline: the first
    // directory's folders then go out at once.
    endOpenListing();
    if (!m_pipeline || !m_control.settle())
        return;
    std::vector<std::string> statPaths;
    for (const std::string& path : paths)
        if (IsStatPath(path))
            statPaths.push_back(path);
    m_pipeline->expect(statPaths);
}

Status FtpClient::ensureBinaryType() {
    if (m_pipeline && m_pipeline->leftTypeAscii()) {
        m_typeAscii = true;
        m_pipeline->typeSetToBinary();
    }
    if (!m_typeAscii)
        return Status::success();
    Result<FtpReply> type = m_control.command("TYPE", "I");
    if (!type)
        return type.error();
    m_typeAscii = false;
    return Status::success();
}

Status FtpClient::changeDirectory(const std::string& path) {
    if (path.empty() || IsUnsafeForCommand(path))
        return Error::invalid();
    if (Status ok = ready(); !ok)
        return ok;
    m_currentDirectory.reset();
    Result<FtpReply> reply = m_control.command("CWD", path);
    if (!reply)
        return reply.error();
    if (!reply->completion())
        return Error::refused(reply->text);
    return Status::success();
}

Result<std::string> FtpClient::currentDirectory() {
    if (m_currentDirectory)
        return *m_currentDirectory;
    if (m_closed)
        return Error::failed();
    // Asking now would mix PWD into the open listing's transfer; some servers read no command
    // before a transfer ends while we would wait for the answer.
    if (m_open != nullptr && !m_open->ended())
        return Error::failed("The current directory cannot be asked during a listing.");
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
        return Error::refused(reply->text);
    std::optional<std::string> path = ParsePwdReply(reply->text);
    if (!path)
        return Error::protocol(reply->text);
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
        return Error::invalid();
    if (m_closed)
        return Error::failed();
    endOpenListing();
    bool statAnswered = false; // a STAT answer read ahead sent this directory to LIST or MLSD
    if (m_pipeline && IsStatPath(path)) {
        if (Status settled = m_control.settle(); !settled)
            return settled.error();
        Result<FtpStatListing::Opened> answer = m_pipeline->take(path);
        if (!answer)
            return answer.error();
        if (answer->answer == FtpStatListing::Answer::Listing && !keepsMlsdFacts(*answer)) {
            m_open = std::move(answer->listing);
            return std::unique_ptr<FtpListing>(
                std::make_unique<ListingHandle>(std::weak_ptr<FtpListing>(m_open)));
        }
        if (answer->answer == FtpStatListing::Answer::OutOfStep) {
            if (Status back = stopTrustingStat(); !back)
                return back.error();
        } else {
            statAnswered = true;
        }
    }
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

    std::shared_ptr<FtpClientListing> listing;
    const std::string statPath = argument.empty() ? knownPlainDirectory() : argument;
    if (!statAnswered && !idsNeeded() && m_stat == StatUse::Trusted && IsStatPath(statPath)) {
        Result<FtpStatListing::Opened> stat =
            FtpStatListing::open(m_control, statPath, m_statHidesDotNames);
        if (!stat)
            return stat.error();
        if (stat->answer == FtpStatListing::Answer::OutOfStep) {
            if (Status back = stopTrustingStat(); !back)
                return back.error();
        }
        if (!keepsMlsdFacts(*stat))
            listing = std::move(stat->listing); // none: LIST or MLSD has to do
    }
    if (!listing) {
        Result<std::shared_ptr<FtpClientListing>> data = openDataListing(argument);
        if (!data)
            return data.error();
        listing = std::move(*data);
    }
    m_open = listing;
    return std::unique_ptr<FtpListing>(
        std::make_unique<ListingHandle>(std::weak_ptr<FtpListing>(listing)));
}

Result<std::shared_ptr<FtpClientListing>> FtpClient::openDataListing(const std::string& path) {
    if (Status binary = ensureBinaryType(); !binary)
        return binary.error();
    const std::string_view verb = m_features.mlsd ? "MLSD" : "LIST";
    Result<FtpTransfer> transfer = m_data.open(m_control, verb, path);
    // A server may offer MLST without understanding MLSD: LIST from then on.
    if (!transfer && m_features.mlsd && transfer.error().code() == Error::Code::Refused &&
        (transfer.error().serverReply().starts_with("500") ||
         transfer.error().serverReply().starts_with("502"))) {
        m_features.mlsd = false;
        transfer = m_data.open(m_control, "LIST", path);
    }
    if (!transfer)
        return transfer.error();

    const ListingFormat format = m_features.mlsd ? ListingFormat::Mlsd : ListingFormat::List;
    const std::string statPath = path.empty() ? knownPlainDirectory() : path;
    const bool candidate = m_stat == StatUse::Unknown && !statPath.empty();
    auto listing = std::make_shared<FtpDataListing>(std::move(*transfer), format, candidate);
    if (candidate) {
        m_statCandidate = listing;
        m_statCandidatePath = statPath;
    }
    return std::shared_ptr<FtpClientListing>(std::move(listing));
}

// STAT with a path answers with a listing on many servers, and with the server's status on
// others; taking the status for an empty listing would lose every result. So STAT is
// trusted only after it listed the first non-empty directory of this connection as LIST did
// (same names, same directory flags; names beginning with "." left out where this server's
// LIST hides them); if not, it is never used on this connection. A STAT that later holds no
// listing line falls back to LIST for that directory.
void FtpClient::checkStat(const std::string& path, const ListingNames& listNames) {
    if (m_stat != StatUse::Unknown || listNames.empty())
        return;
    m_stat = StatUse::Rejected;
    ListingNames statNames;
    Result<FtpStatListing::Opened> stat = FtpStatListing::open(m_control, path, false, &statNames);
    if (!stat)
        return;
    if (stat->answer == FtpStatListing::Answer::OutOfStep) {
        static_cast<void>(stopTrustingStat());
        return;
    }
    if (stat->answer != FtpStatListing::Answer::Listing)
        return;
    const StatAgreement agreement = CompareStatWithList(listNames, statNames);
    if (agreement == StatAgreement::Differs)
        return;
    m_stat = StatUse::Trusted;
    m_statHidesDotNames = agreement == StatAgreement::SameWithoutDotNames;
    startPipeline();
}

// On a server with MLSD, a symbolic link has the type and size of what it points to there, and
// STAT shows the link itself: a directory whose STAT answer holds a link is listed with MLSD,
// so that the walk sees what MLSD says. Other entries read the same either way.
// MLSD's unique ids let the walk notice a link back up the tree; where this server gives them,
// a STAT listing goes with an MLST for its directory's id, which only the pipeline does.
bool FtpClient::idsNeeded() const {
    return m_features.mlsd && m_features.uniqueFact;
}

bool FtpClient::keepsMlsdFacts(const FtpStatListing::Opened& answer) const {
    if (!m_features.mlsd || !answer.listing)
        return false;
    const std::vector<ListingEntry>& entries = answer.listing->entries();
    return std::any_of(entries.begin(), entries.end(),
                       [](const ListingEntry& entry) { return entry.isLink; });
}

// STATs asked ahead of time need a reply this server words in two ways at our choosing, to
// mark where each answer ends: TYPE A and TYPE I, when their replies differ.
void FtpClient::startPipeline() {
    if (!m_listAhead)
        return;
    const FtpCommand both[] = {{"TYPE", "A"}, {"TYPE", "I"}};
    if (!m_control.send(both))
        return;
    Result<FtpReply> ascii = m_control.readReply();
    Result<FtpReply> binary = ascii ? m_control.readReply() : ascii;
    if (!ascii || !binary || !ascii->completion() || !binary->completion() ||
        ascii->text == binary->text)
        return;
    m_pipeline = std::make_unique<FtpStatPipeline>(m_control, m_statHidesDotNames, ascii->text,
                                                   binary->text, idsNeeded());
    m_listedAhead = true;
}

// A name made the STAT dialogue slip out of step: what was read of that answer is not
// trusted, STAT is not used again on this connection, and the dialogue is brought back in
// step before the directory is listed over a data connection.
Status FtpClient::stopTrustingStat() {
    m_stat = StatUse::Rejected;
    if (m_pipeline) {
        m_typeAscii = m_typeAscii || m_pipeline->leftTypeAscii();
        m_pipeline.reset();
    }
    return ResynchroniseControl(m_control);
}

Status FtpClient::retrieveFile(const std::string& remotePath, const std::string& localPath,
                               const TransferProgress& progress) {
    if (remotePath.empty() || IsUnsafeForCommand(remotePath))
        return Error::invalid();
    if (Status ok = ready(); !ok)
        return ok;
    std::uint64_t total = 0;
    if (m_features.size || !m_features.answered) {
        Result<FtpReply> size = m_control.command("SIZE", remotePath);
        if (!size)
            return size.error();
        total = SizeFromReply(*size);
    }

    if (Status binary = ensureBinaryType(); !binary)
        return binary;
    SocketFd file(::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file.valid())
        return Error::fromErrno(Error::Code::Io, errno);
    Result<FtpTransfer> transfer = m_data.open(m_control, "RETR", remotePath);
    if (!transfer)
        return transfer.error();

    std::uint64_t done = 0;
    if (progress)
        progress(done, total);
    char buffer[receiveChunk];
    for (;;) {
        Result<std::size_t> received = transfer->read(buffer, sizeof buffer);
        if (!received) {
            // After a broken data connection the server's reason beats the socket's.
            if (received.error().code() != Error::Code::Network)
                return received.error();
            Status ended = transfer->finish();
            return ended.ok() ? Status(received.error()) : ended;
        }
        if (*received == 0)
            break;
        if (Status written = WriteAll(file.get(), buffer, *received); !written)
            return written;
        done += *received;
        if (progress)
            progress(done, total);
    }
    if (Status ended = transfer->finish(); !ended)
        return ended;
    if (::close(file.release()) != 0)
        return Error::fromErrno(Error::Code::Io, errno);
    return Status::success();
}

void FtpClient::close() {
    if (m_closed)
        return;
    m_closed = true;
    m_open.reset();
    m_pipeline.reset();
    m_statCandidate.reset();
    m_control.quitAndClose(std::min(quitWait, m_control.timeouts().reply));
}

} // namespace zozevor
