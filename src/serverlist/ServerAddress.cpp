/*
 * Converts between server entry text and ServerAddress. ParseServerAddress reads either a URL with
 * an ftp, ftpes or ftps scheme or the scheme-less entry form; both routes meet in ReadHostText for
 * brackets, host and port, then in CheckSendable. FormatServerAddress goes the other way and
 * accepts a text only when parsing it back gives an equal address, so a formatted entry reads back
 * unchanged. ServerAddressFromFields and ComposeServerAddress build an address from the dialog's
 * separate fields. The display helpers make text for people with control characters escaped and
 * the password left out.
 */
#include "serverlist/ServerAddress.h"

#include "common/AsciiText.h"
#include "serverlist/ServerEntry.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstddef>
#include <netinet/in.h>

namespace zozevor {

namespace {

constexpr std::string_view kSchemeSeparator = "://";
// Quoted shows at most this many bytes of the user's text, then "...".
constexpr std::size_t kLongestQuote = 40;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

Error Invalid(std::string text) {
    return Error::invalid(std::move(text));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// C0 control characters and DEL; bytes 128 and above count as text.
bool IsControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// -1 marks a character that is not hexadecimal; PercentDecode checks for it.
int HexValue(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Writes one byte as '%' and two uppercase hexadecimal digits. For example, '\n' (10) gives high
// nibble 0 and low nibble 10, so "%0A"; a space gives "%20".
void AppendEscaped(std::string& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0x0f];
}

// A piece of the user's text inside a message: control characters as %XX, long texts cut.
std::string Quoted(std::string_view text) {
    // The text is cut at 40 bytes before escaping, so an escaped control character makes the shown
    // piece longer than 40 characters.
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < kLongestQuote; ++i) {
        if (IsControl(text[i]))
            AppendEscaped(out, text[i]);
        else
            out += text[i];
    }
    if (text.size() > kLongestQuote)
        out += "...";
    return out + "\"";
}

// Escapes controls like Quoted but over the whole text, without quotes or a cut.
std::string WithControlsEscaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (IsControl(c))
            AppendEscaped(out, c);
        else
            out += c;
    }
    return out;
}

bool IsUnreserved(char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsSubDelimiter(char c) {
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// The characters a URL's user or password may keep literally. ':' and '@' are missing from it, so
// they are always escaped there, and the separators stay unambiguous.
bool IsUserInfoCharacter(char c) {
    return IsUnreserved(c) || IsSubDelimiter(c);
}

// '/', ':' and '@' stay literal in a path; '%', '?', '#', spaces and bytes above 127 are escaped.
bool IsPathCharacter(char c) {
    return IsUnreserved(c) || IsSubDelimiter(c) || c == ':' || c == '@' || c == '/';
}

// Each byte the predicate rejects becomes one %XX escape, so a multi-byte character becomes
// several escapes.
std::string PercentEncode(std::string_view text, bool (*keep)(char)) {
    std::string out;
    for (const char c : text) {
        if (keep(c))
            out += c;
        else
            AppendEscaped(out, c);
    }
    return out;
}

// Any byte value can come out, including CR, LF and NUL; ParseServerAddress checks for those
// afterwards through CheckSendable.
Result<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Each digit is checked to exist before it is read, so "%4" at the end or "%zz" fails
        // rather than reading past the text. For example, "%41" gives 4*16+1 = 65.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return Invalid("The address holds " + Quoted(text.substr(i, 3)) +
                           ", which is not a percent-escape: \"%\" must be followed by two "
                           "hexadecimal digits (write \"%\" itself as %25).");
        out += static_cast<char>(high * 16 + low);
        // Together with the loop's ++i, this steps over the two digits.
        i += 2;
    }
    return out;
}

