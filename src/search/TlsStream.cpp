#include "search/TlsStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <vector>

namespace zozevor {

namespace {

constexpr std::size_t kLongestName = 512;
constexpr std::string_view kHex = "0123456789abcdef";

// The key exchange groups we offer, P-256 first: vsftpd agrees on P-256 alone, and a first key
// share in another group costs a round trip (a HelloRetryRequest) on every connection. Every
// TLS 1.3 server must take P-256; the others stay on offer.
constexpr int kKeyGroups[] = {NID_X9_62_prime256v1, NID_X25519, NID_X448, NID_secp521r1,
                              NID_secp384r1};

// Where a connection keeps the newest session its server handed out; the context's callback
// finds it through the SSL object's application data.
struct SessionSlot {
    TlsSession latest;
};

// The socket under a BIO of our own: OpenSSL's socket BIO writes with write(), which raises
// SIGPIPE when the server has gone.
struct SocketLink {
    int fd = -1;
    bool atEnd = false;
};

SocketLink* LinkOf(BIO* bio) {
    return static_cast<SocketLink*>(BIO_get_data(bio));
}

int LinkWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    for (;;) {
        const ssize_t sent =
            ::send(LinkOf(bio)->fd, data, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<int>(sent);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            BIO_set_retry_write(bio);
        return -1;
    }
}

int LinkRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    for (;;) {
        const ssize_t received = ::recv(LinkOf(bio)->fd, data, static_cast<std::size_t>(size), 0);
        if (received > 0)
            return static_cast<int>(received);
        if (received == 0) {
            LinkOf(bio)->atEnd = true;
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            BIO_set_retry_read(bio);
        return -1;
    }
}

long LinkControl(BIO* bio, int command, long, void*) {
    switch (command) {
    case BIO_CTRL_FLUSH:
        return 1;
    case BIO_CTRL_EOF:
        // OpenSSL asks this after a read of 0 to tell the end of the stream from an error.
        return LinkOf(bio)->atEnd ? 1 : 0;
    default:
        return 0;
    }
}

int LinkCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* LinkMethod() {
    static BIO_METHOD* const method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "socket link");
        if (m != nullptr) {
            BIO_meth_set_write(m, LinkWrite);
            BIO_meth_set_read(m, LinkRead);
            BIO_meth_set_ctrl(m, LinkControl);
            BIO_meth_set_create(m, LinkCreate);
        }
        return m;
    }();
    return method;
}

int KeepNewSession(SSL* ssl, SSL_SESSION* session) {
    auto* slot = static_cast<SessionSlot*>(SSL_get_app_data(ssl));
    if (slot == nullptr || SSL_SESSION_is_resumable(session) != 1)
        return 0; // OpenSSL frees it
    slot->latest = TlsSession(session, SSL_SESSION_free);
    return 1;
}

// The reason OpenSSL gives for the newest error of this thread, in its own words.
std::string OpenSslReason() {
    const unsigned long code = ERR_peek_last_error();
    if (code == 0)
        return "unknown TLS error";
    if (const char* reason = ERR_reason_error_string(code))
        return reason;
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

std::string HexOf(const unsigned char* bytes, unsigned int length) {
    std::string text = "sha256:";
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0f];
    }
    return text;
}

// A certificate's texts are the server's words: no control character reaches a screen.
std::string Printable(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (out.size() >= kLongestName) {
            out += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            out += "\\";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0f];
        } else {
            out += c;
        }
    }
    return out;
}

std::string NameText(const X509_NAME* name) {
    if (name == nullptr)
        return {};
    BIO* memory = BIO_new(BIO_s_mem());
    if (memory == nullptr)
        return {};
    // RFC 2253 order and escapes, but UTF-8 kept as it is so that names read as written.
    X509_NAME_print_ex(memory, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB);
    char* data = nullptr;
    const long length = BIO_get_mem_data(memory, &data);
    std::string text = Printable(std::string_view(data, static_cast<std::size_t>(length)));
    BIO_free(memory);
    return text;
}

std::string TimeText(const ASN1_TIME* time) {
    std::tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1)
        return "unknown";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

CertificateDetails DetailsOf(X509* certificate) {
    CertificateDetails details;
    details.subject = NameText(X509_get_subject_name(certificate));
    details.issuer = NameText(X509_get_issuer_name(certificate));
    details.notBefore = TimeText(X509_get0_notBefore(certificate));
    details.notAfter = TimeText(X509_get0_notAfter(certificate));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) == 1)
        details.fingerprint = HexOf(digest, length);
    return details;
}

bool IsIpAddress(const std::string& host) {
    in_addr v4{};
    in6_addr v6{};
    return ::inet_pton(AF_INET, host.c_str(), &v4) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}

// An error of ours with code (never the server's words: a TLS alert is no reply text).
Error TlsError(Error::Code code, std::string text) {
    Error error;
    switch (code) {
    case Error::Code::Io:
        error = Error::io({});
        break;
    case Error::Code::Invalid:
        error = Error::invalid();
        break;
    case Error::Code::Network:
        error = Error::network();
        break;
    case Error::Code::Protocol:
        error = Error::protocol();
        break;
    default:
        error = Error::failed();
        break;
    }
    return error.describedAs("TLS: " + std::move(text));
}

