#pragma once
// Pure parsing of what an FTP server says on the control connection: reply lines, the
// passive-mode replies and the current directory reply. No sockets, no state beyond the
// assembler's own.

#include "search/FtpLimits.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zozevor {

// One complete reply: its code and every line as received, without line ends.
struct FtpReply {
    int code = 0;         // 100..599
    std::string text;     // all lines joined by "\r\n", without the final line end
    std::string lastLine; // the closing "NNN text" line

    bool preliminary() const { return code >= 100 && code < 200; }
    bool positive() const { return code >= 200 && code < 400; }
    bool completion() const { return code >= 200 && code < 300; }
};

// Collects control-connection lines into replies, multi-line replies included ("NNN-" up to
// the line that starts with the same "NNN "). Lines longer than maxLine are cut to maxLine
// (the rest up to the line end is dropped) and a reply of more than maxLines lines keeps only
// its first maxLines lines, so a hostile server cannot grow memory without bound.
class FtpReplyAssembler {
public:
    explicit FtpReplyAssembler(std::size_t maxLine = kMaxLineLength,
                               std::size_t maxLines = kMaxReplyLines);
    enum class Step { NeedMore, Complete, Malformed };
    // Feeds one line (line end removed). Complete: reply() holds the finished reply.
    // Malformed: the first line of a reply did not start with three digits.
    Step feedLine(std::string_view line);
    const FtpReply& reply() const { return m_reply; }
    std::size_t maxLine() const { return m_maxLine; }
    // The lines of a multi-line reply seen so far (the STAT listing is read from these).
    const std::string& pendingText() const { return m_reply.text; }

private:
    std::size_t m_maxLine;
    std::size_t m_maxLines;
    std::size_t m_lines = 0;
    bool m_inMultiLine = false;
    FtpReply m_reply;
};

// "229 Entering Extended Passive Mode (|||port|)": the port, or nothing.
std::optional<std::uint16_t> ParseEpsvReply(std::string_view text);

// "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)" with or without parentheses: the port only.
// The address inside is never used: the data connection goes to the control connection's peer.
std::optional<std::uint16_t> ParsePasvReply(std::string_view text);

// "257 "/a ""b"" c" is current directory": the path with doubled quotes undone, or nothing.
std::optional<std::string> ParsePwdReply(std::string_view text);

// True for a path or name that must never be sent in a command: it contains CR, LF or NUL.
bool IsUnsafeForCommand(std::string_view text);

} // namespace zozevor
