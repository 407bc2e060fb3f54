// Our FTP client over TLS against real servers with a certificate made at test time: pyftpdlib
// (explicit TLS, TLS 1.2 and 1.3) and vsftpd (explicit and implicit, session reuse required),
// with exact listings and downloads; and what happens to a certificate that does not verify,
// to trust given by fingerprint, trust file or front end, to a server without TLS, to one that
// breaks the handshake after AUTH TLS, and to data connections that cannot resume the session.

#include "SeenListing.h"
#include "fixtures/FtpServers.h"
#include "search/FtpClientConnector.h"
#include "search/TrustFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace zozevor {
namespace {

namespace fs = std::filesystem;
using namespace testing::seen;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAreArray;

FtpTimeouts Timeouts() {
    const std::chrono::milliseconds each{10000};
    return FtpTimeouts{each, each, each};
}

// The trust file of this test process lives in a folder of its own.
class TrustFileHome {
public:
    TrustFileHome() { ::setenv("XDG_CONFIG_HOME", m_dir.path().c_str(), 1); }
    ~TrustFileHome() { ::unsetenv("XDG_CONFIG_HOME"); }

private:
    testing::TempDir m_dir;
};

// --- exact listings and downloads over TLS ---------------------------------------------------

enum class Kind { Pyftpdlib, VsftpdExplicit, VsftpdImplicit };

struct TlsServerCase {
    const char* name;
    Kind kind;
    bool passive;
    bool mlsd;    // pyftpdlib: MLSD, else LIST and then STAT inside the control connection
    bool account; // pyftpdlib: a named account with a password instead of anonymous
    bool tls12;   // pyftpdlib: at most TLS 1.2
};

void PrintTo(const TlsServerCase& c, std::ostream* os) {
    *os << c.name;
}

class TlsOnRealServers : public ::testing::TestWithParam<TlsServerCase> {};

TEST_P(TlsOnRealServers, ListAndDownloadExactlyAsOverPlainFtp) {
    const TlsServerCase& c = GetParam();
    const bool vsftpd = c.kind != Kind::Pyftpdlib;
    if (vsftpd && ::geteuid() != 0 && !fs::exists("/usr/bin/newuidmap"))
        GTEST_SKIP() << "vsftpd as a normal user needs uidmap";
    TrustFileHome home;
    std::unique_ptr<testing::FtpServer> server;
    if (vsftpd) {
        server = testing::StartVsftpd(testing::SharedStandardTree(),
                                      {true, c.kind == Kind::VsftpdImplicit, false});
    } else {
        testing::PyftpdlibOptions options;
        options.tls = {true, false, c.tls12};
        options.mlsd = c.mlsd;
        if (c.account) {
            options.anonymous = false;
            options.user = "joe";
            options.password = "s3cret:@/";
        }
        server = testing::StartPyftpdlib(testing::SharedStandardTree(), options);
    }
    ASSERT_NE(server, nullptr);

    FtpClientConnector connector(Timeouts());
    ConnectParams params;
    params.host = server->host();
    params.port = server->port();
    params.passive = c.passive;
    params.tls = c.kind == Kind::VsftpdImplicit ? TlsMode::Implicit : TlsMode::RequireExplicit;
    params.trustedFingerprints = {server->fingerprint()};
    if (c.account) {
        params.user = "joe";
        params.password = "s3cret:@/";
    }
    CancelToken cancel;
    auto connection = connector.connect(params, cancel);
    ASSERT_TRUE(connection.ok()) << connection.error().text() << " "
                                 << connection.error().description();
    EXPECT_EQ((*connection)->tlsProtocol(), c.tls12 ? "TLSv1.2" : "TLSv1.3");

    // vsftpd hides dot-files from LIST; pyftpdlib shows them.
    for (const std::string folder : {"", "pub", "pub/src", "docs/a b", "empty"}) {
        Result<std::vector<Seen>> listed = List(**connection, folder.empty() ? "/" : "/" + folder);
        ASSERT_TRUE(listed.ok()) << folder << ": " << listed.error().text();
        EXPECT_THAT(*listed,
                    UnorderedElementsAreArray(Expected(testing::StandardTree(), folder, !vsftpd)))
            << folder;
    }
    testing::TempDir local;
    for (const std::string file : {"pub/src/main.c", "more/a.tar.gz", "bin/run.sh"}) {
        const fs::path target = local.path() / "download";
        ASSERT_TRUE((*connection)->retrieveFile("/" + file, target, {}).ok()) << file;
        EXPECT_EQ(testing::ReadFile(target),
                  testing::ReadFile(testing::SharedStandardTree() / file))
            << file;
    }
    (*connection)->close();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TlsOnRealServers,
    ::testing::Values(
        TlsServerCase{"pyftpdlib_mlsd_passive", Kind::Pyftpdlib, true, true, false, false},
        TlsServerCase{"pyftpdlib_mlsd_active", Kind::Pyftpdlib, false, true, false, false},
        TlsServerCase{"pyftpdlib_stat_passive", Kind::Pyftpdlib, true, false, false, false},
        TlsServerCase{"pyftpdlib_account_tls12", Kind::Pyftpdlib, true, true, true, true},
        TlsServerCase{"pyftpdlib_stat_active_tls12", Kind::Pyftpdlib, false, false, false, true},
        TlsServerCase{"vsftpd_explicit_passive", Kind::VsftpdExplicit, true, false, false, false},
        TlsServerCase{"vsftpd_explicit_active", Kind::VsftpdExplicit, false, false, false, false},
        TlsServerCase{"vsftpd_implicit_passive", Kind::VsftpdImplicit, true, false, false, false},
        TlsServerCase{"vsftpd_implicit_active", Kind::VsftpdImplicit, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- whom to trust ---------------------------------------------------------------------------

enum class Trust {
    Nothing,
    GivenRight,
    GivenWrong,
    TrustFile,
    TrustFileWrong,
    CaFile,
    JudgeYes,
    JudgeNo
};

struct TrustCase {
    const char* name;
    Trust trust;
    bool connects;
};

class CertificateTrust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(CertificateTrust, DecidesWhetherTheLogInGoesOn) {
    const TrustCase& c = GetParam();
    TrustFileHome home;
    testing::TempDir logDir;
    testing::PyftpdlibOptions options;
    options.tls.enabled = true;
    options.commandLog = logDir.path() / "commands.log";
    std::unique_ptr<testing::FtpServer> server =
        testing::StartPyftpdlib(testing::SharedStandardTree(), options);
    ASSERT_NE(server, nullptr);
    const std::string wrong = "sha256:" + std::string(64, 'a');

    std::shared_ptr<const TlsContext> context;
    if (c.trust == Trust::CaFile) {
        auto created = TlsContext::create({server->certificateFile().string()});
        ASSERT_TRUE(created.ok());
        context = *created;
    }
    FtpClientConnector connector(Timeouts(), context);
    std::vector<std::string> judged;
    if (c.trust == Trust::JudgeYes || c.trust == Trust::JudgeNo) {
        connector.setCertificateJudge([&](const std::string& host, const TlsPeer& peer) {
            judged.push_back(host + " " + peer.certificate.fingerprint);
            return c.trust == Trust::JudgeYes;
        });
    }
    if (c.trust == Trust::TrustFile || c.trust == Trust::TrustFileWrong) {
        Result<std::string> path = TrustFilePath();
        ASSERT_TRUE(path.ok());
        ASSERT_TRUE(AddTrustedFingerprint(*path, c.trust == Trust::TrustFile ? server->fingerprint()
                                                                             : wrong)
                        .ok());
    }
    ConnectParams params;
    params.host = server->host();
    params.port = server->port();
    params.tls = TlsMode::Auto;
    if (c.trust == Trust::GivenRight)
        params.trustedFingerprints = {wrong, server->fingerprint()};
    if (c.trust == Trust::GivenWrong)
        params.trustedFingerprints = {wrong};

    CancelToken cancel;
    auto connection = connector.connect(params, cancel);
    if (c.trust == Trust::JudgeYes || c.trust == Trust::JudgeNo)
        EXPECT_THAT(judged, ElementsAre("127.0.0.1 " + server->fingerprint()));
    else
        EXPECT_TRUE(judged.empty());
    if (c.connects) {
        ASSERT_TRUE(connection.ok()) << connection.error().description();
        EXPECT_TRUE(List(**connection, "/pub").ok());
        (*connection)->close();
        EXPECT_THAT(testing::ReadLines(options.commandLog), ::testing::Contains("USER anonymous"));
        return;
    }
    ASSERT_FALSE(connection.ok());
    const std::string& description = connection.error().description();
    EXPECT_THAT(description, HasSubstr("fingerprint " + server->fingerprint()));
    EXPECT_THAT(description, HasSubstr("subject O=Zozevor tests,CN=Zozevor test server"));
    EXPECT_THAT(description, HasSubstr("issuer O=Zozevor tests,CN=Zozevor test server"));
    EXPECT_THAT(description, HasSubstr("valid from "));
    // Nothing after the handshake: not even QUIT reached the server.
    server.reset();
    EXPECT_THAT(testing::ReadLines(options.commandLog), ElementsAre("AUTH TLS"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CertificateTrust,
    ::testing::Values(TrustCase{"nothing_trusted", Trust::Nothing, false},
                      TrustCase{"given_fingerprint", Trust::GivenRight, true},
                      TrustCase{"given_wrong_fingerprint", Trust::GivenWrong, false},
                      TrustCase{"trust_file", Trust::TrustFile, true},
                      TrustCase{"trust_file_wrong_fingerprint", Trust::TrustFileWrong, false},
                      TrustCase{"verified_by_ca", Trust::CaFile, true},
                      TrustCase{"front_end_trusts", Trust::JudgeYes, true},
                      TrustCase{"front_end_refuses", Trust::JudgeNo, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- servers without TLS ---------------------------------------------------------------------

struct PlainCase {
    const char* name;
    TlsMode mode;
    bool connects;
};

class PlainServer : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainServer, GetsAPlainLogInOnlyWhenTlsIsNotRequired) {
    const PlainCase& c = GetParam();
    testing::TempDir logDir;
    testing::PyftpdlibOptions options;
    options.user = "joe";
    options.password = "pw";
    options.commandLog = logDir.path() / "commands.log";
    std::unique_ptr<testing::FtpServer> server =
        testing::StartPyftpdlib(testing::SharedStandardTree(), options);
    ASSERT_NE(server, nullptr);
    FtpClientConnector connector(Timeouts());
    ConnectParams params;
    params.host = server->host();
    params.port = server->port();
    params.user = "joe";
    params.password = "pw";
    params.tls = c.mode;
    CancelToken cancel;
    auto connection = connector.connect(params, cancel);
    if (c.connects) {
        ASSERT_TRUE(connection.ok()) << connection.error().text();
        EXPECT_EQ((*connection)->tlsProtocol(), "");
        EXPECT_TRUE(List(**connection, "/pub").ok());
        (*connection)->close();
    } else {
        ASSERT_FALSE(connection.ok());
        EXPECT_EQ(connection.error().code(), Error::Code::Refused);
        EXPECT_THAT(connection.error().description(), HasSubstr("TLS is required"));
    }
    server.reset();
    const std::vector<std::string> log = testing::ReadLines(options.commandLog);
    const bool askedForTls = std::find(log.begin(), log.end(), "AUTH TLS") != log.end();
    EXPECT_EQ(askedForTls, c.mode != TlsMode::PlainOnly);
    const bool sentPassword = std::any_of(
        log.begin(), log.end(), [](const std::string& line) { return line.starts_with("PASS"); });
    EXPECT_EQ(sentPassword, c.connects);
}

INSTANTIATE_TEST_SUITE_P(Table, PlainServer,
                         ::testing::Values(PlainCase{"auto", TlsMode::Auto, true},
                                           PlainCase{"plain_only", TlsMode::PlainOnly, true},
                                           PlainCase{"required", TlsMode::RequireExplicit, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain server answers the client's hello with its greeting in clear text: the handshake
// fails at once with our words, and nothing the server could read as a command is sent.
TEST(ImplicitTls, ToAPlainServerFailsCleanlyBeforeTheLogIn) {
    testing::TempDir logDir;
    testing::PyftpdlibOptions options;
    options.commandLog = logDir.path() / "commands.log";
    std::unique_ptr<testing::FtpServer> server =
        testing::StartPyftpdlib(testing::SharedStandardTree(), options);
    ASSERT_NE(server, nullptr);
    FtpClientConnector connector(Timeouts());
    ConnectParams params;
    params.host = server->host();
    params.port = server->port();
    params.tls = TlsMode::Implicit;
    CancelToken cancel;
    const auto started = std::chrono::steady_clock::now();
    auto connection = connector.connect(params, cancel);
    ASSERT_FALSE(connection.ok());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_THAT(connection.error().description(), ::testing::StartsWith("TLS: "));
    server.reset();
    for (const std::string& line : testing::ReadLines(options.commandLog)) {
        EXPECT_FALSE(line.starts_with("USER")) << line;
        EXPECT_FALSE(line.starts_with("PASS")) << line;
    }
}

// --- a handshake broken after AUTH TLS ------------------------------------------------------

// Our misbehaving server in a tls-* scenario, its certificate made in a folder of the test's.
struct TlsBadServer {
    testing::TempDir tlsDir;
    testing::TempDir logDir;
    std::unique_ptr<testing::BadFtpServer> server;
    std::string fingerprint;

    TlsBadServer(const std::string& scenario, const char* maxVersion) {
        server = testing::StartBadServer(
            scenario, {"--tls-dir", tlsDir.path().string(), "--tls-max-version", maxVersion});
        if (server)
            fingerprint = testing::ReadLines(tlsDir.path() / "fingerprint").at(0);
    }
    ConnectParams params(TlsMode mode) const {
        ConnectParams params;
        params.host = server->host();
        params.port = server->port();
        params.user = "joe";
        params.password = "pw";
        params.tls = mode;
        params.trustedFingerprints = {fingerprint};
        return params;
    }
};

struct BrokenHandshakeCase {
    const char* name;
    const char* scenario;
    TlsMode mode;
};

void PrintTo(const BrokenHandshakeCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenHandshake : public ::testing::TestWithParam<BrokenHandshakeCase> {};

// The server said yes to AUTH TLS, so "when offered" must not fall back to a clear-text log-in
// now: the connection fails with our words, within the reply timeout, and neither USER nor PASS
// reaches the server, on this connection or on another.
TEST_P(BrokenHandshake, FailsWithoutALogInAndWithoutHanging) {
    const BrokenHandshakeCase& c = GetParam();
    TlsBadServer bad(c.scenario, "1.3");
    ASSERT_NE(bad.server, nullptr);
    const std::chrono::seconds replyTimeout{2};
    FtpClientConnector connector(
        FtpTimeouts{std::chrono::seconds(10), replyTimeout, std::chrono::seconds(10)});
    CancelToken cancel;
    const auto started = std::chrono::steady_clock::now();
    auto connection = connector.connect(bad.params(c.mode), cancel);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(connection.ok());
    EXPECT_THAT(connection.error().text(), ::testing::StartsWith("TLS"));
    EXPECT_LT(took, replyTimeout + std::chrono::seconds(3));

    // The server logs every line it receives, also after the failed handshake.
    const std::vector<std::string> log = bad.server->commandLog();
    EXPECT_THAT(log, ::testing::Contains("AUTH TLS\\r\\n"));
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("USER"), std::string::npos) << line;
        EXPECT_EQ(line.find("PASS"), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrokenHandshake,
    ::testing::Values(
        BrokenHandshakeCase{"garbage_when_offered", "tls-break-garbage", TlsMode::Auto},
        BrokenHandshakeCase{"garbage_required", "tls-break-garbage", TlsMode::RequireExplicit},
        BrokenHandshakeCase{"close_when_offered", "tls-break-close", TlsMode::Auto},
        BrokenHandshakeCase{"close_required", "tls-break-close", TlsMode::RequireExplicit},
        BrokenHandshakeCase{"silence_when_offered", "tls-break-silent", TlsMode::Auto}),
    [](const auto& info) { return std::string(info.param.name); });

// PBSZ and PROT go out together; a refused PROT P ends the log-in with the server's words, and
// nothing is listed in the clear.
TEST(ProtectedData, ARefusedProtFailsTheLogIn) {
    TlsBadServer bad("tls-refuse-prot", "1.3");
    ASSERT_NE(bad.server, nullptr);
    FtpClientConnector connector(Timeouts());
    CancelToken cancel;
    auto connection = connector.connect(bad.params(TlsMode::RequireExplicit), cancel);
    ASSERT_FALSE(connection.ok());
    EXPECT_THAT(connection.error().description(),
                ::testing::StartsWith("TLS: the server will not protect data connections"));
    EXPECT_EQ(connection.error().serverReply(),
              "536 Requested PROT level not supported by mechanism.");
    const std::vector<std::string> log = bad.server->commandLog();
    EXPECT_THAT(log, ::testing::Contains("PROT P\\r\\n"));
    for (const std::string& line : log) {
        EXPECT_EQ(line.find("LIST"), std::string::npos) << line;
        EXPECT_EQ(line.find("STAT"), std::string::npos) << line;
    }
}

// --- data connections and the control connection's session ----------------------------------

struct DataSessionCase {
    const char* name;
    const char* scenario;
    const char* maxVersion;
    bool lists; // else every listing is refused with the server's 522
};

void PrintTo(const DataSessionCase& c, std::ostream* os) {
    *os << c.name;
}

class DataSession : public ::testing::TestWithParam<DataSessionCase> {};

// Several listings over data connections on one control connection. A server that insists on
// resumption gets it (each listing works, TLS 1.2 and 1.3 alike); one that cannot resume gets a
// full handshake; one that refuses every data connection fails each listing with its own 522,
// at once (the walk tells a listing's notice), and the control connection stays in step: the
// next command gets its own reply.
TEST_P(DataSession, ListingsResumeOrFailWithTheServersWords) {
    const DataSessionCase& c = GetParam();
    TlsBadServer bad(c.scenario, c.maxVersion);
    ASSERT_NE(bad.server, nullptr);
    FtpClientConnector connector(Timeouts());
    CancelToken cancel;
    auto connection = connector.connect(bad.params(TlsMode::RequireExplicit), cancel);
    ASSERT_TRUE(connection.ok()) << connection.error().text();
    EXPECT_EQ((*connection)->tlsProtocol(),
              std::string(c.maxVersion) == "1.2" ? "TLSv1.2" : "TLSv1.3");
    const std::vector<Seen> pub = {{"a.txt", false, 100}, {"sub", true, 0}};
    const std::vector<Seen> sub = {{"b.zip", false, 2048}};
    for (int round = 0; round < 2; ++round) {
        for (const auto& [path, expected] : {std::pair{"/pub", pub}, std::pair{"/pub/sub", sub}}) {
            const auto started = std::chrono::steady_clock::now();
            Result<std::unique_ptr<FtpListing>> listing = (*connection)->openListing(path);
            std::vector<Seen> seen;
            std::string notice;
            if (listing) {
                for (ListingEntry entry; (*listing)->next(entry);)
                    seen.push_back(
                        Seen{entry.name, entry.isDirectory, entry.isDirectory ? 0 : entry.size});
                notice = (*listing)->notice();
                (*listing)->close();
            }
            EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
            if (c.lists) {
                ASSERT_TRUE(listing.ok()) << path << ": " << listing.error().text();
                EXPECT_EQ(seen, expected) << path;
                EXPECT_EQ(notice, "") << path;
            } else {
                // Refused when it opens, or, when the refusal comes after the handshake, as the
                // notice of a listing that ended with nothing in it.
                EXPECT_TRUE(seen.empty()) << path;
                EXPECT_EQ(listing ? notice : listing.error().text(),
                          "522 SSL connection failed: session reuse required")
                    << path;
            }
            const Result<std::string> folder = (*connection)->currentDirectory();
            ASSERT_TRUE(folder.ok()) << folder.error().text();
            EXPECT_EQ(*folder, "/") << "the next command's reply is its own";
        }
    }
    (*connection)->close();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DataSession,
    ::testing::Values(DataSessionCase{"reuse_required_tls12", "tls-reuse-required", "1.2", true},
                      DataSessionCase{"reuse_required_tls13", "tls-reuse-required", "1.3", true},
                      DataSessionCase{"no_resumption_tls12", "tls-fresh-data", "1.2", true},
                      DataSessionCase{"no_resumption_tls13", "tls-fresh-data", "1.3", true},
                      DataSessionCase{"refused_tls12", "tls-refuse-data", "1.2", false},
                      DataSessionCase{"refused_tls13", "tls-refuse-data", "1.3", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zozevor
