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

// The "ftp://" address of a found file, for the user to take elsewhere (copied or exported): its
// server as ServerUrl names it, without the password ("u:p@h/x" gives "ftp://u@h/x"), then the
// folder and name with every byte a URL cannot carry as it is (control characters, spaces, bytes
// beyond ASCII, "%", "#", "?" and the like) percent-encoded, so the address is one line of plain
// ASCII whatever the server's names hold.
std::string ResultAddress(std::string_view location);

} // namespace zozevor
