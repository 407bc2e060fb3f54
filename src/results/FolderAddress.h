#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zozevor {

// "ftp://" and the location's text before its last "/", unchanged and never cut short; nothing
// when the location has no "/" or only a leading one.
std::optional<std::string> FolderAddress(std::string_view location);

// The same address with the password (between ":" and "@" of the credentials) left out, for
// showing it to the user.
std::string AddressWithoutPassword(std::string_view address);

} // namespace zozevor
