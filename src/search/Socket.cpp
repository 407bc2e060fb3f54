/*
 * Wraps POSIX sockets so that each blocking step becomes a non-blocking call followed by a
 * poll-based wait. WaitForEvents is the one wait: it polls the caller's descriptors together with
 * the cancel token's descriptor until something is ready, the deadline passes or the token fires,
 * and WaitError maps the outcomes other than Ready to errors. Connect, send and receive retry
 * their system call on EINTR and fall back to WaitForEvents on EAGAIN, while SocketFd owns each
 * descriptor so every early return closes it.
 */
#include "search/Socket.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zozevor {

SocketFd& SocketFd::operator=(SocketFd&& other) noexcept {
    // The self-move check is required: without it, reset() would close the descriptor before
    // release() could hand it back.
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

int SocketFd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void SocketFd::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

WaitOutcome WaitForEvents(std::span<pollfd> fds, Deadline deadline, const CancelToken& cancel) {
    // A small fixed set (control, data, cancel) keeps this free of allocation.
    constexpr std::size_t maxFds = 4;
    // One slot is kept for the cancel descriptor, so at most three caller descriptors fit; more
    // fail instead of overrunning all.
    if (fds.size() + 1 > maxFds)
        return WaitOutcome::Failed;
    pollfd all[maxFds];
    for (;;) {
        if (cancel.cancelled())
            return WaitOutcome::Cancelled;
        // The time left is recomputed on each pass, so an EINTR restart or a wake-up without
        // events never stretches the overall deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return WaitOutcome::Timeout;
        // The caller's array is copied on each pass because poll overwrites revents, and the
        // cancel descriptor always goes in the last slot.
        std::copy(fds.begin(), fds.end(), all);
        all[fds.size()] = pollfd{cancel.waitFd(), POLLIN, 0};
        // Round up: a wait of 0.4 ms must not spin as "0 ms" polls.
        const int timeout = static_cast<int>(std::min<long long>(left.count() + 1, INT_MAX));
        const int ready = ::poll(all, static_cast<nfds_t>(fds.size() + 1), timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return WaitOutcome::Failed;
        }
        // A cancel wins over any descriptor that became ready in the same pass, and the revents of
        // fds are then left unwritten.
        if (all[fds.size()].revents != 0)
            return WaitOutcome::Cancelled;
        bool any = false;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            fds[i].revents = all[i].revents;
            any = any || all[i].revents != 0;
        }
        // When poll returned 0 at its timeout, nothing is set, and the next pass returns Timeout
        // through the deadline check.
        if (any)
            return WaitOutcome::Ready;
    }
}

Error WaitError(WaitOutcome outcome) {
    switch (outcome) {
    case WaitOutcome::Timeout:
        return Error::timeout();
    case WaitOutcome::Cancelled:
        return Error::cancelled();
    // Failed, and Ready if ever passed, both become a network error.
    default:
        return Error::network();
    }
}

Result<SocketFd> StartConnect(const SocketAddress& address) {
    SocketFd socket(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return Error::fromErrno(Error::Code::Network, errno);
    // Commands and replies are small and each waits for the other: never hold one back.
    const int one = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // EINPROGRESS is the usual answer of a non-blocking connect; the real result is read later by
    // FinishConnect.
    if (::connect(socket.get(), address.get(), address.length()) != 0 && errno != EINPROGRESS)
        return Error::fromErrno(Error::Code::Network, errno);
    return socket;
}

Status FinishConnect(const SocketFd& socket) {
    int error = 0;
    socklen_t length = sizeof error;
    // A writable socket alone does not tell success from failure; SO_ERROR carries the result of
    // the pending connect.
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return Error::fromErrno(Error::Code::Network, errno);
    if (error != 0)
        return Error::fromErrno(Error::Code::Network, error);
    return Status::success();
}

Result<SocketFd> ConnectSocket(const SocketAddress& address, Deadline deadline,
                               const CancelToken& cancel) {
    Result<SocketFd> socket = StartConnect(address);
    if (!socket)
        return socket;
    pollfd fd{socket->get(), POLLOUT, 0};
    const WaitOutcome outcome = WaitForEvents({&fd, 1}, deadline, cancel);
    if (outcome != WaitOutcome::Ready)
        return WaitError(outcome);
    if (Status connected = FinishConnect(*socket); !connected)
        return connected.error();
    return socket;
}

Result<SocketFd> ListenOn(const SocketAddress& address) {
    SocketFd socket(::socket(address.family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return Error::fromErrno(Error::Code::Network, errno);
    if (::bind(socket.get(), address.get(), address.length()) != 0 ||
        ::listen(socket.get(), 1) != 0)
        return Error::fromErrno(Error::Code::Network, errno);
    return socket;
}

Result<SocketFd> AcceptConnection(const SocketFd& listener, SocketAddress& peer) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    SocketFd socket(::accept4(listener.get(), reinterpret_cast<sockaddr*>(&storage), &length,
                              SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!socket.valid()) {
        // These errno values mean that no connection is ready right now rather than a broken
        // listener, so an empty SocketFd is returned and the caller polls again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
            return SocketFd();
        return Error::fromErrno(Error::Code::Network, errno);
    }
    peer = SocketAddress(reinterpret_cast<const sockaddr*>(&storage), length);
    return socket;
}

Status SendAll(int fd, std::string_view data, Deadline deadline, const CancelToken& cancel) {
    while (!data.empty()) {
        // MSG_NOSIGNAL: a server that closed the connection must not kill the process.
        const ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        // Partial sends are normal on a non-blocking socket: the sent prefix is dropped and the
        // rest is sent again.
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return Error::fromErrno(Error::Code::Network, errno);
        pollfd writable{fd, POLLOUT, 0};
        const WaitOutcome outcome = WaitForEvents({&writable, 1}, deadline, cancel);
        if (outcome != WaitOutcome::Ready)
            return WaitError(outcome);
    }
    return Status::success();
}

void SendWithoutWaiting(int fd, std::string_view data) {
    // Any error or short send is ignored; MSG_DONTWAIT keeps the call from blocking even on a
    // blocking descriptor.
    [[maybe_unused]] const ssize_t sent =
        ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

Result<std::size_t> ReceiveSome(int fd, char* buffer, std::size_t size, Deadline deadline,
                                const CancelToken& cancel) {
    for (;;) {
        // Data already there is taken even after a cancel; the caller's next wait stops.
        const ssize_t received = ::recv(fd, buffer, size, 0);
        // Zero is returned as it is, because it marks the peer's orderly close.
        if (received >= 0)
            return static_cast<std::size_t>(received);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Error::fromErrno(Error::Code::Network, errno);
        pollfd readable{fd, POLLIN, 0};
        const WaitOutcome outcome = WaitForEvents({&readable, 1}, deadline, cancel);
        if (outcome != WaitOutcome::Ready)
            return WaitError(outcome);
    }
}

} // namespace zozevor
