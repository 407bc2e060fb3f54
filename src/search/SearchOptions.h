#pragma once
// How searches and downloads connect and how far a walk goes: declared once here, and held as
// they are by the engine, the window and the command line.

#include "serverlist/Netrc.h"
#include "serverlist/ServerAddress.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zozevor {

struct FtpTimeouts {
    std::chrono::milliseconds connect{15000};  // each TCP connect, control and data
    std::chrono::milliseconds reply{30000};    // each reply of the server
    std::chrono::milliseconds dataIdle{30000}; // silence on a data connection
};

// What one walk may hold, whatever a server sends: the directories waiting to be entered, at
// every level together, and the bytes of their paths. Beyond them, directories are left out
// and the user is told.
struct WalkLimits {
    std::size_t maxDepth = 100; // levels below the start directory that are entered
    std::size_t maxPendingDirectories = 1'000'000;
    std::size_t maxPendingPathBytes = 64u << 20;
    // A longer unique id is not kept: the depth bound still ends a loop of such directories.
    std::size_t maxUniqueIdLength = 256;
};

struct SearchOptions {
    std::uint16_t port = 21;     // for entries that name no port
    TlsMode tls = TlsMode::Auto; // for entries that name no scheme
    // Certificates accepted although they do not verify ("sha256:" and 64 lowercase hex).
    std::vector<std::string> trustedFingerprints;
    // Credentials for entries that give none.
    std::vector<NetrcEntry> netrc;
    FtpTimeouts timeouts;
    WalkLimits walk;
    std::chrono::milliseconds startPause{100}; // between the starts of a run's workers
};

} // namespace zozevor
