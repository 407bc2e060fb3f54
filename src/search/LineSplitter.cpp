/*
 * Keeps received bytes in m_input and hands out lines one at a time: nextLine scans from
 * m_position for "\n" and copies at most maxLine + 1 bytes of each line into m_line, and
 * finishLine strips a final "\r", marks the line cut when bytes were dropped and resets the
 * per-line state. append discards what was consumed, so m_input holds only unread bytes.
 */
#include "search/LineSplitter.h"

#include <algorithm>
#include <cstring>

namespace zozevor {

LineSplitter::LineSplitter(std::size_t maxLine, Ends ends) : m_maxLine(maxLine), m_ends(ends) {}

void LineSplitter::append(std::string_view bytes) {
    if (m_position == m_input.size()) {
        m_input.assign(bytes);
    } else {
        m_input.erase(0, m_position);
        m_input.append(bytes);
    }
    m_position = 0;
}

// In CrLfOnly mode a "\n" not preceded by "\r" is taken into the line and the scan goes on;
// m_lastWasCr supplies the byte before when that "\r" came in an earlier append.
bool LineSplitter::nextLine(std::string& line, bool& cut) {
    while (m_position < m_input.size()) {
        const char* start = m_input.data() + m_position;
        const std::size_t available = m_input.size() - m_position;
        const auto* end = static_cast<const char*>(std::memchr(start, '\n', available));
        std::size_t length = end != nullptr ? static_cast<std::size_t>(end - start) : available;
        bool endsLine = end != nullptr;
        if (endsLine && m_ends == Ends::CrLfOnly) {
            const bool afterCr = length > 0 ? start[length - 1] == '\r' : m_lastWasCr;
            if (!afterCr) {
                ++length; // the "\n" belongs to the line
                endsLine = false;
            }
        }
        // One byte beyond maxLine is kept so that a "\r" right before "\n" is not taken for
        // an over-long line.
        const std::size_t room = m_maxLine + 1 - m_line.size();
        // With maxLine 5 and "abcde\r\n", m_line takes 6 bytes, the "\r" is stripped and the line
        // is not cut.
        m_line.append(start, std::min(length, room));
        m_overflow = m_overflow || length > room;
        if (length > 0)
            m_lastWasCr = start[length - 1] == '\r';
        m_position += length;
        if (!endsLine)
            continue;
        ++m_position;
        finishLine(line, cut);
        return true;
    }
    return false;
}

bool LineSplitter::takeUnterminated(std::string& line, bool& cut) {
    if (m_line.empty() && !m_overflow)
        return false;
    finishLine(line, cut);
    return true;
}

// The "\r" is stripped only when nothing was dropped, since after an overflow the last byte kept
// is not the line's last.
void LineSplitter::finishLine(std::string& line, bool& cut) {
    if (!m_overflow && !m_line.empty() && m_line.back() == '\r')
        m_line.pop_back();
    cut = m_overflow || m_line.size() > m_maxLine;
    if (m_line.size() > m_maxLine)
        m_line.resize(m_maxLine);
    line.swap(m_line);
    m_line.clear();
    m_overflow = false;
    m_lastWasCr = false;
}

} // namespace zozevor
