#include "results/FolderAddress.h"

namespace zozevor {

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

} // namespace zozevor
