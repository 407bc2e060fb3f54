/*
 * Pairs an atomic cancel flag with an eventfd: cancel() sets the flag and writes to the descriptor
 * once, so polls on waitFd() and sleepFor() wake as soon as any thread cancels.
 */
#include "search/CancelToken.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zozevor {

CancelToken::CancelToken() : m_eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CancelToken::~CancelToken() {
    if (m_eventFd >= 0)
        ::close(m_eventFd);
}

void CancelToken::cancel() {
    // The exchange lets only the first call write, which keeps cancel() idempotent.
    if (m_cancelled.exchange(true, std::memory_order_acq_rel))
        return;
    // The counter is never read back, so the descriptor stays readable for every later poll.
    const std::uint64_t one = 1;
    if (m_eventFd >= 0) {
        [[maybe_unused]] ssize_t written = ::write(m_eventFd, &one, sizeof one);
    }
}

bool CancelToken::sleepFor(std::chrono::milliseconds duration) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + duration;
    while (!cancelled()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return true;
        pollfd fd{m_eventFd, POLLIN, 0};
        // An EINTR loops back with the time left; a cancel wakes the poll and ends the loop at the
        // next check.
        const int rc = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (rc < 0 && errno != EINTR)
            break;
    }
    return !cancelled();
}

} // namespace zozevor
