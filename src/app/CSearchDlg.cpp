/*
 * Runs the main window. It lays out fixed controls in dialog units, binds each menu item and
 * button to one handler, and starts searches through the engine. showSearchMessage, showResultRow
 * and showRunFinished take a run's lines, rows and end, each tagged with its run number. The
 * current run number, the run's server entries and m_searching together decide which rows still
 * reach the result list, while a timer polls the engine for the progress line. Server list items
 * carry their raw entry bytes beside the shown text, optional settings remember choices between
 * runs, and shutDownWork ends all work once.
 */
#include "app/CSearchDlg.h"

#include "app/CAboutDlg.h"
#include "app/CertificateQuestion.h"
#include "app/MessagesPane.h"
#include "app/WindowSettings.h"
#include "common/AtomicFile.h"
#include "results/ResultActions.h"
#include "results/ResultExport.h"
#include "results/ResultList.h"
#include "results/ResultModel.h"
#include "search/Messages.h"
#include "search/ProgressText.h"
#include "serverlist/CAddServerDlg.h"
#include "serverlist/ServerEntry.h"
#include "serverlist/ServerListFile.h"
#include "ui/Artwork.h"
#include "ui/ControlIds.h"
#include "ui/DialogUnits.h"
#include "ui/ServerText.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <functional>

namespace zozevor {

namespace {

const QString kProductName = QStringLiteral("Zozevor");
// The same filter and suffix go to both the open and the save dialog for FTP lists.
const QString kListFilter = QStringLiteral("FTP list files(*.fsl)");
const QString kListSuffix = QStringLiteral("fsl");
// Only offered to the user; the export's format is later taken from the written file's name, not
// from the filter picked.
const QString kExportFilter = QStringLiteral("CSV files (*.csv);;FTP address lists (*.txt)");

// A window with a title bar, system menu, minimise and close boxes, and no maximise box.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint |
                                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// How often the progress line reads the engine's counters while a run goes on.
constexpr int kProgressIntervalMs = 250;

// The entry's bytes ride along with the shown text, so whatever a list file held is searched
// and saved unchanged even when it is not valid UTF-8.
constexpr int kEntryBytesRole = Qt::UserRole;

// QFile::encodeName gives the path in the local file-system encoding, so names outside ASCII reach
// the byte-based file functions as the system expects.
std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

} // namespace

// The options reach three places: the connector's timeouts, the engine, and m_options, which
// wireCommands hands on to ResultActions.
CSearchDlg::CSearchDlg(UserPrompts& prompts, SearchOptions options, QWidget* parent)
    : QDialog(parent, kWindowFlags), m_prompts(prompts), m_options(options),
      m_connector(options.timeouts), m_sink(*this), m_engine(m_connector, m_sink, options) {
    setWindowTitle(QStringLiteral("Zozevor by Veduzud Software"));
    setWindowIcon(programIcon());
    // Order matters: buildControls puts m_menuBar into its layout, and wireCommands finds the
    // menu's actions and the buttons by object name and wraps m_results, so both must exist before
    // it.
    buildMenu();
    buildControls();
    wireCommands();

    // A certificate that does not verify is the user's to judge, searches and downloads alike.
    m_questions = new CertificateQuestions(
        this, [this](const QString& line) { m_messages->AppendMessage(line); });
    // Every certificate check of the connector goes through CertificateQuestions, whose lines go
    // to the Messages pane; Stop and shutDownWork dismiss questions still open.
    m_connector.setCertificateJudge(
        [questions = m_questions](const std::string& host, const TlsPeer& peer) {
            return questions->ask(host, peer);
        });

    m_engine.setPassiveMode(true);
    m_engine.setKeptListings(&m_kept);
    // wireCommands has already connected toggled to OnPassiveMode, so checking the action here
    // sets the engine's passive mode again, matching the line above.
    m_passiveMode->setChecked(true);
    // Defaults only: useSettings, called after construction, may replace the pattern and the
    // passive mode with remembered ones.
    m_pattern->setText(QStringLiteral("*.*"));
    m_chosenOnly->setChecked(false);

    // Without a primary screen the window keeps its default place; adjustSize first gives rect()
    // the fixed layout's real size, so the centring is exact.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
    m_pattern->setFocus(Qt::OtherFocusReason);
}

// Shuts work down even when the window is destroyed without OnExit; after OnExit the m_shutDown
// flag makes this call return at once.
CSearchDlg::~CSearchDlg() {
    shutDownWork();
}

void CSearchDlg::buildMenu() {
    m_menuBar = new QMenuBar(this);
    // The id is set as object name, which wireCommands searches for, and as the action's data.
    const auto addCommand = [](QMenu* menu, const QString& text, int id) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(id));
        action->setData(id);
        return action;
    };
    QMenu* file = m_menuBar->addMenu(QStringLiteral("File"));
    addCommand(file, QStringLiteral("Open file in default explorer"), ids::kCmdOpenFolder);
    addCommand(file, QStringLiteral("Save file to the local computer"), ids::kCmdSaveFile);
    addCommand(file, QStringLiteral("Search in last listings"), ids::kCmdSearchLastListings);
    addCommand(file, QStringLiteral("Export results..."), ids::kCmdExportResults);
    file->addSeparator();
    addCommand(file, QStringLiteral("Exit"), ids::kCmdExit);

    QMenu* list = m_menuBar->addMenu(QStringLiteral("FTP list"));
    addCommand(list, QStringLiteral("New FTP list"), ids::kCmdNewList);
    addCommand(list, QStringLiteral("Open FTP list..."), ids::kCmdOpenList);
    addCommand(list, QStringLiteral("Save FTP list..."), ids::kCmdSaveList);
    list->addSeparator();
    addCommand(list, QStringLiteral("Add FTP server to the list..."), ids::kCmdAddServer);
    addCommand(list, QStringLiteral("Remove FTP server from the list"), ids::kCmdRemoveServer);

    QMenu* options = m_menuBar->addMenu(QStringLiteral("Options"));
    // Kept so the constructor and useSettings can set its check state, and wireCommands can
    // connect its toggled signal.
    m_passiveMode = addCommand(options, QStringLiteral("Passive mode"), ids::kCmdPassiveMode);
    m_passiveMode->setCheckable(true);

    QMenu* help = m_menuBar->addMenu(QStringLiteral("Help"));
    addCommand(help, QStringLiteral("About Zozevor..."), ids::kCmdAbout);
}

