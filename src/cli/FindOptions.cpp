#include "cli/FindOptions.h"

#include "search/TrustFile.h"
#include "serverlist/ServerAddress.h"
#include "serverlist/ServerEntry.h"
#include "serverlist/ServerListFile.h"

#include <algorithm>
#include <charconv>

namespace zozevor::cli {

namespace {

Error usageError(std::string text) {
    return Error::invalid(std::move(text));
}

std::optional<std::uint16_t> parsePort(const std::string& text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

Result<FindOptions> ParseFindOptions(const std::vector<std::string>& arguments) {
    FindOptions options;
    bool onlyEntries = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (onlyEntries || argument.size() < 2 || argument.front() != '-') {
            options.entries.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyEntries = true;
            continue;
        }
        // "--name value" and "--name=value" both work for options that take a value.
        std::string name = argument;
        std::optional<std::string> value;
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value)
                return value;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        const auto flagOnly = [&]() { return !value.has_value(); };

        if ((name == "--help" || name == "-h") && flagOnly()) {
            options.help = true;
        } else if (name == "--active" && flagOnly()) {
            options.passive = false;
        } else if (name == "--pattern") {
            const std::optional<std::string> pattern = takeValue();
            if (!pattern)
                return usageError("--pattern needs a pattern");
            options.pattern = *pattern;
        } else if (name == "--list") {
            const std::optional<std::string> file = takeValue();
            if (!file || file->empty())
                return usageError("--list needs a file name");
            options.listFile = *file;
        } else if (name == "--port") {
            const std::optional<std::string> text = takeValue();
            const std::optional<std::uint16_t> port = text ? parsePort(*text) : std::nullopt;
            if (!port)
                return usageError("--port needs a number from 1 to 65535");
            options.search.port = *port;
        } else if (name == "--tls") {
            const std::optional<std::string> mode = takeValue();
            if (mode == "auto")
                options.search.tls = TlsMode::Auto;
            else if (mode == "required")
                options.search.tls = TlsMode::RequireExplicit;
            else if (mode == "off")
                options.search.tls = TlsMode::PlainOnly;
            else
                return usageError("--tls takes \"auto\", \"required\" or \"off\"");
        } else if (name == "--trust") {
            const std::optional<std::string> text = takeValue();
            if (!text)
                return usageError("--trust needs a fingerprint, sha256:HEX");
            Result<std::string> fingerprint = ParseFingerprint(*text);
            if (!fingerprint)
                return usageError("--trust: " + fingerprint.error().text());
            options.search.trustedFingerprints.push_back(*fingerprint);
        } else if (name == "--netrc-file") {
            const std::optional<std::string> file = takeValue();
            if (!file || file->empty())
                return usageError("--netrc-file needs a file name");
            options.netrcFile = *file;
        } else if (name == "--sort") {
            const std::optional<std::string> column = takeValue();
            if (column == "files")
                options.sort = SortColumn::Files;
            else if (column == "size")
                options.sort = SortColumn::Size;
            else
                return usageError("--sort takes \"files\" or \"size\"");
        } else {
            return usageError("unknown option " + argument);
        }
    }
    return options;
}

Result<std::vector<std::string>> CollectEntries(const FindOptions& options) {
    std::vector<std::string> entries;
    if (!options.listFile.empty()) {
        Result<std::string> bytes = ReadWholeFile(options.listFile);
        if (!bytes)
            return Error::io("Can't open file! " + bytes.error().text());
        entries = ParseServerList(bytes.value());
    }
    entries.insert(entries.end(), options.entries.begin(), options.entries.end());

    if (entries.empty())
        return usageError("no FTP server given");
    if (entries.size() > kMaxServers)
        return usageError(std::to_string(entries.size()) + " FTP servers given; at most " +
                          std::to_string(kMaxServers) + " are searched at once");
    for (const std::string& entry : entries) {
        if (Status length = CheckServerEntryLength(entry); !length)
            return usageError(length.error().text());
        if (Result<ServerAddress> address = ParseServerAddress(entry); !address)
            return usageError(HidePassword(entry) + ": " + address.error().text());
    }
    return entries;
}

Result<std::vector<NetrcEntry>> ReadNetrcFor(const FindOptions& options,
                                             const std::vector<std::string>& entries) {
    const bool needed = std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
        const Result<ServerAddress> address = ParseServerAddress(entry);
        return address && !address->hasPassword;
    });
    if (!needed)
        return std::vector<NetrcEntry>{};
    if (!options.netrcFile.empty())
        return ReadNetrcFile(options.netrcFile, true);
    Result<std::string> path = DefaultNetrcPath();
    if (!path)
        return std::vector<NetrcEntry>{}; // no home folder: no netrc either
    return ReadNetrcFile(*path, false);
}

std::string UsageText() {
    return "Usage: zozevor-find [--pattern P] [--list FILE] [--active] [--port N]\n"
           "                    [--tls auto|required|off] [--trust sha256:HEX]...\n"
           "                    [--netrc-file FILE] [--sort files|size] [ENTRY...]\n"
           "Searches the directory trees of up to 10 FTP servers at once for files whose\n"
           "names match a wildcard pattern.\n"
           "\n"
           "  ENTRY              [user:password@]host[/start-directory], at most 255\n"
           "                     characters; without user and password: anonymous\n"
           "                     (or what the netrc file gives). Also host:port,\n"
           "                     [IPv6]:port, and ftp://, ftpes:// (explicit TLS) and\n"
           "                     ftps:// (implicit TLS) URLs\n"
           "  --pattern P        \"*\" matches any run of characters, \"?\" one character,\n"
           "                     case-sensitive (default \"*.*\")\n"
           "  --list FILE        search the entries of a server list file (.fsl), before\n"
           "                     those given as arguments\n"
           "  --active           active data connections (default: passive)\n"
           "  --port N           the FTP port of every server, 1 to 65535 (default 21)\n"
           "  --tls MODE         for entries without a scheme: auto (TLS when the server\n"
           "                     offers it, the default), required, or off\n"
           "  --trust sha256:HEX accept the server certificate with this SHA-256\n"
           "                     fingerprint although it does not verify (repeatable);\n"
           "                     the trust file of the window counts too\n"
           "  --netrc-file FILE  credentials for entries without them (default ~/.netrc)\n"
           "  --sort files|size  print the rows after the search, sorted by location or\n"
           "                     by size, instead of as they are found\n"
           "  --help             show this text\n"
           "\n"
           "Each found file is one line on standard output: location, size and type,\n"
           "separated by tabs. Progress lines go to standard error. Ctrl+C stops the search.\n"
           "\n"
           "Exit status: 0 every server was searched to the end, 1 a server could not be\n"
           "searched (no connection, log-in refused, start folder missing, connection\n"
           "lost), 2 a usage error or an unreadable list file, 130 the search was stopped.\n";
}

} // namespace zozevor::cli
