#pragma once
// One main window for a test, shown on the offscreen platform, with its prompts answered by a
// RecordingPrompts, and small ways to reach its controls by number and to wait for conditions
// while the window's thread keeps serving the workers.

#include "RecordingPrompts.h"
#include "app/CSearchDlg.h"
#include "search/SearchOptions.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zozevor {
class CAddServerDlg;
class ResultList;
} // namespace zozevor

namespace zozevor::testing {

class WindowHarness {
public:
    explicit WindowHarness(SearchOptions options = {});
    ~WindowHarness();

    CSearchDlg& window() { return *m_window; }
    RecordingPrompts prompts;

    QPushButton* button(int id);
    QAction* action(int id);
    QLineEdit* pattern();
    QCheckBox* chosenOnly();
    QListWidget* servers();
    QListWidget* messages();
    ResultList* results();

    QStringList serverTexts();
    // The entries behind the list's rows, passwords included, as DecodeServerText shows bytes.
    QStringList serverEntries();
    QStringList messageLines();

    // Replaces the server list through the Open command, from a list file of these entries.
    void loadServers(const std::vector<std::string>& entries);
    // Presses the button (or triggers the action) that opens the add dialog, and lets fill act on
    // the dialog while it runs; fill must end it (accept, reject or a key).
    void runAddDialog(const std::function<void(CAddServerDlg&)>& fill);

    // Processes events until condition holds; false when the deadline passed first.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds deadline = std::chrono::seconds(20));

    // A folder of the test's own for list files.
    const std::filesystem::path& scratch() const { return m_scratch; }

private:
    std::unique_ptr<CSearchDlg> m_window;
    std::filesystem::path m_scratch;
};

// Window options that reach a test server on this port, with short timeouts.
SearchOptions OptionsForPort(std::uint16_t port);

// For tests of cancellation against a server that hangs: every timeout is ten minutes, far
// beyond any wait of the test, so only a working cancel ends the hang in time.
SearchOptions OptionsForHangingServer(std::uint16_t port);

// Ends the test process as a failure when it is still armed after the deadline. A test of
// cancellation whose cancel is broken would otherwise block (joining workers, say) until the
// long timeouts ran out; with this it fails within the deadline.
class Watchdog {
public:
    Watchdog(std::chrono::seconds deadline, std::string what);
    ~Watchdog(); // disarms
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_disarmed;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace zozevor::testing
