// The actions on a selected result: the folder address handed to the desktop, and saving the file
// to the local computer from a real pyftpdlib server, with its progress, cancel, failure and the
// clean-up of everything a download that did not finish wrote.

#include "results/ResultActions.h"

#include "RecordingPrompts.h"
#include "fixtures/FtpServers.h"
#include "results/ResultDownload.h"
#include "results/ResultList.h"
#include "search/FtpClientConnector.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace zozevor {
namespace {

namespace fs = std::filesystem;
using testing::RecordingPrompts;

// Upper bound of 30 s for each wait on a real server, whether for a download's end or for the
// first bytes of its .part file.
constexpr int kWaitMs = 30000;

// The desktop of a machine without an FTP browser: it takes no address.
class DesktopWithoutBrowser : public RecordingPrompts {
public:
    // Still records the URL through the base class so tests can check what was handed over, then
    // reports failure; the test below expects the action to write one Messages line in response.
    bool openUrl(const QUrl& url) override {
        RecordingPrompts::openUrl(url);
        return false;
    }
};

// Sorted so tests compare folder contents whatever order directory_iterator yields; a leftover
// .part file or a second copy shows up as an extra name.
std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The list, the actions and the recorded prompts and Messages lines, as the window holds them.
class ActionsFixture {
public:
    // Wires a ResultActions to a fresh ResultList owned by owner, the given prompts and a
    // connector with short timeouts. Port and trusted fingerprints become the search options,
    // passive is captured for the passive-mode callback, and each Messages line is appended to
    // messages. The double-click signal goes to openResultFolder, so the mouse tests go through
    // the same path.
    explicit ActionsFixture(RecordingPrompts& prompts, std::uint16_t port = 21, bool passive = true,
                            std::vector<std::string> trusted = {})
        : m_prompts(prompts), m_session(ShortTimeouts()) {
        ResultActionsSetup setup;
        setup.owner = &owner;
        setup.prompts = &m_prompts;
        setup.connector = &m_session;
        setup.options.port = port;
        setup.options.trustedFingerprints = std::move(trusted);
        // Captured by value, so every call of the callback returns the same mode for this fixture.
        setup.passiveMode = [passive] { return passive; };
        // Captures this, so lines land in this fixture's messages list.
        setup.appendMessage = [this](const QString& line) { messages.append(line); };
        list = new ResultList(&owner);
        actions = std::make_unique<ResultActions>(*list, std::move(setup));
        QObject::connect(list, &ResultList::listDoubleClicked, actions.get(),
                         &ResultActions::openResultFolder);
    }

    // Connect in 5 s, reply and idle data channel in 10 s, all shorter than kWaitMs.
    static FtpTimeouts ShortTimeouts() {
        FtpTimeouts timeouts;
        timeouts.connect = std::chrono::milliseconds(5000);
        timeouts.reply = std::chrono::milliseconds(10000);
        timeouts.dataIdle = std::chrono::milliseconds(10000);
        return timeouts;
    }

    // A row as a search adds it: its location names the server without the password, entry is
    // the entry that found it (empty: a row of no known entry, read by its server text).
    void addAndSelect(const std::string& location, std::uint64_t size = 1,
                      const std::string& entry = {}) {
        // Always selects row 0; tests that add other rows first expect the row just added to be
        // the one at index 0.
        list->results().addResultRow(location, size, entry);
        list->selectRow(0);
    }

private:
    // Declared first: the actions use them until they are gone.
    RecordingPrompts& m_prompts;
    // The connector that carries downloads, built in the initializer list with ShortTimeouts.
    FtpClientConnector m_session;

public:
    // Every line the actions append to the Messages pane, in order; tests check both the count and
    // the exact wording.
    QStringList messages;
    // Parent of the list and, in ShownActions, of the lines widget; progress dialogs are looked up
    // among its children.
    QWidget owner;
    // Owned by owner through Qt parenting, not by this fixture.
    ResultList* list = nullptr;
    // Declared after owner, so it is destroyed first, while the list it refers to still exists;
    // resetting it early is how a test closes the window.
    std::unique_ptr<ResultActions> actions;
};

// ASSERT_EQ returns from this helper only, so checks in the caller after the call still run.
void ExpectSelectFirstBox(const RecordingPrompts& prompts) {
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Please, select a file first!"));
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompts.messages[0].icon, QMessageBox::Critical);
}

// Each command gets its own prompts and fixture, so one box cannot count for the other; a row
// exists but none is selected, so the refusal is about the selection, not an empty list.
TEST(ResultActions, BothCommandsWantASelectedRow) {
    RecordingPrompts open;
    ActionsFixture forOpen(open);
    forOpen.list->results().addResultRow("h/pub/x.zip", 1);
    forOpen.actions->openResultFolder();
    ExpectSelectFirstBox(open);
    EXPECT_TRUE(open.urls.empty());

    RecordingPrompts save;
    ActionsFixture forSave(save);
    forSave.list->results().addResultRow("h/pub/x.zip", 1);
    forSave.actions->saveSelectedResult();
    ExpectSelectFirstBox(save);
    EXPECT_TRUE(save.saveRequests.empty());
}

