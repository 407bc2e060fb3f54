/*
 * Writes kept listings as JSON lines and reads them back. AppendKeptListingLines turns each entry
 * of a listing into one object line, building a shared prefix per directory and formatting the
 * directory's listing time with FormatUtcTime. WriteKeptListingFile joins all listings' lines and
 * writes them in one atomic step. Reading goes through KeptListingReader: feed cuts incoming bytes
 * into lines and bounds each line's length, takeLine parses one line with ObjectParser and adds it
 * to its server's listing, and finish takes a last line without an end, shrinks every listing and
 * hands back the result with its counts. ReadKeptListingFile and ParseKeptListingLines both drive
 * one reader through feed and then finish.
 */
#include "search/KeptListingFile.h"

#include "common/AtomicFile.h"
#include "common/EscapedText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace zozevor {

namespace {

void AppendJsonString(std::string& out, std::string_view bytes) {
    out += JsonString(bytes, EscapedCharset::Utf8);
}

// Any type other than Directory or Link is written as "file", the one name takeLine maps back to
// KeptEntryType::File.
const char* TypeName(KeptEntryType type) {
    switch (type) {
    case KeptEntryType::Directory:
        return "directory";
    case KeptEntryType::Link:
        return "link";
    case KeptEntryType::File:
        break;
    }
    return "file";
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (civil calendar arithmetic).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Counting years from March puts the leap day at a year's end, so January and February belong
    // to the year before; eras of 400 years (146097 days each) make negative years work the same
    // way. For 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
    // 135080 - 719468 gives 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: shift to the March-based count, find the 400-year era and the day
// within it, then the year, the day of the year and the month; m <= 2 moves January and February
// back into their civil year. Day 0 gives 1970, 1, 1.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// A reader of one JSON object whose values are strings, numbers, true, false or null.
class ObjectParser {
public:
    // Holds a view only, so the text must outlive the parser; takeLine parses within one
    // expression.
    explicit ObjectParser(std::string_view text) : m_text(text) {}

    // Each field stays empty until its key is met; a value of the wrong kind or a second
    // occurrence fails the parse instead of filling it.
    struct Fields {
        std::optional<std::string> server, path, name, type, time;
        std::optional<std::uint64_t> size;
    };

    // Accepts exactly one object and nothing after it but whitespace: both ways of closing go
    // through atEnd, so any text after the closing brace makes the line bad. Keys are compared
    // exactly, case included.
    bool parse(Fields& fields) {
        skipSpace();
        if (!eat('{'))
            return false;
        skipSpace();
        if (eat('}'))
            return atEnd();
        for (;;) {
            std::string key;
            skipSpace();
            if (!string(key))
                return false;
            skipSpace();
            if (!eat(':'))
                return false;
            skipSpace();
            // Keys with string values point at the field they fill; size is read as a number, and
            // the value of any other key is skipped so that lines with extra fields still read.
            std::optional<std::string>* text = key == "server" ? &fields.server
                                               : key == "path" ? &fields.path
                                               : key == "name" ? &fields.name
                                               : key == "type" ? &fields.type
                                               : key == "time" ? &fields.time
                                                               : nullptr;
            if (text != nullptr) {
                std::string value;
                if (text->has_value() || !string(value))
                    return false; // a field twice is as unclear as a wrong one
                *text = std::move(value);
            } else if (key == "size") {
                std::uint64_t value = 0;
                if (fields.size.has_value() || !unsignedNumber(value))
                    return false;
                fields.size = value;
            } else if (!skipValue()) {
                return false;
            }
            skipSpace();
            if (eat('}'))
                return atEnd();
            if (!eat(','))
                return false;
        }
    }

private:
    bool atEnd() {
        skipSpace();
        return m_at == m_text.size();
    }
    void skipSpace() {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' ||
                                        m_text[m_at] == '\r' || m_text[m_at] == '\n'))
            ++m_at;
    }
    bool eat(char c) {
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }
    // Reads exactly four hex digits of either case; "00e9" gives 0xe9.
    bool hex4(unsigned& unit) {
        if (m_at + 4 > m_text.size())
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<unsigned>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }
    // Encodes a code point in one to four bytes; 0xe9 becomes 0xc3 0xa9. Callers pass at most
    // 0x10ffff, the largest a surrogate pair yields.
    static void appendUtf8(std::string& out, unsigned point) {
        if (point < 0x80) {
            out += static_cast<char>(point);
        } else if (point < 0x800) {
            out += static_cast<char>(0xc0 | (point >> 6));
            out += static_cast<char>(0x80 | (point & 0x3f));
        } else if (point < 0x10000) {
            out += static_cast<char>(0xe0 | (point >> 12));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (point & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (point >> 18));
            out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (point & 0x3f));
        }
    }
    // Appends the decoded string to out without clearing it; raw bytes below 0x20 and unknown
    // escapes fail, while bytes of 0x80 and above pass through as they are.
    bool string(std::string& out) {
        if (!eat('"'))
            return false;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"')
                return true;
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_at >= m_text.size())
                return false;
            switch (m_text[m_at++]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                unsigned unit = 0;
                if (!hex4(unit))
                    return false;
                if (unit >= 0xd800 && unit <= 0xdbff) {
                    unsigned low = 0;
                    if (!eat('\\') || !eat('u') || !hex4(low) || low < 0xdc00 || low > 0xdfff)
                        return false;
                    appendUtf8(out, 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                } else if (unit >= 0xdc80 && unit <= 0xdcff) {
                    out += static_cast<char>(unit & 0xff); // a byte that was not UTF-8
                } else if (unit >= 0xdc00 && unit <= 0xdfff) {
                    return false;
                } else {
                    appendUtf8(out, unit);
                }
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }
    // Plain decimal digits only: a sign, fraction or exponent is left unread, so parse then fails
    // at the next character. "0" is taken but "007" is not, and a value above 18446744073709551615
    // fails before it wraps.
    bool unsignedNumber(std::uint64_t& value) {
        const std::size_t start = m_at;
        value = 0;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9') {
            const auto digit = static_cast<std::uint64_t>(m_text[m_at] - '0');
            if (value > (UINT64_MAX - digit) / 10)
                return false;
            value = value * 10 + digit;
            ++m_at;
        }
        const std::size_t digits = m_at - start;
        return digits > 0 && (digits == 1 || m_text[start] != '0');
    }
    // Skips a string, true, false, null or a number; words are matched as prefixes, so in "nullx"
    // the x is left and fails the parse at the separator.
    bool skipValue() {
        std::string ignored;
        if (m_at < m_text.size() && m_text[m_at] == '"')
            return string(ignored);
        for (std::string_view word : {"true", "false", "null"}) {
            if (m_text.substr(m_at, word.size()) == word) {
                m_at += word.size();
                return true;
            }
        }
        // A number, as JSON writes one.
        eat('-');
        // After an optional minus sign at least one digit is needed; leading zeros pass here since
        // the value is not kept.
        if (!digits())
            return false;
        if (eat('.') && !digits())
            return false;
        if (eat('e') || eat('E')) {
            if (!eat('+'))
                eat('-');
            if (!digits())
                return false;
        }
        return true;
    }
    bool digits() {
        const std::size_t start = m_at;
        while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
            ++m_at;
        return m_at > start;
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

} // namespace

