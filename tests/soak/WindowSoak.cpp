// window_soak: the real main window on the offscreen platform, driven through a plan of searches
// and stops that tests/soak/soak.py drew at random, or closed in the middle of a search
// (--exit-after-ms, as the program itself runs it: the window's own modal run). Every box is
// answered at once. The window's thread only ever waits inside an event loop of its own, so the
// workers are served the whole time and a wait ends the moment its condition holds.
//
// One line per event on standard output, flushed at once:
//   plan mode: RUN, END, FAIL, HANG, DONE      exit mode: SEARCH, EXIT, FAIL, CLOSED
// After HANG the process holds still until its standard input closes, so whoever runs it can
// take the threads' stacks first. Exit status: 0 every check held, 1 one failed, 2 bad usage.

#include "SoakPlan.h"
#include "SoakPrompts.h"
#include "app/CSearchApp.h"
#include "app/CSearchDlg.h"
#include "results/ResultList.h"
#include "search/Messages.h"
#include "ui/ControlIds.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace zozevor::soak {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::int64_t millisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

SearchOptions windowOptions(const SoakOptions& options) {
    SearchOptions window;
    window.port = options.port;
    window.timeouts.connect = options.timeout;
    window.timeouts.reply = options.timeout;
    window.timeouts.dataIdle = options.timeout;
    window.startPause = options.startPause;
    return window;
}

// Runs the window's events until done() holds or the time is up; true when done() held. Boxes
// are answered inside, so a box ends the wait at once; other conditions are looked at every few
// milliseconds, between events, never by sleeping.
bool serveEventsUntil(SoakPrompts& prompts, const std::function<bool()>& done, milliseconds limit) {
    if (done())
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    prompts.boxShown = [&] {
        if (done())
            loop.quit();
    };
    deadline.start(limit);
    look.start(5);
    loop.exec();
    prompts.boxShown = nullptr;
    return done();
}

// Lines of the Messages pane: every worker that said it is connecting must, in the end, say
// exactly one more line that ends it (finished, aborted, can't connect, or the server's refusal).
struct LineCounts {
    std::size_t connecting = 0;
    std::size_t ended = 0;
};

LineCounts countLines(const QListWidget& pane) {
    static const QString connecting = QStringLiteral("Connecting to the ");
    static const QString loginOk = QStringLiteral("Login OK! Searching on ");
    static const QString started = QString::fromStdString(std::string(messages::kSearchStarted));
    LineCounts counts;
    for (int row = 0; row < pane.count(); ++row) {
        const QString text = pane.item(row)->text();
        if (text.startsWith(connecting))
            ++counts.connecting;
        else if (!text.startsWith(loginOk) && text != started)
            ++counts.ended;
    }
    return counts;
}

// The window's controls, found by their numbers as any tool finds them.
struct Controls {
    explicit Controls(CSearchDlg& window)
        : search(window.findChild<QPushButton*>(QString::number(ids::kSearchButton))),
          pattern(window.findChild<QLineEdit*>(QString::number(ids::kPatternEdit))),
          servers(window.findChild<QListWidget*>(QString::number(ids::kServerList))),
          messages(window.findChild<QListWidget*>(QString::number(ids::kMessagesPane))),
          results(window.findChild<ResultList*>(QString::number(ids::kResultList))),
          openList(window.findChild<QAction*>(QString::number(ids::kCmdOpenList))),
          exit(window.findChild<QAction*>(QString::number(ids::kCmdExit))) {}

    bool complete() const {
        return search && pattern && servers && messages && results && openList && exit;
    }

    QPushButton* search;
    QLineEdit* pattern;
    QListWidget* servers;
    QListWidget* messages;
    ResultList* results;
    QAction* openList;
    QAction* exit;
};

// Replaces the window's server list through its Open command. Empty on success, else why not.
std::string openServerList(Controls& controls, SoakPrompts& prompts, const std::string& file) {
    const std::size_t boxes = prompts.messages.size();
    prompts.openAnswers.push_back(QFile::decodeName(file.c_str()));
    controls.openList->trigger();
    if (!prompts.openAnswers.empty()) {
        prompts.openAnswers.clear();
        return "the Open command asked for no file";
    }
    if (prompts.messages.size() != boxes)
        return "opening " + file + " showed \"" + prompts.messages.back().text.toStdString() + "\"";
    if (controls.servers->count() == 0)
        return file + " holds no server";
    return {};
}