// A failed handshake says so in every case: after AUTH TLS's 234, a reset or a server that
// never answers must not read like an ordinary failed connect.
Error HandshakeError(const Error& error) {
    if (error.code() == Error::Code::Cancelled || error.description().starts_with("TLS: "))
        return error;
    if (error.code() == Error::Code::Timeout)
        return error.describedAs("TLS: the server did not answer the handshake");
    return error.describedAs("TLS: handshake failed: " + error.text());
}

} // namespace

// ----- TlsContext -----

Result<std::shared_ptr<const TlsContext>> TlsContext::create(const Options& options) {
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr || LinkMethod() == nullptr) {
        SSL_CTX_free(context);
        return TlsError(Error::Code::Failed, OpenSslReason());
    }
    std::shared_ptr<const TlsContext> owner(new TlsContext(context));
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set1_groups(context, kKeyGroups, std::size(kKeyGroups));
    SSL_CTX_set_options(context, SSL_OP_NO_RENEGOTIATION | SSL_OP_IGNORE_UNEXPECTED_EOF);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    // Sessions go to the connection that received them (see KeepNewSession), not to a cache.
    SSL_CTX_set_session_cache_mode(context,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, KeepNewSession);
    // The chain is checked all the same; the handshake goes on so that the caller can judge.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    const int loaded =
        options.caFile.empty()
            ? SSL_CTX_set_default_verify_paths(context)
            : SSL_CTX_load_verify_locations(context, options.caFile.c_str(), nullptr);
    if (loaded != 1)
        return TlsError(Error::Code::Io,
                        "can't load the trusted certificates" +
                            (options.caFile.empty() ? "" : " of " + options.caFile) + ": " +
                            OpenSslReason());
    return owner;
}

Result<std::shared_ptr<const TlsContext>> TlsContext::systemDefault() {
    static const Result<std::shared_ptr<const TlsContext>> context = create({});
    return context;
}

TlsContext::~TlsContext() {
    SSL_CTX_free(m_context);
}

std::string CertificateFingerprint(std::string_view der) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(der.data(), der.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return HexOf(digest, length);
}

// ----- TlsStream -----

struct TlsStream::State {
    std::shared_ptr<const TlsContext> context;
    SocketFd socket;
    SocketLink link;
    SessionSlot sessions;
    TlsSession resume;
    SSL* ssl = nullptr;
    bool started = false;   // handshake() was called
    bool connected = false; // the handshake completed
    bool failed = false;    // a fatal error: OpenSSL forbids a shutdown then
    bool closing = false;   // shutdown() was called
    int keyGroup = 0;       // the key exchange's group, once connected

    ~State() { SSL_free(ssl); }

    Status wait(short events, Deadline deadline, const CancelToken& cancel) {
        pollfd fd{socket.get(), events, 0};
        const WaitOutcome outcome = WaitForEvents({&fd, 1}, deadline, cancel);
        if (outcome != WaitOutcome::Ready)
            return Status(WaitError(outcome));
        return Status::success();
    }

    // The error of a failed SSL call whose SSL_get_error() was code; WANT_* are handled before.
    Error failure(int code, const char* during) {
        failed = true;
        if (code == SSL_ERROR_SSL)
            return TlsError(Error::Code::Protocol, std::string(during) + OpenSslReason());
        if (code == SSL_ERROR_SYSCALL && errno != 0)
            return Error::fromErrno(Error::Code::Network, errno);
        return TlsError(Error::Code::Network,
                        std::string(during) + "the server closed the connection");
    }
};

TlsStream::TlsStream(std::shared_ptr<const TlsContext> context, SocketFd socket)
    : m_state(std::make_unique<State>()) {
    m_state->context = std::move(context);
    m_state->socket = std::move(socket);
    m_state->link.fd = m_state->socket.get();
    if (m_state->context == nullptr)
        return;
    m_state->ssl = SSL_new(m_state->context->get());
    BIO* bio = m_state->ssl != nullptr ? BIO_new(LinkMethod()) : nullptr;
    if (bio == nullptr) {
        SSL_free(m_state->ssl);
        m_state->ssl = nullptr;
        return;
    }
    BIO_set_data(bio, &m_state->link);
    SSL_set_bio(m_state->ssl, bio, bio);
    SSL_set_app_data(m_state->ssl, &m_state->sessions);
}

TlsStream::~TlsStream() = default;
TlsStream::TlsStream(TlsStream&&) noexcept = default;
TlsStream& TlsStream::operator=(TlsStream&&) noexcept = default;

void TlsStream::resumeFrom(TlsSession session, int keyGroup) {
    m_state->resume = std::move(session);
    if (keyGroup == 0 || m_state->ssl == nullptr || keyGroup == kKeyGroups[0])
        return;
    // The group the server took before goes first, so that it needs no second hello.
    std::vector<int> groups{keyGroup};
    for (const int group : kKeyGroups)
        if (group != keyGroup)
            groups.push_back(group);
    SSL_set1_groups(m_state->ssl, groups.data(), groups.size());
}

