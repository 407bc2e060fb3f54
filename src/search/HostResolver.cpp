/*
 * Resolves a host name to socket addresses, giving up at a timeout or on cancel. An address
 * literal is converted in place. Any other name is looked up by getaddrinfo on a detached thread,
 * which shares a Lookup with the caller through a shared_ptr, stores its result under the Lookup's
 * mutex and then signals an eventfd that the caller polls. If the caller stops waiting first, the
 * thread still finishes on the Lookup its own share keeps alive.
 */
#include "search/HostResolver.h"

#include "search/Socket.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zozevor {

namespace {

// Shared by the waiting caller and the helper thread; whichever lets go last frees it.
struct Lookup {
    std::string host;
    std::string service;
    int doneFd = -1; // readable once the answer is in
    std::mutex mutex;
    int status = EAI_AGAIN;
    std::vector<SocketAddress> addresses;

    ~Lookup() {
        if (doneFd >= 0)
            ::close(doneFd);
    }
};

int LookUp(const std::string& host, const std::string& service, int flags,
           std::vector<SocketAddress>& addresses) {
    addrinfo hints{};
    // AF_UNSPEC asks for both IPv4 and IPv6; SOCK_STREAM keeps each address from being repeated
    // once per socket type.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* list = nullptr;
    const int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (status != 0)
        return status;
    for (const addrinfo* info = list; info != nullptr; info = info->ai_next) {
        SocketAddress address(info->ai_addr, info->ai_addrlen);
        if (!address.empty())
            addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    // Addresses are appended, not replaced. A list with no convertible address fails as an unknown
    // name.
    return addresses.empty() ? EAI_NONAME : 0;
}

void* RunLookup(void* argument) {
    // The thread owns the heap copy of the shared_ptr handed to pthread_create and frees it on
    // return, dropping its share.
    std::unique_ptr<std::shared_ptr<Lookup>> held(static_cast<std::shared_ptr<Lookup>*>(argument));
    Lookup& lookup = **held;
    std::vector<SocketAddress> addresses;
    const int status = LookUp(lookup.host, lookup.service, 0, addresses);
    {
        std::lock_guard lock(lookup.mutex);
        lookup.status = status;
        lookup.addresses = std::move(addresses);
    }
    // The descriptor is still open here even when the caller has gone, since this thread's share
    // keeps the Lookup alive.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(lookup.doneFd, &one, sizeof one);
    return nullptr;
}

Error LookupError(int status) {
    return Error::network(::gai_strerror(status));
}

} // namespace

Result<std::vector<SocketAddress>> ResolveHost(const std::string& host, std::uint16_t port,
                                               std::chrono::milliseconds timeout,
                                               const CancelToken& cancel) {
    if (cancel.cancelled())
        return Error::cancelled();
    // getaddrinfo takes a C string, so an embedded NUL would silently cut the name short.
    if (host.empty() || host.find('\0') != std::string::npos)
        return Error::invalid();
    const std::string service = std::to_string(port);

    std::vector<SocketAddress> addresses;
    // AI_NUMERICHOST converts an address literal without any name service, so no thread is needed.
    const int numeric = LookUp(host, service, AI_NUMERICHOST, addresses);
    if (numeric == 0)
        return addresses;

    auto lookup = std::make_shared<Lookup>();
    lookup->host = host;
    lookup->service = service;
    lookup->doneFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (lookup->doneFd < 0)
        return Error::fromErrno(Error::Code::Network, errno);

    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return Error::failed("cannot start a name look-up");
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // pthread_create passes one pointer, so the thread gets its own heap shared_ptr, which is
    // deleted here if the thread never starts. pthread_create returns its error number rather than
    // setting errno.
    auto* threadShare = new std::shared_ptr<Lookup>(lookup);
    pthread_t thread;
    const int started = ::pthread_create(&thread, &attributes, RunLookup, threadShare);
    ::pthread_attr_destroy(&attributes);
    if (started != 0) {
        delete threadShare;
        return Error::fromErrno(Error::Code::Network, started);
    }

    pollfd done{lookup->doneFd, POLLIN, 0};
    const WaitOutcome outcome = WaitForEvents({&done, 1}, DeadlineAfter(timeout), cancel);
    // On timeout or cancel the caller's share is dropped on return; the thread later writes into
    // the Lookup it still holds.
    if (outcome != WaitOutcome::Ready)
        return WaitError(outcome);
    std::lock_guard lock(lookup->mutex);
    if (lookup->status != 0)
        return LookupError(lookup->status);
    return std::move(lookup->addresses);
}

} // namespace zozevor