// An IPv6 address, optionally with a "%zone" (fe80::1%eth0).
bool IsIpv6Address(std::string_view text) {
    // A zone after '%' must be non-empty and made of unreserved characters only. The address part
    // is checked with inet_pton, which needs a NUL-terminated copy.
    const std::size_t percent = text.find('%');
    const std::string_view address = text.substr(0, percent);
    if (percent != std::string_view::npos) {
        const std::string_view zone = text.substr(percent + 1);
        if (zone.empty() ||
            !std::all_of(zone.begin(), zone.end(), [](char c) { return IsUnreserved(c); }))
            return false;
    }
    // A text INET6_ADDRSTRLEN bytes or longer can't be an IPv6 address in text form, so it is
    // refused before the copy.
    if (address.empty() || address.size() >= INET6_ADDRSTRLEN)
        return false;
    const std::string copy(address);
    in6_addr parsed{};
    return ::inet_pton(AF_INET6, copy.c_str(), &parsed) == 1;
}

// Digits are added up only when there are at most five, so the value stays small. Leading zeros
// are allowed, so "00021" reads as 21, while "0" and "65536" fail.
Result<std::uint16_t> ReadPort(std::string_view text) {
    if (text.empty())
        return Invalid("The port after \":\" is missing.");
    const bool digits = std::all_of(text.begin(), text.end(), IsDigit);
    unsigned long value = 0;
    if (digits && text.size() <= 5) {
        for (const char c : text)
            value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!digits || text.size() > 5 || value == 0 || value > 65535)
        return Invalid("The port " + Quoted(text) + " is not a number from 1 to 65535.");
    return static_cast<std::uint16_t>(value);
}

struct HostAndPort {
    std::string host;
    std::uint16_t port = 0;
};

// "[IPv6]", "[IPv6]:port", "host:port", a bare IPv6 address or a host. In a URL the brackets'
// content is percent-decoded (a zone is written %25eth0) and the host is held to what a URL
// allows.
Result<HostAndPort> ReadHostText(std::string_view text, bool inUrl) {
    HostAndPort result;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return Invalid("The \"[\" before an IPv6 address has no \"]\" after it.");
        // Everything between '[' and the first ']'. For "[]", close is 1 and inside is empty,
        // which IsIpv6Address refuses.
        std::string inside(text.substr(1, close - 1));
        // In a URL the zone's '%' is itself written as %25, so "fe80::1%25eth0" decodes to
        // "fe80::1%eth0" before the check. Outside a URL the text is taken as typed.
        if (inUrl) {
            Result<std::string> decoded = PercentDecode(inside);
            if (!decoded)
                return decoded.error();
            inside = std::move(decoded.value());
        }
        if (!IsIpv6Address(inside))
            return Invalid(Quoted(inside) + " in brackets is not an IPv6 address.");
        result.host = std::move(inside);
        const std::string_view rest = text.substr(close + 1);
        if (rest.empty())
            return result;
        if (rest.front() != ':')
            return Invalid("Only \":\" and a port may follow the \"]\" of an IPv6 address.");
        Result<std::uint16_t> port = ReadPort(rest.substr(1));
        if (!port)
            return port.error();
        result.port = *port;
        return result;
    }

    // The colon count decides the reading. One colon splits host and port, more than one must be a
    // bare IPv6 address without a port, and none is a plain host. For example, "example.org:2121"
    // gives port 2121, "::1" is a host, and "a:b:c" is refused.
    const std::size_t colons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
    if (colons == 1) {
        const std::size_t colon = text.find(':');
        Result<std::uint16_t> port = ReadPort(text.substr(colon + 1));
        if (!port)
            return port.error();
        result.host = text.substr(0, colon);
        result.port = *port;
    } else if (colons > 1) {
        if (!IsIpv6Address(text))
            return Invalid(Quoted(text) +
                           " is not an IPv6 address, and a host name holds no \":\". Write a port "
                           "as host:port, and an IPv6 address with a port as [address]:port.");
        result.host = text;
    } else {
        result.host = text;
    }
    if (result.host.empty())
        return Invalid("The FTP server address has no host name.");
    // ServerUrl writes a named host without escapes, so a URL host must not hold characters that
    // would make the written URL read back differently.
    if (inUrl) {
        const auto bad = std::find_if(result.host.begin(), result.host.end(), [](char c) {
            return IsControl(c) || c == ' ' || c == '%' || c == '[' || c == ']';
        });
        if (bad != result.host.end())
            return Invalid("The host name " + Quoted(result.host) +
                           " can't hold spaces, \"%\", \"[\" or \"]\".");
    }
    return result;
}

