// zozevor-find: the search of the window, from the command line.

#include "cli/FindOptions.h"
#include "cli/FindSink.h"
#include "cli/InterruptPipe.h"
#include "cli/ListingSearch.h"
#include "common/EscapedText.h"
#include "common/Version.h"
#include "search/FtpClientConnector.h"
#include "search/SearchEngine.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kExitSearched = 0;
constexpr int kExitNotSearched = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130; // what a shell reports for a program ended by Ctrl+C

// Our own complaint: one line (what we were given may hold anything, the list file's bytes
// too), and for a usage error where to read more.
int refuse(const zozevor::Error& error) {
    std::fprintf(stderr, "zozevor-find: %s\n", zozevor::EscapeText(error.text()).c_str());
    if (error.code() == zozevor::Error::Code::Invalid)
        std::fputs("Try 'zozevor-find --help' for more information.\n", stderr);
    return kExitUsage;
}

// Whether the user's locale writes UTF-8; asked without changing the process's locale, which
// the engine's threads must not see change under them.
bool localeIsUtf8() {
    const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr))
        return false;
    const std::string codeset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    return codeset == "UTF-8";
}

// A terminal that is not UTF-8 may take the bytes of a UTF-8 letter for C1 controls; pipes and
// files always get UTF-8, whatever the locale, so scripts see the same bytes everywhere.
zozevor::EscapedCharset charsetFor(int fd, bool localeUtf8) {
    return ::isatty(fd) && !localeUtf8 ? zozevor::EscapedCharset::Ascii
                                       : zozevor::EscapedCharset::Utf8;
}

enum class RunEnd { Finished, Interrupted, SortFull };

// Waits for the end of the run; Ctrl+C meanwhile stops it, and so does a full sort, and the
// run then ends promptly.
RunEnd waitForRun(zozevor::SearchEngine& engine, zozevor::RunId run, zozevor::cli::FindSink& sink,
                  zozevor::cli::InterruptPipe& interrupt) {
    RunEnd end = RunEnd::Finished;
    for (;;) {
        const bool stopping = end != RunEnd::Finished;
        pollfd fds[3] = {
            {sink.finishedFd(), POLLIN, 0},
            {stopping ? -1 : sink.sortFullFd(), POLLIN, 0},
            {interrupt.ok() && end != RunEnd::Interrupted ? interrupt.readFd() : -1, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return end;
        }
        if (fds[0].revents != 0)
            return end;
        if (fds[2].revents != 0) {
            // Ctrl+C says what happened even after the sort filled: the user stopped it.
            end = RunEnd::Interrupted;
            interrupt.restoreDefaultAction();
        } else if (fds[1].revents != 0) {
            end = RunEnd::SortFull;
        } else {
            continue;
        }
        sink.markStopped();
        engine.stopRun(run);
    }
}

// --from-listing: no network, no run to wait for; the same sink writes rows and lines.
int searchListing(const zozevor::cli::FindOptions& options, const zozevor::cli::RowStyle& style,
                  zozevor::EscapedCharset messagesCharset) {
    zozevor::cli::FindSink sink(stdout, stderr, options.sort, style, messagesCharset);
    const zozevor::Status searched = zozevor::cli::SearchListingFile(
        options.fromListing, options.pattern, options.search.walk, sink);
    if (!searched) {
        std::fprintf(stderr, "zozevor-find: %s\n",
                     zozevor::EscapeText(searched.error().text()).c_str());
        return kExitUsage;
    }
    sink.writeSummary();
    return kExitSearched;
}

} // namespace

int main(int argc, char** argv) {
    using namespace zozevor;
    // Rows are flushed by folder (FindSink), a terminal included: not line by line.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Result<cli::FindOptions> parsed = cli::ParseFindOptions(arguments);
    if (!parsed)
        return refuse(parsed.error());
    const cli::FindOptions& options = parsed.value();
    if (options.help) {
        std::fputs(cli::UsageText().c_str(), stdout);
        return kExitSearched;
    }
    if (options.version)
        return std::printf("zozevor-find %s\n", kVersion) < 0 ? kExitUsage : kExitSearched;
    const bool localeUtf8 = localeIsUtf8();
    cli::RowStyle style;
    style.format = options.format;
    style.bytes = options.bytes;
    style.nulEnds = options.nulEnds;
    style.terminal = ::isatty(STDOUT_FILENO) != 0;
    style.charset = charsetFor(STDOUT_FILENO, localeUtf8);
    if (!options.fromListing.empty())
        return searchListing(options, style, charsetFor(STDERR_FILENO, localeUtf8));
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
    cli::FindSink sink(stdout, stderr, options.sort, style, charsetFor(STDERR_FILENO, localeUtf8));
    if (sink.finishedFd() < 0 || sink.sortFullFd() < 0) {
        std::fprintf(stderr, "zozevor-find: can't wait for the search: %s\n", std::strerror(errno));
        return kExitUsage;
    }
    RunEnd end = RunEnd::Finished;
    KeptListings kept;
    {
        SearchEngine engine(connector, sink, searchOptions);
        engine.setPassiveMode(options.passive);
        if (!options.saveListing.empty())
            engine.setKeptListings(&kept);
        const Result<RunId> run = engine.startRun(options.pattern, entries.value());
        if (!run) {
            std::fprintf(stderr, "zozevor-find: %s\n", EscapeText(run.error().text()).c_str());
            return kExitNotSearched;
        }
        end = waitForRun(engine, *run, sink, interrupt);
        engine.shutdown();
    }
    connector.close();
    bool saved = true;
    if (!options.saveListing.empty()) {
        if (Status written = cli::SaveListings(options.saveListing, kept, entries.value());
            !written) {
            std::fprintf(stderr, "zozevor-find: can't write the listing %s: %s\n",
                         EscapeText(options.saveListing).c_str(),
                         EscapeText(written.error().text()).c_str());
            saved = false;
        }
    }
    sink.writeSummary();

    if (end == RunEnd::Interrupted)
        return kExitStopped;
    // Rows left out make the output incomplete, as a server that could not be searched does.
    if (sink.rowsLeftOut() || !saved)
        return kExitNotSearched;
    return sink.everyServerSearched() ? kExitSearched : kExitNotSearched;
}
