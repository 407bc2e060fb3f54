#pragma once
// Splits a byte stream into lines, keeping at most maxLine bytes of any line: a hostile peer
// cannot grow memory by never ending a line. One thread at a time.

#include <cstddef>
#include <string>
#include <string_view>

namespace zozevor {

class LineSplitter {
public:
    enum class Ends {
        LfOrCrLf, // listings: Unix servers end their lines with "\n" alone
        CrLfOnly, // the control connection: a bare "\n" is part of the line, since servers
                  // send file names as they are, and a name must not end a reply
    };

    explicit LineSplitter(std::size_t maxLine, Ends ends = Ends::LfOrCrLf);

    // Adds received bytes; call only after nextLine() returned false.
    void append(std::string_view bytes);
    // The next complete line without its line end. cut: the line was longer than maxLine and
    // holds only its first maxLine bytes.
    bool nextLine(std::string& line, bool& cut);
    // At the end of the stream: the last line when it had no line end.
    bool takeUnterminated(std::string& line, bool& cut);
    // Bytes received but not yet split (a line may be complete among them).
    bool hasInput() const { return m_position < m_input.size(); }

private:
    void finishLine(std::string& line, bool& cut);

    std::size_t m_maxLine;
    Ends m_ends;
    std::string m_input;
    std::size_t m_position = 0;
    std::string m_line;       // the line being collected, at most m_maxLine + 1 bytes
    bool m_overflow = false;  // more bytes than that were dropped
    bool m_lastWasCr = false; // the line's last byte so far, kept or dropped, was "\r"
};

} // namespace zozevor