// FTP commands end at CR LF, and a NUL ends the C strings of many servers: text with either
// would let one field smuggle a second command.
Status CheckSendable(const ServerAddress& address) {
    for (const std::string* part :
         {&address.user, &address.password, &address.host, &address.startDirectory}) {
        // The view's length of 3 keeps the NUL in the set; a plain string literal would end before
        // it.
        if (part->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            return Status(Invalid("The FTP server address holds a line break or a NUL "
                                  "character, which FTP can't send."));
    }
    return Status::success();
}

// A scheme as RFC 3986 has it: a letter, then letters, digits, "+", "-" or ".".
std::size_t SchemeLength(std::string_view entry) {
    const std::size_t end = entry.find(kSchemeSeparator);
    if (end == std::string_view::npos || end == 0 || !IsAlpha(entry.front()))
        return std::string_view::npos;
    const std::string_view scheme = entry.substr(0, end);
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
    });
    return valid ? end : std::string_view::npos;
}

Result<ServerAddress> ParseUrl(std::string_view entry, std::size_t schemeLength) {
    ServerAddress address;
    const std::string_view scheme = entry.substr(0, schemeLength);
    // The scheme, compared without regard to case, sets the TLS mode. Any other scheme is refused,
    // even a well-formed one.
    if (EqualsIgnoringCase(scheme, "ftp"))
        address.tls = TlsMode::PlainOnly;
    else if (EqualsIgnoringCase(scheme, "ftpes"))
        address.tls = TlsMode::RequireExplicit;
    else if (EqualsIgnoringCase(scheme, "ftps"))
        address.tls = TlsMode::Implicit;
    else
        return Invalid(Quoted(entry.substr(0, schemeLength + kSchemeSeparator.size())) +
                       " is not an FTP address: use ftp://, ftpes:// or ftps://.");

    const std::string_view rest = entry.substr(schemeLength + kSchemeSeparator.size());
    // The authority runs to the first '/', which also begins the start folder; without a '/', the
    // whole rest is authority and the folder stays empty.
    const std::size_t authorityEnd = rest.find('/');
    const std::string_view authority = rest.substr(0, authorityEnd);
    std::string_view hostText = authority;
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        hostText = authority.substr(at + 1);
        const std::size_t colon = userInfo.find(':');
        Result<std::string> user = PercentDecode(userInfo.substr(0, colon));
        if (!user)
            return user.error();
        address.user = std::move(user.value());
        if (colon != std::string_view::npos) {
            Result<std::string> password = PercentDecode(userInfo.substr(colon + 1));
            if (!password)
                return password.error();
            address.password = std::move(password.value());
            // hasPassword tells "user:@host" (an empty password given) apart from "user@host" (no
            // password).
            address.hasPassword = true;
        }
    }
    Result<HostAndPort> host = ReadHostText(hostText, true);
    if (!host)
        return host.error();
    address.host = std::move(host->host);
    address.port = host->port;
    if (authorityEnd != std::string_view::npos) {
        // The path keeps its leading '/', so the start folder always begins with one.
        Result<std::string> path = PercentDecode(rest.substr(authorityEnd));
        if (!path)
            return path.error();
        address.startDirectory = std::move(path.value());
    }
    return address;
}

