#include "serverlist/ServerEntry.h"

#include <algorithm>
#include <utility>

namespace zozevor {

std::string ComposeServerEntry(std::string_view host, std::string_view user,
                               std::string_view password) {
    if (user.empty() || user == "anonymous")
        return std::string(host);
    std::string entry(user);
    entry += ':';
    entry += password.empty() ? kDefaultPassword : password;
    entry += '@';
    entry += host;
    return entry;
}

ServerEntryParts SplitServerEntry(std::string_view entry) {
    ServerEntryParts parts;
    std::size_t hostStart = 0;
    if (const std::size_t colon = entry.find(':'); colon != std::string_view::npos) {
        parts.user = entry.substr(0, colon);
        const std::size_t at = entry.find('@', colon + 1);
        if (at != std::string_view::npos) {
            parts.password = entry.substr(colon + 1, at - colon - 1);
            hostStart = at + 1;
        } else {
            hostStart = colon + 1;
        }
    }
    // The first "/" of the whole entry, even inside the credentials, starts the directory.
    const std::size_t slash = entry.find('/');
    if (slash == std::string_view::npos) {
        parts.host = entry.substr(hostStart);
        parts.serverText = entry;
        return parts;
    }
    parts.startDirectory = entry.substr(slash);
    parts.serverText = entry.substr(0, slash);
    parts.host =
        slash >= hostStart ? entry.substr(hostStart, slash - hostStart) : entry.substr(hostStart);
    return parts;
}

Status CheckServerEntryLength(std::string_view entry) {
    if (entry.size() <= kMaxServerEntryLength)
        return Status::success();
    // The limit counts bytes. A letter such as "é" takes two of them in UTF-8, so a count of
    // characters would not add up for the user who typed it: say bytes then.
    const bool plainAscii = std::all_of(
        entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string unit = plainAscii ? " characters" : " bytes";
    std::string text = "The server entry (user name, password and FTP server name together) is ";
    text += std::to_string(entry.size()) + unit + " long; at most " +
            std::to_string(kMaxServerEntryLength) + unit + " are allowed.";
    return Error::invalid(std::move(text));
}

} // namespace zozevor
