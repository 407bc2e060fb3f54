/*
 * Takes rows and progress lines from the engine's worker threads and writes them out under one
 * mutex that guards all of the sink's state. Without sorting, each row is formatted and written as
 * it arrives. With sorting, rows are kept in memory within the row and byte limits, and
 * writeSummary sorts and writes them after the run. Two eventfds let the main thread poll for
 * events: one is signalled by finishRun, and the other when the first row is left out for lack of
 * sort room. Once markStopped has been called, later rows are dropped.
 */
#include "cli/FindSink.h"

#include "results/SizeText.h"
#include "search/Messages.h"

#include <algorithm>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zozevor::cli {

namespace {

// Adds 1 to the eventfd's counter, which makes it readable for poll. The waiter only needs it to
// be readable, so the write's result is ignored.
void wake(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

std::string sortLimitLine(std::size_t rows, std::size_t bytes) {
    return "Too many rows to sort (at most " + std::to_string(rows) + " rows and " +
           std::to_string(bytes >> 20) + " MiB of locations): the search stops, and the rows " +
           "found from here on are left out!";
}

} // namespace

FindSink::FindSink(std::FILE* rows, std::FILE* messages, std::optional<SortColumn> sort,
                   RowStyle style, EscapedCharset messagesCharset, std::size_t maxSortedRows,
                   std::size_t maxSortedLocationBytes)
    : m_rows(rows), m_messages(messages), m_sort(sort), m_style(style),
      m_messagesCharset(messagesCharset), m_maxSortedRows(maxSortedRows),
      m_maxSortedLocationBytes(maxSortedLocationBytes),
      m_finishedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      m_sortFullFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

FindSink::~FindSink() {
    if (m_finishedFd >= 0)
        ::close(m_finishedFd);
    if (m_sortFullFd >= 0)
        ::close(m_sortFullFd);
}

void FindSink::appendMessage(RunId, const SearchMessage& message) {
    const std::string line = FormatMessageLine(message, m_messagesCharset);
    std::lock_guard lock(m_mutex);
    writeMessageLine(line);
}

void FindSink::addResultRow(RunId, std::size_t, const std::string& location, std::uint64_t size) {
    std::lock_guard lock(m_mutex);
    // A stop or a full sort drops every later row, and m_rowCount does not count them.
    if (m_stopped || m_rowsLeftOut)
        return;
    if (!m_sort) {
        ++m_rowCount;
        writeRow(location, size);
        return;
    }
    // The subtraction cannot wrap, because m_keptLocationBytes only ever grows by lengths that
    // passed this test. For example, with a limit of 100, 90 bytes kept and an 11-byte location,
    // 11 > 10, so the row is left out.
    if (m_kept.size() >= m_maxSortedRows ||
        location.size() > m_maxSortedLocationBytes - m_keptLocationBytes) {
        // Setting the flag first means the line and the wake happen once, since the check at the
        // top returns for every later row.
        m_rowsLeftOut = true;
        writeMessageLine(sortLimitLine(m_maxSortedRows, m_maxSortedLocationBytes));
        wake(m_sortFullFd);
        return;
    }
    ++m_rowCount;
    m_keptLocationBytes += location.size();
    // Without --bytes the size texts are shown, and sorted as a click on the window's header
    // sorts them: by the rounded size they stand for.
    const std::uint64_t sizeKey = m_style.bytes ? size : SizeSortKey(FormatSizeText(size));
    m_kept.push_back(Row{location, size, sizeKey});
}

void FindSink::folderSearched(RunId) {
    std::lock_guard lock(m_mutex);
    std::fflush(m_rows);
}

void FindSink::finishRun(RunId, const std::vector<ServerOutcome>& outcomes) {
    {
        std::lock_guard lock(m_mutex);
        std::fflush(m_rows);
        // Copied under the lock, so everyServerSearched reads a whole vector. The wake comes after
        // the lock is released.
        m_outcomes = outcomes;
    }
    wake(m_finishedFd);
}

void FindSink::markStopped() {
    std::lock_guard lock(m_mutex);
    std::fflush(m_rows);
    m_stopped = true;
}

void FindSink::writeSummary() {
    std::lock_guard lock(m_mutex);
    if (m_sort) {
        const SortColumn column = *m_sort;
        if (column == SortColumn::Files) {
            // A stable sort keeps rows that compare equal in the order they were found.
            std::stable_sort(m_kept.begin(), m_kept.end(), [](const Row& a, const Row& b) {
                return CompareResultRows(a.location, {}, b.location, {}, SortColumn::Files) < 0;
            });
        } else {
            // Sizes with the same key, such as two sizes that round to the same text, stay in the
            // order they were found.
            std::stable_sort(m_kept.begin(), m_kept.end(),
                             [](const Row& a, const Row& b) { return a.sizeKey < b.sizeKey; });
        }
        for (const Row& row : m_kept)
            writeRow(row.location, row.size);
    }
    writeMessageLine(messages::searchFinished(m_rowCount));
    std::fflush(m_rows);
}

bool FindSink::everyServerSearched() const {
    std::lock_guard lock(m_mutex);
    // With no outcomes, such as a listing file with no listings, all_of gives true.
    return std::all_of(m_outcomes.begin(), m_outcomes.end(),
                       [](ServerOutcome outcome) { return outcome == ServerOutcome::Searched; });
}

bool FindSink::rowsLeftOut() const {
    std::lock_guard lock(m_mutex);
    return m_rowsLeftOut;
}

void FindSink::writeRow(std::string_view location, std::uint64_t size) {
    const std::string text = FormatRow(m_style, location, size);
    // Flushed by folder, not by row: one write per row was most of a fast walk's time.
    std::fwrite(text.data(), 1, text.size(), m_rows);
}

void FindSink::writeMessageLine(const std::string& line) {
    // Rows found before the line come before it, also where both go to one terminal.
    std::fflush(m_rows);
    std::fwrite(line.data(), 1, line.size(), m_messages);
    std::fputc('\n', m_messages);
    std::fflush(m_messages);
}

} // namespace zozevor::cli
