#pragma once
// One logged-in connection of our FTP client, over POSIX sockets. Keeps round trips few:
// the transfer type is set once, listings name their directory instead of changing into it,
// the data connection is made while the listing command is on its way, and listings come
// over the control connection (STAT), asked for ahead of time, once this connection has
// shown that STAT lists exactly what LIST (or MLSD) does.
// One thread at a time; every wait ends at its timeout or at once when the token is cancelled.

#include "search/FtpClientListing.h"
#include "search/FtpConnector.h"
#include "search/FtpControlChannel.h"
#include "search/FtpDataConnector.h"
#include "search/FtpFeatures.h"
#include "search/FtpStatPipeline.h"
#include "search/TlsStream.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zozevor {

class FtpDataListing;
class ListingNames;

// Decides on a certificate that did not verify (the peer's details say why): true to go on.
// Called on the connecting thread.
using CertificateJudge = std::function<bool(const std::string& host, const TlsPeer& peer)>;

// How a connection uses TLS.
struct FtpTlsSettings {
    TlsMode mode = TlsMode::PlainOnly;
    std::shared_ptr<const TlsContext> context; // needed unless PlainOnly
    std::string hostName;                      // what the certificate must name
    std::vector<std::string> trustedFingerprints;
    bool useTrustFile = true;
    CertificateJudge judge; // asked last, when set
};

class FtpClient final : public FtpClientConnection {
public:
    // control: connected to peer from local.
    FtpClient(SocketFd control, const SocketAddress& peer, const SocketAddress& local, bool passive,
              const FtpTimeouts& timeouts, const CancelToken& cancel, FtpTlsSettings tls = {});
    ~FtpClient() override;
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Reads the greeting, logs in (empty user and password: anonymously) and asks what the
    // server offers. A refusal is Refused with the server's reply as sent. TLS as the settings
    // say: a certificate that is not trusted, or a server that will not speak TLS when it is
    // required, ends the connection before any user name or password is sent; such errors
    // are described in words that begin with "TLS: ".
    Status logIn(const std::string& user, const std::string& password);

    Status changeDirectory(const std::string& path) override;
    // Asked once and remembered until the directory changes, so it is also answered while a
    // listing is open. A listing of the current directory (empty path) asks before it opens.
    Result<std::string> currentDirectory() override;
    Result<std::unique_ptr<FtpListing>> openListing(const std::string& path) override;
    void willList(const std::vector<std::string>& paths) override;
    Status retrieveFile(const std::string& remotePath, const std::string& localPath,
                        const TransferProgress& progress) override;
    void close() override;
    std::string tlsProtocol() const override { return m_tlsProtocol; }
    bool listedAhead() const override { return m_listedAhead; }
    // Whether listings may be asked for ahead of time (the default).
    void setListAhead(bool listAhead) { m_listAhead = listAhead; }

private:
    enum class StatUse { Unknown, Trusted, Rejected };

    // Before every command: ends the open listing, runs the STAT check it made due, and reads
    // what earlier transfers still owe, so that the next reply is the command's own.
    Status ready();
    Status logInAfterGreeting(const std::string& user, const std::string& password);
    Status secureControl();
    bool isTrusted(const TlsPeer& peer) const;
    Status setUp();
    Result<std::shared_ptr<FtpClientListing>> openDataListing(const std::string& path);
    void checkStat(const std::string& path, const ListingNames& listNames);
    Status stopTrustingStat();
    void endOpenListing();
    Status drainPipeline();
    Status ensureBinaryType();
    void startPipeline();
    bool keepsMlsdFacts(const FtpStatListing::Opened& answer) const;
    bool idsNeeded() const;
    Result<std::string> askCurrentDirectory();
    std::string knownPlainDirectory() const;

    FtpControlChannel m_control;
    FtpTlsSettings m_tls;
    std::string m_tlsProtocol;
    std::string m_fingerprint;
    FtpDataConnector m_data;
    FtpFeatures m_features;
    StatUse m_stat = StatUse::Unknown;
    bool m_statHidesDotNames = false;
    std::optional<Result<std::string>> m_currentDirectory;
    // The listing handed out last; the walk holds it only weakly, so ending it here is final.
    std::shared_ptr<FtpClientListing> m_open;
    // A LIST listing to compare with STAT's listing of the same path once it has ended.
    std::shared_ptr<FtpDataListing> m_statCandidate;
    std::string m_statCandidatePath;
    std::unique_ptr<FtpStatPipeline> m_pipeline;
    bool m_typeAscii = false; // a STAT sentinel left the data type at ASCII
    bool m_listAhead = true;
    bool m_listedAhead = false;
    bool m_closed = false;
};

// Whether path can be the argument of a listing command as it is. Not when servers would
// read it as options ("-..."), expand it as a pattern ("*", "?", "[", "{") or when it holds
// CR, LF or NUL: such a directory is changed into and listed as the current one.
bool IsPlainListingPath(std::string_view path);
// Whether a listing of path may be asked with STAT: a plain listing path without spaces.
bool IsStatPath(std::string_view path);

} // namespace zozevor