// Holds the process still for whoever takes its stacks, then ends it without unwinding: a hung
// worker would hang the engine's shutdown too.
[[noreturn]] void holdAndQuit() {
    char buffer[256];
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    std::fflush(stdout);
    std::_Exit(1);
}

// How a run of the plan ended: by itself (its rows must equal the trees), by Stop and its final
// box, or by Stop and at once the next Search (no box ever).
enum class Outcome { Completed, Stopped, Replaced };

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Completed:
        return "completed";
    case Outcome::Stopped:
        return "stopped";
    case Outcome::Replaced:
        return "replaced";
    }
    return "?";
}

class PlanDriver {
public:
    PlanDriver(CSearchDlg& window, SoakPrompts& prompts, const SoakOptions& options)
        : m_window(window), m_prompts(prompts), m_options(options), m_controls(window) {}

    bool ready() {
        if (!m_controls.complete())
            fail(0, "a control of the main window is missing");
        return m_failures == 0;
    }

    void run(std::size_t index, const PlannedRun& run);
    // After the last run: every worker of every run has ended, and no box comes any more.
    void settle();
    void writeMessages() const;

    int failures() const { return m_failures; }

private:
    void fail(std::size_t index, const std::string& what) {
        ++m_failures;
        say("FAIL " + std::to_string(index) + " " + what);
    }
    [[noreturn]] void hang(std::size_t index, const std::string& what) {
        const LineCounts lines = countLines(*m_controls.messages);
        say("HANG " + std::to_string(index) + " " + what + " (searching " +
            std::to_string(m_window.isSearching()) + ", calls waiting " +
            std::to_string(m_window.sink().callsWaiting()) + ", workers connecting " +
            std::to_string(lines.connecting) + ", ended " + std::to_string(lines.ended) + ")");
        holdAndQuit();
    }
    bool boxesAreBeyond(std::size_t count) const { return m_prompts.messages.size() > count; }
    std::string lastBoxText() const {
        return m_prompts.messages.empty()
                   ? std::string()
                   : "; the last says \"" + m_prompts.messages.back().text.toStdString() + "\"";
    }
    void checkFinalBox(std::size_t index, std::size_t box, int rowsAtStop);
    void writeRows(std::size_t index) const;

    CSearchDlg& m_window;
    SoakPrompts& m_prompts;
    const SoakOptions& m_options;
    Controls m_controls;
    std::string m_listFile;
    std::size_t m_boxesExpected = 0;
    bool m_lastReplaced = false;
    int m_failures = 0;
};

void PlanDriver::run(std::size_t index, const PlannedRun& run) {
    if (run.listFile != m_listFile) {
        if (const std::string problem = openServerList(m_controls, m_prompts, run.listFile);
            !problem.empty()) {
            fail(index, problem);
            return;
        }
        m_listFile = run.listFile;
    }
    m_controls.pattern->setText(QString::fromStdString(run.pattern));
    say("RUN " + std::to_string(index) + " set=" + run.setName + " end=" + RunEndName(run.end) +
        " delay=" + std::to_string(run.delay.count()));

    const std::size_t boxesBefore = m_prompts.messages.size();
    const auto boxCame = [&] { return boxesAreBeyond(boxesBefore); };
    const Clock::time_point started = Clock::now();
    m_controls.search->click();
    if (!m_window.isSearching() || m_controls.search->text() != QStringLiteral("Stop")) {
        fail(index,
             "Search did not start a run" +
                 (boxCame() ? " (box \"" + m_prompts.messages.back().text.toStdString() + "\")"
                            : std::string()));
        m_boxesExpected = m_prompts.messages.size();
        return;
    }

    Outcome outcome = Outcome::Completed;
    std::int64_t stopToBox = -1;
    int rowsAtStop = -1;
    if (run.end == RunEnd::Finish) {
        if (!serveEventsUntil(m_prompts, boxCame, m_options.finishDeadline))
            hang(index, "the run did not end by itself within " +
                            std::to_string(m_options.finishDeadline.count()) + " ms");
    } else if (serveEventsUntil(m_prompts, boxCame, run.delay)) {
        // It ended before Stop was due.
    } else {
        m_controls.search->click(); // Stop
        const Clock::time_point stopped = Clock::now();
        rowsAtStop = m_controls.results->results().rowCount();
        if (m_window.isSearching() || m_controls.search->text() != QStringLiteral("Search"))
            fail(index, "Stop did not return the window to idle at once");
        if (run.end == RunEnd::StopAndWait) {
            if (!serveEventsUntil(m_prompts, boxCame, m_options.stopDeadline))
                hang(index, "no final box within " +
                                std::to_string(m_options.stopDeadline.count()) + " ms of Stop");
            stopToBox = millisecondsSince(stopped);
            outcome = Outcome::Stopped;
        } else {
            outcome = Outcome::Replaced; // the next Search follows before any event is served
        }
    }

    // A stopped run is replaced only once the next Search comes; the last one never is.
    m_lastReplaced = outcome == Outcome::Replaced;
    if (!m_lastReplaced)
        ++m_boxesExpected;
    if (m_prompts.messages.size() != m_boxesExpected) {
        fail(index, std::to_string(m_prompts.messages.size()) + " boxes so far, expected " +
                        std::to_string(m_boxesExpected) + lastBoxText());
        m_boxesExpected = m_prompts.messages.size();
    } else if (!m_lastReplaced) {
        checkFinalBox(index, boxesBefore, rowsAtStop);
    }
    if (outcome == Outcome::Completed)
        writeRows(index);
    say("END " + std::to_string(index) + " " + OutcomeName(outcome) +
        " rows=" + std::to_string(m_controls.results->results().rowCount()) +
        " ms=" + std::to_string(millisecondsSince(started)) +
        " stop_to_box_ms=" + std::to_string(stopToBox));
}

