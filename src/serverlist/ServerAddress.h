#pragma once
// Everything a server entry can say: where the server is (host, port, IPv6), whom to log in as,
// where to start, and how to protect the connection. Pure functions on texts; any thread.
//
// The forms an entry may take:
//
//   [user:password@]host[/start-directory]          as ever (SplitServerEntry's rules)
//   [user:password@]host:port[/start-directory]
//   [user:password@][IPv6-address][:port][/start-directory]
//   ftp://[user[:password]@]host[:port][/path]       plain FTP only
//   ftpes://...                                      explicit TLS (AUTH TLS), required
//   ftps://...                                       implicit TLS, port 990 by default
//
// An entry without a scheme leaves the choice of TLS to whoever connects (TlsMode::Auto: use
// TLS when the server offers it, unless the command line says otherwise). So each of the four
// choices has exactly one form, and what the add dialog composes says what the user chose.
//
// Reading an entry without a scheme, in this order:
//  1. User, password, host text and start directory are taken exactly as SplitServerEntry takes
//     them: the first ":" ends the user; the first "@" after it ends the password; the first "/"
//     of the whole entry starts the directory, even inside the password ("u:p/x@h" logs in with
//     password "p/x" on host "h" and starts in "/x@h"). So every entry with "user:password@"
//     reads as before.
//  2. One exception: when the entry has a ":" but no "@" after it, the old reading was
//     "user:host" (u:h: user u, host h). When the text before the first "/" is itself a host
//     with a port (exactly one ":" followed by digits only, as in "127.0.0.1:2121"), starts
//     with "[", or is a bare IPv6 address ("::1"), it is read as that host instead, without
//     credentials. So "127.0.0.1:2121" is host 127.0.0.1, port 2121, where it used to be the
//     useless user "127.0.0.1" on host "2121"; "u:h" still logs in as u on h.
//  3. The host text is read as "[IPv6]" or "[IPv6]:port", as "host:port" when it holds exactly
//     one ":", and as a bare IPv6 address when it holds more than one (a port after an IPv6
//     address needs the brackets).
// Ambiguous on purpose, and read the old way: "h:21/a@b" has an "@" after its ":" and so is
// user "h", password "21/a", host "b"; a start directory that holds "@" after a port needs the
// URL form (ftp://h:21/a@b).
//
// Any "scheme://" at the start makes the entry a URL; schemes other than the three above are
// refused. In a URL the user, the password and the path are percent-decoded; the authority
// ends at the first "/", its last "@" ends the user information, whose first ":" ends the user.
// The path is the start directory as it stands, "/" included ("ftp://h/pub" starts in "/pub").
//
// Nothing that FTP cannot send survives: a CR, LF or NUL in any part is refused.

#include "common/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zozevor {

enum class TlsMode {
    Auto,            // no scheme: TLS when the server offers AUTH TLS, else plain (the default)
    RequireExplicit, // ftpes://: AUTH TLS or no connection
    Implicit,        // ftps://: TLS from the first byte
    PlainOnly,       // ftp://: never TLS
};

inline constexpr std::uint16_t kFtpPort = 21;
inline constexpr std::uint16_t kImplicitTlsPort = 990;

// The port a connection in this mode uses when the entry names none.
constexpr std::uint16_t DefaultPort(TlsMode mode) {
    return mode == TlsMode::Implicit ? kImplicitTlsPort : kFtpPort;
}

struct ServerAddress {
    TlsMode tls = TlsMode::Auto; // Auto exactly when the entry names no scheme
    std::string user;            // empty: anonymous
    std::string password;
    bool hasPassword = false;   // a password was given (perhaps empty); else a netrc may supply one
    std::string host;           // a name, an IPv4 address or an IPv6 address without brackets
    std::uint16_t port = 0;     // 0: DefaultPort(tls)
    std::string startDirectory; // "/" and what follows, or empty for the log-in folder

    std::uint16_t effectivePort() const { return port != 0 ? port : DefaultPort(tls); }
    bool operator==(const ServerAddress&) const = default;
};

// Reads an entry in any of the forms above, or says what is wrong with it in words for the
// user (Error::Code::Invalid). Any length is read; callers limit it (CheckServerEntryLength).
Result<ServerAddress> ParseServerAddress(std::string_view entry);

// The entry that reads back as address: the form without a scheme when the mode is Auto, a URL
// otherwise. An Auto address whose user or password holds ":", "/" or "@" (or whose start
// directory would be mistaken for a password) has no form and is refused with a message that
// says which encryption choice can carry it. ParseServerAddress(*FormatServerAddress(a)) == a.
Result<std::string> FormatServerAddress(const ServerAddress& address);

// The add dialog's fields as typed.
struct ServerFields {
    std::string host;       // host, optionally "/start-directory"; IPv6 with or without [];
                            // a ":port" here counts as the port when port is 0
    std::uint16_t port = 0; // 0: the default of the mode
    std::string user;       // empty or exactly "anonymous": anonymous
    std::string password;   // dropped for anonymous; empty for an account: kDefaultPassword
    TlsMode tls = TlsMode::Auto;
};

// The address the fields describe, with ComposeServerEntry's rules for the credentials.
Result<ServerAddress> ServerAddressFromFields(const ServerFields& fields);
// FormatServerAddress(ServerAddressFromFields(fields)). With port 0, TlsMode::Auto, a host
// that is a name or an IPv4 address and credentials that the old form carries, this is the
// text ComposeServerEntry makes, byte for byte, so lists of such entries stay as they were.
Result<std::string> ComposeServerAddress(const ServerFields& fields);

// How the server is named on screen: "user@host", "host" when anonymous, ":port" added when
// it is not the mode's default, an IPv6 host in brackets. Never the password. Control
// characters in the user name show as %XX.
std::string ServerDisplayText(const ServerAddress& address);

// How a search names the server of an entry, in its lines and as the start of its rows'
// locations. An entry of the old form ([user:password@]host[/start-directory]) keeps the text it
// always had, the entry up to its first "/", only without ":password" ("u:p@h/pub" is "u@h");
// any other entry is named by ServerDisplayText; an entry that does not read by HidePassword of
// its text up to the first "/". Never the password, and never a "/" (it would end the server
// part of a location early): one in a user name shows as %2F.
std::string EntryServerText(std::string_view entry);

// The URL scheme that says mode: "ftpes", "ftps", or "ftp" (plain only, and no scheme's Auto).
std::string UrlScheme(TlsMode mode);

// An ftp:// URL of the address (ftpes:// or ftps:// for those modes), its parts percent-encoded;
// the password only when withPassword. For handing a folder to another program.
std::string ServerUrl(const ServerAddress& address, bool withPassword);

// The text without the password, for showing: a URL loses ":password" from its user
// information; any other text (an entry, or a location that begins with one) loses what
// ParseServerAddress would take as its password (from the first ":" up to the first "@" after
// it), so "u:p@h/pub/x" shows as "u@h/pub/x". Texts without a password come back unchanged.
std::string HidePassword(std::string_view text);

} // namespace zozevor
