#include "search/FtpReplies.h"

#include <algorithm>

namespace zozevor {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reply codes run from 100 to 599; anything else is no FTP reply.
bool StartsWithReplyCode(std::string_view line) {
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && IsDigit(line[1]) &&
           IsDigit(line[2]);
}

// Reads the digits at pos, stopping early once the value is out of every range we accept.
// Returns how many digits were read; value saturates above limit.
std::size_t ReadNumber(std::string_view text, std::size_t& pos, unsigned limit, unsigned& value) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        value = std::min(value * 10 + static_cast<unsigned>(text[pos] - '0'), limit + 1);
        ++pos;
    }
    return pos - start;
}

} // namespace

FtpReplyAssembler::FtpReplyAssembler(std::size_t maxLine, std::size_t maxLines)
    : m_maxLine(maxLine), m_maxLines(maxLines) {}

FtpReplyAssembler::Step FtpReplyAssembler::feedLine(std::string_view line) {
    // A "\r" left at the end is the rest of a "\r\n" split at "\n" alone.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::string_view kept = line.substr(0, std::min(line.size(), m_maxLine));

    auto keep = [this, kept] {
        if (m_lines < m_maxLines) {
            if (m_lines > 0)
                m_reply.text += "\r\n";
            m_reply.text.append(kept);
        }
        ++m_lines;
    };

    if (!m_inMultiLine) {
        // clear() rather than a fresh reply keeps the buffers for the next reply.
        m_reply.code = 0;
        m_reply.text.clear();
        m_reply.lastLine.clear();
        m_lines = 0;
        if (!StartsWithReplyCode(line) || (line.size() > 3 && line[3] != ' ' && line[3] != '-')) {
            // The offending line stays readable so the caller can quote it.
            keep();
            m_reply.lastLine.assign(kept);
            return Step::Malformed;
        }
        m_reply.code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        keep();
        if (line.size() > 3 && line[3] == '-') {
            m_inMultiLine = true;
            return Step::NeedMore;
        }
        m_reply.lastLine.assign(kept);
        return Step::Complete;
    }

    keep();
    // Only the same code followed by a space (or nothing) ends the reply: lines in between
    // may start with any digits, "220-" and even "123 " included.
    const bool closes = line.size() >= 3 && (line.size() == 3 || line[3] == ' ') &&
                        line[0] - '0' == m_reply.code / 100 &&
                        line[1] - '0' == m_reply.code / 10 % 10 &&
                        line[2] - '0' == m_reply.code % 10;
    if (!closes)
        return Step::NeedMore;
    m_inMultiLine = false;
    m_reply.lastLine.assign(kept);
    return Step::Complete;
}

std::optional<std::uint16_t> ParseEpsvReply(std::string_view text) {
    // "(<d><d><d>port<d>)" with any printable delimiter. A digit as delimiter could not be
    // told apart from the port; reading the port's digits greedily refuses it.
    for (std::size_t open = text.find('('); open != npos; open = text.find('(', open + 1)) {
        const std::string_view rest = text.substr(open + 1);
        if (rest.size() < 3)
            return std::nullopt;
        const char delimiter = rest[0];
        if (delimiter < '!' || delimiter > '~' || rest[1] != delimiter || rest[2] != delimiter)
            continue;
        std::size_t pos = 3;
        unsigned port = 0;
        if (ReadNumber(rest, pos, 65535, port) == 0 || pos + 1 >= rest.size() ||
            rest[pos] != delimiter || rest[pos + 1] != ')')
            continue;
        if (port == 0 || port > 65535)
            return std::nullopt;
        return static_cast<std::uint16_t>(port);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> ParsePasvReply(std::string_view text) {
    // Servers differ in what surrounds the six numbers: parentheses, "=", or nothing. The
    // first run of six comma-separated numbers after the code is the one.
    const std::size_t start = StartsWithReplyCode(text) ? 3 : 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (!IsDigit(text[i]) || (i > start && IsDigit(text[i - 1])))
            continue;
        unsigned numbers[6] = {};
        std::size_t pos = i;
        bool complete = true;
        for (int n = 0; n < 6 && complete; ++n) {
            if (n > 0) {
                if (pos >= text.size() || text[pos] != ',') {
                    complete = false;
                    break;
                }
                ++pos;
                while (pos < text.size() && text[pos] == ' ')
                    ++pos;
            }
            const std::size_t digits = ReadNumber(text, pos, 255, numbers[n]);
            complete = digits > 0;
            if (digits > 3)
                numbers[n] = 256; // "0001" is no byte value either
        }
        if (!complete)
            continue;
        for (const unsigned number : numbers) {
            if (number > 255)
                return std::nullopt;
        }
        const unsigned port = numbers[4] * 256 + numbers[5];
        if (port == 0)
            return std::nullopt;
        return static_cast<std::uint16_t>(port);
    }
    return std::nullopt;
}

std::optional<std::string> ParsePwdReply(std::string_view text) {
    const std::size_t open = text.find('"');
    if (open == npos)
        return std::nullopt;
    std::string path;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n')
            return std::nullopt; // the path never spans lines: the closing quote is missing
        if (c != '"') {
            path += c;
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            path += '"';
            ++i;
        } else {
            if (path.empty())
                return std::nullopt;
            return path;
        }
    }
    return std::nullopt;
}

bool IsUnsafeForCommand(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != npos;
}

} // namespace zozevor
