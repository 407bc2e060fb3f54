// The result list under a flood of rows: 100,000 rows added one by one to the list while it is
// shown, rows arriving from ten worker threads that each wait for their row (as the search's
// workers do), the memory a row costs, and a sort of all rows.
//   us_per_row      window thread's time per added row (budget: 20)
//   max_input_wait_ms  longest an event posted to the window thread waited (budget: 50); on a
//                      shared virtual machine a single stall of the machine shows here, so
//   p99_input_wait_ms  and the number of waits over 50 ms are given too
//   max_paint_gap_ms   longest the shown list went without a repaint while rows arrived
//   bytes_per_row   heap per row beyond the bytes of its location (budget: 250)

#include "results/ResultList.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using zozevor::ResultList;
using zozevor::SortColumn;

constexpr int kRows = 100000;
constexpr int kWorkers = 10;

struct Match {
    std::string location;
    std::uint64_t size;
};

// Locations and sizes shaped like a real search's: a few servers, nested folders, every type.
std::vector<Match> MakeMatches(int count) {
    static const char* const kExtensions[] = {"zip", "mp3", "txt", "exe", "tar.gz", "iso", "c"};
    std::vector<Match> matches;
    matches.reserve(static_cast<std::size_t>(count));
    std::uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < count; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        std::string location = "ftp" + std::to_string(i % 10) + ".example.org/pub/mirror/dir" +
                               std::to_string((i / 50) % 400) + "/file-" + std::to_string(i) + "." +
                               kExtensions[(seed >> 33) % 7];
        const std::uint64_t size =
            (seed >> 40) % 97 == 0 ? 0xFFFFFFFFull : (seed >> 20) % (1ull << 33);
        matches.push_back({std::move(location), size});
    }
    return matches;
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void ShowList(ResultList& list) {
    list.resize(520, 360);
    list.show();
    QApplication::processEvents();
}

// Every row handled completely before the next one comes: its insertion, its layout and, at the
// list's pace, the repaint.
void BM_AddRowsToShownList(benchmark::State& state) {
    const std::vector<Match> matches = MakeMatches(kRows);
    double cpu = 0;
    for (auto _ : state) {
        ResultList list;
        ShowList(list);
        const double start = ThreadCpuSeconds();
        for (const Match& match : matches) {
            list.results().addResultRow(match.location, match.size);
            QApplication::processEvents();
        }
        cpu += ThreadCpuSeconds() - start;
        benchmark::DoNotOptimize(list.results().rowCount());
    }
    state.counters["us_per_row"] =
        cpu * 1e6 / (static_cast<double>(kRows) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AddRowsToShownList)->Unit(benchmark::kMillisecond)->Iterations(2);

// Counts the list's repaints and the longest time between two of them.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            if (m_sincePaint.isValid())
                maxGapNs = std::max(maxGapNs, m_sincePaint.nsecsElapsed());
            m_sincePaint.start();
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    qint64 maxGapNs = 0;
    int paints = 0;

private:
    QElapsedTimer m_sincePaint;
};

// Ten workers, each waiting until its row is in the list, as the search's workers do. Meanwhile a
// probe thread posts an event to the window thread every 2 ms, as input arrives, and records how
// long each waited to be handled; and the list's repaints are watched, so a list that stops
// showing new rows while they pour in would show as one long gap.
void BM_RowsFromTenWorkers(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::vector<Match> matches = MakeMatches(kRows);
    double cpu = 0;
    std::vector<std::int64_t> waitsNs; // written on the window thread only
    qint64 maxPaintGapNs = 0;
    int paints = 0;
    for (auto _ : state) {
        ResultList list;
        ShowList(list);
        PaintWatch watch(list.viewport());
        std::atomic<int> running{kWorkers};
        std::atomic<bool> probing{true};
        QEventLoop loop;
        const double start = ThreadCpuSeconds();
        std::thread probe([&] {
            while (probing.load()) {
                const Clock::time_point posted = Clock::now();
                QMetaObject::invokeMethod(
                    &list,
                    [&waitsNs, posted] {
                        waitsNs.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              Clock::now() - posted)
                                              .count());
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&, w] {
                for (std::size_t i = static_cast<std::size_t>(w); i < matches.size();
                     i += kWorkers) {
                    QMetaObject::invokeMethod(
                        &list,
                        [&list, &match = matches[i]] {
                            list.results().addResultRow(match.location, match.size);
                        },
                        Qt::BlockingQueuedConnection);
                }
                if (running.fetch_sub(1) == 1)
                    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
        }
        loop.exec();
        cpu += ThreadCpuSeconds() - start;
        for (std::thread& worker : workers)
            worker.join();
        probing = false;
        probe.join();
        QApplication::processEvents();
        maxPaintGapNs = std::max(maxPaintGapNs, watch.maxGapNs);
        paints += watch.paints;
        if (list.results().rowCount() != kRows)
            state.SkipWithError("rows went missing");
    }
    state.counters["us_per_row"] =
        cpu * 1e6 / (static_cast<double>(kRows) * static_cast<double>(state.iterations()));
    std::sort(waitsNs.begin(), waitsNs.end());
    if (!waitsNs.empty()) {
        state.counters["max_input_wait_ms"] = static_cast<double>(waitsNs.back()) / 1e6;
        state.counters["p99_input_wait_ms"] =
            static_cast<double>(waitsNs[waitsNs.size() * 99 / 100]) / 1e6;
        state.counters["input_waits_over_50ms"] = static_cast<double>(
            waitsNs.end() - std::upper_bound(waitsNs.begin(), waitsNs.end(), 50'000'000));
    }
    state.counters["max_paint_gap_ms"] = static_cast<double>(maxPaintGapNs) / 1e6;
    state.counters["paints"] = paints / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RowsFromTenWorkers)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The heap a row costs with the list shown, beyond the bytes of its location text (which is
// long enough here to live on the heap of its own).
void BM_MemoryPerRow(benchmark::State& state) {
    const std::vector<Match> matches = MakeMatches(kRows);
    std::size_t textBytes = 0;
    for (const Match& match : matches)
        textBytes += match.location.size() + 1;
    double bytesPerRow = 0;
    for (auto _ : state) {
        ResultList list;
        ShowList(list);
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        for (const Match& match : matches)
            list.results().addResultRow(match.location, match.size);
        QApplication::processEvents();
        const std::size_t after = mallinfo2().uordblks;
        bytesPerRow = (static_cast<double>(after) - static_cast<double>(before) -
                       static_cast<double>(textBytes)) /
                      kRows;
    }
    state.counters["bytes_per_row"] = bytesPerRow;
}
BENCHMARK(BM_MemoryPerRow)->Unit(benchmark::kMillisecond)->Iterations(1);

// One click on a column header with 100,000 rows in the list.
void BM_SortAllRows(benchmark::State& state) {
    const SortColumn column = state.range(0) == 0 ? SortColumn::Files : SortColumn::Size;
    const std::vector<Match> matches = MakeMatches(kRows);
    ResultList list;
    ShowList(list);
    for (auto _ : state) {
        state.PauseTiming();
        list.results().clear();
        for (const Match& match : matches)
            list.results().addResultRow(match.location, match.size);
        QApplication::processEvents();
        state.ResumeTiming();
        list.results().sortResultList(column);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_SortAllRows)->Arg(0)->Arg(1)->ArgName("size_column")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
