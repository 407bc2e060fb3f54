#include "search/ListingParser.h"

#include "common/AsciiText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace zozevor {
namespace {

using Kind = ListingLine::Kind;
constexpr std::size_t npos = std::string_view::npos;

// A "\r" at the very end is what is left of a "\r\n" line end split at "\n" alone. A "\r"
// anywhere else is kept: it belongs to the name as the server sent it.
std::string_view DropCarriageReturn(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

// Plain decimal digits; nothing on any other byte. A size beyond 64 bits is the largest we
// can hold: dropping the file would hide it, and it is surely large.
std::optional<std::uint64_t> ParseSize(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        value = value > (largest - digit) / 10 ? largest : value * 10 + digit;
    }
    return value;
}

bool IsSelfOrParentName(std::string_view name) {
    return name == "." || name == "..";
}

ListingLine MakeEntry(std::string_view name, std::uint64_t size, bool isDirectory, bool isLink,
                      std::string_view uniqueId) {
    if (name.empty())
        return {};
    if (IsSelfOrParentName(name))
        return {Kind::SelfOrParent, {}};
    ListingLine line;
    line.kind = Kind::Entry;
    line.entry.name.assign(name);
    line.entry.size = size;
    line.entry.isDirectory = isDirectory && !isLink;
    line.entry.isLink = isLink;
    line.entry.uniqueId.assign(uniqueId);
    return line;
}

// Splits text at the first sep; text keeps what follows it (empty when sep is missing).
std::string_view TakeUntil(std::string_view& text, char sep) {
    const std::size_t at = text.find(sep);
    const std::string_view head = text.substr(0, at);
    text = at == npos ? std::string_view() : text.substr(at + 1);
    return head;
}

// ---- Unix "ls -l" ----

// "drwxr-xr-x", optionally followed by one marker: "+" (ACL), "@" (extended attributes) or
// "." (security context).
bool IsUnixMode(std::string_view field) {
    constexpr std::string_view kTypes = "-bcdDlnps";
    constexpr std::string_view kPermissions = "-rwxsStTlL";
    if (field.size() < 10 || field.size() > 11)
        return false;
    if (kTypes.find(field[0]) == npos)
        return false;
    for (std::size_t i = 1; i < 10; ++i) {
        if (kPermissions.find(field[i]) == npos)
            return false;
    }
    return field.size() == 10 || field[10] == '+' || field[10] == '@' || field[10] == '.';
}

bool IsMonth(std::string_view field) {
    constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    for (const std::string_view month : kMonths) {
        if (EqualsIgnoringCase(field, month))
            return true;
    }
    return false;
}

// "1" to "31"; "12." as some locales write the day before the month.
bool IsDayOfMonth(std::string_view field) {
    if (!field.empty() && field.back() == '.')
        field.remove_suffix(1);
    if (field.empty() || field.size() > 2 || !IsAllDigits(field))
        return false;
    const int day = field.size() == 1 ? field[0] - '0' : (field[0] - '0') * 10 + (field[1] - '0');
    return day >= 1 && day <= 31;
}

// "2020" for older entries, "16:00" or "9:05" for recent ones.
bool IsYearOrTime(std::string_view field) {
    if (field.size() == 4 && IsAllDigits(field))
        return true;
    const std::size_t colon = field.find(':');
    if (colon == npos || colon == 0 || colon > 2)
        return false;
    return IsAllDigits(field.substr(0, colon)) && field.size() - colon - 1 == 2 &&
           IsAllDigits(field.substr(colon + 1));
}

// A device file shows "major, minor" (or "major,minor") where others show the size: the
// number of columns that takes, or 0 when column is no such pair.
std::size_t DeviceColumns(std::string_view column, std::string_view next) {
    const std::size_t comma = column.find(',');
    if (comma == npos || !IsAllDigits(column.substr(0, comma)))
        return 0;
    if (comma + 1 < column.size())
        return IsAllDigits(column.substr(comma + 1)) ? 1 : 0;
    return IsAllDigits(next) ? 2 : 0;
}

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The columns between the mode and the name: links, owner, group, size (two for a device),
// three for the date. A dozen leaves room for servers that add a column or two.
constexpr std::size_t kMaxHeaderColumns = 12;

ListingLine ParseUnixLine(std::string_view line) {
    std::size_t pos = line.find(' ');
    if (pos == npos || !IsUnixMode(line.substr(0, pos)))
        return {};
    const char type = line[0];

    std::array<Span, kMaxHeaderColumns> columns;
    std::size_t count = 0;
    while (count < columns.size()) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        if (pos == line.size())
            break;
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        columns[count++] = {pos, end};
        pos = end;
    }
    auto column = [&](std::size_t i) {
        return line.substr(columns[i].begin, columns[i].end - columns[i].begin);
    };

