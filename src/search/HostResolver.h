#pragma once
// Host name look-up that a cancel or a timeout ends at once. getaddrinfo itself cannot be
// interrupted, so a name look-up runs on a detached helper thread whose answer is dropped
// when nobody waits any more. Any thread.

#include "common/Result.h"
#include "search/CancelToken.h"
#include "search/SocketAddress.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zozevor {

// The IPv4 and IPv6 addresses of host with port, in the order the system prefers them.
// A numeric host is answered without a thread.
Result<std::vector<SocketAddress>> ResolveHost(const std::string& host, std::uint16_t port,
                                               std::chrono::milliseconds timeout,
                                               const CancelToken& cancel);

} // namespace zozevor
