#include "results/FolderAddress.h"

#include "results/LocationParts.h"
#include "serverlist/ServerAddress.h"

namespace zozevor {

namespace {

// Bytes that stand for themselves in an ftp:// address: RFC 3986's unreserved characters and
// sub-delimiters, with ":" "@" "/" where the part allows them.
bool passesUnchanged(unsigned char c, std::string_view alsoAllowed) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-._~!$&'()*+,;=").find(static_cast<char>(c)) !=
               std::string_view::npos ||
           (c != 0 && alsoAllowed.find(static_cast<char>(c)) != std::string_view::npos);
}

void appendEncoded(std::string& out, std::string_view bytes, std::string_view alsoAllowed) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (passesUnchanged(byte, alsoAllowed)) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
}

} // namespace

std::optional<std::string> FolderAddress(std::string_view location) {
    const std::size_t slash = location.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return std::nullopt;
    return "ftp://" + std::string(location.substr(0, slash));
}

std::string AddressWithoutPassword(std::string_view address) {
    constexpr std::string_view scheme = "ftp://";
    const std::size_t start = address.substr(0, scheme.size()) == scheme ? scheme.size() : 0;
    // The credentials end at the first "@"; the password starts after the first ":" before it.
    // The server text holds no "/", so credentials only ever stand before the first one. Not
    // even a mark is left where the password was: the address reads as the user name's.
    const std::size_t end = address.find('/', start);
    const std::size_t at = address.substr(0, end).find('@', start);
    const std::size_t colon = address.find(':', start);
    if (at == std::string_view::npos || colon == std::string_view::npos || colon > at)
        return std::string(address);
    return std::string(address.substr(0, colon)) + std::string(address.substr(at));
}

Result<ServerAddress> RowServer(std::string_view location, std::string_view entry) {
    if (!entry.empty())
        return ParseServerAddress(entry);
    return ParseServerAddress(SplitLocation(location).server);
}

std::string_view RowPath(std::string_view location, std::string_view entry) {
    if (!entry.empty()) {
        const std::string server = EntryServerText(entry);
        if (location.starts_with(server) && location.substr(server.size()).starts_with('/'))
            return location.substr(server.size());
    }
    const std::size_t slash = location.find('/');
    return slash == std::string_view::npos ? std::string_view() : location.substr(slash);
}

std::optional<std::string> FolderAddressWithCredentials(std::string_view location,
                                                        std::string_view entry) {
    const std::string_view path = RowPath(location, entry);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    Result<ServerAddress> address = RowServer(location, entry);
    if (!address)
        return std::nullopt;
    address->startDirectory = std::string(path.substr(0, slash));
    return ServerUrl(*address, true);
}

std::string ResultAddress(std::string_view location, std::string_view entry) {
    // The entry, or else the server text read as an entry: a port, an IPv6 address or a mail
    // address as user name come out right, and the password stays out.
    if (Result<ServerAddress> address = RowServer(location, entry)) {
        address->startDirectory = std::string(RowPath(location, entry));
        return ServerUrl(*address, false);
    }
    // A server text that no entry reads as (no search could have used it): the text as it
    // stands, without what would be its password.
    std::string address = "ftp://";
    appendEncoded(address, HidePassword(location), ":@/");
    return address;
}

} // namespace zozevor
