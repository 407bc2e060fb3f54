// Our TLS stream against a Python TLS server (tests/fixtures/tlsd.py) on a free loopback port,
// with a certificate made at test time.
#include "search/TlsStream.h"

#include "fixtures/FtpServers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// posix_spawn takes the environment as an explicit array; passing environ gives tlsd.py this
// process's environment.
extern char** environ;

namespace zozevor {
namespace {

using namespace std::chrono_literals;
using zozevor::testing::TempDir;

// Each wait for a server event, a connect, a handshake or one receive in a passing test must end
// within this.
constexpr auto kEventTimeout = 20s;
// Far longer than any test waits: a wait that ends must have ended by cancel, not by time.
constexpr auto kLongWait = 120s;
// A wait ended by cancel or by a 300 ms deadline must return within this, well below kLongWait, so
// a prompt end can be told from one that ran to the long deadline.
constexpr auto kPromptly = 10s;
constexpr std::size_t kPayloadSize = 100000; // tlsd.py's PAYLOAD_SIZE

// tlsd.py playing one scenario; stopped and reaped with the object.
class TlsServer {
public:
    // group: the only key exchange group the server takes; it then tells how many hellos
    // each handshake took.
    static std::unique_ptr<TlsServer> Start(const std::string& scenario,
                                            const std::string& maxVersion = "1.3",
                                            const std::string& group = {}) {
        // The constructor is private, so std::make_unique cannot reach it, while new inside the
        // class can.
        auto server = std::unique_ptr<TlsServer>(new TlsServer());
        if (!server->spawn(scenario, maxVersion, group))
            return nullptr;
        // tlsd.py's first two lines are its port and its certificate's fingerprint; every later
        // nextEvent call reads scenario events.
        const std::string port = server->nextEvent();
        const std::string fingerprint = server->nextEvent();
        // rfind at position 0 is a prefix test; other first lines fail the test, and returning
        // null destroys the object, which stops the child.
        if (port.rfind("PORT ", 0) != 0 || fingerprint.rfind("FINGERPRINT ", 0) != 0) {
            ADD_FAILURE() << "tlsd.py printed \"" << port << "\" and \"" << fingerprint << "\"";
            return nullptr;
        }
        // The prefixes are 5 and 12 characters long, so "PORT 40123" gives port 40123.
        server->m_port = static_cast<std::uint16_t>(std::stoi(port.substr(5)));
        server->m_fingerprint = fingerprint.substr(12);
        return server;
    }