void CSearchDlg::buildControls() {
    const DialogUnits units = DialogUnits::fromFont(font());
    auto* client = new QWidget(this);
    // The client area has a fixed size in dialog units; with SetFixedSize on the layout the window
    // is exactly client plus menu bar and cannot be resized.
    client->setFixedSize(units.toPixels(536, 385));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menuBar);
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each control's object name is its id as text; the tab order below and wireCommands find
    // controls by that name, so each id is given to one control only.
    const auto place = [&](QWidget* control, int id, int x, int y, int width, int height) {
        control->setObjectName(QString::number(id));
        control->setGeometry(units.toPixels(x, y, width, height));
    };
    const auto makeButton = [&](int id, const QString& text, int x, int y, int width, int height) {
        auto* button = new QPushButton(text, client);
        place(button, id, x, y, width, height);
        // No default button: Enter presses a push button only when it has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    };
    const auto makeIconButton = [&](int id, const QString& tip, int x, int y) {
        // The button is 16 by 16 dialog units while its icon is 16 by 16 pixels, so at larger
        // fonts the button grows around an icon of the same size.
        QPushButton* button = makeButton(id, QString(), x, y, 16, 16);
        button->setIcon(buttonImage(id));
        button->setIconSize(QSize(16, 16));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        return button;
    };

    m_pattern = new QLineEdit(client);
    place(m_pattern, ids::kPatternEdit, 7, 7, 72, 14);
    m_pattern->setAccessibleName(QStringLiteral("Pattern"));

    m_search = makeButton(ids::kSearchButton, QStringLiteral("Search"), 83, 7, 39, 14);
    m_search->setToolTip(QStringLiteral("Start searching files"));

    m_servers = new QListWidget(client);
    place(m_servers, ids::kServerList, 7, 59, 205, 203);
    m_servers->setSelectionMode(QAbstractItemView::SingleSelection);
    m_servers->setSortingEnabled(false);
    m_servers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_servers->setAccessibleName(QStringLiteral("FTP servers:"));

    m_chosenOnly = new QCheckBox(QStringLiteral("Find in chosen FTP server only"), client);
    place(m_chosenOnly, ids::kChosenServerOnly, 138, 7, 113, 10);
    // Nothing stands to its right.
    WidenToShowText(m_chosenOnly, Qt::LeftEdge);

    makeIconButton(ids::kOpenListButton, QStringLiteral("Open FTP list file"), 143, 28);
    makeIconButton(ids::kSaveListButton, QStringLiteral("Save FTP list"), 161, 28);
    makeIconButton(ids::kAddServerButton, QStringLiteral("Add new FTP server to the list"), 179,
                   28);
    makeIconButton(ids::kOpenFolderButton, QStringLiteral("Open file in default FTP explorer"), 513,
                   27);
    makeIconButton(ids::kSaveFileButton, QStringLiteral("Save chosen file to local computer"), 495,
                   27);

    m_results = new ResultList(client);
    place(m_results, ids::kResultList, 219, 46, 310, 216);

    makeIconButton(ids::kNewListButton, QStringLiteral("Create new FTP list"), 125, 28);

    // The two headings do nothing when pressed, so Tab passes them by.
    QPushButton* serversHeading =
        makeButton(ids::kServersHeading, QStringLiteral("FTP servers:"), 7, 47, 206, 12);
    serversHeading->setFlat(true);
    serversHeading->setFocusPolicy(Qt::NoFocus);

    m_messages = new MessagesPane(client);
    place(m_messages, ids::kMessagesPane, 7, 280, 522, 96);
    m_messages->setAccessibleName(QStringLiteral("Messages"));

    QPushButton* messagesHeading =
        makeButton(ids::kMessagesHeading, QStringLiteral("Messages"), 7, 268, 522, 11);
    messagesHeading->setFlat(true);
    messagesHeading->setFocusPolicy(Qt::NoFocus);

    // Where each server of a run stands, in the space under the Messages pane, so the pane
    // itself keeps only its own lines.
    m_progressLine = new QLabel(client);
    place(m_progressLine, ids::kProgressLine, 7, 377, 522, 8);
    m_progressLine->setTextFormat(Qt::PlainText);
    m_progressLine->setAccessibleName(QStringLiteral("Search progress"));
    // Owned by the window; startRun starts it, showRunFinished and clearProgress stop it, and each
    // tick redraws the progress line.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressIntervalMs);
    connect(m_progressTimer, &QTimer::timeout, this, [this] { showProgress(false); });

    makeIconButton(ids::kRemoveServerButton,
                   QStringLiteral("Delete selected FTP server from the list"), 197, 28);

    // Tab goes in reading order: row by row, left to right, the server list before the result
    // list beside it, the Messages pane last.
    const int tabOrder[] = {
        ids::kPatternEdit,      ids::kSearchButton,       ids::kChosenServerOnly,
        ids::kNewListButton,    ids::kOpenListButton,     ids::kSaveListButton,
        ids::kAddServerButton,  ids::kRemoveServerButton, ids::kSaveFileButton,
        ids::kOpenFolderButton, ids::kServerList,         ids::kResultList,
        ids::kMessagesPane};
    // Chains each control to the next in the array: the pattern to Search, Search to the check
    // box, and so on to the Messages pane.
    QWidget* previous = nullptr;
    for (const int id : tabOrder) {
        auto* control = client->findChild<QWidget*>(QString::number(id));
        if (previous != nullptr)
            setTabOrder(previous, control);
        previous = control;
    }
}