void PlanDriver::checkFinalBox(std::size_t index, std::size_t box, int rowsAtStop) {
    const MessageBoxRequest& request = m_prompts.messages[box];
    const BoxMoment& moment = m_prompts.moments[box];
    const QString expected = QString::fromStdString(
        messages::searchFinished(static_cast<std::size_t>(moment.rowsShown)));
    if (request.text != expected || request.caption != QStringLiteral("Zozevor") ||
        request.icon != QMessageBox::NoIcon || request.buttons != QMessageBox::Ok)
        fail(index, "final box \"" + request.text.toStdString() + "\" captioned \"" +
                        request.caption.toStdString() + "\" while " +
                        std::to_string(moment.rowsShown) + " rows were shown");
    if (moment.searching)
        fail(index, "the final box came while the window still read Stop");
    const ResultModel& rows = m_controls.results->results();
    if (rows.rowCount() != moment.rowsShown)
        fail(index, "rows changed after the final box: " + std::to_string(moment.rowsShown) +
                        " then " + std::to_string(rows.rowCount()));
    if (rowsAtStop >= 0 && rowsAtStop != moment.rowsShown)
        fail(index, "rows came after Stop: " + std::to_string(rowsAtStop) + " at Stop, " +
                        std::to_string(moment.rowsShown) + " at the final box");
    std::unordered_set<std::string> locations;
    for (int row = 0; row < rows.rowCount(); ++row)
        if (!locations.insert(rows.location(row)).second) {
            fail(index, "a location shown twice: " + rows.location(row));
            break;
        }
}

void PlanDriver::writeRows(std::size_t index) const {
    std::ofstream out(m_options.outDir + "/rows-" + std::to_string(index) + ".tsv",
                      std::ios::binary);
    const ResultModel& rows = m_controls.results->results();
    for (int row = 0; row < rows.rowCount(); ++row)
        out << rows.location(row) << '\t' << rows.sizeText(row).toStdString() << '\n';
}

void PlanDriver::settle() {
    const bool settled = serveEventsUntil(
        m_prompts,
        [&] {
            const LineCounts lines = countLines(*m_controls.messages);
            return !m_window.isSearching() && lines.connecting == lines.ended;
        },
        m_options.settleDeadline);
    if (!settled)
        hang(0, "workers of earlier runs still running " +
                    std::to_string(m_options.settleDeadline.count()) + " ms after the last run");
    if (m_lastReplaced)
        ++m_boxesExpected;
    // Whatever a replaced run might still wrongly show would come now.
    const auto never = [] { return false; };
    serveEventsUntil(m_prompts, never, milliseconds(500));
    if (m_prompts.messages.size() != m_boxesExpected)
        fail(0, std::to_string(m_prompts.messages.size()) + " boxes in all, expected " +
                    std::to_string(m_boxesExpected) + lastBoxText());
}