Result<TlsPeer> TlsStream::handshake(std::string_view hostName, Deadline deadline,
                                     const CancelToken& cancel) {
    State& s = *m_state;
    if (s.ssl == nullptr)
        return TlsError(Error::Code::Failed, "no TLS connection could be set up");
    if (s.started)
        return TlsError(Error::Code::Failed, "the handshake was already made");
    s.started = true;
    if (hostName.empty())
        return TlsError(Error::Code::Invalid, "no host name to check the certificate against");
    if (cancel.cancelled()) {
        s.failed = true;
        return WaitError(WaitOutcome::Cancelled);
    }

    ERR_clear_error();
    const std::string host(hostName);
    const std::string address = host.substr(0, host.find('%')); // an IPv6 zone is ours alone
    if (IsIpAddress(address)) {
        // RFC 6066: no address goes into SNI; the certificate must name the address itself.
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(s.ssl), address.c_str());
    } else {
        SSL_set_tlsext_host_name(s.ssl, host.c_str());
        SSL_set1_host(s.ssl, host.c_str());
    }
    if (s.resume != nullptr)
        SSL_set_session(s.ssl, s.resume.get());

    for (;;) {
        ERR_clear_error();
        errno = 0;
        const int done = SSL_connect(s.ssl);
        if (done == 1)
            break;
        const int code = SSL_get_error(s.ssl, done);
        if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) {
            Status ready = s.wait(code == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, cancel);
            if (!ready) {
                s.failed = true;
                return HandshakeError(ready.error());
            }
            continue;
        }
        return HandshakeError(s.failure(code, "handshake failed: "));
    }
    s.connected = true;

    TlsPeer peer;
    peer.protocol = SSL_get_version(s.ssl);
    peer.resumed = SSL_session_reused(s.ssl) == 1;
    s.keyGroup = SSL_get_negotiated_group(s.ssl);
    X509* certificate = SSL_get0_peer_certificate(s.ssl);
    if (certificate == nullptr) {
        peer.problem = "the server sent no certificate";
        return peer;
    }
    peer.certificate = DetailsOf(certificate);
    const long verdict = SSL_get_verify_result(s.ssl);
    peer.verified = verdict == X509_V_OK;
    if (!peer.verified)
        peer.problem = X509_verify_cert_error_string(verdict);
    return peer;
}

TlsSession TlsStream::session() const {
    return m_state->sessions.latest;
}

int TlsStream::keyGroup() const {
    return m_state->keyGroup;
}

Result<std::size_t> TlsStream::receiveSome(char* buffer, std::size_t size, Deadline deadline,
                                           const CancelToken& cancel) {
    State& s = *m_state;
    if (!s.connected || s.failed)
        return TlsError(Error::Code::Failed, "the connection is not open");
    if (size == 0)
        return std::size_t{0};
    for (;;) {
        ERR_clear_error();
        errno = 0;
        std::size_t received = 0;
        // Data already decrypted is taken even after a cancel; the next wait stops.
        const int done = SSL_read_ex(s.ssl, buffer, size, &received);
        if (done == 1)
            return received;
        const int code = SSL_get_error(s.ssl, done);
        if (code == SSL_ERROR_ZERO_RETURN)
            return std::size_t{0};
        if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) {
            Status ready = s.wait(code == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, cancel);
            if (!ready)
                return ready.error();
            continue;
        }
        return s.failure(code, "");
    }
}

Status TlsStream::sendAll(std::string_view data, Deadline deadline, const CancelToken& cancel) {
    State& s = *m_state;
    if (!s.connected || s.failed || s.closing)
        return TlsError(Error::Code::Failed, "the connection is not open");
    while (!data.empty()) {
        ERR_clear_error();
        errno = 0;
        std::size_t sent = 0;
        const int done = SSL_write_ex(s.ssl, data.data(), data.size(), &sent);
        if (done == 1) {
            data.remove_prefix(sent);
            continue;
        }
        const int code = SSL_get_error(s.ssl, done);
        if (code == SSL_ERROR_WANT_READ || code == SSL_ERROR_WANT_WRITE) {
            // A retry must offer the same bytes again, which it does: data did not move.
            Status ready = s.wait(code == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline, cancel);
            if (!ready)
                return ready;
            continue;
        }
        return Status(s.failure(code, ""));
    }
    return Status::success();
}

bool TlsStream::hasBuffered() const {
    return m_state->ssl != nullptr && m_state->connected && SSL_pending(m_state->ssl) > 0;
}

void TlsStream::shutdown() {
    State& s = *m_state;
    if (!s.connected || s.failed || s.closing)
        return;
    s.closing = true;
    ERR_clear_error();
    // Once: the close_notify goes out if the socket takes it now. The server's own is not
    // waited for, as FTP's replies already tell how a transfer ended.
    SSL_shutdown(s.ssl);
    ERR_clear_error();
}

int TlsStream::fd() const {
    return m_state->socket.get();
}

} // namespace zozevor