void CSearchDlg::wireCommands() {
    // passiveMode is passed as a function, not a value, so ResultActions reads the engine's
    // current setting each time it acts, after any toggle.
    ResultActionsSetup setup;
    setup.owner = this;
    setup.prompts = &m_prompts;
    setup.connector = &m_connector;
    setup.options = m_options;
    setup.passiveMode = [this] { return m_engine.passiveMode(); };
    setup.appendMessage = [this](const QString& line) { m_messages->AppendMessage(line); };
    // Created here, so shutDownWork can reach it; it still checks for null before cancelling
    // downloads.
    m_actions = std::make_unique<ResultActions>(*m_results, std::move(setup));

    // Each command: its menu item and, where it has one, its button call the same handler.
    struct Command {
        int action;
        int button;
        std::function<void()> handler;
    };
    const Command commands[] = {
        {ids::kCmdOpenFolder, ids::kOpenFolderButton, [this] { m_actions->openResultFolder(); }},
        {ids::kCmdSaveFile, ids::kSaveFileButton, [this] { m_actions->saveSelectedResult(); }},
        {ids::kCmdExportResults, 0, [this] { ExportResults(); }},
        {ids::kCmdExit, 0, [this] { OnExit(); }},
        {ids::kCmdNewList, ids::kNewListButton, [this] { OnNewList(); }},
        {ids::kCmdOpenList, ids::kOpenListButton, [this] { LoadServerListFile(); }},
        {ids::kCmdSaveList, ids::kSaveListButton, [this] { SaveServerListFile(); }},
        {ids::kCmdAddServer, ids::kAddServerButton, [this] { OnAddServer(); }},
        {ids::kCmdRemoveServer, ids::kRemoveServerButton, [this] { OnRemoveServer(); }},
        {ids::kCmdAbout, 0, [this] { OnAbout(); }},
        {0, ids::kSearchButton, [this] { OnSearch(); }},
        {ids::kCmdSearchLastListings, 0, [this] { OnSearchLastListings(); }},
    };
    // The menu item and the button connect to copies of the same std::function, so both run one
    // handler.
    for (const Command& command : commands) {
        if (command.action != 0) {
            auto* action = m_menuBar->findChild<QAction*>(QString::number(command.action));
            connect(action, &QAction::triggered, this, command.handler);
        }
        if (command.button != 0) {
            auto* button = findChild<QPushButton*>(QString::number(command.button));
            connect(button, &QPushButton::clicked, this, command.handler);
        }
    }
    connect(m_passiveMode, &QAction::toggled, this, &CSearchDlg::OnPassiveMode);
    // A double-click in the result list does the same as the Open folder command.
    connect(m_results, &ResultList::listDoubleClicked, this,
            [this] { m_actions->openResultFolder(); });
}

