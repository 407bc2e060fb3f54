#pragma once
// How searches and downloads connect and how far a walk goes: declared once here, and held as
// they are by the engine, the window and the command line.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace zozevor {

struct FtpTimeouts {
    std::chrono::milliseconds connect{15000};  // each TCP connect, control and data
    std::chrono::milliseconds reply{30000};    // each reply of the server
    std::chrono::milliseconds dataIdle{30000}; // silence on a data connection
};

struct WalkLimits {
    std::size_t maxDepth = 100; // levels below the start directory that are entered
    // Subdirectories one listing may queue; a listing that never ends cannot exhaust memory.
    std::size_t maxSubdirectories = 1'000'000;
};

struct SearchOptions {
    std::uint16_t port = 21;
    FtpTimeouts timeouts;
    WalkLimits walk;
    std::chrono::milliseconds startPause{100}; // between the starts of a run's workers
};

} // namespace zozevor
