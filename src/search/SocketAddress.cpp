/*
 * Holds an IPv4 or IPv6 socket address by value in a zeroed sockaddr_storage, copying only as many
 * bytes as that family's own struct needs and recording that count as the length. Any other family
 * leaves the length at 0, so empty() is true. peerOf and localOf fill a storage from the kernel
 * and pass it through the same constructor, turning an unsupported family into an error. port,
 * setPort, hostText and sameHost each branch on family() and cast the storage to the matching
 * struct.
 */
#include "search/SocketAddress.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>

namespace zozevor {

SocketAddress::SocketAddress(const sockaddr* address, socklen_t length) {
    if (address == nullptr)
        return;
    // needed is the size of the family's own struct. For example, a 16-byte length given for an
    // AF_INET6 address is shorter than sockaddr_in6, so the address stays empty.
    const socklen_t needed = address->sa_family == AF_INET    ? sizeof(sockaddr_in)
                             : address->sa_family == AF_INET6 ? sizeof(sockaddr_in6)
                                                              : 0;
    if (needed == 0 || length < needed)
        return;
    // Only needed bytes are copied, so the rest of m_storage keeps its zero initializer.
    std::memcpy(&m_storage, address, needed);
    m_length = needed;
}

Result<SocketAddress> SocketAddress::peerOf(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // length goes in as the buffer size and comes back as the size the kernel filled.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return Error::fromErrno(Error::Code::Network, errno);
    SocketAddress address(reinterpret_cast<const sockaddr*>(&storage), length);
    // A socket of another family, such as AF_UNIX, gives an error here rather than an empty
    // address.
    if (address.empty())
        return Error::network("unsupported address family");
    return address;
}

Result<SocketAddress> SocketAddress::localOf(int fd) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return Error::fromErrno(Error::Code::Network, errno);
    SocketAddress address(reinterpret_cast<const sockaddr*>(&storage), length);
    if (address.empty())
        return Error::network("unsupported address family");
    return address;
}

// An empty address has family 0 and gives port 0. Port bytes 0x00 0x15 in network order give 21.
std::uint16_t SocketAddress::port() const {
    if (family() == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_port);
    if (family() == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_port);
    return 0;
}

// On an empty address the port is left alone.
void SocketAddress::setPort(std::uint16_t port) {
    if (family() == AF_INET)
        reinterpret_cast<sockaddr_in*>(&m_storage)->sin_port = htons(port);
    else if (family() == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(&m_storage)->sin6_port = htons(port);
}

std::string SocketAddress::hostText() const {
    // INET6_ADDRSTRLEN is large enough for both text forms.
    char text[INET6_ADDRSTRLEN] = {};
    const void* host = nullptr;
    if (family() == AF_INET)
        host = &reinterpret_cast<const sockaddr_in*>(&m_storage)->sin_addr;
    else if (family() == AF_INET6)
        host = &reinterpret_cast<const sockaddr_in6*>(&m_storage)->sin6_addr;
    if (host == nullptr || ::inet_ntop(family(), host, text, sizeof text) == nullptr)
        return {};
    return text;
}

bool SocketAddress::sameHost(const SocketAddress& other) const {
    if (family() != other.family())
        return false;
    if (family() == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&m_storage);
        const auto* b = reinterpret_cast<const sockaddr_in*>(&other.m_storage);
        // Both values are in network order, so comparing them needs no conversion.
        return a->sin_addr.s_addr == b->sin_addr.s_addr;
    }
    if (family() == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&m_storage);
        const auto* b = reinterpret_cast<const sockaddr_in6*>(&other.m_storage);
        // The scope id is compared too, so one link-local address on two interfaces counts as two
        // hosts.
        return std::memcmp(&a->sin6_addr, &b->sin6_addr, sizeof a->sin6_addr) == 0 &&
               a->sin6_scope_id == b->sin6_scope_id;
    }
    return false;
}

} // namespace zozevor
