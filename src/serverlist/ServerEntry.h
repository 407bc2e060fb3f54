#pragma once
// The one text line by which the program knows a server: [user:password@]host[/start-directory].

#include "common/Result.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zozevor {

inline constexpr std::size_t kMaxServerEntryLength = 255;
inline constexpr std::string_view kDefaultPassword = "umvnkuuu";

// From the add dialog's three fields, exactly as typed.
std::string ComposeServerEntry(std::string_view host, std::string_view user,
                               std::string_view password);

struct ServerEntryParts {
    std::string user;
    std::string password;
    std::string host;
    std::string startDirectory; // from the first "/" on, "/" included; empty when none
    std::string serverText;     // the entry cut at its first "/": names the server everywhere
};

ServerEntryParts SplitServerEntry(std::string_view entry);

// Entries longer than kMaxServerEntryLength are refused where they enter (add dialog, command
// line) with this error; nothing is ever cut short.
Status CheckServerEntryLength(std::string_view entry);

} // namespace zozevor
