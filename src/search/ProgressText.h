#pragma once
// What a front end shows of a run while it goes on and once it ended, one short line for all
// servers and a few words for each: read a few times a second from SearchEngine::progress, so
// the Messages pane keeps only its own lines. Pure functions on texts and numbers; any thread.

#include "search/SearchSink.h"

#include <string>
#include <string_view>
#include <vector>

namespace zozevor {

// How a server of the run is named: as the Messages lines name it, with its start folder, and
// never with its password.
std::string ProgressServerName(std::string_view entry);

// One server in a few words: "waiting", "connecting", "searching, 12 folders, 3 matches",
// "searched, 12 folders, 3 matches", "could not connect".
std::string ServerProgressText(const ServerProgress& progress);

// The run while it goes on: every server's name and state, separator between them, in the
// entries' order. names and progress have one element per entry.
std::string RunProgressLine(const std::vector<std::string>& names,
                            const std::vector<ServerProgress>& progress,
                            std::string_view separator = "; ");

// The run once it ended, counted by outcome in a fixed order: "3 servers: 2 searched, 1 could
// not connect". Servers not finished (a run that ended by shutdown) count as stopped.
std::string RunOutcomeLine(const std::vector<ServerProgress>& progress);

} // namespace zozevor
