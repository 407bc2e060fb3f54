#pragma once
// An IPv4 or IPv6 socket address as a value: what getaddrinfo, getpeername and getsockname
// give, with its port readable and replaceable. Any thread.

#include "common/Result.h"

#include <cstdint>
#include <string>
#include <sys/socket.h>

namespace zozevor {

class SocketAddress {
public:
    SocketAddress() = default;
    // Copies an AF_INET or AF_INET6 address; other families give an empty address.
    SocketAddress(const sockaddr* address, socklen_t length);

    static Result<SocketAddress> peerOf(int fd);
    static Result<SocketAddress> localOf(int fd);

    bool empty() const { return m_length == 0; }
    int family() const { return m_storage.ss_family; }
    std::uint16_t port() const;
    void setPort(std::uint16_t port);
    // The numeric host ("127.0.0.1", "::1"), without the port.
    std::string hostText() const;
    // Same host, ports ignored (IPv6 scope included).
    bool sameHost(const SocketAddress& other) const;

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&m_storage); }
    socklen_t length() const { return m_length; }

private:
    sockaddr_storage m_storage{};
    socklen_t m_length = 0;
};

} // namespace zozevor
