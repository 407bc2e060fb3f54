#pragma once

#include "common/Result.h"
#include "serverlist/ServerAddress.h"

#include <optional>
#include <string>
#include <string_view>

namespace zozevor {

// "ftp://" and the location's text before its last "/", unchanged and never cut short; nothing
// when the location has no "/" or only a leading one.
std::optional<std::string> FolderAddress(std::string_view location);

// The same address with the password (between ":" and "@" of the credentials) left out, for
// showing it to the user: "ftp://u:p@h/x" shows as "ftp://u@h/x".
std::string AddressWithoutPassword(std::string_view address);

// The server a result row was found on. A row names its server without the password, so the
// entry that found it (credentials, port and TLS mode) is what a connection must use; a row
// without a known entry is read by its server text as an entry.
Result<ServerAddress> RowServer(std::string_view location, std::string_view entry);
// The row's path on its server: what follows the entry's server text (EntryServerText), or,
// without an entry or when the location does not start with that text, from the first "/".
std::string_view RowPath(std::string_view location, std::string_view entry);

// The address of the row's folder with everything a program needs to open it, the password
// included: for handing to the desktop only, never for showing. Its server as ServerUrl names
// it, then the folder percent-encoded; nothing when the row has no folder.
std::optional<std::string> FolderAddressWithCredentials(std::string_view location,
                                                        std::string_view entry);

// The "ftp://" address of a found file, for the user to take elsewhere (copied or exported): its
// server as ServerUrl names it, without the password ("u:p@h/x" gives "ftp://u@h/x"), then the
// folder and name with every byte a URL cannot carry as it is (control characters, spaces, bytes
// beyond ASCII, "%", "#", "?" and the like) percent-encoded, so the address is one line of plain
// ASCII whatever the server's names hold.
// With the row's entry, the server is named as that entry reads (ftpes:// for explicit TLS and
// the like); without one, as the location's server text reads as an entry.
std::string ResultAddress(std::string_view location, std::string_view entry = {});

} // namespace zozevor
