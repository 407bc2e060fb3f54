/*
 * Builds one search window per test, shows it, and removes a private temporary folder afterwards.
 * Controls are found by object name, which is the decimal text of their control id. Server lists
 * are loaded by writing a list file into that folder and answering the Open command's file prompt
 * with its path. Watchdog runs a thread that ends the process unless its destructor disarms it
 * before the deadline.
 */
#include "WindowHarness.h"

#include "results/ResultList.h"
#include "serverlist/CAddServerDlg.h"
#include "serverlist/ServerListFile.h"
#include "ui/ControlIds.h"
#include "ui/ServerText.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace zozevor::testing {

namespace {

std::filesystem::path makeScratchFolder() {
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer becomes the created folder's
    // name; a failure is recorded but does not stop the test.
    std::string pattern = (std::filesystem::temp_directory_path() / "zozevor-gui-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot create a scratch folder";
    return pattern;
}

} // namespace

WindowHarness::WindowHarness(SearchOptions options)
    : m_window(std::make_unique<CSearchDlg>(prompts, options)), m_scratch(makeScratchFolder()) {
    m_window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
}

WindowHarness::~WindowHarness() {
    // The window is destroyed first, so it is gone before its folder is removed. The error_code
    // overload keeps a failed removal from throwing out of the destructor.
    m_window.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_scratch, ignored);
}

QPushButton* WindowHarness::button(int id) {
    // An id such as 17 is looked up as the object name "17". A miss is recorded as a failure, but
    // the null pointer is still returned.
    auto* found = m_window->findChild<QPushButton*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "no push button " << id;
    return found;
}

QAction* WindowHarness::action(int id) {
    auto* found = m_window->findChild<QAction*>(QString::number(id));
    EXPECT_NE(found, nullptr) << "no menu command " << id;
    return found;
}

QLineEdit* WindowHarness::pattern() {
    return m_window->findChild<QLineEdit*>(QString::number(ids::kPatternEdit));
}

QCheckBox* WindowHarness::chosenOnly() {
    return m_window->findChild<QCheckBox*>(QString::number(ids::kChosenServerOnly));
}

QListWidget* WindowHarness::servers() {
    return m_window->findChild<QListWidget*>(QString::number(ids::kServerList));
}

QListWidget* WindowHarness::messages() {
    return m_window->findChild<QListWidget*>(QString::number(ids::kMessagesPane));
}

ResultList* WindowHarness::results() {
    return m_window->findChild<ResultList*>(QString::number(ids::kResultList));
}

static QStringList itemTexts(QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts.append(list->item(row)->text());
    return texts;
}

QStringList WindowHarness::serverTexts() {
    return itemTexts(servers());
}

QStringList WindowHarness::serverEntries() {
    QStringList entries;
    QListWidget* list = servers();
    for (int row = 0; row < list->count(); ++row)
        entries.append(
            DecodeServerText(list->item(row)->data(Qt::UserRole).toByteArray().toStdString()));
    return entries;
}

QStringList WindowHarness::messageLines() {
    return itemTexts(messages());
}

void WindowHarness::loadServers(const std::vector<std::string>& entries) {
    // One counter serves every harness in the process, giving servers-1.fsl, servers-2.fsl and so
    // on, so a load never overwrites an earlier file.
    static std::atomic<int> counter{0};
    const std::filesystem::path file =
        m_scratch / ("servers-" + std::to_string(++counter) + ".fsl");
    std::ofstream(file, std::ios::binary) << FormatServerList(entries);
    // Queued before the command fires, so it is there when the command's file prompt is answered.
    prompts.openAnswers.push_back(QString::fromStdString(file.string()));
    action(ids::kCmdOpenList)->trigger();
}

void WindowHarness::runAddDialog(const std::function<void(CAddServerDlg&)>& fill) {
    bool ran = false;
    // A zero timer fires once the event loop runs again, including a dialog's own loop, so fill
    // can act while click() below has not yet returned. ASSERT_NE returns only from this lambda.
    QTimer::singleShot(0, m_window.get(), [&] {
        auto* dialog = m_window->findChild<CAddServerDlg*>();
        ASSERT_NE(dialog, nullptr);
        ran = true;
        fill(*dialog);
    });
    button(ids::kAddServerButton)->click();
    EXPECT_TRUE(ran) << "the add dialog did not open";
}

bool WindowHarness::waitFor(const std::function<bool()>& condition,
                            std::chrono::milliseconds deadline) {
    // qWaitFor processes events between checks; the deadline is handed over as an int count of
    // milliseconds.
    return QTest::qWaitFor(condition, static_cast<int>(deadline.count()));
}

SearchOptions OptionsForPort(std::uint16_t port) {
    SearchOptions options;
    options.port = port;
    options.timeouts.connect = std::chrono::seconds(5);
    options.timeouts.reply = std::chrono::seconds(10);
    options.timeouts.dataIdle = std::chrono::seconds(10);
    options.startPause = std::chrono::milliseconds(10);
    return options;
}

SearchOptions OptionsForHangingServer(std::uint16_t port) {
    SearchOptions options = OptionsForPort(port);
    options.timeouts.connect = std::chrono::minutes(10);
    options.timeouts.reply = std::chrono::minutes(10);
    options.timeouts.dataIdle = std::chrono::minutes(10);
    return options;
}

Watchdog::Watchdog(std::chrono::seconds deadline, std::string what)
    : m_thread([this, deadline, what = std::move(what)] {
          std::unique_lock lock(m_mutex);
          // The predicate covers spurious wakeups and a disarm that came before the wait; true
          // means disarmed, false means the deadline passed.
          if (m_disarmed.wait_for(lock, deadline, [this] { return m_done; }))
              return;
          std::fprintf(stderr, "FAILED: %s did not end within %lld s\n", what.c_str(),
                       static_cast<long long>(deadline.count()));
          std::fflush(stderr);
          // _Exit ends the process without unwinding, so a test that is blocked elsewhere cannot
          // keep it alive.
          std::_Exit(1);
      }) {}

Watchdog::~Watchdog() {
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so the waiter cannot miss it between checking the flag and sleeping.
        m_done = true;
    }
    m_disarmed.notify_all();
    m_thread.join();
}

} // namespace zozevor::testing
