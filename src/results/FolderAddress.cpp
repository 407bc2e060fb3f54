#include "results/FolderAddress.h"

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
    // The server text holds no "/", so credentials only ever stand before the first one.
    const std::size_t end = address.find('/', start);
    const std::size_t at = address.substr(0, end).find('@', start);
    const std::size_t colon = address.find(':', start);
    if (at == std::string_view::npos || colon == std::string_view::npos || colon > at)
        return std::string(address);
    return std::string(address.substr(0, colon + 1)) + "***" + std::string(address.substr(at));
}

std::string ResultAddress(std::string_view location) {
    // As an entry is split: the user name runs to the first ":", the password from there to the
    // next "@". Both stand in the server text, before the first "/"; a ":" or "@" after it is
    // part of a folder or file name.
    const std::size_t end = location.find('/');
    const std::size_t colon = location.substr(0, end).find(':');
    const std::size_t at = colon == std::string_view::npos
                               ? std::string_view::npos
                               : location.substr(0, end).find('@', colon + 1);
    std::string address = "ftp://";
    if (at == std::string_view::npos) {
        appendEncoded(address, location, ":@/");
        return address;
    }
    // A user name may hold an "@" of its own (a mail address): encoded, it cannot end the
    // credentials early.
    appendEncoded(address, location.substr(0, colon), "");
    address += '@';
    appendEncoded(address, location.substr(at + 1), ":@/");
    return address;
}

} // namespace zozevor
