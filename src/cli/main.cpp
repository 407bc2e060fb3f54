// zozevor-find: the search of the window, from the command line.

#include "cli/FindOptions.h"
#include "cli/FindSink.h"
#include "cli/InterruptPipe.h"
#include "search/FtpClientConnector.h"
#include "search/SearchEngine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

namespace {

constexpr int kExitSearched = 0;
constexpr int kExitNotSearched = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130; // what a shell reports for a program ended by Ctrl+C

int refuse(const zozevor::Error& error) {
    std::fprintf(stderr, "zozevor-find: %s\n", error.text().c_str());
    if (error.code() == zozevor::Error::Code::Invalid)
        std::fprintf(stderr, "%s", zozevor::cli::UsageText().c_str());
    return kExitUsage;
}

// Waits for the end of the run; Ctrl+C meanwhile stops it, and the run then ends promptly.
bool waitForRun(zozevor::SearchEngine& engine, zozevor::RunId run, zozevor::cli::FindSink& sink,
                zozevor::cli::InterruptPipe& interrupt) {
    bool stopped = false;
    for (;;) {
        pollfd fds[2] = {{sink.finishedFd(), POLLIN, 0}, {interrupt.readFd(), POLLIN, 0}};
        const nfds_t count = interrupt.ok() && !stopped ? 2 : 1;
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            return stopped;
        }
        if (fds[0].revents != 0)
            return stopped;
        if (count == 2 && fds[1].revents != 0) {
            stopped = true;
            interrupt.restoreDefaultAction();
            sink.markStopped();
            engine.stopRun(run);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace zozevor;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Result<cli::FindOptions> parsed = cli::ParseFindOptions(arguments);
    if (!parsed)
        return refuse(parsed.error());
    const cli::FindOptions& options = parsed.value();
    if (options.help) {
        std::fputs(cli::UsageText().c_str(), stdout);
        return kExitSearched;
    }
    Result<std::vector<std::string>> entries = cli::CollectEntries(options);
    if (!entries)
        return refuse(entries.error());
    SearchOptions searchOptions = options.search;
    Result<std::vector<NetrcEntry>> netrc = cli::ReadNetrcFor(options, entries.value());
    if (!netrc)
        return refuse(netrc.error());
    searchOptions.netrc = std::move(netrc.value());

    cli::InterruptPipe interrupt;
    FtpClientConnector connector(options.search.timeouts);
    cli::FindSink sink(stdout, stderr, options.sort);
    if (sink.finishedFd() < 0) {
        std::fprintf(stderr, "zozevor-find: can't wait for the search: %s\n", std::strerror(errno));
        return kExitUsage;
    }
    bool stopped = false;
    {
        SearchEngine engine(connector, sink, searchOptions);
        engine.setPassiveMode(options.passive);
        const Result<RunId> run = engine.startRun(options.pattern, entries.value());
        if (!run) {
            std::fprintf(stderr, "zozevor-find: %s\n", run.error().text().c_str());
            return kExitNotSearched;
        }
        stopped = waitForRun(engine, *run, sink, interrupt);
        engine.shutdown();
    }
    connector.close();
    sink.writeSummary();

    if (stopped)
        return kExitStopped;
    return sink.everyServerSearched() ? kExitSearched : kExitNotSearched;
}