void PlanDriver::writeMessages() const {
    std::ofstream out(m_options.outDir + "/messages.txt", std::ios::binary);
    for (int row = 0; row < m_controls.messages->count(); ++row)
        out << m_controls.messages->item(row)->text().toStdString() << '\n';
}

int runPlan(const SoakOptions& options) {
    Result<std::vector<PlannedRun>> plan = ReadSoakPlan(options.planFile);
    if (!plan) {
        std::fprintf(stderr, "window_soak: %s\n", plan.error().text().c_str());
        return 2;
    }
    SoakPrompts prompts;
    auto window = std::make_unique<CSearchDlg>(prompts, windowOptions(options));
    window->show();
    PlanDriver driver(*window, prompts, options);
    if (!driver.ready())
        return 1;
    prompts.watch(window.get(), Controls(*window).results);

    const Clock::time_point started = Clock::now();
    for (std::size_t index = 0; index < plan.value().size(); ++index)
        driver.run(index, plan.value()[index]);
    driver.settle();
    driver.writeMessages();
    say("DONE runs=" + std::to_string(plan.value().size()) + " boxes=" +
        std::to_string(prompts.messages.size()) + " failures=" + std::to_string(driver.failures()) +
        " ms=" + std::to_string(millisecondsSince(started)));

    window->close();
    window.reset();
    return driver.failures() == 0 ? 0 : 1;
}

int runExit(const SoakOptions& options) {
    SoakPrompts prompts;
    auto window = std::make_unique<CSearchDlg>(prompts, windowOptions(options));
    Controls controls(*window);
    if (!controls.complete()) {
        say("FAIL 0 a control of the main window is missing");
        return 1;
    }
    prompts.watch(window.get(), controls.results);

    int failures = 0;
    const auto fail = [&](const std::string& what) {
        ++failures;
        say("FAIL 0 " + what);
    };
    Clock::time_point exitAt = Clock::now();
    std::size_t boxesAtExit = 0;
    int linesAtExit = 0;
    int rowsAtExit = 0;
    QTimer::singleShot(0, window.get(), [&] {
        if (const std::string problem = openServerList(controls, prompts, options.listFile);
            !problem.empty())
            fail(problem);
        controls.pattern->setText(QString::fromStdString(options.pattern));
        controls.search->click();
        if (!window->isSearching())
            fail("Search did not start a run");
        say("SEARCH servers=" + std::to_string(controls.servers->count()));
        QTimer::singleShot(milliseconds(options.exitAfterMs), window.get(), [&] {
            boxesAtExit = prompts.messages.size();
            linesAtExit = controls.messages->count();
            rowsAtExit = controls.results->results().rowCount();
            say("EXIT searching=" + std::to_string(window->isSearching()) +
                " calls_waiting=" + std::to_string(window->sink().callsWaiting()) +
                " rows=" + std::to_string(rowsAtExit) + " lines=" + std::to_string(linesAtExit));
            exitAt = Clock::now();
            controls.exit->trigger();
        });
    });
    // As the program runs it: the window's own run is the only loop.
    window->exec();
    const std::int64_t runEnded = millisecondsSince(exitAt);

    // Calls that workers queued before Exit are still pending: they must leave the window alone.
    QCoreApplication::processEvents();
    if (prompts.messages.size() != boxesAtExit)
        fail("a box came after Exit: \"" + prompts.messages.back().text.toStdString() + "\"");
    if (controls.messages->count() != linesAtExit)
        fail("a line came after Exit: \"" +
             controls.messages->item(controls.messages->count() - 1)->text().toStdString() + "\"");
    if (controls.results->results().rowCount() != rowsAtExit)
        fail("rows came after Exit");
    if (window->sink().isGateOpen())
        fail("the window still takes the workers' calls after Exit");
    window.reset();
    say("CLOSED run_ended_ms=" + std::to_string(runEnded) +
        " window_gone_ms=" + std::to_string(millisecondsSince(exitAt)));
    return failures == 0 ? 0 : 1;
}

} // namespace

} // namespace zozevor::soak

int main(int argc, char* argv[]) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    zozevor::CSearchApp::setUpApplication();
    using namespace zozevor::soak;
    zozevor::Result<SoakOptions> options =
        ParseSoakOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(stderr, "window_soak: %s\n%s", options.error().text().c_str(),
                     SoakUsage().c_str());
        return 2;
    }
    return options.value().exitAfterMs >= 0 ? runExit(options.value()) : runPlan(options.value());
}