    // Both pipe ends are closed and the child is sent SIGTERM, then reaped so no zombie stays;
    // waitpid is retried whenever a signal interrupts it.
    ~TlsServer() {
        ::close(m_stdin);
        ::close(m_stdout);
        // m_pid is positive only after a successful spawn, so a failed start kills nothing.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }

    std::uint16_t port() const { return m_port; }
    const std::string& fingerprint() const { return m_fingerprint; }
    // The certificate file in the directory given to tlsd.py as --dir; contexts built from it
    // trust the test server.
    std::string certificateFile() const { return (m_dir.path() / "cert.pem").string(); }

    // The next event line the server printed, or "" when none came in time.
    std::string nextEvent() {
        // A single deadline covers all reads, so a line that arrives in slow pieces cannot stretch
        // the wait past kEventTimeout.
        const auto deadline = std::chrono::steady_clock::now() + kEventTimeout;
        for (;;) {
            // A whole line already buffered is returned without touching the pipe; bytes past its
            // newline stay for the next call.
            if (const std::size_t end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{m_stdout, POLLIN, 0};
            // poll returns 0 on timeout and a negative value on error; both, like a spent
            // deadline, yield the empty string.
            if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char chunk[512];
            const ssize_t n = ::read(m_stdout, chunk, sizeof chunk);
            // read returns 0 at end of file, once the server has exited or closed its stdout.
            if (n <= 0)
                return {};
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    // Only Start can build a server, so every object handed out has been spawned and has reported
    // its port.
    TlsServer() = default;

    bool spawn(const std::string& scenario, const std::string& maxVersion,
               const std::string& group) {
        int in[2];
        int out[2];
        // O_CLOEXEC keeps these ends out of other children; the dup2 actions still give the
        // spawned server plain copies as its stdin and stdout.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2: " << std::strerror(errno);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        // Every descriptor above stderr is closed in the child, so it keeps only stdin, stdout and
        // stderr and holds no stray pipe ends or test sockets.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        const std::string dir = m_dir.path().string();
        std::vector<std::string> argv = {
            "/usr/bin/python3", ZOZEVOR_TLSD, "--dir",         dir,
            "--scenario",       scenario,     "--max-version", maxVersion};
        if (!group.empty()) {
            argv.push_back("--group");
            argv.push_back(group);
        }
        // posix_spawn needs a null-terminated array of char*; each pointer aims into a string in
        // argv, which outlives the call.
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        // posix_spawn does not search PATH, so args[0] must be the interpreter's full path.
        const int error = ::posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
        // The descriptors are stored even on failure so the destructor closes them, and m_pid goes
        // back to -1 so no process is signalled.
        if (error != 0) {
            m_pid = -1;
            ADD_FAILURE() << "cannot start tlsd.py: " << std::strerror(error);
            return false;
        }
        return true;
    }

    // Lives as long as the server, which writes its certificate into it.
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    // Bytes read from the server's stdout beyond the last line returned by nextEvent.
    std::string m_buffer;
    std::uint16_t m_port = 0;
    std::string m_fingerprint;
};

SocketFd Connect(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    CancelToken never;
    Result<SocketFd> socket =
        ConnectSocket(SocketAddress(reinterpret_cast<const sockaddr*>(&address), sizeof address),
                      DeadlineAfter(kEventTimeout), never);
    EXPECT_TRUE(socket.ok()) << socket.error().text();
    return socket.ok() ? std::move(socket.value()) : SocketFd();
}

// A context built from the server's certificate file, so handshakes against the test server
// verify; on failure the test is marked failed and null is returned.
std::shared_ptr<const TlsContext> TrustingContext(const TlsServer& server) {
    Result<std::shared_ptr<const TlsContext>> context =
        TlsContext::create({server.certificateFile()});
    EXPECT_TRUE(context.ok()) << context.error().text();
    return context.ok() ? context.value() : nullptr;
}

// Reads until size bytes or the end of the stream.
std::string ReceiveText(TlsStream& stream, std::size_t size, const CancelToken& cancel) {
    std::string text;
    char buffer[16384];
    while (text.size() < size) {
        Result<std::size_t> n =
            stream.receiveSome(buffer, sizeof buffer, DeadlineAfter(kEventTimeout), cancel);
        EXPECT_TRUE(n.ok()) << n.error().text();
        // A zero-byte receive is the end of the stream and stops the loop, so the text may be
        // shorter than size; an error also stops it, after a recorded failure.
        if (!n.ok() || *n == 0)
            break;
        text.append(buffer, *n);
    }
    return text;
}

// The handshake as a client of 127.0.0.1, the address the test certificate names.
Result<TlsPeer> Handshake(TlsStream& stream, const CancelToken& cancel) {
    return stream.handshake("127.0.0.1", DeadlineAfter(kEventTimeout), cancel);
}

// Sends text to the echo scenario and reads it back. After a handshake, a TLS 1.3 server's
// session tickets come with these first records.
void ExpectEchoed(TlsStream& stream, const std::string& text, const CancelToken& cancel) {
    // An ASSERT in a void helper returns only from the helper, which is why callers wrap
    // ExpectEchoed in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(stream.sendAll(text, DeadlineAfter(kEventTimeout), cancel).ok());
    EXPECT_EQ(ReceiveText(stream, text.size(), cancel), text);
}

// ----- Handshakes, data and resumption on TLS 1.2 and 1.3 -----

struct VersionCase {
    const char* name;
    const char* maxVersion;
    // The protocol name that both TlsPeer and tlsd.py's ACCEPTED line report for this version.
    const char* protocol;
};

class TlsVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(TlsVersionTest, VerifiedHandshakeCarriesDataAndTheSessionResumes) {
    const VersionCase& c = GetParam();
    auto server = TlsServer::Start("echo", c.maxVersion);
    ASSERT_NE(server, nullptr);
    auto context = TrustingContext(*server);
    CancelToken cancel;

    TlsStream control(context, Connect(server->port()));
    Result<TlsPeer> peer = Handshake(control, cancel);
    ASSERT_TRUE(peer.ok()) << peer.error().text();
    // problem holds the reason verification failed and is printed only when verified is false.
    EXPECT_TRUE(peer->verified) << peer->problem;
    EXPECT_EQ(peer->protocol, c.protocol);
    EXPECT_FALSE(peer->resumed);
    EXPECT_EQ(peer->certificate.fingerprint, server->fingerprint());
    // The server prints one ACCEPTED line per handshake, with reused telling whether it resumed a
    // session.
    EXPECT_EQ(server->nextEvent(), std::string("ACCEPTED reused=0 version=") + c.protocol);

    ASSERT_NO_FATAL_FAILURE(ExpectEchoed(control, "USER me\r\n", cancel));
    // With TLS 1.3 the session arrives only now, after the handshake, with the first records.
    const TlsSession session = control.session();
    // A null session means none arrived from the server.
    ASSERT_NE(session, nullptr);

    // The second connection plays an FTP data connection: it resumes the control connection's
    // session, which must be set before its handshake.
    TlsStream data(context, Connect(server->port()));
    data.resumeFrom(session);
    Result<TlsPeer> resumed = Handshake(data, cancel);
    ASSERT_TRUE(resumed.ok()) << resumed.error().text();
    EXPECT_TRUE(resumed->resumed);
    EXPECT_TRUE(resumed->verified) << resumed->problem;
    EXPECT_EQ(resumed->certificate.fingerprint, server->fingerprint());
    EXPECT_EQ(server->nextEvent(), std::string("ACCEPTED reused=1 version=") + c.protocol);
    ASSERT_NO_FATAL_FAILURE(ExpectEchoed(data, "LIST\r\n", cancel));

    // Both end with a close_notify: the server tells a clean end from a dropped connection.
    data.shutdown();
    // Each RECEIVED line counts the bytes its connection sent, 6 for "LIST\r\n" and 9 for "USER
    // me\r\n", so the order shows which connection ended.
    EXPECT_EQ(server->nextEvent(), "RECEIVED 6 clean");
    control.shutdown();
    EXPECT_EQ(server->nextEvent(), "RECEIVED 9 clean");
}

TEST_P(TlsVersionTest, AConnectionWithoutTheSessionIsNotResumed) {
    auto server = TlsServer::Start("echo", GetParam().maxVersion);
    ASSERT_NE(server, nullptr);
    auto context = TrustingContext(*server);
    CancelToken cancel;
    // Both streams stay open together, and neither was given a session, so the server must see two
    // full handshakes.
    std::vector<TlsStream> streams;
    for (int i = 0; i < 2; ++i) {
        TlsStream& stream = streams.emplace_back(context, Connect(server->port()));
        // The certificate also names localhost, as the TlsNameTest table shows.
        Result<TlsPeer> peer = stream.handshake("localhost", DeadlineAfter(kEventTimeout), cancel);
        ASSERT_TRUE(peer.ok()) << peer.error().text();
        EXPECT_FALSE(peer->resumed);
        EXPECT_EQ(server->nextEvent(),
                  std::string("ACCEPTED reused=0 version=") + GetParam().protocol);
    }
}

// The lambda names each instance after its case, e.g.
// Versions/TlsVersionTest.VerifiedHandshakeCarriesDataAndTheSessionResumes/tls12.
INSTANTIATE_TEST_SUITE_P(Versions, TlsVersionTest,
                         ::testing::Values(VersionCase{"tls12", "1.2", "TLSv1.2"},
                                           VersionCase{"tls13", "1.3", "TLSv1.3"}),
                         [](const auto& info) { return info.param.name; });

// Every extra hello is a round trip on every connection. A server that takes one group only
// (vsftpd: P-256) gets our first key share in it; for one that asks for another, data
// connections offer the group its control connection agreed on.
struct KeyGroupCase {
    const char* name;
    const char* serverGroup;
    // The hello count the server reports for the control handshake: 1 when its group matches our
    // first key share, 2 when it must ask for another.
    const char* controlHellos;
};

class TlsKeyGroupTest : public ::testing::TestWithParam<KeyGroupCase> {};

TEST_P(TlsKeyGroupTest, DataConnectionsNeedOneHello) {
    const KeyGroupCase& c = GetParam();
    auto server = TlsServer::Start("echo", "1.3", c.serverGroup);
    ASSERT_NE(server, nullptr);
    auto context = TrustingContext(*server);
    CancelToken cancel;

    TlsStream control(context, Connect(server->port()));
    Result<TlsPeer> peer = Handshake(control, cancel);
    ASSERT_TRUE(peer.ok()) << peer.error().text();
    EXPECT_EQ(server->nextEvent(), "ACCEPTED reused=0 version=TLSv1.3");
    // With a group set, the server prints a HELLOS line after each ACCEPTED line.
    EXPECT_EQ(server->nextEvent(), std::string("HELLOS ") + c.controlHellos);
    ASSERT_NO_FATAL_FAILURE(ExpectEchoed(control, "USER me\r\n", cancel));

    TlsStream data(context, Connect(server->port()));
    // Passing the group the control connection agreed on makes the data connection's first key
    // share fit, so even the P-384 server needs a single hello.
    data.resumeFrom(control.session(), control.keyGroup());
    Result<TlsPeer> resumed = Handshake(data, cancel);
    ASSERT_TRUE(resumed.ok()) << resumed.error().text();
    EXPECT_TRUE(resumed->resumed);
    EXPECT_EQ(server->nextEvent(), "ACCEPTED reused=1 version=TLSv1.3");
    EXPECT_EQ(server->nextEvent(), "HELLOS 1");
}

INSTANTIATE_TEST_SUITE_P(Groups, TlsKeyGroupTest,
                         ::testing::Values(KeyGroupCase{"p256", "prime256v1", "1"},
                                           KeyGroupCase{"p384", "secp384r1", "2"}),
                         [](const auto& info) { return info.param.name; });

// ----- Certificates that do not verify -----

TEST(TlsStreamTest, ACertificateThatDoesNotVerifyIsShownAndNothingIsSent) {
    auto server = TlsServer::Start("echo");
    ASSERT_NE(server, nullptr);
    // The system defaults do not trust the test certificate, yet the handshake still succeeds: it
    // reports verified as false and shows the certificate, leaving the decision to the caller.
    Result<std::shared_ptr<const TlsContext>> system = TlsContext::systemDefault();
    ASSERT_TRUE(system.ok()) << system.error().text();
    CancelToken cancel;
    {
        TlsStream stream(system.value(), Connect(server->port()));
        Result<TlsPeer> peer = Handshake(stream, cancel);
        ASSERT_TRUE(peer.ok()) << peer.error().text();
        EXPECT_FALSE(peer->verified);
        EXPECT_EQ(peer->problem, "self-signed certificate");
        EXPECT_EQ(peer->certificate.subject, "O=Zozevor tests,CN=Zozevor test server");
        EXPECT_EQ(peer->certificate.issuer, peer->certificate.subject);
        EXPECT_EQ(peer->certificate.fingerprint, server->fingerprint());
        EXPECT_TRUE(
            std::regex_match(peer->certificate.fingerprint, std::regex("sha256:[0-9a-f]{64}")));
        const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC");
        EXPECT_TRUE(std::regex_match(peer->certificate.notBefore, time))
            << peer->certificate.notBefore;
        EXPECT_TRUE(std::regex_match(peer->certificate.notAfter, time))
            << peer->certificate.notAfter;
        // Fixed-width, zero-padded timestamps sort as text in time order, so a string comparison
        // checks that notBefore comes before notAfter.
        EXPECT_LT(peer->certificate.notBefore, peer->certificate.notAfter);
        EXPECT_EQ(server->nextEvent(), "ACCEPTED reused=0 version=TLSv1.3");
        // The caller refuses: the stream goes without a word.
    }
    // Leaving the scope destroys the stream without shutdown, so the server sees no bytes and no
    // close_notify.
    EXPECT_EQ(server->nextEvent(), "RECEIVED 0 abrupt");
}

struct NameCase {
    const char* name;
    const char* hostName;
    bool verified;
    const char* problem;
};

class TlsNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(TlsNameTest, TheCertificateMustNameTheHost) {
    const NameCase& c = GetParam();
    auto server = TlsServer::Start("echo");
    ASSERT_NE(server, nullptr);
    CancelToken cancel;
    TlsStream stream(TrustingContext(*server), Connect(server->port()));
    Result<TlsPeer> peer = stream.handshake(c.hostName, DeadlineAfter(kEventTimeout), cancel);
    ASSERT_TRUE(peer.ok()) << peer.error().text();
    EXPECT_EQ(peer->verified, c.verified);
    EXPECT_EQ(peer->problem, c.problem);
}

// An address host is checked against the certificate's addresses and any other host against its
// names; the trailing dot makes "127.0.0.1." a name, so the certificate's address does not match
// it.
INSTANTIATE_TEST_SUITE_P(
    Table, TlsNameTest,
    ::testing::Values(NameCase{"address_in_certificate", "127.0.0.1", true, ""},
                      NameCase{"name_in_certificate", "localhost", true, ""},
                      NameCase{"name_case_ignored", "LocalHost", true, ""},
                      NameCase{"other_address", "127.0.0.2", false, "IP address mismatch"},
                      NameCase{"ipv6_address_not_named", "::1", false, "IP address mismatch"},
                      NameCase{"other_name", "ftp.example.org", false, "hostname mismatch"},
                      NameCase{"address_as_name_is_no_match", "127.0.0.1.", false,
                               "hostname mismatch"}),
    [](const auto& info) { return info.param.name; });

// ----- Servers that break the handshake -----

struct BrokenCase {
    const char* name;
    const char* scenario;
    Error::Code code;
    const char* text;
};

class TlsBrokenTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(TlsBrokenTest, AHandshakeTheServerBreaksFails) {
    const BrokenCase& c = GetParam();
    auto server = TlsServer::Start(c.scenario);
    ASSERT_NE(server, nullptr);
    CancelToken cancel;
    TlsStream stream(TrustingContext(*server), Connect(server->port()));
    // kLongWait makes sure the failure comes from what the server did, not from the deadline.
    Result<TlsPeer> peer = stream.handshake("127.0.0.1", DeadlineAfter(kLongWait), cancel);
    ASSERT_FALSE(peer.ok());
    EXPECT_EQ(peer.error().code(), c.code);
    EXPECT_EQ(peer.error().text(), c.text);
    // HELLO shows the client hello reached the server before it broke the exchange.
    EXPECT_EQ(server->nextEvent(), "HELLO");
    // Nothing more goes through a stream whose handshake failed.
    EXPECT_FALSE(stream.sendAll("USER x\r\n", DeadlineAfter(kEventTimeout), cancel).ok());
    stream.shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    Table, TlsBrokenTest,
    ::testing::Values(BrokenCase{"plain_reply", "garbage", Error::Code::Protocol,
                                 "TLS: handshake failed: wrong version number"},
                      BrokenCase{"closed", "close", Error::Code::Network,
                                 "TLS: handshake failed: the server closed the connection"}),
    [](const auto& info) { return info.param.name; });

// ----- The end of the stream -----

struct EndCase {
    const char* name;
    const char* scenario;
};

class TlsEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(TlsEndTest, EverythingArrivesThenTheEnd) {
    auto server = TlsServer::Start(GetParam().scenario);
    ASSERT_NE(server, nullptr);
    CancelToken cancel;
    TlsStream stream(TrustingContext(*server), Connect(server->port()));
    ASSERT_TRUE(Handshake(stream, cancel).ok());

    // One byte taken from a record leaves the rest inside the stream, where poll can't see it.
    char first = 0;
    Result<std::size_t> one = stream.receiveSome(&first, 1, DeadlineAfter(kEventTimeout), cancel);
    ASSERT_TRUE(one.ok()) << one.error().text();
    ASSERT_EQ(*one, 1u);
    EXPECT_TRUE(stream.hasBuffered());

    // This asks for the whole payload; ReceiveText stops at the end of the stream, so getting
    // exactly kPayloadSize - 1 bytes shows nothing was lost or added.
    const std::string rest = ReceiveText(stream, kPayloadSize, cancel);
    ASSERT_EQ(rest.size(), kPayloadSize - 1);
    for (std::size_t i = 0; i < rest.size(); ++i)
        ASSERT_EQ(rest[i], static_cast<char>('a' + (i + 1) % 26)) << "at " << i;
    EXPECT_FALSE(stream.hasBuffered());
    char more[16];
    // A second read at the end still reports 0 bytes rather than an error, with or without a
    // close_notify.
    for (int i = 0; i < 2; ++i) {
        Result<std::size_t> end =
            stream.receiveSome(more, sizeof more, DeadlineAfter(kEventTimeout), cancel);
        ASSERT_TRUE(end.ok()) << end.error().text();
        EXPECT_EQ(*end, 0u);
    }
    // Writing to a server that has gone is an error, never a SIGPIPE that ends the process.
    Status sent = Status::success();
    // At most 1000 sends of 65536 bytes each; early sends may only fill kernel buffers, so the
    // loop goes on until the broken connection shows.
    for (int i = 0; i < 1000 && sent.ok(); ++i)
        sent = stream.sendAll(std::string(65536, 'x'), DeadlineAfter(kEventTimeout), cancel);
    EXPECT_FALSE(sent.ok());
    stream.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Table, TlsEndTest,
                         ::testing::Values(EndCase{"close_notify", "payload-clean"},
                                           EndCase{"without_close_notify", "payload-abrupt"}),
                         [](const auto& info) { return info.param.name; });

TEST(TlsStreamTest, ALargeSendArrivesWholeAndEndsWithACloseNotify) {
    auto server = TlsServer::Start("sink");
    ASSERT_NE(server, nullptr);
    CancelToken cancel;
    TlsStream stream(TrustingContext(*server), Connect(server->port()));
    ASSERT_TRUE(Handshake(stream, cancel).ok());
    EXPECT_EQ(server->nextEvent(), "ACCEPTED reused=0 version=TLSv1.3");
    // 8 << 20 is 8388608 bytes, far more than one TLS record or socket buffer can hold, so sendAll
    // must loop over partial writes.
    const std::string data(8 << 20, 'x');
    const Status sent = stream.sendAll(data, DeadlineAfter(kLongWait), cancel);
    ASSERT_TRUE(sent.ok()) << sent.error().text();
    stream.shutdown();
    // Once shut down, a stream refuses further sends.
    EXPECT_FALSE(stream.sendAll("late", DeadlineAfter(kEventTimeout), cancel).ok());
    // The sink reports every byte it counted, followed by clean once the close_notify came.
    EXPECT_EQ(server->nextEvent(), "RECEIVED " + std::to_string(data.size()) + " clean");
}

// ----- Waits end by cancel at once, and by their deadline -----

enum class Stage { Handshake, Receive, Send };

struct WaitCase {
    const char* name;
    const char* scenario;
    Stage stage;
};

class TlsWaitTest : public ::testing::TestWithParam<WaitCase> {};

// The wait under way in the stream, on the stream's thread, until it ends.
Status WaitIn(TlsStream& stream, Stage stage, Deadline deadline, const CancelToken& cancel) {
    switch (stage) {
    case Stage::Handshake:
        return stream.handshake("127.0.0.1", deadline, cancel).status();
    case Stage::Receive: {
        char buffer[64];
        return stream.receiveSome(buffer, sizeof buffer, deadline, cancel).status();
    }
    case Stage::Send:
        // More than the socket buffers hold, to a server that reads nothing.
        return stream.sendAll(std::string(64 << 20, 'x'), deadline, cancel);
    }
    return Status::success();
}

TEST_P(TlsWaitTest, CancelEndsTheWaitAtOnce) {
    const WaitCase& c = GetParam();
    auto server = TlsServer::Start(c.scenario);
    ASSERT_NE(server, nullptr);
    CancelToken cancel;
    TlsStream stream(TrustingContext(*server), Connect(server->port()));
    // For receive and send the handshake must finish first, so the wait is on application data.
    if (c.stage != Stage::Handshake) {
        ASSERT_TRUE(Handshake(stream, cancel).ok());
        EXPECT_EQ(server->nextEvent(), "ACCEPTED reused=0 version=TLSv1.3");
    }

    // started only shows the task is running, not that its call has begun, so for receive and send
    // the cancel may come just before the call starts.
    std::promise<void> started;
    auto waiting = std::async(std::launch::async, [&] {
        started.set_value();
        return WaitIn(stream, c.stage, DeadlineAfter(kLongWait), cancel);
    });
    started.get_future().wait();
    if (c.stage == Stage::Handshake) {
        // For a handshake, the HELLO event shows the client is already waiting for an answer when
        // cancel comes.
        EXPECT_EQ(server->nextEvent(), "HELLO"); // the client hello is out, no answer comes
    }
    const auto cancelled = std::chrono::steady_clock::now();
    cancel.cancel();
    // The bound is longer than the operation's own kLongWait deadline, so it fails only if the
    // wait ignored both cancel and deadline.
    ASSERT_EQ(waiting.wait_for(kLongWait + 10s), std::future_status::ready);
    const Status outcome = waiting.get();
    // Time is counted from just before cancel; staying under kPromptly shows that cancel ended the
    // wait, not the 120 s deadline.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, kPromptly);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().code(), Error::Code::Cancelled);
}

TEST_P(TlsWaitTest, TheDeadlineEndsTheWait) {
    const WaitCase& c = GetParam();
    auto server = TlsServer::Start(c.scenario);
    ASSERT_NE(server, nullptr);
    CancelToken cancel;
    TlsStream stream(TrustingContext(*server), Connect(server->port()));
    if (c.stage != Stage::Handshake) {
        ASSERT_TRUE(Handshake(stream, cancel).ok());
    }
    const auto start = std::chrono::steady_clock::now();
    // A 300 ms deadline with an untouched token, so the only way out is Timeout.
    const Status outcome = WaitIn(stream, c.stage, DeadlineAfter(300ms), cancel);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPromptly);
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().code(), Error::Code::Timeout);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TlsWaitTest,
    ::testing::Values(WaitCase{"handshake_never_answered", "silent", Stage::Handshake},
                      WaitCase{"receive_from_a_quiet_server", "stall", Stage::Receive},
                      WaitCase{"send_to_a_server_that_reads_nothing", "stall", Stage::Send}),
    [](const auto& info) { return info.param.name; });

TEST(TlsStreamTest, ACancelledRunStartsNoHandshake) {
    auto server = TlsServer::Start("silent");
    ASSERT_NE(server, nullptr);
    CancelToken cancel;
    // The token is cancelled before the handshake starts, so the call returns Cancelled without
    // waiting on the silent server.
    cancel.cancel();
    TlsStream stream(TrustingContext(*server), Connect(server->port()));
    Result<TlsPeer> peer = stream.handshake("127.0.0.1", DeadlineAfter(kLongWait), cancel);
    ASSERT_FALSE(peer.ok());
    EXPECT_EQ(peer.error().code(), Error::Code::Cancelled);
}

TEST(TlsStreamTest, FingerprintOfBytes) {
    // CertificateFingerprint hashes the bytes it is given and writes them in the same sha256: form
    // as the peer fingerprints above.
    EXPECT_EQ(CertificateFingerprint(""),
              "sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

} // namespace
} // namespace zozevor
