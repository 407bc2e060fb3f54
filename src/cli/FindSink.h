#pragma once
// Shows one search on the terminal: progress lines on standard error as they come, rows on
// standard output (as found, or sorted once the run is over). Called from the engine's worker
// threads; each line is written whole, under one lock, and flushed, so a reader of a pipe
// sees it at once and lines of different workers never mix.

#include "results/ResultSort.h"
#include "search/SearchSink.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zozevor::cli {

class FindSink : public SearchSink {
public:
    FindSink(std::FILE* rows, std::FILE* messages, std::optional<SortColumn> sort);
    ~FindSink() override;
    FindSink(const FindSink&) = delete;
    FindSink& operator=(const FindSink&) = delete;

    void appendMessage(RunId run, const SearchMessage& message) override;
    void addResultRow(RunId run, const std::string& location, std::uint64_t size) override;
    void finishRun(RunId run, const std::vector<ServerOutcome>& outcomes) override;

    // Rows that reach the sink after this are not shown: they belong to a stopped search.
    void markStopped();
    // Readable once finishRun has been called.
    int finishedFd() const { return m_finishedFd; }
    // After the run: the sorted rows (when sorting) and the final line.
    void writeSummary();
    // Readable once finishRun has been called: whether every server was searched to its end.
    bool everyServerSearched() const;

private:
    struct Row {
        std::string location;
        std::uint64_t size = 0;
        std::string sizeText;
    };
    void writeRow(const Row& row);

    std::FILE* m_rows;
    std::FILE* m_messages;
    std::optional<SortColumn> m_sort;
    mutable std::mutex m_mutex;
    std::vector<Row> m_kept; // only when sorting
    std::size_t m_rowCount = 0;
    bool m_stopped = false;
    std::vector<ServerOutcome> m_outcomes;
    int m_finishedFd = -1;
};

} // namespace zozevor::cli
