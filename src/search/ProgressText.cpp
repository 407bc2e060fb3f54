/*
 * Turns the progress counters of a run into short texts: a few words for each server, one line
 * that joins all the servers while the run goes on, and one line of totals by outcome once it
 * ended. OutcomeWords gives the same words to both the per-server text and the totals, and Counted
 * picks the singular or the plural form of each count. The functions keep no state; they only read
 * the ServerProgress values they are handed.
 */
#include "search/ProgressText.h"

#include "serverlist/ServerAddress.h"

#include <array>
#include <cstddef>
#include <utility>

namespace zozevor {

namespace {

std::string Counted(std::size_t count, std::string_view one, std::string_view many) {
    // For example, (1, "folder", "folders") gives "1 folder", and 0 gives "0 folders".
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string_view OutcomeWords(ServerOutcome outcome) {
    switch (outcome) {
    case ServerOutcome::Searched:
        return "searched";
    case ServerOutcome::Stopped:
        return "stopped";
    case ServerOutcome::CouldNotConnect:
        return "could not connect";
    case ServerOutcome::LoginRefused:
        return "log-in refused";
    case ServerOutcome::ConnectionLost:
        return "connection lost";
    case ServerOutcome::StartFolderMissing:
        return "start folder missing";
    }
    // This is reached only for a value that is none of the enumerators, which is then worded like
    // a stopped server.
    return "stopped";
}

std::string WithCounts(std::string_view state, const ServerProgress& progress) {
    return std::string(state) + ", " + Counted(progress.foldersListed, "folder", "folders") + ", " +
           Counted(progress.matches, "match", "matches");
}

} // namespace

std::string ProgressServerName(std::string_view entry) {
    // As the Messages lines name it, with the start folder that tells two entries apart.
    const Result<ServerAddress> address = ParseServerAddress(entry);
    // When the entry cannot be parsed, the name is the server text alone, with no start folder.
    return EntryServerText(entry) + (address ? address->startDirectory : std::string());
}

std::string ServerProgressText(const ServerProgress& progress) {
    switch (progress.state) {
    case ServerProgress::State::Waiting:
        return "waiting";
    case ServerProgress::State::Connecting:
        return "connecting";
    case ServerProgress::State::Searching:
        return WithCounts("searching", progress);
    case ServerProgress::State::Finished:
        // A server that never got to list a folder has nothing to count.
        if (progress.foldersListed == 0 && progress.outcome != ServerOutcome::Searched)
            return std::string(OutcomeWords(progress.outcome));
        return WithCounts(OutcomeWords(progress.outcome), progress);
    }
    // Reached only for a state that is none of the enumerators.
    return {};
}

std::string RunProgressLine(const std::vector<std::string>& names,
                            const std::vector<ServerProgress>& progress,
                            std::string_view separator) {
    std::string line;
    // The loop stops at the shorter of the two vectors, so a surplus name or progress entry is
    // left out.
    for (std::size_t i = 0; i < progress.size() && i < names.size(); ++i) {
        if (!line.empty())
            line += separator;
        line += names[i] + ": " + ServerProgressText(progress[i]);
    }
    return line;
}

std::string RunOutcomeLine(const std::vector<ServerProgress>& progress) {
    constexpr std::array kOrder = {
        ServerOutcome::Searched,        ServerOutcome::Stopped,
        ServerOutcome::CouldNotConnect, ServerOutcome::LoginRefused,
        ServerOutcome::ConnectionLost,  ServerOutcome::StartFolderMissing};
    std::array<std::size_t, kOrder.size()> counts{};
    for (const ServerProgress& server : progress) {
        // A server not yet Finished is counted as Stopped, whatever its outcome field holds.
        const ServerOutcome outcome = server.state == ServerProgress::State::Finished
                                          ? server.outcome
                                          : ServerOutcome::Stopped;
        for (std::size_t i = 0; i < kOrder.size(); ++i)
            if (kOrder[i] == outcome)
                ++counts[i];
    }
    // For example, two servers that searched and one that could not connect give "3 servers: 2
    // searched, 1 could not connect"; an empty run gives "0 servers:".
    std::string line = Counted(progress.size(), "server", "servers") + ":";
    const char* separator = " ";
    for (std::size_t i = 0; i < kOrder.size(); ++i) {
        // Outcomes with no server are left out, and kOrder fixes the order of those that remain.
        if (counts[i] == 0)
            continue;
        line += separator + std::to_string(counts[i]) + " " + std::string(OutcomeWords(kOrder[i]));
        // The first count follows the colon after one space, and every later count after ", ".
        separator = ", ";
    }
    return line;
}

} // namespace zozevor
