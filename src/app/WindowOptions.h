#pragma once
// What the main window's searches connect with. The program uses the defaults (port 21); tests
// point the window at a server of their own on a loopback port.

#include "search/FtpSession.h"

#include <chrono>
#include <cstdint>

namespace zozevor {

struct WindowOptions {
    std::uint16_t port = 21;
    FtpTimeouts timeouts{};
    std::chrono::milliseconds startPause{100}; // between the starts of a run's workers
};

} // namespace zozevor