TEST(ResultActions, DoubleClickAnywhereOpensTheSelectedRowsFolder) {
    RecordingPrompts prompts;
    ActionsFixture fixture(prompts);
    // The widgets are sized and shown so that QTest's double clicks land on a real viewport and
    // visualRect gives a real rectangle.
    fixture.owner.resize(600, 400);
    fixture.list->resize(560, 300);
    fixture.owner.show();
    fixture.list->results().addResultRow("h/pub/x.zip", 1);

    // Below the last row, with nothing selected.
    QTest::mouseDClick(fixture.list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 250));
    // A double click on empty space still shows the refusal box and hands no URL to the desktop.
    ExpectSelectFirstBox(prompts);

    const QRect row = fixture.list->visualRect(fixture.list->results().index(0, 0));
    QTest::mouseDClick(fixture.list->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    ASSERT_EQ(prompts.urls.size(), 1u);
    EXPECT_EQ(prompts.urls[0].toString(), QStringLiteral("ftp://h/pub"));
}

// The list shown, with a list of lines beside it as the Messages pane is in the window, and the
// result list focused.
class ShownActions : public ActionsFixture {
public:
    // Puts the lines widget above the list (y 0 to 40, the list from 40) so neither covers the
    // other, and gives it a current row so Ctrl+C there has something to copy. Key clicks need an
    // active window, hence the wait. The clipboard is cleared so text left by earlier tests cannot
    // pass a check.
    explicit ShownActions(RecordingPrompts& prompts) : ActionsFixture(prompts) {
        owner.resize(600, 400);
        list->setGeometry(0, 40, 560, 300);
        lines = new QListWidget(&owner);
        lines->addItem(QStringLiteral("Search finished, 1 files found!"));
        lines->setCurrentRow(0);
        lines->setGeometry(0, 0, 300, 40);
        owner.show();
        owner.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
        list->setFocus();
        QGuiApplication::clipboard()->clear();
    }

    // Centre of the row's rectangle in viewport coordinates, the point QTest and rightClick need.
    QPoint rowCentre(int row) { return list->visualRect(list->results().index(row, 0)).center(); }

    // A right click at position in the list's viewport; the row menu it opened, if any.
    QMenu* rightClick(const QPoint& position) {
        // Sends the event straight to the viewport, with the global position mapped from the local
        // one so the menu opens where the click was.
        QContextMenuEvent event(QContextMenuEvent::Mouse, position,
                                list->viewport()->mapToGlobal(position));
        QApplication::sendEvent(list->viewport(), &event);
        // Null means no menu was created; CloseMenu waits for each menu to be destroyed, so a
        // later lookup cannot find an earlier one.
        return list->findChild<QMenu*>(QStringLiteral("resultMenu"));
    }

    QListWidget* lines = nullptr;
};

// Keeps the menu's order, so the comparison also checks the order of the items.
QStringList ActionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts.append(action->text());
    return texts;
}

// Records a failure but returns null instead of aborting, leaving it to the caller to ASSERT_NE
// where it cannot go on.
QAction* ActionNamed(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// A QPointer turns null once the menu is deleted; the wait requires closing to destroy it, not
// just hide it.
void CloseMenu(QMenu* menu) {
    const QPointer<QMenu> closing(menu);
    menu->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); })) << "the menu stays";
}

