/*
 * Turns the zozevor-find argument list into FindOptions, then collects and checks the server
 * entries and loads netrc credentials only when an entry needs them. ParseFindOptions reads only
 * its arguments; CollectEntries reads the list file and checks every entry; ReadNetrcFor takes the
 * entries CollectEntries returns. Each step reports failure as an Error in its Result instead of
 * throwing: usage problems are Invalid, and a list file that cannot be read is Io.
 */
#include "cli/FindOptions.h"

#include "search/TrustFile.h"
#include "serverlist/ServerAddress.h"
#include "serverlist/ServerEntry.h"
#include "serverlist/ServerListFile.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace zozevor::cli {

namespace {

// Every usage problem goes through here, so each one carries the Invalid code.
Error usageError(std::string text) {
    return Error::invalid(std::move(text));
}

std::optional<std::uint16_t> parsePort(const std::string& text) {
    unsigned value = 0;
    const char* end = text.data() + text.size();
    // An empty text, a sign, trailing characters, 0 or anything above 65535 is refused: "8080"
    // gives 8080, while "21x", "+21" and "70000" give nothing.
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 1 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// Whole seconds with up to three decimals ("30", "0.5"), more than 0 and at most a day: every
// wait keeps a bound, and a typo does not turn into a wait of years.
std::optional<std::chrono::milliseconds> parseSeconds(const std::string& text) {
    // Split at the first point; a second point lands in the fraction, and from_chars stops there,
    // so "1.2.3" gives digits "12.3" and is refused.
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    // Five whole digits are enough for 86400; "5." and ".5" are refused, the first for its empty
    // fraction, the second for its empty whole part.
    if (whole.empty() || whole.size() > 5 || fraction.size() > 3 ||
        (point != std::string::npos && fraction.empty()))
        return std::nullopt;
    // The fraction is padded to milliseconds: "0.5" becomes "0500", which is 500 ms, "30" becomes
    // "30000" and "2.25" becomes "2250".
    fraction.resize(3, '0');
    const std::string digits = whole + fraction;
    long value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    // "0" gives 0 and "-1" gives -1000, both below 1, and "99999" gives 99999000, above a day;
    // "0.001" is the smallest value let through.
    if (error != std::errc() || stop != end || value < 1 || value > 86'400'000)
        return std::nullopt;
    return std::chrono::milliseconds(value);
}

} // namespace

Result<FindOptions> ParseFindOptions(const std::vector<std::string>& arguments) {
    FindOptions options;
    bool onlyEntries = false;
    // takeValue may advance i past the value it consumes, so the loop never reads that argument as
    // an entry or an option.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "-" alone and any argument without a leading dash is a server entry, and after "--"
        // every argument is one, "--help" too.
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
        // Only the first '=' splits: "--pattern=a=b" gives the name "--pattern" and the value
        // "a=b".
        if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        // A value given after '=' wins; otherwise the next argument is consumed whatever it looks
        // like, so "--pattern -x" searches for "-x", and only the end of the list yields no value.
        const auto takeValue = [&]() -> std::optional<std::string> {
            if (value)
                return value;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        // A flag written with '=', such as "--bytes=1", matches none of the flag branches and is
        // refused as an unknown option.
        const auto flagOnly = [&]() { return !value.has_value(); };

        if ((name == "--help" || name == "-h") && flagOnly()) {
            options.help = true;
        } else if (name == "--version" && flagOnly()) {
            options.version = true;
        } else if (name == "--active" && flagOnly()) {
            options.passive = false;
        } else if (name == "--pattern") {
            const std::optional<std::string> pattern = takeValue();
            // "--pattern=" gives an empty pattern, and it is kept, since only a missing value is
            // refused.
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
            // A missing value and an unreadable number both end in the same message.
            const std::optional<std::uint16_t> port = text ? parsePort(*text) : std::nullopt;
            if (!port)
                return usageError("--port needs a number from 1 to 65535");
            options.search.port = *port;
        } else if (name == "--tls") {
            const std::optional<std::string> mode = takeValue();
            // A missing value is nullopt, which equals no word, so it reaches the error branch;
            // "--sort" and "--format" work the same way.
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
            // Each --trust adds one fingerprint, in the form ParseFingerprint returns; repeats are
            // kept, not merged.
            Result<std::string> fingerprint = ParseFingerprint(*text);
            if (!fingerprint)
                return usageError("--trust: " + fingerprint.error().text());
            // Appended, not replaced, so fingerprints from earlier --trust options stay.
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
        } else if (name == "--format") {
            const std::optional<std::string> format = takeValue();
            if (format == "tsv")
                options.format = RowFormat::Tsv;
            else if (format == "csv")
                options.format = RowFormat::Csv;
            else if (format == "json")
                options.format = RowFormat::Json;
            else
                return usageError("--format takes \"tsv\", \"csv\" or \"json\"");
        } else if (name == "--bytes" && flagOnly()) {
            options.bytes = true;
        } else if (name == "--null" && flagOnly()) {
            options.nulEnds = true;
        } else if (name == "--connect-timeout" || name == "--timeout") {
            const std::optional<std::string> text = takeValue();
            const std::optional<std::chrono::milliseconds> seconds =
                text ? parseSeconds(*text) : std::nullopt;
            if (!seconds)
                return usageError(name + " needs a number of seconds above 0, at most 86400");
            // --timeout sets the reply and data-idle waits together, --connect-timeout only the
            // connect wait; a later option of the same name overrides an earlier one.
            if (name == "--connect-timeout") {
                options.search.timeouts.connect = *seconds;
            } else {
                options.search.timeouts.reply = *seconds;
                options.search.timeouts.dataIdle = *seconds;
            }
        } else if (name == "--save-listing" || name == "--from-listing") {
            const std::optional<std::string> file = takeValue();
            if (!file || file->empty())
                return usageError(name + " needs a file name");
            (name == "--save-listing" ? options.saveListing : options.fromListing) = *file;
        } else {
            // The message quotes the whole argument, any "=value" included.
            return usageError("unknown option " + argument);
        }
    }
    // A csv row may hold any byte, NUL too, inside its quotes; its quotes, not NUL, end rows.
    if (options.nulEnds && options.format == RowFormat::Csv)
        return usageError("--null does not go with --format csv");
    // --pattern, --sort, --format, --bytes and --null remain allowed with --from-listing; only
    // server sources and --save-listing are refused.
    if (!options.fromListing.empty() &&
        (!options.entries.empty() || !options.listFile.empty() || !options.saveListing.empty()))
        return usageError("--from-listing searches a listing file only: no FTP server, --list "
                          "or --save-listing with it");
    return options;
}

// The list file's entries come first and the command line's follow, so the servers keep that
// order.
Result<std::vector<std::string>> CollectEntries(const FindOptions& options) {
    std::vector<std::string> entries;
    if (!options.listFile.empty()) {
        Result<std::string> bytes = ReadWholeFile(options.listFile);
        // An unreadable list file is an Io error, unlike every other failure here.
        if (!bytes)
            return Error::io("Can't open file! " + bytes.error().text());
        entries = ParseServerList(bytes.value());
    }
    entries.insert(entries.end(), options.entries.begin(), options.entries.end());

    // The count limit is checked before any entry is parsed, so too many entries are refused
    // without looking at each one.
    if (entries.empty())
        return usageError("no FTP server given");
    if (entries.size() > kMaxServers)
        return usageError(std::to_string(entries.size()) + " FTP servers given; at most " +
                          std::to_string(kMaxServers) + " are searched at once");
    // The first entry that is too long or that ParseServerAddress refuses stops the whole check;
    // its text goes through HidePassword before it enters the message.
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
    // Only an entry that parses and gives no password calls for a netrc; entries that fail to
    // parse do not count, since CollectEntries has already refused them.
    const bool needed = std::any_of(entries.begin(), entries.end(), [](const std::string& entry) {
        const Result<ServerAddress> address = ParseServerAddress(entry);
        return address && !address->hasPassword;
    });
    if (!needed)
        return std::vector<NetrcEntry>{};
    // A named file and the default path are read with different values of the second argument.
    if (!options.netrcFile.empty())
        return ReadNetrcFile(options.netrcFile, true);
    Result<std::string> path = DefaultNetrcPath();
    // With no default path the result is an empty list, not an error, so a search without
    // credentials still goes on.
    if (!path)
        return std::vector<NetrcEntry>{}; // no home folder: no netrc either
    return ReadNetrcFile(*path, false);
}

// A fixed text that spells out by hand the options ParseFindOptions accepts, so a change to either
// one must be made in the other too.
std::string UsageText() {
    return "Usage: zozevor-find [--pattern P] [--list FILE] [--active] [--port N]\n"
           "                    [--tls auto|required|off] [--trust sha256:HEX]...\n"
           "                    [--netrc-file FILE] [--sort files|size]\n"
           "                    [--format tsv|csv|json] [--bytes] [--null]\n"
           "                    [--connect-timeout S] [--timeout S]\n"
           "                    [--save-listing FILE] [ENTRY...]\n"
           "       zozevor-find --from-listing FILE [--pattern P] [--sort files|size]\n"
           "                    [--format tsv|csv|json] [--bytes] [--null]\n"
           "       zozevor-find --help | --version\n"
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
           "                     those given as arguments; blank lines and lines that\n"
           "                     begin with \"#\" are skipped\n"
           "  --active           active data connections (default: passive)\n"
           "  --port N           the FTP port of every server, 1 to 65535 (default 21)\n"
           "  --tls MODE         for entries without a scheme: auto (TLS when the server\n"
           "                     offers it, the default), required, or off\n"
           "  --trust sha256:HEX accept the server certificate with this SHA-256\n"
           "                     fingerprint although it does not verify (repeatable);\n"
           "                     the trust file of the window counts too\n"
           "  --netrc-file FILE  credentials for entries without them (default ~/.netrc)\n"
           "  --sort files|size  print the rows after the search, sorted by location or\n"
           "                     by size, instead of as they are found; at most 1000000\n"
           "                     rows and 64 MiB of locations are kept, and a search that\n"
           "                     finds more stops there\n"
           "  --format F         tsv (default): location, size and type, separated by tabs;\n"
           "                     csv: the same fields, quoted as RFC 4180 asks, lines ended\n"
           "                     by CR LF; json: one object per line with \"server\",\n"
           "                     \"path\", \"name\", \"size\" (bytes), \"size_text\", \"type\"\n"
           "  --bytes            sizes as numbers of bytes instead of \"4 Kbytes\", and\n"
           "                     --sort size sorts by them, not by the rounded text\n"
           "  --null             end each row with NUL instead of a newline (not for csv)\n"
           "  --connect-timeout S\n"
           "                     seconds to wait for a connection (default 15)\n"
           "  --timeout S        seconds to wait for a reply or for data (default 30);\n"
           "                     both from 0.001 to 86400\n"
           "  --save-listing FILE  after the search, write the whole listing of every\n"
           "                     server searched to its end to FILE as JSON lines\n"
           "  --from-listing FILE  search such a file instead of the servers, without any\n"
           "                     network: the same rows and final line as the search that\n"
           "                     wrote it; the progress lines are one \"Searched the\n"
           "                     listing of TIME on server S\" per server (TIME in UTC)\n"
           "                     and a line for each kind of line that was skipped\n"
           "  --help             show this text\n"
           "  --version          show the version number\n"
           "\n"
           "Each found file is one row on standard output. Progress lines go to standard\n"
           "error; a line in a server's own words (a refused log-in) begins with the\n"
           "server's name and \": \". Ctrl+C stops the search.\n"
           "\n"
           "Names come from the servers and may hold any byte. In tsv rows and progress\n"
           "lines they are escaped, so a row is always one line of three fields and no\n"
           "name can steer the terminal: \\\\ is a backslash; \\t, \\n and \\r are TAB, LF\n"
           "and CR; \\xHH (H a lowercase hex digit) is any other control byte, DEL, or a\n"
           "byte that is not valid UTF-8; \\uHHHH (\\UHHHHHHHH above U+FFFF) is a C1\n"
           "control, an invisible formatting character such as a bidi override, or a\n"
           "line or paragraph separator. On a terminal whose character set is not\n"
           "UTF-8, every character above U+007F is escaped that way too. csv carries a\n"
           "location byte for byte, but on a terminal it is escaped as in tsv. json\n"
           "strings escape control and invisible characters as \\uHHHH, and each byte\n"
           "that is not valid UTF-8 as \\udc80 to \\udcff (as Python's\n"
           "\"surrogateescape\" reads it back).\n"
           "\n"
           "A listing file has one JSON object per entry: server, path, name, size (bytes),\n"
           "type (file, directory or link) and time (when its folder was listed, UTC, as\n"
           "2024-05-01T14:02:11Z). Strings are UTF-8; each byte of a name that is not\n"
           "valid UTF-8 is written as \\udc80 to \\udcff (as Python's \"surrogateescape\"\n"
           "reads it back). Lines that are not such objects are skipped and counted.\n"
           "\n"
           "Exit status: 0 every server was searched to the end, 1 a server could not be\n"
           "searched (no connection, log-in refused, start folder missing, connection\n"
           "lost) or rows were left out of --sort, 2 a usage error or an unreadable list\n"
           "file, 130 the search was stopped.\n";
}

} // namespace zozevor::cli
