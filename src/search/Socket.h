#pragma once
// Non-blocking TCP sockets whose every wait ends at a deadline or as soon as the run's cancel
// token fires. No call here can raise SIGPIPE. One thread per socket at a time.

#include "common/Result.h"
#include "search/CancelToken.h"
#include "search/SocketAddress.h"

#include <chrono>
#include <cstddef>
#include <poll.h>
#include <span>
#include <string_view>

namespace zozevor {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

inline Deadline DeadlineAfter(std::chrono::milliseconds duration) {
    return Clock::now() + duration;
}

// Owns one descriptor; closes it when destroyed.
class SocketFd {
public:
    SocketFd() = default;
    explicit SocketFd(int fd) : m_fd(fd) {}
    ~SocketFd() { reset(); }
    SocketFd(SocketFd&& other) noexcept : m_fd(other.release()) {}
    SocketFd& operator=(SocketFd&& other) noexcept;
    SocketFd(const SocketFd&) = delete;
    SocketFd& operator=(const SocketFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset();

private:
    int m_fd = -1;
};

enum class WaitOutcome { Ready, Timeout, Cancelled, Failed };

// Polls fds and the token's descriptor until one of fds is ready, the deadline passes or the
// token fires; revents of fds tell which are ready.
WaitOutcome WaitForEvents(std::span<pollfd> fds, Deadline deadline, const CancelToken& cancel);
// The error that ends a wait which did not get Ready (empty text: nothing for users to read).
Error WaitError(WaitOutcome outcome);

// A non-blocking socket with a connect to address under way (or already done).
Result<SocketFd> StartConnect(const SocketAddress& address);
// After the socket of StartConnect became writable: whether the connect succeeded.
Status FinishConnect(const SocketFd& socket);
// StartConnect and wait until connected.
Result<SocketFd> ConnectSocket(const SocketAddress& address, Deadline deadline,
                               const CancelToken& cancel);

// A non-blocking socket listening on address (port 0: the kernel picks one).
Result<SocketFd> ListenOn(const SocketAddress& address);
// Accepts one waiting connection (the listener polled readable); empty when none was there.
Result<SocketFd> AcceptConnection(const SocketFd& listener, SocketAddress& peer);

// Sends all of data; a peer that went away is an error, never a signal.
Status SendAll(int fd, std::string_view data, Deadline deadline, const CancelToken& cancel);
// Sends what fits now, never waits (for goodbyes on a connection that is being dropped).
void SendWithoutWaiting(int fd, std::string_view data);
// Receives at most size bytes; 0 at the end of the stream.
Result<std::size_t> ReceiveSome(int fd, char* buffer, std::size_t size, Deadline deadline,
                                const CancelToken& cancel);

} // namespace zozevor