// Another row is added first so the copy must come from the selected one. The password is dropped,
// and the blank and # are percent-encoded as %20 and %23.
TEST(ResultCopy, CtrlCInTheListCopiesTheAddressWithoutPassword) {
    RecordingPrompts prompts;
    ShownActions shown(prompts);
    shown.list->results().addResultRow("h/other.txt", 1);
    shown.addAndSelect("u:secret@h/pub/a b#1.zip", 5);
    QTest::keyClick(shown.list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ftp://u@h/pub/a%20b%231.zip"));
    EXPECT_TRUE(prompts.messages.empty());
}

// With rows but no selection, Ctrl+C neither overwrites the clipboard nor shows a box; the earlier
// text "before" shows it was left alone.
TEST(ResultCopy, CtrlCWithoutASelectionLeavesTheClipboardAlone) {
    RecordingPrompts prompts;
    ShownActions shown(prompts);
    shown.list->results().addResultRow("u:secret@h/pub/x.zip", 5);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(shown.list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(prompts.messages.empty());
}

// With focus in the lines widget, the clipboard gets that widget's current line, not the selected
// result's address: the list's copy shortcut must not reach beyond the list.
TEST(ResultCopy, CtrlCElsewhereKeepsItsOwnMeaning) {
    RecordingPrompts prompts;
    ShownActions shown(prompts);
    shown.addAndSelect("u:secret@h/pub/x.zip", 5);
    shown.lines->setFocus();
    QTest::keyClick(shown.lines, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Search finished, 1 files found!"));
}

// Row 0 is selected but the click is on row 1, so the menu must act on the row under the cursor;
// each action is triggered from a freshly opened menu.
TEST(ResultRowMenu, OffersTheThreeActionsOnTheRowClicked) {
    RecordingPrompts prompts;
    ShownActions shown(prompts);
    shown.list->results().addResultRow("u:secret@h/pub/x.zip", 5);
    shown.list->results().addResultRow("h/top.txt", 1);
    shown.list->selectRow(0);

    QMenu* menu = shown.rightClick(shown.rowCentre(1));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(ActionTexts(menu),
              (QStringList{QStringLiteral("Open folder"), QStringLiteral("Save file"),
                           QStringLiteral("Copy address")}));
    EXPECT_EQ(shown.list->selectedRow(), 1) << "the row clicked becomes the selected one";
    QAction* copy = ActionNamed(menu, QStringLiteral("Copy address"));
    ASSERT_NE(copy, nullptr);
    // The Copy address item carries the standard copy sequence, the same Ctrl+C tested above.
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ftp://u@h/pub/x.zip"));
    CloseMenu(menu);

    menu = shown.rightClick(shown.rowCentre(1));
    ASSERT_NE(menu, nullptr);
    // Unlike the copied address, the folder handed to the desktop keeps the password.
    ActionNamed(menu, QStringLiteral("Open folder"))->trigger();
    ASSERT_EQ(prompts.urls.size(), 1u);
    EXPECT_EQ(prompts.urls[0].toString(), QStringLiteral("ftp://u:secret@h/pub"));
    CloseMenu(menu);

    menu = shown.rightClick(shown.rowCentre(1));
    ASSERT_NE(menu, nullptr);
    // No save answer is queued, so the dialog returns an empty path and nothing is downloaded;
    // only the suggested name is checked.
    ActionNamed(menu, QStringLiteral("Save file"))->trigger(); // the dialog is cancelled
    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    EXPECT_EQ(prompts.saveRequests[0].suggestedName, QStringLiteral("x.zip"));
    CloseMenu(menu);
    // None of the three actions showed a box.
    EXPECT_TRUE(prompts.messages.empty());
}

// A right click on empty space below the only row makes no menu and leaves row 0 selected.
TEST(ResultRowMenu, NoMenuBelowTheRows) {
    RecordingPrompts prompts;
    ShownActions shown(prompts);
    shown.addAndSelect("h/pub/x.zip", 5);
    EXPECT_EQ(shown.rightClick(QPoint(100, 250)), nullptr);
    EXPECT_EQ(shown.list->selectedRow(), 0);
}

struct FolderCase {
    const char* name;
    const char* location;
    const char* encoded;    // what the desktop gets; empty: nothing is handed over
    const char* entry = ""; // the entry that found the row
};

// Prints only the case name, so a failure names the table row instead of raw pointers; the other
// PrintTo overloads below do the same.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

class OpenFolderTest : public ::testing::TestWithParam<FolderCase> {};

// Opening a folder never shows a box or writes a Messages line, whether or not an address is
// handed over.
TEST_P(OpenFolderTest, HandsTheFolderAddressToTheDesktop) {
    RecordingPrompts prompts;
    ActionsFixture fixture(prompts);
    fixture.addAndSelect(GetParam().location, 1, GetParam().entry);
    fixture.actions->openResultFolder();
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(fixture.messages.isEmpty());
    // An empty expected address marks a location with no folder to open.
    if (GetParam().encoded[0] == '\0') {
        EXPECT_TRUE(prompts.urls.empty());
        return;
    }
    ASSERT_EQ(prompts.urls.size(), 1u);
    // toEncoded compares exact bytes, so the percent-encoding is checked as well.
    EXPECT_EQ(prompts.urls[0].toEncoded(), QByteArray(GetParam().encoded));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OpenFolderTest,
    ::testing::Values(
        FolderCase{"credentials_unchanged", "u:p@h/pub/x.zip", "ftp://u:p@h/pub"},
        // The row names no password; the desktop logs in as the search did.
        FolderCase{"credentials_of_the_entry", "u@h/pub/x.zip", "ftp://u:p@h/pub", "u:p@h/pub"},
        FolderCase{"port_and_tls_of_the_entry", "u@h:2121/a b/x", "ftpes://u:p%40x@h:2121/a%20b",
                   "ftpes://u:p%40x@h:2121/"},
        FolderCase{"file_in_root", "h/x.zip", "ftp://h"},
        FolderCase{"only_the_name_dropped", "h/pub/sub/x", "ftp://h/pub/sub"},
        FolderCase{"blank_in_folder", "h/a b/x", "ftp://h/a%20b"},
        FolderCase{"percent_hash_question_are_names", "h/100%#1?/x", "ftp://h/100%25%231%3F"},
        FolderCase{"latin1_byte_kept", "h/caf\xE9/x", "ftp://h/caf%E9"},
        FolderCase{"utf8_bytes_kept", "h/caf\xC3\xA9/x", "ftp://h/caf%C3%A9"},
        FolderCase{"no_slash", "x.zip", ""}, FolderCase{"leading_slash_only", "/x.zip", ""}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

// FolderUrl keeps user and password as separate parts and takes the path literally: %, # and ?
// stay in the path instead of starting an escape, a fragment or a query.
TEST(ResultActions, FolderAddressReachesTheDesktopAsWritten) {
    const QUrl url = FolderUrl("ftp://u:p@h/pub");
    EXPECT_EQ(url.toString(), QStringLiteral("ftp://u:p@h/pub"));
    EXPECT_EQ(url.userName(), QStringLiteral("u"));
    EXPECT_EQ(url.password(), QStringLiteral("p"));
    EXPECT_EQ(FolderUrl("ftp://h/100%#1?").path(), QStringLiteral("/100%#1?"));
}

// The desktop still gets the password, but the one Messages line written when it fails shows only
// user@host/folder, and no box appears.
TEST(ResultActions, DesktopThatCannotOpenGetsOneLineWithoutPassword) {
    DesktopWithoutBrowser prompts;
    ActionsFixture fixture(prompts);
    fixture.addAndSelect("user:s3cret@h/pub/x.zip");
    fixture.actions->openResultFolder();
    ASSERT_EQ(prompts.urls.size(), 1u);
    EXPECT_EQ(prompts.urls[0].password(), QStringLiteral("s3cret"));
    ASSERT_EQ(fixture.messages.size(), 1);
    EXPECT_TRUE(fixture.messages[0].contains(QStringLiteral("ftp://user@h/pub")))
        << fixture.messages[0].toStdString();
    EXPECT_FALSE(fixture.messages[0].contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(prompts.messages.empty());
}

struct NameCase {
    const char* name;
    std::string location;
    QString suggested;
};

void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.name;
}

class SuggestedNameTest : public ::testing::TestWithParam<NameCase> {};

// SuggestedFileName takes the last /-separated part of the location and turns it into a name the
// save dialog can offer.
TEST_P(SuggestedNameTest, IsASafeLocalName) {
    EXPECT_EQ(SuggestedFileName(GetParam().location), GetParam().suggested);
}

// Control characters, NUL and C1 controls in either encoding are removed, not replaced; the dot
// check runs after that, so .\x01. becomes .. and then download, as do empty, . and .. names.
// Blanks, backslashes and other dot names survive. The length limit is in UTF-8 bytes: 300 x's
// give 255, while 128 two-byte characters (256 bytes) give 127, that is 254 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, SuggestedNameTest,
    ::testing::Values(
        NameCase{"plain", "u:p@h/pub/a.txt", QStringLiteral("a.txt")},
        NameCase{"blanks_kept", "h/docs/a b/ c  d.txt", QStringLiteral(" c  d.txt")},
        NameCase{"no_folder", "a.txt", QStringLiteral("a.txt")},
        NameCase{"dot_dot", "h/pub/..", QStringLiteral("download")},
        NameCase{"dot", "h/pub/.", QStringLiteral("download")},
        NameCase{"dot_file_kept", "h/.profile", QStringLiteral(".profile")},
        NameCase{"empty", "h/pub/", QStringLiteral("download")},
        NameCase{"control_characters_dropped", std::string("h/a\x01\tb\r\n\x7F.txt"),
                 QStringLiteral("ab.txt")},
        NameCase{"nul_dropped", std::string("h/a\0b", 5), QStringLiteral("ab")},
        NameCase{"only_control_characters", "h/\x01\x02", QStringLiteral("download")},
        NameCase{"dot_dot_after_cleaning", "h/.\x01.", QStringLiteral("download")},
        NameCase{"latin1_name", "h/caf\xE9.txt", QStringLiteral("caf\u00E9.txt")},
        NameCase{"c1_controls_of_latin1_dropped", "h/a\x85\x9b.txt", QStringLiteral("a.txt")},
        NameCase{"c1_controls_of_utf8_dropped", "h/a\xC2\x85\xC2\x9B.txt", QStringLiteral("a.txt")},
        NameCase{"escape_sequence_cannot_reach_a_terminal", "h/\x1b[31mred.txt",
                 QStringLiteral("[31mred.txt")},
        NameCase{"dot_dots_in_the_path_leave_the_last_part", "h/pub/../../etc/passwd",
                 QStringLiteral("passwd")},
        NameCase{"backslashes_are_no_separators", "h/..\\..\\x.txt",
                 QStringLiteral("..\\..\\x.txt")},
        NameCase{"three_dots_are_a_name", "h/...", QStringLiteral("...")},
        NameCase{"too_long_cut_to_255", "h/" + std::string(300, 'x'),
                 QString(255, QLatin1Char('x'))},
        // 128 two-byte characters make 256 bytes: the last one does not fit whole.
        NameCase{"cut_between_characters",
                 "h/" +
                     [] {
                         // Invoked at once so the long name can be built inside the braced
                         // initializer.
                         std::string name;
                         for (int i = 0; i < 128; ++i)
                             name += "\xC3\xA9";
                         return name;
                     }(),
                 QString(127, QChar(0xE9))}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

// The location splits into user, password, host and a remote path that keeps its leading slash and
// its blank unescaped; a location with no path, or ending in / with no file name, is refused.
TEST(ResultDownloadRequest, TakesCredentialsHostAndPathFromTheLocation) {
    const SearchOptions options;
    const Result<DownloadRequest> request =
        MakeDownloadRequest("u:p@h/pub/a b.txt", {}, options, true);
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request->connect.host, "h");
    EXPECT_EQ(request->connect.user, "u");
    EXPECT_EQ(request->connect.password, "p");
    EXPECT_EQ(request->remotePath, "/pub/a b.txt");

    // With no user part, both user and password stay empty.
    const Result<DownloadRequest> anonymous = MakeDownloadRequest("h/x", {}, options, true);
    ASSERT_TRUE(anonymous.ok());
    EXPECT_TRUE(anonymous->connect.user.empty());
    EXPECT_TRUE(anonymous->connect.password.empty());
    EXPECT_EQ(anonymous->remotePath, "/x");

    EXPECT_FALSE(MakeDownloadRequest("h", {}, options, true).ok());
    EXPECT_FALSE(MakeDownloadRequest("h/pub/", {}, options, true).ok());
}

// The row's entry and the search's options, as the search that found it connected.
struct RequestCase {
    const char* name;
    std::string location;
    std::string entry;
    ConnectParams expected; // passive is the one asked for
    std::string remotePath;
};

void PrintTo(const RequestCase& c, std::ostream* os) {
    *os << c.name;
}

// Fills only the fields the test compares; passive is false and the fingerprint list matches the
// one put in the options, as ConnectsAsTheSearchDid passes them.
ConnectParams Expected(std::string host, std::uint16_t port, std::string user, std::string password,
                       TlsMode tls) {
    ConnectParams params;
    params.host = std::move(host);
    params.port = port;
    params.user = std::move(user);
    params.password = std::move(password);
    params.tls = tls;
    params.passive = false;
    params.trustedFingerprints = {"sha256:" + std::string(64, 'a')};
    return params;
}

class DownloadRequestTest : public ::testing::TestWithParam<RequestCase> {};

// The options stand for the search: port 2121, explicit TLS required, one trusted fingerprint and
// a netrc entry giving host n user nu and password np. Each case checks which of these the entry
// overrides.
TEST_P(DownloadRequestTest, ConnectsAsTheSearchDid) {
    SearchOptions options;
    options.port = 2121;
    options.tls = TlsMode::RequireExplicit;
    options.trustedFingerprints = {"sha256:" + std::string(64, 'a')};
    options.netrc = {NetrcEntry{"n", false, std::string("nu"), std::string("np")}};
    const Result<DownloadRequest> request =
        MakeDownloadRequest(GetParam().location, GetParam().entry, options, false);
    // The error text is only built into the message when ok() is false.
    ASSERT_TRUE(request.ok()) << request.error().text();
    const ConnectParams& got = request->connect;
    const ConnectParams& want = GetParam().expected;
    EXPECT_EQ(got.host, want.host);
    EXPECT_EQ(got.port, want.port);
    EXPECT_EQ(got.user, want.user);
    EXPECT_EQ(got.password, want.password);
    EXPECT_EQ(got.tls, want.tls);
    EXPECT_EQ(got.passive, want.passive);
    EXPECT_EQ(got.trustedFingerprints, want.trustedFingerprints);
    EXPECT_EQ(request->remotePath, GetParam().remotePath);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadRequestTest,
    ::testing::Values(RequestCase{"old_form", "u@h/pub/x", "u:p@h/pub",
                                  Expected("h", 2121, "u", "p", TlsMode::RequireExplicit),
                                  "/pub/x"},
                      RequestCase{"port_of_the_entry", "u@h:990/x", "u:p@h:990",
                                  Expected("h", 990, "u", "p", TlsMode::RequireExplicit), "/x"},
                      RequestCase{"plain_url", "h/a b/x", "ftp://h/a%20b",
                                  Expected("h", 2121, "", "", TlsMode::PlainOnly), "/a b/x"},
                      RequestCase{"implicit_tls", "u@h/x", "ftps://u:p%2Fq@h",
                                  Expected("h", 990, "u", "p/q", TlsMode::Implicit), "/x"},
                      RequestCase{"ipv6", "[::1]/x", "[::1]:21",
                                  Expected("::1", 21, "", "", TlsMode::RequireExplicit), "/x"},
                      RequestCase{"netrc_credentials", "n/x", "n",
                                  Expected("n", 2121, "nu", "np", TlsMode::RequireExplicit), "/x"},
                      RequestCase{"slash_in_user", "a%2Fb@h/d/x", "ftp://a%2Fb:p@h",
                                  Expected("h", 2121, "a/b", "p", TlsMode::PlainOnly), "/d/x"}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return info.param.name; });

// Downloads from pyftpdlib serving the standard tree.
class DownloadTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp skips the test body, so no test runs without a server.
    void SetUp() override {
        testing::WriteTree(m_served.path(), testing::StandardTree());
        testing::PyftpdlibOptions options;
        options.user = "alice";
        options.password = "s3cret";
        m_server = testing::StartPyftpdlib(m_served.path(), options);
        ASSERT_TRUE(m_server);
    }

    // Points the fixture's default port at this server, so rows whose entry names no port reach
    // it.
    std::unique_ptr<ActionsFixture> makeActions(RecordingPrompts& prompts, bool passive = true) {
        return std::make_unique<ActionsFixture>(prompts, m_server->port(), passive);
    }

    // Saves the selected row to target and waits for the outcome.
    static bool saveAndWait(ActionsFixture& fixture, RecordingPrompts& prompts,
                            const fs::path& target) {
        // The answer is queued and the spy attached before the call, so a downloadEnded emitted
        // early is still counted.
        prompts.saveAnswers.push_back(QString::fromStdString(target.string()));
        QSignalSpy ended(fixture.actions.get(), &ResultActions::downloadEnded);
        fixture.actions->saveSelectedResult();
        // False on timeout; otherwise the signal's first argument, true when the file was saved.
        if (!QTest::qWaitFor([&] { return ended.count() == 1; }, kWaitMs))
            return false;
        return ended[0][0].toBool();
    }

    // A download's temporary file once bytes have arrived in it.
    static bool waitForBytes(const fs::path& folder) {
        // Polls the folder for a non-empty .part file, which shows the transfer is under way and
        // writes beside the target, not into it.
        return QTest::qWaitFor(
            [&] {
                for (const auto& entry : fs::directory_iterator(folder))
                    if (entry.path().extension() == ".part" && entry.file_size() > 0)
                        return true;
                return false;
            },
            kWaitMs);
    }

    testing::TempDir m_served;
    // The only folder a download here writes to, so FolderNames on it sees any leftover.
    testing::TempDir m_local;
    std::unique_ptr<testing::FtpServer> m_server;
};

struct SavedCase {
    const char* name;
    const char* credentials; // of the entry; the row names the user alone
    const char* path;
    bool passive;
};

void PrintTo(const SavedCase& c, std::ostream* os) {
    *os << c.name;
}

class SavedFileTest : public DownloadTest, public ::testing::WithParamInterface<SavedCase> {};

TEST_P(SavedFileTest, HoldsTheServersBytesAndIsReportedWithoutPassword) {
    const SavedCase& c = GetParam();
    RecordingPrompts prompts;
    auto fixture = makeActions(prompts, c.passive);
    // The location is derived from the entry with EntryServerText, as a search row would be, and
    // the file's path is appended.
    const std::string entry = std::string(c.credentials) + "127.0.0.1";
    const std::string location = EntryServerText(entry) + "/" + c.path;
    fixture->addAndSelect(location, 1, entry);
    const std::string name = fs::path(c.path).filename().string();
    const fs::path target = m_local.path() / name;

    ASSERT_TRUE(saveAndWait(*fixture, prompts, target))
        << fixture->messages.join(u'\n').toStdString();

    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    EXPECT_EQ(prompts.saveRequests[0].suggestedName, QString::fromStdString(name));
    EXPECT_EQ(testing::ReadFile(target), testing::ReadFile(m_served.path() / c.path));
    // Exactly one name in the local folder: no .part or other leftover after a finished download.
    EXPECT_EQ(FolderNames(m_local.path()), std::vector<std::string>{name});
    // Anonymous cases show no user, the credentials case shows alice@; the line reads "Saved
    // <address> to <local path>".
    const QString shownUser = c.credentials[0] ? QStringLiteral("alice@") : QString();
    EXPECT_EQ(fixture->messages,
              QStringList{QStringLiteral("Saved ftp://") + shownUser +
                          QStringLiteral("127.0.0.1/") + QString::fromStdString(c.path) +
                          QStringLiteral(" to ") + QString::fromStdString(target.string())});
    EXPECT_TRUE(prompts.messages.empty());
    // The finished download no longer counts as running.
    EXPECT_EQ(fixture->actions->runningDownloads(), 0);
}

// Covers passive and active data connections, blanks in folder and file names, and an empty file.
INSTANTIATE_TEST_SUITE_P(
    Table, SavedFileTest,
    ::testing::Values(SavedCase{"anonymous_passive", "", "pub/music/cover.jpg", true},
                      SavedCase{"anonymous_active", "", "setup.exe", false},
                      SavedCase{"credentials_blanks_in_path", "alice:s3cret@", "docs/a b/e  f.sh",
                                true},
                      SavedCase{"empty_file", "", "pub/src/README", true}),
    [](const ::testing::TestParamInfo<SavedCase>& info) { return info.param.name; });

// A name a server sends may look like a path, hold controls or be all dots: saved under the
// suggested name in the folder the user chose, and nowhere else.
struct HostileNameCase {
    const char* name;
    std::string served;   // the file on the server
    std::string location; // the row's location after "127.0.0.1/"
    QString suggested;
};

void PrintTo(const HostileNameCase& c, std::ostream* os) {
    *os << c.name;
}

class HostileNameTest : public DownloadTest,
                        public ::testing::WithParamInterface<HostileNameCase> {};

// The chosen folder sits inside m_local so both levels can be checked: the file lands in chosen
// under the suggested name, and nothing else appears in either folder.
TEST_P(HostileNameTest, IsSavedInTheChosenFolderOnly) {
    const HostileNameCase& c = GetParam();
    testing::WriteTree(m_served.path(), {{c.served, 5}});
    const fs::path chosen = m_local.path() / "chosen";
    fs::create_directory(chosen);
    RecordingPrompts prompts;
    auto fixture = makeActions(prompts);
    // The row carries the raw name, so the server is asked for the path as written while the local
    // name is the cleaned one.
    fixture->addAndSelect("127.0.0.1/" + c.location);

    // The user takes the suggested name.
    ASSERT_TRUE(saveAndWait(*fixture, prompts, chosen / c.suggested.toStdString()))
        << fixture->messages.join(u'\n').toStdString();
    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    EXPECT_EQ(prompts.saveRequests[0].suggestedName, c.suggested);
    EXPECT_EQ(FolderNames(chosen), std::vector<std::string>{c.suggested.toStdString()});
    EXPECT_EQ(FolderNames(m_local.path()), std::vector<std::string>{"chosen"});
    EXPECT_EQ(testing::ReadFile(chosen / c.suggested.toStdString()),
              testing::ReadFile(m_served.path() / c.served));
}

// In escape_in_the_name the escape byte is removed only from the local name; in dots_and_a_blank
// the trailing blank of "... " is kept.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileNameTest,
    ::testing::Values(HostileNameCase{"dot_dots_in_the_location", "readme.txt", "pub/../readme.txt",
                                      QStringLiteral("readme.txt")},
                      HostileNameCase{"backslashes_in_the_name", "..\\..\\evil.txt",
                                      "..\\..\\evil.txt", QStringLiteral("..\\..\\evil.txt")},
                      HostileNameCase{"escape_in_the_name", "\x1b[31mred.txt", "\x1b[31mred.txt",
                                      QStringLiteral("[31mred.txt")},
                      HostileNameCase{"dots_and_a_blank", "... ", "... ", QStringLiteral("... ")}),
    [](const ::testing::TestParamInfo<HostileNameCase>& info) { return info.param.name; });

// A missing file draws a 550 refusal: keep.txt keeps its contents, no partial file remains, and
// the reason appears both in one Messages line and in one critical box.
TEST_F(DownloadTest, FailureKeepsTheExistingFileAndTellsWhy) {
    RecordingPrompts prompts;
    auto fixture = makeActions(prompts);
    const fs::path target = m_local.path() / "keep.txt";
    // Writes "mine" first, so a failed download that touched the file would show.
    std::ofstream(target) << "mine";

    fixture->addAndSelect("127.0.0.1/pub/no-such-file.txt");
    EXPECT_FALSE(saveAndWait(*fixture, prompts, target));
    EXPECT_EQ(testing::ReadFile(target), "mine");
    EXPECT_EQ(FolderNames(m_local.path()), std::vector<std::string>{"keep.txt"});
    ASSERT_EQ(fixture->messages.size(), 1);
    EXPECT_TRUE(fixture->messages[0].startsWith(
        QStringLiteral("Can't save ftp://127.0.0.1/pub/no-such-file.txt: ")))
        << fixture->messages[0].toStdString();
    // The reason is the server's own refusal.
    EXPECT_TRUE(fixture->messages[0].contains(QStringLiteral("550")));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("550")))
        << prompts.messages[0].text.toStdString();
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(prompts.messages[0].icon, QMessageBox::Critical);

    // The same name, agreed to in the save dialog, is replaced by a file that arrived whole.
    fixture->list->results().addResultRow("127.0.0.1/readme.txt", 1023);
    fixture->list->selectRow(0);
    EXPECT_TRUE(saveAndWait(*fixture, prompts, target));
    EXPECT_EQ(testing::ReadFile(target), testing::ReadFile(m_served.path() / "readme.txt"));
    // Still one name: the whole download replaced keep.txt rather than adding a file beside it.
    EXPECT_EQ(FolderNames(m_local.path()), std::vector<std::string>{"keep.txt"});
}

TEST_F(DownloadTest, CancelLeavesNothingBehindAndTheWindowKeepsWorking) {
    RecordingPrompts prompts;
    auto fixture = makeActions(prompts);
    // The row's size is given as 5ull << 30, that is 5368709120 bytes.
    fixture->addAndSelect("127.0.0.1/pub.old/image.iso", 5ull << 30);
    const fs::path target = m_local.path() / "image.iso";
    prompts.saveAnswers.push_back(QString::fromStdString(target.string()));
    QSignalSpy ended(fixture->actions.get(), &ResultActions::downloadEnded);
    fixture->actions->saveSelectedResult();
    // Waiting for bytes in a .part file puts the cancel mid-transfer, not before the connection.
    ASSERT_TRUE(waitForBytes(m_local.path()));
    EXPECT_EQ(fixture->actions->runningDownloads(), 1);

    // The window thread is free meanwhile: other commands run.
    fixture->actions->openResultFolder();
    EXPECT_EQ(prompts.urls.size(), 1u);

    // Found by object name among the owner's children; its only push button is taken as Cancel.
    auto* progress = fixture->owner.findChild<QProgressDialog*>(QStringLiteral("downloadProgress"));
    ASSERT_NE(progress, nullptr);
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();

    // Cancel ends with false, removes the .part file and writes one "cancelled" line instead of an
    // error box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, kWaitMs));
    EXPECT_FALSE(ended[0][0].toBool());
    EXPECT_TRUE(FolderNames(m_local.path()).empty());
    EXPECT_EQ(fixture->messages, QStringList{QStringLiteral(
                                     "Download of ftp://127.0.0.1/pub.old/image.iso cancelled")});
    EXPECT_TRUE(prompts.messages.empty());
    // Looked up without a name, so no progress dialog of any name may remain.
    EXPECT_EQ(fixture->owner.findChild<QProgressDialog*>(), nullptr);
}

TEST_F(DownloadTest, ClosingTheWindowCancelsAndCleansUp) {
    RecordingPrompts prompts;
    auto fixture = makeActions(prompts);
    fixture->addAndSelect("127.0.0.1/pub.old/image.iso", 5ull << 30);
    prompts.saveAnswers.push_back(QString::fromStdString((m_local.path() / "image.iso").string()));
    fixture->actions->saveSelectedResult();
    ASSERT_TRUE(waitForBytes(m_local.path()));

    // Destroying the actions mid-download stands for closing the window; afterwards the local
    // folder must be empty.
    fixture->actions.reset(); // joins the download's thread
    EXPECT_TRUE(FolderNames(m_local.path()).empty());
    // Delivers any signals still queued from the download thread; none may add a Messages line or
    // a box once the actions are gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fixture->messages.isEmpty());
    EXPECT_TRUE(prompts.messages.empty());
}

// A download reaches the server as the search that found the row did: the entry's own port
// (the window's default port leads nowhere here) and its TLS mode, with the trusted certificate.
struct ReachCase {
    const char* name;
    bool tls;
    bool passive;
};

void PrintTo(const ReachCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadReachTest : public ::testing::TestWithParam<ReachCase> {};

// Builds its own server so TLS can be switched per case; the fixture's port is an unused one, so a
// success shows that the entry's port was used.
TEST_P(DownloadReachTest, UsesTheEntrysPortAndEncryption) {
    const ReachCase& c = GetParam();
    testing::TempDir served;
    testing::TempDir local;
    testing::WriteTree(served.path(), testing::StandardTree());
    testing::PyftpdlibOptions options;
    options.user = "alice";
    options.password = "s3cret";
    options.tls.enabled = c.tls;
    const auto server = testing::StartPyftpdlib(served.path(), options);
    ASSERT_TRUE(server);
    const std::string entry = std::string(c.tls ? "ftpes://" : "") +
                              "alice:s3cret@127.0.0.1:" + std::to_string(server->port());
    RecordingPrompts prompts;
    std::vector<std::string> trusted;
    // Only the TLS cases trust the server's certificate fingerprint, passed to the fixture as a
    // trusted fingerprint in its options.
    if (c.tls)
        trusted.push_back(server->fingerprint());
    ActionsFixture fixture(prompts, testing::UnusedPort(), c.passive, trusted);
    const std::string location = EntryServerText(entry) + "/docs/a b/e  f.sh";
    fixture.addAndSelect(location, 1, entry);
    const fs::path target = local.path() / "e  f.sh";
    prompts.saveAnswers.push_back(QString::fromStdString(target.string()));
    QSignalSpy ended(fixture.actions.get(), &ResultActions::downloadEnded);
    fixture.actions->saveSelectedResult();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, kWaitMs));
    EXPECT_TRUE(ended[0][0].toBool()) << fixture.messages.join(u'\n').toStdString();
    EXPECT_EQ(testing::ReadFile(target), testing::ReadFile(served.path() / "docs/a b/e  f.sh"));
    ASSERT_EQ(fixture.messages.size(), 1);
    // The one Messages line omits the password.
    EXPECT_FALSE(fixture.messages[0].contains(QStringLiteral("s3cret")));
    // Named as the search reached it: an ftpes:// row does not pass for plain FTP.
    EXPECT_TRUE(
        fixture.messages[0].startsWith(c.tls ? QStringLiteral("Saved ftpes://alice@127.0.0.1:")
                                             : QStringLiteral("Saved ftp://alice@127.0.0.1:")))
        << fixture.messages[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, DownloadReachTest,
                         ::testing::Values(ReachCase{"port_passive", false, true},
                                           ReachCase{"port_active", false, false},
                                           ReachCase{"explicit_tls_passive", true, true},
                                           ReachCase{"explicit_tls_active", true, false}),
                         [](const ::testing::TestParamInfo<ReachCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace zozevor