// Escape is consumed so QDialog's own handling, which would reject and close the main window,
// never runs.
void CSearchDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Enter in the pattern field runs the Search in last listings command instead of
        // pressing anything.
        if (event->modifiers().testFlag(Qt::ShiftModifier) && focusWidget() == m_pattern) {
            OnSearchLastListings();
            event->accept();
            return;
        }
        // Enter presses the push button that has the focus, and does nothing anywhere else.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()))
            button->click();
        event->accept();
        return;
    default:
        // Escape and Enter never reach QDialog, so it can neither reject the window nor press a
        // default button.
        QDialog::keyPressEvent(event);
    }
}

// Closing the window goes through OnExit, so work is shut down before the window goes; the event
// is then accepted.
void CSearchDlg::closeEvent(QCloseEvent* event) {
    OnExit();
    event->accept();
}

void CSearchDlg::OnExit() {
    shutDownWork();
    // done(0) ends the window's exec(); CSearchApp::run ignores the result code.
    QDialog::done(0);
}

void CSearchDlg::shutDownWork() {
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The gate first: a worker waiting for this thread is released, so the joins below end.
    m_sink.closeGate();
    // Open certificate questions are dismissed before the engine's shutdown, so no worker stays
    // waiting for an answer while the engine stops.
    m_questions->dismissAll(true);
    if (m_actions)
        m_actions->cancelDownloads();
    // The engine stops before the connector it was built on is closed.
    m_engine.shutdown();
    m_connector.close();
}

void CSearchDlg::OnAbout() {
    CAboutDlg about(this);
    about.exec();
}

void CSearchDlg::OnPassiveMode(bool passive) {
    m_engine.setPassiveMode(passive);
}

void CSearchDlg::showError(const QString& text) {
    m_prompts.showMessage(this,
                          {QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok});
}

void CSearchDlg::setSearchButtonText(const QString& text) {
    m_search->setText(text);
}

// Each item keeps two forms: decoded, password-free text for display and the raw entry under
// kEntryBytesRole.
void CSearchDlg::addServerEntry(const std::string& entry) {
    // Shown without its password; the entry itself, password and all, rides along.
    auto* item = new QListWidgetItem(DecodeServerText(HidePassword(entry)));
    // These exact bytes, password included, are what serverEntries, searches and saved list files
    // use.
    item->setData(kEntryBytesRole, QByteArray::fromStdString(entry));
    m_servers->addItem(item);
}

