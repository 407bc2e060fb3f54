// Editing the server list from the window: the add dialog, remove, new list, list files, and the
// refusal boxes of every command that lacks what it needs.

#include "WindowHarness.h"
#include "app/ControlIds.h"
#include "fixtures/FtpServers.h"
#include "serverlist/CAddServerDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace zozevor::testing {
namespace {

std::vector<std::string> entriesNamed(int count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back("host" + std::to_string(i) + ".example");
    return entries;
}

QLineEdit* edit(CAddServerDlg& dialog, int id) {
    return dialog.findChild<QLineEdit*>(QString::number(id));
}

struct RefusalRow {
    const char* name;
    std::function<void(WindowHarness&)> prepare;
    int button;
    const char* text;
};

class Refusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(Refusal, ShowsItsErrorBoxAndChangesNothing) {
    const RefusalRow& row = GetParam();
    WindowHarness harness(OptionsForPort(UnusedPort()));
    row.prepare(harness);
    const QStringList before = harness.serverTexts();
    harness.button(row.button)->click();

    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    const MessageBoxRequest& box = harness.prompts.messages[0];
    EXPECT_EQ(box.text, QString::fromUtf8(row.text));
    EXPECT_EQ(box.caption, QStringLiteral("Error"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(harness.serverTexts(), before);
    EXPECT_EQ(harness.button(ids::kSearchButton)->text(), QStringLiteral("Search"));
    EXPECT_FALSE(harness.window().isSearching());
    EXPECT_EQ(harness.window().findChild<CAddServerDlg*>(), nullptr);
    EXPECT_TRUE(harness.messageLines().isEmpty()) << "no worker started";
}

INSTANTIATE_TEST_SUITE_P(
    ServerListWindow, Refusal,
    ::testing::Values(RefusalRow{"SearchWithEmptyList", [](WindowHarness&) {}, ids::kSearchButton,
                                 "FTP servers list is empty!"},
                      RefusalRow{"ChosenServerWithoutSelection",
                                 [](WindowHarness& h) {
                                     h.loadServers({"127.0.0.1", "127.0.0.1/pub"});
                                     h.chosenOnly()->setChecked(true);
                                 },
                                 ids::kSearchButton, "Select a FTP server please."},
                      RefusalRow{"AddToFullList",
                                 [](WindowHarness& h) { h.loadServers(entriesNamed(10)); },
                                 ids::kAddServerButton,
                                 "Can't add new FTP server: list is full. Please create new one."},
                      RefusalRow{"RemoveWithoutSelection",
                                 [](WindowHarness& h) { h.loadServers(entriesNamed(3)); },
                                 ids::kRemoveServerButton, "Please, select FTP server to delete!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerListWindow, AddDialogStartsAnonymousWithFocusOnOkAndEnterAddsAtOnce) {
    WindowHarness harness;
    harness.loadServers(entriesNamed(9));
    harness.runAddDialog([](CAddServerDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Input FTP server address:"));
        EXPECT_EQ(edit(dialog, ids::kAddHostEdit)->text(), QString());
        EXPECT_EQ(edit(dialog, ids::kAddUserEdit)->text(), QStringLiteral("anonymous"));
        EXPECT_EQ(edit(dialog, ids::kAddPasswordEdit)->text(), QString());
        EXPECT_EQ(edit(dialog, ids::kAddPasswordEdit)->echoMode(), QLineEdit::Normal);
        auto* ok = dialog.findChild<QPushButton*>(QString::number(ids::kOk));
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(dialog.focusWidget(), ok);
        QTest::keyClick(&dialog, Qt::Key_Return);
    });
    EXPECT_EQ(harness.servers()->count(), 10) << "nine plus the empty entry";
    EXPECT_EQ(harness.serverTexts().last(), QString());
}

struct AddRow {
    const char* name;
    const char* host;
    const char* user;
    const char* password;
    const char* entry;
};

class AddServer : public ::testing::TestWithParam<AddRow> {};

TEST_P(AddServer, ComposesTheEntryFromTheFields) {
    const AddRow& row = GetParam();
    WindowHarness harness;
    harness.runAddDialog([&](CAddServerDlg& dialog) {
        QTest::keyClicks(edit(dialog, ids::kAddHostEdit), QString::fromUtf8(row.host));
        edit(dialog, ids::kAddUserEdit)->setText(QString::fromUtf8(row.user));
        QTest::keyClicks(edit(dialog, ids::kAddPasswordEdit), QString::fromUtf8(row.password));
        dialog.findChild<QPushButton*>(QString::number(ids::kOk))->click();
    });
    EXPECT_EQ(harness.serverTexts(), QStringList{QString::fromUtf8(row.entry)});
}

INSTANTIATE_TEST_SUITE_P(
    ServerListWindow, AddServer,
    ::testing::Values(AddRow{"anonymousDropsPassword", "ftp.example", "anonymous", "x",
                             "ftp.example"},
                      AddRow{"emptyUserIsAnonymous", "h/pub", "", "secret", "h/pub"},
                      AddRow{"namedUserWithoutPassword", "h", "u", "", "u:umvnkuuu@h"},
                      AddRow{"namedUserWithPassword", "h/d", "Anonymous", "p", "Anonymous:p@h/d"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerListWindow, AddCancelledOrTooLongChangesNothing) {
    WindowHarness harness;
    harness.runAddDialog([](CAddServerDlg& dialog) {
        QTest::keyClicks(edit(dialog, ids::kAddHostEdit), QStringLiteral("h"));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(harness.servers()->count(), 0);
    EXPECT_TRUE(harness.prompts.messages.empty());

    harness.runAddDialog([](CAddServerDlg& dialog) {
        edit(dialog, ids::kAddHostEdit)->setText(QString(256, QLatin1Char('h')));
        dialog.accept();
    });
    EXPECT_EQ(harness.servers()->count(), 0);
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    EXPECT_EQ(harness.prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(harness.prompts.messages[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(harness.prompts.messages[0].text.contains(QStringLiteral("255")))
        << harness.prompts.messages[0].text.toStdString();
}

TEST(ServerListWindow, RemoveDeletesTheSelectedEntryOnly) {
    WindowHarness harness;
    harness.loadServers({"a", "b", "c"});
    harness.servers()->setCurrentRow(1);
    harness.button(ids::kRemoveServerButton)->click();
    EXPECT_EQ(harness.serverTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_TRUE(harness.prompts.messages.empty());
}

TEST(ServerListWindow, NewListAsksFirstAndClearsOnlyOnOk) {
    WindowHarness harness;
    harness.loadServers({"a", "b"});
    harness.prompts.boxAnswers = {QMessageBox::Cancel, QMessageBox::Ok};

    harness.button(ids::kNewListButton)->click();
    EXPECT_EQ(harness.serverTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    harness.action(ids::kCmdNewList)->trigger();
    EXPECT_TRUE(harness.serverTexts().isEmpty());

    ASSERT_EQ(harness.prompts.messages.size(), 2u);
    for (const MessageBoxRequest& box : harness.prompts.messages) {
        EXPECT_EQ(box.text, QStringLiteral("WARNING: FTP List will be cleared! Save it first!"));
        EXPECT_EQ(box.caption, QStringLiteral("Zozevor"));
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    }
}

TEST(ServerListWindow, SavedListOpensAgainTheSame) {
    WindowHarness harness;
    const std::vector<std::string> entries = {"u:p@h1/pub", "", "h2", "ftp.example/a b"};
    harness.loadServers(entries);
    const QStringList saved = harness.serverTexts();
    ASSERT_EQ(saved.size(), 4);

    const QString path = QString::fromStdString((harness.scratch() / "round.fsl").string());
    harness.prompts.saveAnswers.push_back(path);
    harness.button(ids::kSaveListButton)->click();
    ASSERT_EQ(harness.prompts.saveRequests.size(), 1u);
    EXPECT_EQ(harness.prompts.saveRequests[0].filter, QStringLiteral("FTP list files(*.fsl)"));
    EXPECT_EQ(harness.prompts.saveRequests[0].defaultSuffix, QStringLiteral("fsl"));
    EXPECT_TRUE(harness.prompts.messages.empty());

    harness.prompts.boxAnswers.push_back(QMessageBox::Ok);
    harness.button(ids::kNewListButton)->click();
    ASSERT_TRUE(harness.serverTexts().isEmpty());

    harness.prompts.openAnswers.push_back(path);
    harness.button(ids::kOpenListButton)->click();
    EXPECT_EQ(harness.serverTexts(), saved);
    EXPECT_EQ(harness.prompts.openRequests.back().filter, QStringLiteral("FTP list files(*.fsl)"));
    EXPECT_EQ(harness.prompts.openRequests.back().defaultSuffix, QStringLiteral("fsl"));
}

TEST(ServerListWindow, OpenReplacesTheListWithTheFirstTenEntries) {
    WindowHarness harness;
    harness.loadServers(entriesNamed(7));
    harness.loadServers({"x", "y", "z"});
    EXPECT_EQ(harness.serverTexts(),
              (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    harness.loadServers(entriesNamed(12));
    EXPECT_EQ(harness.servers()->count(), 10);
    EXPECT_EQ(harness.serverTexts().last(), QStringLiteral("host9.example"));
}

TEST(ServerListWindow, FailedOpenOrCancelKeepsTheList) {
    WindowHarness harness;
    harness.loadServers({"a"});
    harness.button(ids::kOpenListButton)->click(); // cancelled: no answer queued
    EXPECT_EQ(harness.serverTexts(), QStringList{QStringLiteral("a")});
    EXPECT_TRUE(harness.prompts.messages.empty());

    harness.prompts.openAnswers.push_back(
        QString::fromStdString((harness.scratch() / "missing.fsl").string()));
    harness.button(ids::kOpenListButton)->click();
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    EXPECT_EQ(harness.prompts.messages[0].text, QStringLiteral("Can't open file!"));
    EXPECT_EQ(harness.prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(harness.prompts.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(harness.serverTexts(), QStringList{QStringLiteral("a")});
}

TEST(ServerListWindow, FailedSaveNamesTheReasonAndWritesNothing) {
    WindowHarness harness;
    harness.loadServers({"a"});
    const std::filesystem::path missingFolder = harness.scratch() / "no-such-folder" / "x.fsl";
    harness.prompts.saveAnswers.push_back(QString::fromStdString(missingFolder.string()));
    harness.action(ids::kCmdSaveList)->trigger();
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    EXPECT_EQ(harness.prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(harness.prompts.messages[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(harness.prompts.messages[0].text.isEmpty());
    EXPECT_FALSE(std::filesystem::exists(missingFolder));

    // An entry that would not read back the same is refused before anything is written.
    const std::filesystem::path target = harness.scratch() / "kept.fsl";
    std::ofstream(target) << "old\n";
    harness.runAddDialog([](CAddServerDlg& dialog) {
        edit(dialog, ids::kAddHostEdit)->setText(QString(254, QLatin1Char('h')));
        dialog.accept();
    });
    ASSERT_EQ(harness.servers()->count(), 2);
    harness.prompts.saveAnswers.push_back(QString::fromStdString(target.string()));
    harness.button(ids::kSaveListButton)->click();
    ASSERT_EQ(harness.prompts.messages.size(), 2u);
    EXPECT_EQ(harness.prompts.messages[1].caption, QStringLiteral("Error"));
    std::ifstream kept(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old\n");
}

} // namespace
} // namespace zozevor::testing