// C++ division truncates toward zero, so a negative remainder is moved into the day before: -1
// gives day -1 and 86399 seconds, written 1969-12-31T23:59:59Z.
std::string FormatUtcTime(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(days, year, month, day);
    char text[64];
    // The year is written with at least four digits, while ParseUtcTime takes exactly four, so
    // times round-trip for years 0 to 9999.
    std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02u:%02u:%02uZ",
                  static_cast<long long>(year), month, day, static_cast<unsigned>(rest / 3600),
                  static_cast<unsigned>(rest / 60 % 60), static_cast<unsigned>(rest % 60));
    return text;
}

bool ParseUtcTime(std::string_view text, std::int64_t& seconds) {
    // Exactly YYYY-MM-DDTHH:MM:SSZ: what the writer gives.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return false;
    // Reads a fixed run of digits; any other character, a sign included, fails the whole time.
    const auto number = [&](std::size_t at, std::size_t length, unsigned& value) {
        value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            value = value * 10 + static_cast<unsigned>(text[i] - '0');
        }
        return true;
    };
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second))
        return false;
    // Only each field's own range is checked, not the date as a whole.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return false;
    // "1970-01-02T00:00:01Z" gives 1 * 86400 + 1 = 86401.
    seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    return true;
}

// The server is escaped once per listing and each directory's prefix and closing part once per
// directory, so each entry adds only its name, size and type. A directory without entries adds no
// line, and takenAt is not written: the reader takes it from the server's first line.
void AppendKeptListingLines(const KeptListing& listing, std::string& out) {
    std::string server;
    AppendJsonString(server, listing.serverText());
    for (const KeptDirectory& directory : listing.directories()) {
        // What every line of the directory shares, built once.
        std::string head = "{\"server\":" + server + ",\"path\":";
        AppendJsonString(head, directory.path);
        head += ",\"name\":";
        // tail closes the quoted type name and carries the directory's time, shared by all of its
        // lines.
        const std::string tail = "\",\"time\":\"" + FormatUtcTime(directory.listedAt) + "\"}\n";
        for (std::size_t i = 0; i < directory.entryCount; ++i) {
            const KeptEntry& entry = listing.entries()[directory.firstEntry + i];
            out += head;
            AppendJsonString(out, listing.name(entry));
            out += ",\"size\":";
            out += std::to_string(entry.size);
            out += ",\"type\":\"";
            out += TypeName(entry.type);
            out += tail;
        }
    }
}