// Entries in list order, taken from the stored bytes; the shown text is never read back.
std::vector<std::string> CSearchDlg::serverEntries() const {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(m_servers->count()));
    for (int row = 0; row < m_servers->count(); ++row)
        entries.push_back(m_servers->item(row)->data(kEntryBytesRole).toByteArray().toStdString());
    return entries;
}

void CSearchDlg::OnSearch() {
    if (m_searching) {
        // Stop: waits for nobody. The run's workers wind down and its finishRun shows the box.
        m_engine.stopRun(m_currentRun);
        // A worker waiting for an answer about a certificate would not see the stop.
        m_questions->dismissAll();
        setSearchButtonText(QStringLiteral("Search"));
        m_searching = false;
        return;
    }

    // The old results go before any check, so even a refused search leaves an empty result list.
    m_results->results().clear();
    if (m_servers->count() == 0) {
        showError(QStringLiteral("FTP servers list is empty!"));
        return;
    }
    const std::string pattern = m_pattern->text().toStdString();
    const bool chosenOnly = m_chosenOnly->isChecked();
    // A current item can remain after its selection was cleared, as OnRemoveServer does; only a
    // selected current item counts as chosen.
    QListWidgetItem* chosen = m_servers->currentItem();
    if (chosen != nullptr && !chosen->isSelected())
        chosen = nullptr;
    if (chosenOnly && chosen == nullptr) {
        showError(QStringLiteral("Select a FTP server please."));
        return;
    }

    std::vector<std::string> entries;
    // chosen is not null here: a chosen-only search without one returned above.
    if (chosenOnly)
        entries.push_back(chosen->data(kEntryBytesRole).toByteArray().toStdString());
    else
        entries = serverEntries();

    // Only a search of the chosen server puts the start line into the Messages pane here.
    if (chosenOnly)
        m_messages->AppendMessage(std::string(messages::kSearchStarted));
    // startRun reports its own failure in the Messages pane, so its result is not needed.
    static_cast<void>(startRun(pattern, entries));
}

// The button and m_searching switch before the engine starts, and switch back if it refuses; the
// refusal's text goes to the Messages pane.
bool CSearchDlg::startRun(const std::string& pattern, const std::vector<std::string>& entries) {
    setSearchButtonText(QStringLiteral("Stop"));
    m_searching = true;
    const Result<RunId> run = m_engine.startRun(pattern, entries);
    if (!run) {
        m_messages->AppendMessage(run.error().text());
        m_searching = false;
        setSearchButtonText(QStringLiteral("Search"));
        return false;
    }
    m_currentRun = *run;
    // Kept so showResultRow can map a row's server index to its entry; the names for the progress
    // line are worked out once per run.
    m_runEntries = entries;
    m_runServerNames.clear();
    for (const std::string& entry : entries)
        m_runServerNames.push_back(ProgressServerName(entry));
    // Shows a first line at once instead of after the first 250 ms tick.
    showProgress(false);
    m_progressTimer->start();
    return true;
}

// Returns without change when no names are kept or the engine reports nothing for the current run,
// so the last line shown stays.
void CSearchDlg::showProgress(bool runEnded) {
    if (m_runServerNames.empty())
        return; // cleared: no run to tell of
    const std::vector<ServerProgress> progress = m_engine.progress(m_currentRun);
    if (progress.empty())
        return;
    // While the run goes on the line names each server's state; once it ended it is the run's
    // outcome instead.
    const QString line = DecodeServerText(runEnded ? RunOutcomeLine(progress)
                                                   : RunProgressLine(m_runServerNames, progress));
    // Ten servers do not fit in one line: the tip and the accessible description hold it all.
    m_progressLine->setText(
        m_progressLine->fontMetrics().elidedText(line, Qt::ElideRight, m_progressLine->width()));
    m_progressLine->setAccessibleDescription(line);
    // The tip lists one server per line, newline as separator, also after the run ended.
    m_progressLine->setToolTip(DecodeServerText(RunProgressLine(m_runServerNames, progress, "\n")));
}

// Stops polling and empties the kept names, so later showProgress calls return at once and the
// line stays blank.
void CSearchDlg::clearProgress() {
    m_progressTimer->stop();
    m_runServerNames.clear();
    m_progressLine->clear();
    m_progressLine->setAccessibleDescription(QString());
    m_progressLine->setToolTip(QString());
}

