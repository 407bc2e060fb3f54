#pragma once
// The main window: pattern, Search/Stop, the server list and its editing, list files, the
// result list with its actions, the Messages pane, the menu and Passive mode. Every command runs
// on the window's thread; search workers reach the window only through its WindowSink. Enter and
// Escape never close it; Exit (the menu item or any close request) closes the sink's gate, shuts
// the engine down, closes the FTP session and ends the window's run.
//
// Controls and menu actions are found by their numbers (see ControlIds.h). Window thread only.

#include "app/WindowSink.h"
#include "search/FtpClientConnector.h"
#include "search/KeptListing.h"
#include "search/SearchEngine.h"
#include "search/SearchOptions.h"
#include "ui/UserPrompts.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPushButton;
class QTimer;

namespace zozevor {

class CertificateQuestions;
class MessagesPane;
class ResultActions;
class ResultList;
class WindowSettings;

class CSearchDlg : public QDialog, private SearchView {
    Q_OBJECT
public:
    explicit CSearchDlg(UserPrompts& prompts, SearchOptions options = {},
                        QWidget* parent = nullptr);
    ~CSearchDlg() override;

    // Neither Enter nor Escape ends the window: only Exit does.
    void accept() override {}
    void reject() override {}

    // True between a press of Search and the end or Stop of that run.
    bool isSearching() const { return m_searching; }
    // How the workers' calls reach this window; for tests and diagnostics.
    const WindowSink& sink() const { return m_sink; }

    // From now on the window remembers its choices in settings, and takes the remembered
    // Passive mode, pattern and dialog folder at once. Called once, before the window shows;
    // without it nothing is remembered.
    void useSettings(std::unique_ptr<WindowSettings> settings);
    // Replaces the server list with a list file's entries, as Open FTP list does with the file
    // chosen in its dialog; "Can't open file!" when the file cannot be read.
    void openServerListFile(const QString& path);
    // Opens the list file that was open when the last run ended, if there was one, and says so
    // in the Messages pane.
    void reopenLastList();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void wireCommands();

    // Commands.
    void OnSearch();
    // The pattern over the kept listings of the servers; the others are searched for real.
    void OnSearchLastListings();
    void OnExit();
    void OnAbout();
    void OnPassiveMode(bool passive);
    void OnAddServer();
    void OnRemoveServer();
    void OnNewList();
    void LoadServerListFile();
    void SaveServerListFile();
    void ExportResults();

    // SearchView: workers' calls, carried out here on the window's thread.
    void showSearchMessage(RunId run, const std::string& line) override;
    void showResultRow(RunId run, std::size_t server, const std::string& location,
                       std::uint64_t size) override;
    void showRunFinished(RunId run) override;

    void showError(const QString& text);
    void setSearchButtonText(const QString& text);
    // Starts a run of the entries without emptying the result list; false when it failed.
    bool startRun(const std::string& pattern, const std::vector<std::string>& entries);
    // The line under the Messages pane: each server of the current run while it goes on, how
    // the servers ended once it is over. Its tip has one server a line.
    void showProgress(bool runEnded);
    void clearProgress();
    void addServerEntry(const std::string& entry);
    std::vector<std::string> serverEntries() const;
    void replaceServerList(const std::string& fileBytes);
    // What the file dialogs and the list files leave behind for the next dialog and the next run.
    void rememberFolderOf(const QString& path);
    void rememberListFile(const QString& path);
    // Everything that may still call into the window is stopped; idempotent.
    void shutDownWork();

    UserPrompts& m_prompts;
    SearchOptions m_options;

    QMenuBar* m_menuBar = nullptr;
    QAction* m_passiveMode = nullptr;
    QLineEdit* m_pattern = nullptr;
    QPushButton* m_search = nullptr;
    QListWidget* m_servers = nullptr;
    QCheckBox* m_chosenOnly = nullptr;
    ResultList* m_results = nullptr;
    MessagesPane* m_messages = nullptr;
    QLabel* m_progressLine = nullptr;
    QTimer* m_progressTimer = nullptr;

    // Declared in this order so that the engine goes first, then the sink, then the session,
    // then the listings the engine keeps.
    KeptListings m_kept;
    FtpClientConnector m_connector;
    WindowSink m_sink;
    SearchEngine m_engine;
    std::unique_ptr<ResultActions> m_actions;
    CertificateQuestions* m_questions = nullptr; // a child of the window
    std::unique_ptr<WindowSettings> m_settings;
    QString m_lastFolder; // where the next file dialog starts

    RunId m_currentRun = 0;
    std::vector<std::string> m_runServerNames; // of the current run, without passwords
    std::vector<std::string> m_runEntries;     // the current run's, by their index in it
    bool m_searching = false;
    bool m_shutDown = false;
};

} // namespace zozevor
