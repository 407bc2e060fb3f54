#pragma once
// TLS over our non-blocking sockets (OpenSSL 3), as an FTP client needs it: the control
// connection's handshake verifies the server against the system's CA store and the host name,
// but a certificate that does not verify still completes the handshake, so that the caller can
// show it, look it up in the trust file and decide; nothing is sent on the stream until then.
// Data connections resume the control connection's session (servers such as vsftpd refuse
// them otherwise).
//
// Every wait polls the socket and the run's cancel token and ends at the deadline, like the
// functions of Socket.h; no call raises SIGPIPE. A TlsContext may be shared by any threads;
// a TlsStream is used by one thread at a time. A TlsSession may be handed between threads.

#include "common/Result.h"
#include "search/CancelToken.h"
#include "search/Socket.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct ssl_ctx_st;
struct ssl_session_st;

namespace zozevor {

// A session that a server handed out, for resuming it on another connection to that server.
using TlsSession = std::shared_ptr<ssl_session_st>;

// The client side's settings: TLS 1.2 at least, certificates checked against the system's CA
// store (or, for tests, only against the certificates of caFile).
class TlsContext {
public:
    struct Options {
        std::string caFile; // empty: the system's CA store
    };

    static Result<std::shared_ptr<const TlsContext>> create(const Options& options);
    // The one context of the process for the system's CA store, made on first use.
    static Result<std::shared_ptr<const TlsContext>> systemDefault();

    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    ssl_ctx_st* get() const { return m_context; }

private:
    explicit TlsContext(ssl_ctx_st* context) : m_context(context) {}
    ssl_ctx_st* m_context;
};

// What the server's certificate says, for people to judge. Texts from the certificate have
// their control characters escaped and are cut at a sane length.
struct CertificateDetails {
    std::string subject;     // "CN=ftp.example.org,O=Example", most specific part first
    std::string issuer;      // same form
    std::string notBefore;   // "2025-01-31 12:00:00 UTC"
    std::string notAfter;    // same form
    std::string fingerprint; // "sha256:" and 64 lowercase hexadecimal digits, of the DER form
};

// How a handshake went.
struct TlsPeer {
    bool verified = false; // the chain leads to a trusted CA and names the host
    std::string problem;   // when not verified: why, in OpenSSL's words ("self-signed certificate")
    CertificateDetails certificate;
    std::string protocol; // "TLSv1.2", "TLSv1.3"
    bool resumed = false; // the session given to resumeFrom() was taken up by the server
};

// The SHA-256 fingerprint of a DER-encoded certificate in CertificateDetails' form.
std::string CertificateFingerprint(std::string_view der);

class TlsStream {
public:
    // Takes over a connected non-blocking socket; nothing is sent before handshake().
    TlsStream(std::shared_ptr<const TlsContext> context, SocketFd socket);
    ~TlsStream(); // closes the socket without waiting; call shutdown() first for a clean end
    TlsStream(TlsStream&&) noexcept;
    TlsStream& operator=(TlsStream&&) noexcept;
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Before handshake(): offer this session (the control connection's) for resumption. The
    // handshake must then name the same host as the session's. keyGroup: the key exchange
    // group that connection agreed on (keyGroup()), offered first; 0 for our usual order.
    void resumeFrom(TlsSession session, int keyGroup = 0);

    // The client's handshake: SNI for a host name (not for an address), the certificate checked
    // against the host name or the IP address. A certificate that does not verify is no error:
    // the result says so, with the details, and the caller decides whether to go on. Errors:
    // Timeout, Cancelled, Network (connection lost), Protocol (the server broke the handshake
    // or refused ours). After an error only destruction is left.
    Result<TlsPeer> handshake(std::string_view hostName, Deadline deadline,
                              const CancelToken& cancel);

    // The newest session this connection received, for resuming it on data connections; empty
    // before the server sent one. With TLS 1.3 the tickets come after the handshake, with the
    // first records the server sends, so take it once a reply was read.
    TlsSession session() const;
    // The key exchange group of the handshake (an OpenSSL NID); 0 before it or when unknown.
    int keyGroup() const;

    // At most size bytes; 0 at the end of the stream. A server that closes without a
    // close_notify also reads as the end (many FTP servers close data connections so; the
    // transfer's closing reply tells whether all arrived).
    Result<std::size_t> receiveSome(char* buffer, std::size_t size, Deadline deadline,
                                    const CancelToken& cancel);
    Status sendAll(std::string_view data, Deadline deadline, const CancelToken& cancel);

    // Decrypted bytes wait inside the stream: the next receiveSome() returns at once, though
    // polling the socket would show nothing to read.
    bool hasBuffered() const;

    // Sends a close_notify if the socket takes it now; never waits.
    void shutdown();

    int fd() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace zozevor
