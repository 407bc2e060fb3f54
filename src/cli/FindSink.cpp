#include "cli/FindSink.h"

#include "results/FileCategory.h"
#include "results/SizeText.h"
#include "search/Messages.h"

#include <algorithm>
#include <sys/eventfd.h>
#include <unistd.h>

namespace zozevor::cli {

FindSink::FindSink(std::FILE* rows, std::FILE* messages, std::optional<SortColumn> sort)
    : m_rows(rows), m_messages(messages), m_sort(sort),
      m_finishedFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

FindSink::~FindSink() {
    if (m_finishedFd >= 0)
        ::close(m_finishedFd);
}

void FindSink::appendMessage(RunId, const SearchMessage& message) {
    const std::string& line = message.text;
    std::lock_guard lock(m_mutex);
    std::fwrite(line.data(), 1, line.size(), m_messages);
    std::fputc('\n', m_messages);
    std::fflush(m_messages);
}

void FindSink::addResultRow(RunId, const std::string& location, std::uint64_t size) {
    std::lock_guard lock(m_mutex);
    if (m_stopped)
        return;
    ++m_rowCount;
    if (m_sort)
        m_kept.push_back(Row{location, size, FormatSizeText(size)});
    else
        writeRow(Row{location, size, FormatSizeText(size)});
}

void FindSink::finishRun(RunId, const std::vector<ServerOutcome>& outcomes) {
    {
        std::lock_guard lock(m_mutex);
        m_outcomes = outcomes;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_finishedFd, &one, sizeof one);
}

void FindSink::markStopped() {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
}

void FindSink::writeSummary() {
    std::lock_guard lock(m_mutex);
    if (m_sort) {
        // The size texts, not the sizes, are what a click on the header sorts by.
        const SortColumn column = *m_sort;
        std::stable_sort(m_kept.begin(), m_kept.end(), [column](const Row& a, const Row& b) {
            return CompareResultRows(a.location, a.sizeText, b.location, b.sizeText, column) < 0;
        });
        for (const Row& row : m_kept)
            writeRow(row);
    }
    const std::string line = messages::searchFinished(m_rowCount);
    std::fwrite(line.data(), 1, line.size(), m_messages);
    std::fputc('\n', m_messages);
    std::fflush(m_messages);
}

bool FindSink::everyServerSearched() const {
    std::lock_guard lock(m_mutex);
    return std::all_of(m_outcomes.begin(), m_outcomes.end(),
                       [](ServerOutcome outcome) { return outcome == ServerOutcome::Searched; });
}

void FindSink::writeRow(const Row& row) {
    std::string line = row.location;
    line += '\t';
    line += row.sizeText;
    line += '\t';
    line += FileCategoryName(ResultRowCategory(row.location, row.size));
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), m_rows);
    std::fflush(m_rows);
}

} // namespace zozevor::cli