    // Owner and group are optional and may be numbers, so the columns are not counted from the
    // left: the first size column followed by three date columns marks the end of the header.
    for (std::size_t k = 0; k < count; ++k) {
        std::uint64_t size = 0;
        std::size_t date = k + 1;
        if (const auto value = ParseSize(column(k))) {
            size = *value;
        } else if (const std::size_t taken =
                       DeviceColumns(column(k), k + 1 < count ? column(k + 1) : "")) {
            date = k + taken;
        } else {
            continue;
        }
        if (date + 2 >= count)
            return {};
        const std::string_view first = column(date);
        const std::string_view second = column(date + 1);
        const bool monthFirst = IsMonth(first) && IsDayOfMonth(second);
        const bool dayFirst = IsDayOfMonth(first) && IsMonth(second);
        if ((!monthFirst && !dayFirst) || !IsYearOrTime(column(date + 2)))
            continue;

        // ls separates the name from the year or time by exactly one space; any further
        // spaces belong to the name.
        const std::size_t nameStart = columns[date + 2].end + 1;
        if (nameStart >= line.size())
            return {};
        std::string_view name = line.substr(nameStart);
        const bool isLink = type == 'l';
        if (isLink) {
            if (const std::size_t arrow = name.find(" -> "); arrow != npos)
                name = name.substr(0, arrow);
        }
        return MakeEntry(name, size, type == 'd', isLink, {});
    }
    return {};
}

// ---- DOS / IIS ----

// "12-01-20", "01-16-2002"; "/" between the parts as well.
bool IsDosDate(std::string_view field) {
    std::size_t i = 0;
    for (int part = 0; part < 3; ++part) {
        const std::size_t start = i;
        while (i < field.size() && IsDigit(field[i]))
            ++i;
        const std::size_t digits = i - start;
        if (part < 2) {
            if (digits < 1 || digits > 2 || i == field.size() ||
                (field[i] != '-' && field[i] != '/'))
                return false;
            ++i;
        } else if ((digits != 2 && digits != 4) || i != field.size()) {
            return false;
        }
    }
    return true;
}

bool IsAmPm(std::string_view text) {
    return EqualsIgnoringCase(text, "am") || EqualsIgnoringCase(text, "pm");
}

// "10:30AM", "10:30PM" or the 24-hour "22:30".
bool IsDosTime(std::string_view field) {
    if (field.size() >= 2 && IsAmPm(field.substr(field.size() - 2)))
        field.remove_suffix(2);
    return field.find(':') != npos && IsYearOrTime(field);
}

// Moves pos over spaces; the field that starts there ends at the next space.
std::string_view NextField(std::string_view line, std::size_t& pos) {
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    const std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ')
        ++pos;
    return line.substr(start, pos - start);
}

ListingLine ParseDosLine(std::string_view line) {
    std::size_t pos = 0;
    if (!IsDosDate(NextField(line, pos)) || !IsDosTime(NextField(line, pos)))
        return {};
    std::string_view sizeColumn = NextField(line, pos);
    if (IsAmPm(sizeColumn))
        sizeColumn = NextField(line, pos);
    const bool isDirectory = EqualsIgnoringCase(sizeColumn, "<dir>");
    std::uint64_t size = 0;
    if (!isDirectory) {
        const auto value = ParseSize(sizeColumn);
        if (!value)
            return {};
        size = *value;
    }
    // The name is aligned in a column of its own: every space before it is padding.
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    return MakeEntry(line.substr(pos), size, isDirectory, false, {});
}