// The whole file is built in memory, with null listings skipped, before the single atomic write.
Status WriteKeptListingFile(const std::string& path,
                            const std::vector<std::shared_ptr<const KeptListing>>& listings) {
    std::string bytes;
    for (const std::shared_ptr<const KeptListing>& listing : listings)
        if (listing)
            AppendKeptListingLines(*listing, bytes);
    return WriteFileAtomically(path, bytes);
}

// A line may arrive over several calls: each piece up to a "\n" is added to m_line until the line
// would pass maxLineBytes; then its bytes are freed and the rest up to the next "\n" is skipped,
// so one line never holds more than the limit. A "\r" before "\n" stays in the line, where the
// parser takes it as whitespace.
void KeptListingReader::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (!m_lineTooLong) {
            if (m_line.size() + piece.size() > m_limits.maxLineBytes) {
                m_lineTooLong = true;
                m_line.clear();
                m_line.shrink_to_fit();
            } else {
                m_line.append(piece);
            }
        }
        if (end == std::string_view::npos)
            return;
        // A line that grew too long is counted once, when its end is seen.
        if (m_lineTooLong)
            ++m_read.badLines;
        else
            takeLine(m_line);
        m_line.clear();
        m_lineTooLong = false;
        bytes.remove_prefix(end + 1);
    }
}

// Takes a last line that had no "\n" and shrinks each listing to what it holds; m_servers is
// cleared because its indexes refer to the listings handed back.
KeptListingsRead KeptListingReader::finish() {
    if (m_lineTooLong)
        ++m_read.badLines;
    else if (!m_line.empty())
        takeLine(m_line);
    m_line.clear();
    m_lineTooLong = false;
    for (const std::shared_ptr<KeptListing>& listing : m_read.listings)
        listing->shrink();
    m_servers.clear();
    return std::move(m_read);
}

// A line is bad when it does not parse, lacks server, path, name or type, has a time in any other
// form, or has a type other than the three names; a missing size or time gives 0.
void KeptListingReader::takeLine(std::string_view line) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos)
        return; // an empty line is no entry, and no fault either
    ObjectParser::Fields fields;
    std::int64_t listedAt = 0;
    if (!ObjectParser(line).parse(fields) || !fields.server || !fields.path || !fields.name ||
        !fields.type || (fields.time && !ParseUtcTime(*fields.time, listedAt))) {
        ++m_read.badLines;
        return;
    }
    KeptEntryType type = KeptEntryType::File;
    if (*fields.type == "directory")
        type = KeptEntryType::Directory;
    else if (*fields.type == "link")
        type = KeptEntryType::Link;
    else if (*fields.type != "file") {
        ++m_read.badLines;
        return;
    }
    const std::size_t bytes = fields.name->size() + fields.path->size();
    // Limits apply to good lines only, and each line counts its path again even when it continues
    // the open directory. Once maxEntries lines are read every further good line is left; a line
    // too big for the remaining bytes is left while smaller ones after it may still be read.
    if (m_read.lines >= m_limits.kept.maxEntries || m_bytes + bytes > m_limits.kept.maxBytes) {
        ++m_read.linesLeft;
        return;
    }
    ++m_read.lines;
    m_bytes += bytes;
    // A server's first line creates its listing, with that line's time as takenAt; later lines
    // find it by index, so lines of different servers may be interleaved.
    const auto [at, added] = m_servers.try_emplace(*fields.server, m_read.listings.size());
    if (added)
        m_read.listings.push_back(std::make_shared<KeptListing>(*fields.server, listedAt));
    KeptListing& listing = *m_read.listings[at->second];
    // A new directory starts whenever the path differs from that server's last one, so a path seen
    // again after another gives a second directory of that path; the directory keeps its first
    // line's time.
    if (listing.directories().empty() || listing.directories().back().path != *fields.path)
        listing.beginDirectory(std::move(*fields.path), listedAt);
    listing.addEntry(*fields.name, fields.size.value_or(0), type);
}

KeptListingsRead ParseKeptListingLines(std::string_view text, KeptListingReadLimits limits) {
    KeptListingReader reader(limits);
    reader.feed(text);
    return reader.finish();
}

Result<KeptListingsRead> ReadKeptListingFile(const std::string& path,
                                             KeptListingReadLimits limits) {
    // Reads in 64 KiB pieces; a short read ends the loop at end of file or on error, and ferror
    // tells the two apart. errno is saved before fclose, which may change it.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return Error::fromErrno(Error::Code::Io, errno);
    KeptListingReader reader(limits);
    std::string buffer(std::size_t{1} << 16, '\0');
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
        reader.feed(std::string_view(buffer.data(), got));
        if (got < buffer.size())
            break;
    }
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed)
        return Error::fromErrno(Error::Code::Io, error);
    return reader.finish();
}

} // namespace zozevor