void CSearchDlg::showSearchMessage(RunId /*run*/, const std::string& line) {
    // Every run's lines are shown, a stopped run's "aborted" lines included.
    m_messages->AppendMessage(line);
}

void CSearchDlg::showResultRow(RunId run, std::size_t server, const std::string& location,
                               std::uint64_t size) {
    // A stopped run's workers may still be unwinding, also after a new run has started: only
    // the current, running search adds rows.
    if (run != m_currentRun || !m_searching || server >= m_runEntries.size())
        return;
    m_results->results().addResultRow(location, size, m_runEntries[server]);
}

// Also runs for a current run the user stopped: the outcome line and the box with the row count
// still appear.
void CSearchDlg::showRunFinished(RunId run) {
    // A run that a newer one replaced ends quietly: its workers have said "aborted" already.
    if (run != m_currentRun)
        return;
    m_progressTimer->stop();
    showProgress(true);
    m_searching = false;
    setSearchButtonText(QStringLiteral("Search"));
    const QString text = QString::fromStdString(
        messages::searchFinished(static_cast<std::size_t>(m_results->results().rowCount())));
    m_prompts.showMessage(this, {QMessageBox::NoIcon, kProductName, text, QMessageBox::Ok});
}

void CSearchDlg::OnAddServer() {
    // The count is checked before the dialog opens, so a full list offers no dialog at all.
    if (m_servers->count() == static_cast<int>(kMaxServers)) {
        showError(QStringLiteral("Can't add new FTP server: list is full. Please create new one."));
        return;
    }
    // The dialog refuses an entry without a host, with a bad port or over the length limit
    // itself.
    CAddServerDlg dialog(m_prompts, this);
    // Without settings the dialog keeps its own encryption default, and the choice made is not
    // remembered.
    if (m_settings)
        dialog.setEncryption(m_settings->encryption());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The choice made is the next dialog's first.
    if (m_settings)
        m_settings->setEncryption(dialog.encryption());
    addServerEntry(dialog.serverEntry());
}

void CSearchDlg::OnRemoveServer() {
    QListWidgetItem* selected = m_servers->currentItem();
    if (selected == nullptr || !selected->isSelected()) {
        showError(QStringLiteral("Please, select FTP server to delete!"));
        return;
    }
    // takeItem removes the item from the list and hands it over; delete frees it.
    delete m_servers->takeItem(m_servers->row(selected));
    // The list would move the selection to a neighbour, which a second Remove would delete and
    // a search of the chosen server only would search: nothing is chosen after a Remove.
    m_servers->clearSelection();
    m_servers->setCurrentItem(nullptr);
}

void CSearchDlg::OnNewList() {
    const QMessageBox::StandardButton answer = m_prompts.showMessage(
        this, {QMessageBox::Warning, kProductName,
               QStringLiteral("WARNING: FTP List will be cleared! Save it first!"),
               QMessageBox::Ok | QMessageBox::Cancel});
    // Only Ok clears the list; Cancel or a closed box leave it and the remembered file as they
    // were.
    if (answer == QMessageBox::Ok) {
        m_servers->clear();
        // The list shown is no file's any more: the next run starts empty.
        rememberListFile(QString());
    }
}

// An empty path means the dialog was cancelled; the folder is remembered before the file is read,
// even if reading then fails.
void CSearchDlg::LoadServerListFile() {
    const QString path = m_prompts.chooseOpenFile(
        this, {QStringLiteral("Open FTP list"), kListFilter, kListSuffix, QString(), m_lastFolder});
    if (path.isEmpty())
        return;
    rememberFolderOf(path);
    openServerListFile(path);
}

// On a failed read the shown list stays as it was and is not remembered as the last list.
void CSearchDlg::openServerListFile(const QString& path) {
    const Result<std::string> bytes = ReadWholeFile(localPath(path));
    if (!bytes.ok()) {
        showError(QStringLiteral("Can't open file!"));
        return;
    }
    replaceServerList(bytes.value());
    rememberListFile(path);
}