// The text before the first "/" reads as a host of its own, not as "user:host".
bool IsHostWithPort(std::string_view text) {
    if (!text.empty() && text.front() == '[')
        return true;
    const std::size_t colons = static_cast<std::size_t>(std::count(text.begin(), text.end(), ':'));
    if (colons == 1) {
        // Only digits after a single colon make a port, so "user:host" goes to SplitServerEntry.
        // "host:" with nothing after the colon is read that way too.
        const std::string_view port = text.substr(text.find(':') + 1);
        return !port.empty() && std::all_of(port.begin(), port.end(), IsDigit);
    }
    return colons > 1 && IsIpv6Address(text);
}

// A colon followed later by '@' marks credentials. Without them, a text whose part before '/'
// reads as host:port, as a bracketed address or as a bare IPv6 address is taken as a host.
// Everything else goes through SplitServerEntry.
Result<ServerAddress> ParseEntry(std::string_view entry) {
    ServerAddress address;
    const std::size_t colon = entry.find(':');
    const std::size_t slash = entry.find('/');
    const bool credentials =
        colon != std::string_view::npos && entry.find('@', colon + 1) != std::string_view::npos;
    std::string hostText;
    if (colon != std::string_view::npos && !credentials && IsHostWithPort(entry.substr(0, slash))) {
        hostText = entry.substr(0, slash);
        if (slash != std::string_view::npos)
            address.startDirectory = entry.substr(slash);
    } else {
        ServerEntryParts parts = SplitServerEntry(entry);
        address.user = std::move(parts.user);
        address.password = std::move(parts.password);
        // hasPassword comes from the colon-then-'@' test made here, not from what SplitServerEntry
        // returns.
        address.hasPassword = credentials;
        address.startDirectory = std::move(parts.startDirectory);
        hostText = std::move(parts.host);
    }
    Result<HostAndPort> host = ReadHostText(hostText, false);
    if (!host)
        return host.error();
    address.host = std::move(host->host);
    address.port = host->port;
    return address;
}

// A host holding ':' is written in brackets as an IPv6 address. In a URL the zone's '%' becomes
// %25, so it decodes back to '%'.
std::string HostForText(const std::string& host, bool inUrl) {
    if (host.find(':') == std::string::npos)
        return host;
    std::string out = "[";
    for (const char c : host) {
        if (inUrl && c == '%')
            out += "%25";
        else
            out += c;
    }
    return out + "]";
}

// Writes the scheme-less form: "user:password@" when a password is given, "user:" for a user
// alone, then the host, the port if set, and the folder. For example, user "bob" without a
// password, host "h", port 2121 and folder "/pub" give "bob:h:2121/pub". Verified then decides
// whether that reads back the same.
std::string EntryWithoutScheme(const ServerAddress& address) {
    std::string entry;
    if (address.hasPassword)
        entry = address.user + ":" + address.password + "@";
    else if (!address.user.empty())
        entry = address.user + ":";
    entry += HostForText(address.host, false);
    if (address.port != 0)
        entry += ":" + std::to_string(address.port);
    return entry + address.startDirectory;
}

// Error::failed carries no message; callers use it only as a sign to try another form or build
// their own message.
Result<std::string> Verified(std::string text, const ServerAddress& address) {
    Result<ServerAddress> back = ParseServerAddress(text);
    if (back && *back == address)
        return text;
    return Error::failed();
}

} // namespace

Result<ServerAddress> ParseServerAddress(std::string_view entry) {
    // "://" after a valid scheme chooses the URL reading; anything else is read as an entry.
    const std::size_t schemeLength = SchemeLength(entry);
    Result<ServerAddress> address =
        schemeLength != std::string_view::npos ? ParseUrl(entry, schemeLength) : ParseEntry(entry);
    if (!address)
        return address;
    // Decoded escapes may hold CR, LF or NUL, so the check runs on the final fields, after
    // parsing.
    if (Status sendable = CheckSendable(*address); !sendable)
        return sendable.error();
    return address;
}

