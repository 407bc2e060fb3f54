// How the window starts: its command line, a list file given on it, and the choices it remembers
// from one run to the next in a settings folder of the test's own.

#include "WindowHarness.h"
#include "app/CSearchApp.h"
#include "app/WindowCommandLine.h"
#include "app/WindowSettings.h"
#include "common/Version.h"
#include "fixtures/FtpServers.h"
#include "serverlist/CAddServerDlg.h"
#include "serverlist/ServerListFile.h"
#include "ui/ControlIds.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zozevor::testing {
namespace {

namespace fs = std::filesystem;
using Action = WindowCommandLine::Action;

// Converts through std::string, the form every path takes before reaching the window or the
// parser.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// One case of the command-line table; an empty textHas means the parsed text must itself be empty,
// as checked below.
struct CommandLineRow {
    const char* name;
    QStringList arguments; // after the program's name
    Action action;
    QString listFile;
    QStringList textHas; // each must appear in the text
};

// Lets gtest print a row by its name in failure output instead of dumping its bytes.
void PrintTo(const CommandLineRow& row, std::ostream* os) {
    *os << row.name;
}

class WindowCommandLineTest : public ::testing::TestWithParam<CommandLineRow> {};

TEST_P(WindowCommandLineTest, TellsWhatToDo) {
    const CommandLineRow& row = GetParam();
    // The parser gets the whole argument list, so the program's name is put in front of the row's
    // arguments.
    const WindowCommandLine line =
        ParseWindowCommandLine(QStringList{QStringLiteral("zozevor")} + row.arguments);
    EXPECT_EQ(line.action, row.action);
    EXPECT_EQ(line.listFile, row.listFile);
    for (const QString& part : row.textHas)
        EXPECT_TRUE(line.text.contains(part)) << line.text.toStdString();
    if (row.textHas.isEmpty()) {
        EXPECT_TRUE(line.text.isEmpty()) << line.text.toStdString();
    }
}

// The exact version line with its newline, e.g. "zozevor " followed by kVersion and "\n", so a row
// passes only if the printed text contains the whole line.
const QString kVersionLine = QStringLiteral("zozevor %1\n").arg(QLatin1String(kVersion));

// The last lambda names each instance after row.name, so every name must be a valid gtest
// identifier made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowCommandLineTest,
    ::testing::Values(
        CommandLineRow{"nothing", {}, Action::OpenWindow, {}, {}},
        CommandLineRow{"list_file",
                       {QStringLiteral("servers.fsl")},
                       Action::OpenWindow,
                       QStringLiteral("servers.fsl"),
                       {}},
        CommandLineRow{"path_with_spaces",
                       {QStringLiteral("/tmp/my lists/a b.fsl")},
                       Action::OpenWindow,
                       QStringLiteral("/tmp/my lists/a b.fsl"),
                       {}},
        CommandLineRow{"file_named_like_an_option_after_two_dashes",
                       {QStringLiteral("--"), QStringLiteral("--odd.fsl")},
                       Action::OpenWindow,
                       QStringLiteral("--odd.fsl"),
                       {}},
        CommandLineRow{
            "help",
            {QStringLiteral("--help")},
            Action::Print,
            {},
            {QStringLiteral("Usage:"), QStringLiteral("[FILE.fsl]"), QStringLiteral("--version")}},
        CommandLineRow{
            "short_help", {QStringLiteral("-h")}, Action::Print, {}, {QStringLiteral("Usage:")}},
        CommandLineRow{"help_wins_over_a_file",
                       {QStringLiteral("a.fsl"), QStringLiteral("--help")},
                       Action::Print,
                       {},
                       {QStringLiteral("Usage:")}},
        CommandLineRow{"version", {QStringLiteral("--version")}, Action::Print, {}, {kVersionLine}},
        CommandLineRow{"short_version", {QStringLiteral("-v")}, Action::Print, {}, {kVersionLine}},
        CommandLineRow{"unknown_option",
                       {QStringLiteral("--bogus")},
                       Action::Refuse,
                       {},
                       {QStringLiteral("zozevor: Unknown option 'bogus'."),
                        QStringLiteral("Try 'zozevor --help'.")}},
        CommandLineRow{"two_files",
                       {QStringLiteral("a.fsl"), QStringLiteral("b.fsl")},
                       Action::Refuse,
                       {},
                       {QStringLiteral("zozevor: only one FTP list file can be opened."),
                        QStringLiteral("Try 'zozevor --help'.")}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only --help-all sets withQtOptions; plain --help leaves it false.
TEST(WindowCommandLineTest, HelpAllLeavesQtsOptionsToQt) {
    const WindowCommandLine all =
        ParseWindowCommandLine({QStringLiteral("zozevor"), QStringLiteral("--help-all")});
    EXPECT_EQ(all.action, Action::Print);
    EXPECT_TRUE(all.withQtOptions);
    const WindowCommandLine plain =
        ParseWindowCommandLine({QStringLiteral("zozevor"), QStringLiteral("--help")});
    EXPECT_FALSE(plain.withQtOptions);
}

void WriteList(const fs::path& file, const std::string& text) {
    // Binary mode keeps each "\n" exactly as written, whatever the platform.
    std::ofstream(file, std::ios::binary) << text;
}

TEST(WindowStart, OpensTheListFileGivenOnTheCommandLine) {
    TempDir folder;
    const fs::path file = folder.path() / "my servers.fsl";
    // The comment line and the blank line must be skipped, leaving two entries; the password "p"
    // stays in the entry but is dropped from the shown text "u@h1/pub".
    WriteList(file, "# the servers at work\nu:p@h1/pub\n\nh2\n");
    WindowHarness harness;
    const WindowCommandLine line = ParseWindowCommandLine({QStringLiteral("zozevor"), Q(file)});
    ASSERT_EQ(line.action, Action::OpenWindow);
    CSearchApp::openStartList(harness.window(), line.listFile);
    EXPECT_EQ(harness.serverEntries(),
              (QStringList{QStringLiteral("u:p@h1/pub"), QStringLiteral("h2")}));
    EXPECT_EQ(harness.serverTexts(),
              (QStringList{QStringLiteral("u@h1/pub"), QStringLiteral("h2")}));
    EXPECT_TRUE(harness.prompts.messages.empty());
    // openRequests stays empty because the path comes from the command line rather than from a
    // file dialog.
    EXPECT_TRUE(harness.prompts.openRequests.empty()) << "no dialog: the file is given";
}

TEST(WindowStart, ListFileThatCannotBeOpenedIsRefusedAsTheOpenCommandDoes) {
    TempDir folder;
    WindowHarness harness;
    // Both a missing file and a folder must each produce the same Critical "Can't open file!" box,
    // giving two boxes, and the list must stay empty.
    CSearchApp::openStartList(harness.window(), Q(folder.path() / "missing.fsl"));
    CSearchApp::openStartList(harness.window(), Q(folder.path()));
    ASSERT_EQ(harness.prompts.messages.size(), 2u);
    for (const MessageBoxRequest& box : harness.prompts.messages) {
        EXPECT_EQ(box.text, QStringLiteral("Can't open file!"));
        EXPECT_EQ(box.caption, QStringLiteral("Error"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
    }
    EXPECT_TRUE(harness.serverTexts().isEmpty());
}

// Settings in a folder of the test's own, never the user's: the program's own WindowSettings(),
// with the organisation and application name "zozevor", finds them there.
class RememberedSettings : public ::testing::Test {
protected:
    RememberedSettings() {
        // m_config is a member, so it is already built when this body runs. The redirect covers
        // native-format user settings, and settingsFile below looks for the
        // organisation/application .conf file under this folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Q(m_config.path()));
    }

    // A window as the program opens it: remembered choices taken, then the start list opened.
    std::unique_ptr<WindowHarness> start(const QString& commandLineFile = QString()) {
        // useSettings comes before openStartList, so remembered choices, including the last list,
        // are in place before the start list is chosen.
        auto harness = std::make_unique<WindowHarness>();
        harness->window().useSettings(std::make_unique<WindowSettings>());
        CSearchApp::openStartList(harness->window(), commandLineFile);
        return harness;
    }

    // Expected location of the window's settings file; tests check its existence to tell whether
    // anything was saved.
    fs::path settingsFile() const { return m_config.path() / "zozevor" / "zozevor.conf"; }

    TempDir m_config;
    TempDir m_files;
};

// The add dialog's encryption choice is the next dialog's first, also after a new start.
TEST_F(RememberedSettings, TheEncryptionChoiceIsRememberedForTheNextAddDialog) {
    auto chosenIndex = [](WindowHarness& harness, int choose) {
        int shown = -1;
        harness.runAddDialog([&](CAddServerDlg& dialog) {
            auto* choice = dialog.findChild<QComboBox*>(QString::number(ids::kAddEncryptionChoice));
            ASSERT_NE(choice, nullptr);
            shown = choice->currentIndex();
            dialog.findChild<QLineEdit*>(QString::number(ids::kAddHostEdit))
                ->setText(QStringLiteral("h"));
            choice->setCurrentIndex(choose);
            dialog.findChild<QPushButton*>(QString::number(ids::kOk))->click();
        });
        return shown;
    };
    {
        // The block ends the first window before the second starts, so the choice can only arrive
        // through the settings folder.
        auto first = start();
        EXPECT_EQ(chosenIndex(*first, 1), 0) << "TLS when offered, at first";
        EXPECT_EQ(chosenIndex(*first, 2), 1);
        EXPECT_EQ(first->serverEntries(),
                  (QStringList{QStringLiteral("ftpes://h"), QStringLiteral("ftps://h")}));
    }
    auto second = start();
    EXPECT_EQ(chosenIndex(*second, 0), 2);
}

TEST_F(RememberedSettings, AFirstStartHasTheUsualChoices) {
    auto first = start();
    // Defaults: passive mode on, pattern "*.*", no servers and no message lines.
    EXPECT_TRUE(first->action(ids::kCmdPassiveMode)->isChecked());
    EXPECT_EQ(first->pattern()->text(), QStringLiteral("*.*"));
    EXPECT_TRUE(first->serverTexts().isEmpty());
    EXPECT_TRUE(first->messageLines().isEmpty());
}

TEST_F(RememberedSettings, ASecondStartSeesTheFirstsChoices) {
    const fs::path lists = m_files.path() / "lists";
    fs::create_directories(lists);
    const fs::path list = lists / "work.fsl";
    WriteList(list, "# work\nh1\nu:p@h2/pub\n");
    {
        auto first = start();
        // Triggering the checked passive command turns it off, so the second start must show it
        // unchecked.
        first->action(ids::kCmdPassiveMode)->trigger();
        first->pattern()->setText(QStringLiteral("*.iso"));
        // Answers the file prompt the Open command raises, making work.fsl the last list and lists
        // the last folder.
        first->prompts.openAnswers.push_back(Q(list));
        first->action(ids::kCmdOpenList)->trigger();
        ASSERT_EQ(first->servers()->count(), 2);
    }
    EXPECT_TRUE(fs::exists(settingsFile()));

    auto second = start();
    EXPECT_FALSE(second->action(ids::kCmdPassiveMode)->isChecked());
    EXPECT_EQ(second->pattern()->text(), QStringLiteral("*.iso"));
    // The remembered list is reopened with passwords intact, and reported by a single "Opened the
    // FTP list" line rather than a box.
    EXPECT_EQ(second->serverEntries(),
              (QStringList{QStringLiteral("h1"), QStringLiteral("u:p@h2/pub")}));
    EXPECT_EQ(second->messageLines(),
              QStringList{QStringLiteral("Opened the FTP list ") + Q(list)});
    EXPECT_TRUE(second->prompts.messages.empty());

    // The next dialog starts in the folder the last one used.
    second->action(ids::kCmdSaveList)->trigger();
    ASSERT_EQ(second->prompts.saveRequests.size(), 1u);
    EXPECT_EQ(second->prompts.saveRequests[0].folder, Q(lists));
}

TEST_F(RememberedSettings, SavedListAndItsFolderAreTheLastOnes) {
    const fs::path saved = m_files.path() / "saved.fsl";
    {
        auto first = start();
        first->loadServers({"a", "b"});
        // Saving to m_files makes saved.fsl the last list, so the next start shows a and b, and
        // makes its folder the start of the next Open dialog.
        first->prompts.saveAnswers.push_back(Q(saved));
        first->action(ids::kCmdSaveList)->trigger();
    }
    auto second = start();
    EXPECT_EQ(second->serverTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    second->action(ids::kCmdOpenList)->trigger();
    ASSERT_EQ(second->prompts.openRequests.size(), 1u);
    EXPECT_EQ(second->prompts.openRequests[0].folder, Q(m_files.path()));
}

TEST_F(RememberedSettings, ACommandLineFileWinsOverTheLastList) {
    const fs::path last = m_files.path() / "last.fsl";
    const fs::path given = m_files.path() / "given.fsl";
    WriteList(last, "last-host\n");
    WriteList(given, "given-host\n");
    {
        // Each start(Q(file)) opens the given file; afterwards the third start, given no file,
        // must reopen given.fsl, the last file opened from the command line.
        auto first = start(Q(last));
        EXPECT_EQ(first->serverTexts(), QStringList{QStringLiteral("last-host")});
    }
    {
        auto second = start(Q(given));
        EXPECT_EQ(second->serverTexts(), QStringList{QStringLiteral("given-host")});
        // A list given on the command line adds no "Opened" line, unlike the remembered list at
        // the second start above.
        EXPECT_TRUE(second->messageLines().isEmpty());
    }
    auto third = start();
    EXPECT_EQ(third->serverTexts(), QStringList{QStringLiteral("given-host")});
}

TEST_F(RememberedSettings, ANewListIsNotOpenedAgain) {
    const fs::path list = m_files.path() / "old.fsl";
    WriteList(list, "old-host\n");
    {
        auto first = start(Q(list));
        // Queued so that a box raised by the New command is answered Ok.
        first->prompts.boxAnswers.push_back(QMessageBox::Ok);
        first->action(ids::kCmdNewList)->trigger();
        ASSERT_TRUE(first->serverTexts().isEmpty());
    }
    auto second = start();
    // After New, the next start neither reopens old.fsl nor reports anything.
    EXPECT_TRUE(second->serverTexts().isEmpty());
    EXPECT_TRUE(second->messageLines().isEmpty());
}

TEST_F(RememberedSettings, ALastListThatIsGoneIsALineNotABox) {
    const fs::path list = m_files.path() / "gone.fsl";
    WriteList(list, "h\n");
    // The window is destroyed at once, so the list is remembered before the file is removed.
    start(Q(list)).reset();
    fs::remove(list);
    auto second = start();
    EXPECT_TRUE(second->serverTexts().isEmpty());
    // A remembered list that has gone missing produces no message box, only one message line that
    // starts with the fixed text and names the path.
    EXPECT_TRUE(second->prompts.messages.empty());
    const QStringList lines = second->messageLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Can't open the FTP list of the last run: ")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(Q(list))) << lines[0].toStdString();
}

TEST_F(RememberedSettings, AWindowWithoutSettingsLeavesNoneBehind) {
    {
        // This harness never gets useSettings, so its changes must leave no settings file behind
        // and the next start must still show passive mode on.
        WindowHarness plain;
        plain.action(ids::kCmdPassiveMode)->trigger();
        plain.pattern()->setText(QStringLiteral("*.iso"));
    }
    EXPECT_FALSE(fs::exists(settingsFile()));
    auto next = start();
    EXPECT_TRUE(next->action(ids::kCmdPassiveMode)->isChecked());
}

} // namespace
} // namespace zozevor::testing