// Entries past kMaxServers are dropped without a message, the same cap OnAddServer keeps.
void CSearchDlg::replaceServerList(const std::string& fileBytes) {
    m_servers->clear();
    for (const std::string& entry : ParseServerList(fileBytes)) {
        if (m_servers->count() == static_cast<int>(kMaxServers))
            break;
        addServerEntry(entry);
    }
}

// The folder is remembered whatever happens; the file becomes the last list only after a
// successful save.
void CSearchDlg::SaveServerListFile() {
    const QString path = m_prompts.chooseSaveFile(
        this, {QStringLiteral("Save FTP list"), kListFilter, kListSuffix, QString(), m_lastFolder});
    if (path.isEmpty())
        return;
    rememberFolderOf(path);
    if (const Status saved = SaveServerList(localPath(path), serverEntries()); !saved.ok()) {
        showError(QString::fromStdString(saved.error().text()));
        return;
    }
    rememberListFile(path);
}

// Called once the window shows; with no settings or no remembered file nothing happens.
void CSearchDlg::reopenLastList() {
    const QString path = m_settings ? m_settings->lastListFile() : QString();
    if (path.isEmpty())
        return;
    // No box at start: the line says what happened, and the list stays empty.
    const Result<std::string> bytes = ReadWholeFile(localPath(path));
    if (!bytes.ok()) {
        m_messages->AppendMessage(QStringLiteral("Can't open the FTP list of the last run: %1")
                                      .arg(DecodeServerText(bytes.error().text())));
        return;
    }
    replaceServerList(bytes.value());
    m_messages->AppendMessage(QStringLiteral("Opened the FTP list %1").arg(path));
}

// A refused export opens no file dialog: an empty result list is checked first.
void CSearchDlg::ExportResults() {
    const ResultModel& results = m_results->results();
    if (results.rowCount() == 0) {
        showError(QStringLiteral("There are no results to export!"));
        return;
    }
    const QString path = m_prompts.chooseSaveFile(
        this, {QStringLiteral("Export results"), kExportFilter, QStringLiteral("csv"),
               QStringLiteral("results.csv"), m_lastFolder});
    if (path.isEmpty())
        return;
    rememberFolderOf(path);
    // The rows as shown when the file is written, top to bottom; a running search may have
    // added some while the dialog was open.
    std::vector<ExportedRow> rows;
    rows.reserve(static_cast<std::size_t>(results.rowCount()));
    for (int row = 0; row < results.rowCount(); ++row)
        rows.push_back({results.location(row), results.size(row), results.serverEntry(row)});
    const std::string file = localPath(path);
    // The format follows the written file's name through ExportFormatOf, whatever filter was
    // picked.
    if (const Status written = WriteFileAtomically(file, FormatExport(ExportFormatOf(file), rows));
        !written.ok()) {
        showError(QStringLiteral("Can't export the results: %1")
                      .arg(DecodeServerText(written.error().text())));
        return;
    }
    m_messages->AppendMessage(
        QStringLiteral("Exported %1 results to %2").arg(QString::number(rows.size()), path));
}

// The remembered values are applied before the write-back connections are made, so applying them
// writes nothing back; the passive mode reaches the engine through the toggled connection
// wireCommands made.
void CSearchDlg::useSettings(std::unique_ptr<WindowSettings> settings) {
    m_settings = std::move(settings);
    if (!m_settings)
        return;
    m_passiveMode->setChecked(m_settings->passiveMode());
    m_pattern->setText(m_settings->pattern());
    m_lastFolder = m_settings->lastFolder();
    connect(m_passiveMode, &QAction::toggled, this, [this](bool passive) {
        if (m_settings)
            m_settings->setPassiveMode(passive);
    });
    connect(m_pattern, &QLineEdit::textChanged, this, [this](const QString& pattern) {
        if (m_settings)
            m_settings->setPattern(pattern);
    });
}

void CSearchDlg::rememberFolderOf(const QString& path) {
    m_lastFolder = QFileInfo(path).absolutePath();
    if (m_settings)
        m_settings->setLastFolder(m_lastFolder);
}

// An empty path clears the remembered file; any other is stored absolute, so reopening does not
// depend on the working folder.
void CSearchDlg::rememberListFile(const QString& path) {
    if (m_settings)
        m_settings->setLastListFile(path.isEmpty() ? QString()
                                                   : QFileInfo(path).absoluteFilePath());
}

} // namespace zozevor