Result<std::string> FormatServerAddress(const ServerAddress& address) {
    if (Status sendable = CheckSendable(address); !sendable)
        return sendable.error();
    if (address.host.empty())
        return Invalid("The FTP server address has no host name.");
    if (!address.startDirectory.empty() && address.startDirectory.front() != '/')
        return Invalid("The start folder " + Quoted(address.startDirectory) +
                       " does not begin with \"/\".");
    if (!address.hasPassword && !address.password.empty())
        return Invalid("A password is set but not marked as given.");

    // Whatever is written is read back first: a form that would read differently is no form.
    if (address.tls == TlsMode::Auto) {
        if (Result<std::string> entry = Verified(EntryWithoutScheme(address), address))
            return entry;
    } else if (Result<std::string> url = Verified(ServerUrl(address, true), address)) {
        return url;
    }

    // When no form reads back, a plain ftp URL decides the message. If even that fails, the host
    // itself is at fault; otherwise the scheme-less form could not carry the user, password or
    // folder.
    ServerAddress asUrl = address;
    asUrl.tls = TlsMode::PlainOnly;
    if (!Verified(ServerUrl(asUrl, true), asUrl))
        return Invalid(Quoted(address.host) + " is not a host name or address.");
    return Invalid("This user name, password or start folder can't be written without a "
                   "scheme. Choose \"Require explicit TLS\", \"Implicit TLS\" or \"Plain FTP "
                   "only\", or leave out \":\", \"/\" and \"@\".");
}

// The host field may carry ":port" and "/folder" but not a scheme; the mode comes from its own
// field.
Result<ServerAddress> ServerAddressFromFields(const ServerFields& fields) {
    if (fields.host.find(kSchemeSeparator) != std::string::npos)
        return Invalid("Type the server's name without \"ftp://\" and choose the encryption "
                       "instead.");
    ServerAddress address;
    address.tls = fields.tls;
    const std::size_t slash = fields.host.find('/');
    Result<HostAndPort> host = ReadHostText(std::string_view(fields.host).substr(0, slash), false);
    if (!host)
        return host.error();
    address.host = std::move(host->host);
    if (slash != std::string::npos)
        address.startDirectory = fields.host.substr(slash);
    // A port given in both places must agree. For example, host "h:2121" with port field 21 fails,
    // while equal values, or 0 on either side, pass.
    if (fields.port != 0 && host->port != 0 && fields.port != host->port)
        return Invalid("The port is given twice, as " + std::to_string(host->port) + " and " +
                       std::to_string(fields.port) + ".");
    address.port = fields.port != 0 ? fields.port : host->port;
    // The default port needs no mention: the entry then stays in the form it always had.
    if (address.port == DefaultPort(address.tls))
        address.port = 0;
    // "anonymous" counts like an empty name, so no user and no password are stored. Any other user
    // gets the typed password, or kDefaultPassword when none was typed, and hasPassword is set in
    // both cases.
    if (!fields.user.empty() && fields.user != "anonymous") {
        address.user = fields.user;
        address.password =
            fields.password.empty() ? std::string(kDefaultPassword) : fields.password;
        address.hasPassword = true;
    }
    if (Status sendable = CheckSendable(address); !sendable)
        return sendable.error();
    return address;
}

// A field error stops before formatting; a formatting error explains why the fields make no entry.
Result<std::string> ComposeServerAddress(const ServerFields& fields) {
    Result<ServerAddress> address = ServerAddressFromFields(fields);
    if (!address)
        return address.error();
    return FormatServerAddress(*address);
}

// Leaves out the password and the start folder, an anonymous user, and a port equal to the mode's
// default. User and host have their control characters escaped.
std::string ServerDisplayText(const ServerAddress& address) {
    std::string text;
    if (!address.user.empty() && address.user != "anonymous")
        text = WithControlsEscaped(address.user) + "@";
    text += WithControlsEscaped(HostForText(address.host, false));
    if (address.port != 0 && address.port != DefaultPort(address.tls))
        text += ":" + std::to_string(address.port);
    return text;
}

