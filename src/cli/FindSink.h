#pragma once
// Shows one search on the terminal: progress lines on standard error as they come, rows on
// standard output (as found, or sorted once the run is over). Called from the engine's worker
// threads; each line is written whole, under one lock, and flushed, so a reader of a pipe
// sees it at once and lines of different workers never mix.

#include "cli/RowFormat.h"
#include "results/ResultSort.h"
#include "search/SearchSink.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zozevor::cli {

// What the rows kept for sorting may take: an endless listing must not take all memory.
inline constexpr std::size_t kMaxSortedRows = 1'000'000;
inline constexpr std::size_t kMaxSortedLocationBytes = std::size_t{64} << 20;

class FindSink : public SearchSink {
public:
    // messages: how progress lines are escaped (Ascii for a terminal that is not UTF-8).
    FindSink(std::FILE* rows, std::FILE* messages, std::optional<SortColumn> sort,
             RowStyle style = {}, EscapedCharset messagesCharset = EscapedCharset::Utf8,
             std::size_t maxSortedRows = kMaxSortedRows,
             std::size_t maxSortedLocationBytes = kMaxSortedLocationBytes);
    ~FindSink() override;
    FindSink(const FindSink&) = delete;
    FindSink& operator=(const FindSink&) = delete;

    void appendMessage(RunId run, const SearchMessage& message) override;
    void addResultRow(RunId run, std::size_t server, const std::string& location,
                      std::uint64_t size) override;
    void finishRun(RunId run, const std::vector<ServerOutcome>& outcomes) override;
    // Rows are written in bulk: each folder's as soon as it is searched.
    void folderSearched(RunId run) override;

    // Rows that reach the sink after this are not shown: they belong to a stopped search.
    void markStopped();
    // Readable once finishRun has been called.
    int finishedFd() const { return m_finishedFd; }
    // Readable once a row could not be kept for sorting: the run had better stop.
    int sortFullFd() const { return m_sortFullFd; }
    // After the run: the sorted rows (when sorting) and the final line.
    void writeSummary();
    // Readable once finishRun has been called: whether every server was searched to its end.
    bool everyServerSearched() const;
    // Whether rows were left out because the sort could keep no more.
    bool rowsLeftOut() const;

private:
    struct Row {
        std::string location;
        std::uint64_t size = 0;
        std::uint64_t sizeKey = 0; // what --sort size compares
    };
    void writeRow(std::string_view location, std::uint64_t size);
    void writeMessageLine(const std::string& line);

    std::FILE* m_rows;
    std::FILE* m_messages;
    std::optional<SortColumn> m_sort;
    RowStyle m_style;
    EscapedCharset m_messagesCharset;
    std::size_t m_maxSortedRows;
    std::size_t m_maxSortedLocationBytes;
    mutable std::mutex m_mutex;
    std::vector<Row> m_kept; // only when sorting
    std::size_t m_keptLocationBytes = 0;
    bool m_rowsLeftOut = false;
    std::size_t m_rowCount = 0;
    bool m_stopped = false;
    std::vector<ServerOutcome> m_outcomes;
    int m_finishedFd = -1;
    int m_sortFullFd = -1;
};

} // namespace zozevor::cli
