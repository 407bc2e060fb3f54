/*
 * Builds the exact wording of each line that a search writes to the Messages pane, and of its
 * final report, as inline functions that glue the texts they are given into fixed sentences.
 * Server and folder texts are inserted just as the caller passes them.
 */
#pragma once
// The lines a search writes to the Messages pane, and its final report.

#include <cstddef>
#include <string>
#include <string_view>

namespace zozevor::messages {

inline std::string connecting(std::string_view entry) {
    return "Connecting to the " + std::string(entry) + "...";
}
inline std::string cantConnect(std::string_view serverText) {
    return "Can't connect to " + std::string(serverText) + "!";
}
inline std::string loginOk(std::string_view serverText) {
    return "Login OK! Searching on " + std::string(serverText) + "...";
}
// protocol as OpenSSL names it ("TLSv1.3"), said as "TLS 1.3".
inline std::string searchingOverTls(std::string_view serverText, std::string_view protocol) {
    // For example, "TLSv1.3" becomes "TLS 1.3"; any protocol name that does not begin with "TLSv"
    // is shown unchanged.
    std::string version(protocol);
    if (version.starts_with("TLSv"))
        version = "TLS " + version.substr(4);
    return "Searching on " + std::string(serverText) + " over " + version + ".";
}
inline std::string finishedOnServer(std::string_view serverText) {
    return "Search finished on server " + std::string(serverText) + "!";
}
inline std::string abortedOnServer(std::string_view serverText) {
    return "Search aborted on server " + std::string(serverText) + "!";
}
inline std::string startFolderMissing(std::string_view serverText, std::string_view folder) {
    return "Can't open the folder " + std::string(folder) + " on server " +
           std::string(serverText) + "!";
}
// where: what the connection was doing ("while listing /pub").
inline std::string connectionLost(std::string_view serverText, std::string_view where) {
    // The where text follows after one space, just before the closing "!".
    return "Lost the connection to server " + std::string(serverText) + " " + std::string(where) +
           "!";
}
inline constexpr std::string_view kSearchStarted = "Search started";
inline std::string searchFinished(std::size_t files) {
    // The count is shown in decimal, followed by the word "files".
    return "Search finished, " + std::to_string(files) + " files found!";
}

} // namespace zozevor::messages