// Auto and PlainOnly both give "ftp", and ParseUrl reads "ftp" back as PlainOnly; for that reason
// FormatServerAddress writes Auto addresses without a scheme.
std::string UrlScheme(TlsMode mode) {
    switch (mode) {
    case TlsMode::RequireExplicit:
        return "ftpes";
    case TlsMode::Implicit:
        return "ftps";
    case TlsMode::Auto:
    case TlsMode::PlainOnly:
        break;
    }
    return "ftp";
}

// With withPassword false, only the user is written. The '@' follows whenever a user or password
// is written.
std::string ServerUrl(const ServerAddress& address, bool withPassword) {
    std::string url = UrlScheme(address.tls) + std::string(kSchemeSeparator);
    const bool password = withPassword && address.hasPassword;
    if (!address.user.empty() || password) {
        url += PercentEncode(address.user, IsUserInfoCharacter);
        if (password)
            url += ":" + PercentEncode(address.password, IsUserInfoCharacter);
        url += "@";
    }
    url += HostForText(address.host, true);
    if (address.port != 0)
        url += ":" + std::to_string(address.port);
    return url + PercentEncode(address.startDirectory, IsPathCharacter);
}

// Removes the text from the ':' up to the '@' and keeps the '@', so "bob:secret@host" becomes
// "bob@host". In a URL only a ':' inside the user info counts. Without a scheme, the first ':' and
// the first '@' after it are used. Text lacking either comes back unchanged.
std::string HidePassword(std::string_view text) {
    std::size_t colon = std::string_view::npos;
    std::size_t at = std::string_view::npos;
    if (const std::size_t schemeLength = SchemeLength(text);
        schemeLength != std::string_view::npos) {
        const std::size_t start = schemeLength + kSchemeSeparator.size();
        const std::size_t authorityEnd = text.find('/', start);
        const std::string_view authority = text.substr(start, authorityEnd - start);
        if (const std::size_t userInfoEnd = authority.rfind('@');
            userInfoEnd != std::string_view::npos) {
            if (const std::size_t c = authority.substr(0, userInfoEnd).find(':');
                c != std::string_view::npos) {
                colon = start + c;
                at = start + userInfoEnd;
            }
        }
    } else if (const std::size_t c = text.find(':'); c != std::string_view::npos) {
        colon = c;
        at = text.find('@', c + 1);
    }
    std::string out(text);
    if (colon != std::string_view::npos && at != std::string_view::npos)
        out.erase(colon, at - colon);
    return out;
}

// Three cases: an entry that does not parse shows its text with the password removed; an entry
// that the parser and SplitServerEntry read alike keeps the name it has always shown; all others
// show ServerDisplayText.
std::string EntryServerText(std::string_view entry) {
    const ServerEntryParts parts = SplitServerEntry(entry);
    const Result<ServerAddress> address = ParseServerAddress(entry);
    std::string text;
    if (!address) {
        text = HidePassword(parts.serverText);
    } else if (address->tls == TlsMode::Auto && address->port == 0 && address->host == parts.host &&
               address->user == parts.user && address->password == parts.password &&
               address->startDirectory == parts.startDirectory) {
        // Read exactly as in the days of the old form only: the old name, less the password.
        // The password may hold the "/" that cuts the old text, so user and host are joined
        // again rather than cut out of it.
        const std::size_t colon = entry.find(':');
        const bool hasPassword =
            colon != std::string_view::npos && entry.find('@', colon + 1) != std::string_view::npos;
        text = hasPassword ? parts.user + "@" + parts.host.substr(0, parts.host.find('/'))
                           : parts.serverText;
    } else {
        text = ServerDisplayText(*address);
    }
    std::string out;
    out.reserve(text.size());
    // Every '/' in the result becomes "%2F", so the returned text holds no '/'.
    for (const char c : text) {
        if (c == '/')
            out += "%2F";
        else
            out += c;
    }
    return out;
}

} // namespace zozevor