// ---- EPLF: "+fact,fact,\tname" ----

ListingLine ParseEplfLine(std::string_view line) {
    const std::size_t tab = line.find('\t');
    if (tab == npos)
        return {};
    std::string_view facts = line.substr(1, tab - 1);
    bool isDirectory = false;
    std::uint64_t size = 0;
    std::string_view uniqueId;
    while (!facts.empty()) {
        const std::string_view fact = TakeUntil(facts, ',');
        if (fact == "/") {
            isDirectory = true;
        } else if (fact.size() > 1 && fact[0] == 's') {
            if (const auto value = ParseSize(fact.substr(1)))
                size = *value;
        } else if (fact.size() > 1 && fact[0] == 'i') {
            uniqueId = fact.substr(1);
        }
    }
    return MakeEntry(line.substr(tab + 1), size, isDirectory, false, uniqueId);
}

struct MlsdFacts {
    bool valid = false; // the line has facts and a name after them
    bool isDirectory = false;
    bool isLink = false;
    bool isSelfOrParent = false;
    std::optional<std::uint64_t> size;
    std::optional<std::uint64_t> directorySize;
    std::string_view uniqueId;
    std::string_view name;
};

MlsdFacts ReadMlsdFacts(std::string_view line) {
    MlsdFacts read;
    line = DropCarriageReturn(line);
    // Every fact ends in ";" and one space follows the last: the first "; " ends the facts
    // even when the name holds spaces, ";" or "=", and even when a fact's value holds a space
    // (a link target, as some servers give it in "type=OS.unix=slink:..."). Without "; ",
    // the first space ends them.
    const std::size_t afterFacts = line.find("; ");
    const std::size_t space = afterFacts != npos ? afterFacts + 1 : line.find(' ');
    if (space == npos)
        return read;
    std::string_view facts = line.substr(0, space);
    read.name = line.substr(space + 1);
    // Words without a single fact are no facts: such a line is no MLSD line, and its words
    // are not a file's name. (No facts at all, " name", is allowed.)
    if (read.name.empty() || (!facts.empty() && facts.find('=') == npos))
        return read;
    read.valid = true;
    while (!facts.empty()) {
        std::string_view value = TakeUntil(facts, ';');
        const std::string_view fact = TakeUntil(value, '=');
        if (EqualsIgnoringCase(fact, "type")) {
            if (EqualsIgnoringCase(value, "dir")) {
                read.isDirectory = true;
            } else if (EqualsIgnoringCase(value, "cdir") || EqualsIgnoringCase(value, "pdir")) {
                read.isSelfOrParent = true;
            } else if (StartsWithIgnoringCase(value, "os.unix=slink") ||
                       StartsWithIgnoringCase(value, "os.unix=symlink")) {
                read.isLink = true;
            }
        } else if (EqualsIgnoringCase(fact, "size")) {
            read.size = ParseSize(value);
        } else if (EqualsIgnoringCase(fact, "sizd")) {
            read.directorySize = ParseSize(value);
        } else if (EqualsIgnoringCase(fact, "unique")) {
            read.uniqueId = value;
        }
    }
    return read;
}

} // namespace

ListingLine ParseMlsdLine(std::string_view line) {
    const MlsdFacts read = ReadMlsdFacts(line);
    if (!read.valid)
        return {};
    if (read.isSelfOrParent)
        return {Kind::SelfOrParent, {}};
    return MakeEntry(read.name, read.size ? *read.size : read.directorySize.value_or(0),
                     read.isDirectory, read.isLink, read.uniqueId);
}

std::string MlstUniqueId(std::string_view line) {
    const MlsdFacts read = ReadMlsdFacts(line);
    return read.valid ? std::string(read.uniqueId) : std::string();
}

ListingLine ParseListLine(std::string_view line) {
    line = DropCarriageReturn(line);
    if (line.empty())
        return {};
    if (line[0] == '+')
        return ParseEplfLine(line);
    if (IsDigit(line[0]))
        return ParseDosLine(line);
    return ParseUnixLine(line);
}

} // namespace zozevor
