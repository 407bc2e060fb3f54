#pragma once
// One search run's cancellation. Every network wait polls waitFd() beside its socket, so a
// cancel takes effect at once, not when the next timeout runs out.

#include <atomic>
#include <chrono>

namespace zozevor {

class CancelToken {
public:
    CancelToken();
    ~CancelToken();
    CancelToken(const CancelToken&) = delete;
    CancelToken& operator=(const CancelToken&) = delete;

    // Any thread; idempotent.
    void cancel();
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }

    // A descriptor that becomes readable (and stays so) once cancel() was called.
    int waitFd() const { return m_eventFd; }

    // Sleeps for the duration; false when cancelled before or meanwhile.
    bool sleepFor(std::chrono::milliseconds duration) const;

private:
    std::atomic<bool> m_cancelled{false};
    int m_eventFd = -1;
};

} // namespace zozevor
