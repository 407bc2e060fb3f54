// Editing the server list from the window: the add dialog and its length limit, remove, new
// list, list files of any bytes, and the refusal boxes of every command that lacks what it needs.

#include "WindowHarness.h"
#include "fixtures/FtpServers.h"
#include "serverlist/CAddServerDlg.h"
#include "ui/ControlIds.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace zozevor::testing {
namespace {

// Builds count entries "host0.example", "host1.example" and so on, numbered from 0. The tests use
// it to fill the list to a chosen size, such as the 10 that make the list full.
std::vector<std::string> entriesNamed(int count) {
    std::vector<std::string> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back("host" + std::to_string(i) + ".example");
    return entries;
}

// Finds the dialog's line edit whose object name is the decimal text of id. Qt's findChild returns
// null when no such child exists, so a renamed control makes the caller dereference null.
QLineEdit* edit(CAddServerDlg& dialog, int id) {
    return dialog.findChild<QLineEdit*>(QString::number(id));
}

// One refused command: prepare sets up the window, button is clicked, and text is the exact Error
// box message expected.
struct RefusalRow {
    const char* name;
    std::function<void(WindowHarness&)> prepare;
    int button;
    const char* text;
};

class Refusal : public ::testing::TestWithParam<RefusalRow> {};

// Every row is checked the same way: one Critical Error box with only OK, the list unchanged, and
// no search, add dialog or worker left behind.
TEST_P(Refusal, ShowsItsErrorBoxAndChangesNothing) {
    const RefusalRow& row = GetParam();
    WindowHarness harness(OptionsForPort(UnusedPort()));
    row.prepare(harness);
    // Taken after prepare, so the final comparison checks only the effect of the click, not the
    // loading done by prepare.
    const QStringList before = harness.serverTexts();
    harness.button(row.button)->click();

    // Exactly one box: the refusal shows its own message and no further prompt follows it.
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    const MessageBoxRequest& box = harness.prompts.messages[0];
    EXPECT_EQ(box.text, QString::fromUtf8(row.text));
    EXPECT_EQ(box.caption, QStringLiteral("Error"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(harness.serverTexts(), before);
    // A refused search must leave the button labelled for starting a search, not for stopping one.
    EXPECT_EQ(harness.button(ids::kSearchButton)->text(), QStringLiteral("Search"));
    EXPECT_FALSE(harness.window().isSearching());
    // The full-list refusal happens before any add dialog is created, so no dialog child may
    // exist.
    EXPECT_EQ(harness.window().findChild<CAddServerDlg*>(), nullptr);
    EXPECT_TRUE(harness.messageLines().isEmpty()) << "no worker started";
}

// The rows share one test body, and each instance is named after row.name. The first row loads
// nothing, so a search meets an empty list.
INSTANTIATE_TEST_SUITE_P(
    ServerListWindow, Refusal,
    ::testing::Values(RefusalRow{"SearchWithEmptyList", [](WindowHarness&) {}, ids::kSearchButton,
                                 "FTP servers list is empty!"},
                      RefusalRow{"ChosenServerWithoutSelection",
                                 [](WindowHarness& h) {
                                     // Two entries are loaded but none is made current, so "chosen
                                     // server only" has nothing to search.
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

// The add dialog opens with an empty host, "anonymous" as the user, and a visible, empty password.
// Return accepts the dialog from the focused host field.
TEST(ServerListWindow, AddDialogStartsAnonymousWithFocusInTheHostAndEnterAddsWhatIsTyped) {
    WindowHarness harness;
    // Nine entries leave room for exactly one more; ten is full, as the AddToFullList row shows.
    harness.loadServers(entriesNamed(9));
    harness.runAddDialog([](CAddServerDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Input FTP server address:"));
        EXPECT_EQ(edit(dialog, ids::kAddHostEdit)->text(), QString());
        EXPECT_EQ(edit(dialog, ids::kAddUserEdit)->text(), QStringLiteral("anonymous"));
        EXPECT_EQ(edit(dialog, ids::kAddPasswordEdit)->text(), QString());
        EXPECT_EQ(edit(dialog, ids::kAddPasswordEdit)->echoMode(), QLineEdit::Normal);
        // OK is the default button, which is why the Return key pressed in a line edit accepts the
        // dialog.
        auto* ok = dialog.findChild<QPushButton*>(QString::number(ids::kOk));
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(dialog.focusWidget(), edit(dialog, ids::kAddHostEdit));
        // Typing goes to the host at once, and Enter is OK wherever the focus is.
        QTest::keyClicks(dialog.focusWidget(), QStringLiteral("ftp.example"));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    });
    // The typed host became the tenth and last entry, and no box was shown.
    EXPECT_EQ(harness.servers()->count(), 10);
    EXPECT_EQ(harness.serverTexts().last(), QStringLiteral("ftp.example"));
    EXPECT_TRUE(harness.prompts.messages.empty());
}

// An entry without a host would only fail later as "Can't connect to !": the dialog refuses it
// with an Error box and stays open with what was typed, so the host can still be filled in.
struct NoHostRow {
    const char* name;
    const char* host;
    const char* user;
    const char* entry; // once the host is "h"
};

// gtest prints a parameter through a PrintTo overload found by argument-dependent lookup, so a
// failing row is reported by its name.
void PrintTo(const NoHostRow& row, std::ostream* os) {
    *os << row.name;
}

class AddWithoutHost : public ::testing::TestWithParam<NoHostRow> {};

TEST_P(AddWithoutHost, IsRefusedInTheDialogWhichStaysOpen) {
    const NoHostRow& row = GetParam();
    WindowHarness harness;
    // One existing entry, so the entry added after the refusal must come second.
    harness.loadServers({"a"});
    harness.runAddDialog([&](CAddServerDlg& dialog) {
        // setText places blanks and a tab directly into the field as characters.
        edit(dialog, ids::kAddHostEdit)->setText(QString::fromUtf8(row.host));
        edit(dialog, ids::kAddUserEdit)->setText(QString::fromUtf8(row.user));
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);

        // Checked inside the callback while the dialog is still open, before runAddDialog returns.
        ASSERT_EQ(harness.prompts.messages.size(), 1u);
        const MessageBoxRequest& box = harness.prompts.messages[0];
        EXPECT_EQ(box.text, QStringLiteral("Please, enter the FTP server name!"));
        EXPECT_EQ(box.caption, QStringLiteral("Error"));
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_EQ(edit(dialog, ids::kAddUserEdit)->text(), QString::fromUtf8(row.user));
        // Focus goes back to the empty host field so the user can type the host at once.
        EXPECT_EQ(dialog.focusWidget(), edit(dialog, ids::kAddHostEdit));

        // Filled in, the same entry is added.
        edit(dialog, ids::kAddHostEdit)->setText(QStringLiteral("h"));
        dialog.findChild<QPushButton*>(QString::number(ids::kOk))->click();
    });
    // Still one box: the second OK adds the entry without any further prompt.
    EXPECT_EQ(harness.prompts.messages.size(), 1u);
    // The user typed before the refusal is kept. For the "u" row the entry is "u:umvnkuuu@h"; for
    // startFolderOnly the host was replaced by "h", so "/pub" is gone.
    EXPECT_EQ(harness.serverEntries(),
              (QStringList{QStringLiteral("a"), QString::fromUtf8(row.entry)}));
}

INSTANTIATE_TEST_SUITE_P(ServerListWindow, AddWithoutHost,
                         ::testing::Values(NoHostRow{"emptyAnonymous", "", "anonymous", "h"},
                                           NoHostRow{"emptyWithNamedUser", "", "u", "u:umvnkuuu@h"},
                                           NoHostRow{"blanksOnly", "  \t ", "anonymous", "h"},
                                           NoHostRow{"startFolderOnly", "/pub", "", "h"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AddRow {
    const char* name;
    const char* host;
    const char* user;
    const char* password;
    const char* entry;
    // Unlike entry, shown never contains the password.
    const char* shown; // in the list
};

class AddServer : public ::testing::TestWithParam<AddRow> {};

TEST_P(AddServer, ComposesTheEntryFromTheFields) {
    const AddRow& row = GetParam();
    WindowHarness harness;
    harness.runAddDialog([&](CAddServerDlg& dialog) {
        // The user field starts as "anonymous", so keystrokes would append to it. setText replaces
        // it, while host and password are typed.
        QTest::keyClicks(edit(dialog, ids::kAddHostEdit), QString::fromUtf8(row.host));
        edit(dialog, ids::kAddUserEdit)->setText(QString::fromUtf8(row.user));
        QTest::keyClicks(edit(dialog, ids::kAddPasswordEdit), QString::fromUtf8(row.password));
        dialog.findChild<QPushButton*>(QString::number(ids::kOk))->click();
    });
    EXPECT_EQ(harness.serverEntries(), QStringList{QString::fromUtf8(row.entry)});
    // The list shows the entry without its password.
    EXPECT_EQ(harness.serverTexts(), QStringList{QString::fromUtf8(row.shown)});
}

// Examples: the user "anonymous" drops the password "x". An empty user counts as anonymous.
// "Anonymous" with a capital letter keeps its password, so the match is case-sensitive. A named
// user with no password gets "umvnkuuu", as the namedUserWithoutPassword row expects.
INSTANTIATE_TEST_SUITE_P(
    ServerListWindow, AddServer,
    ::testing::Values(AddRow{"anonymousDropsPassword", "ftp.example", "anonymous", "x",
                             "ftp.example", "ftp.example"},
                      AddRow{"emptyUserIsAnonymous", "h/pub", "", "secret", "h/pub", "h/pub"},
                      AddRow{"namedUserWithoutPassword", "h", "u", "", "u:umvnkuuu@h", "u@h"},
                      AddRow{"namedUserWithPassword", "h/d", "Anonymous", "p", "Anonymous:p@h/d",
                             "Anonymous@h/d"}),
    [](const auto& info) { return std::string(info.param.name); });

// Finds the encryption combo box by its object name, in the same way as edit.
QComboBox* encryptionChoice(CAddServerDlg& dialog) {
    return dialog.findChild<QComboBox*>(QString::number(ids::kAddEncryptionChoice));
}

// Port and encryption below the fields that were always there: the entry says what was chosen.
struct ReachRow {
    const char* name;
    const char* host;
    const char* user;
    const char* password;
    const char* port;
    // Index order, from the choices test: 0 uses TLS when offered, 1 requires explicit TLS, 2 is
    // implicit TLS, and 3 is plain FTP only.
    int encryption; // index of the choice
    const char* entry;
    const char* shown;
};

class AddServerReach : public ::testing::TestWithParam<ReachRow> {};

TEST_P(AddServerReach, ComposesPortAndEncryptionIntoTheEntry) {
    const ReachRow& row = GetParam();
    WindowHarness harness;
    harness.runAddDialog([&](CAddServerDlg& dialog) {
        QTest::keyClicks(edit(dialog, ids::kAddHostEdit), QString::fromUtf8(row.host));
        edit(dialog, ids::kAddUserEdit)->setText(QString::fromUtf8(row.user));
        QTest::keyClicks(edit(dialog, ids::kAddPasswordEdit), QString::fromUtf8(row.password));
        // The port is typed after the password. An empty port adds no characters.
        QTest::keyClicks(edit(dialog, ids::kAddPortEdit), QString::fromUtf8(row.port));
        encryptionChoice(dialog)->setCurrentIndex(row.encryption);
        dialog.findChild<QPushButton*>(QString::number(ids::kOk))->click();
    });
    // None of these rows is refused, so no box may appear.
    EXPECT_TRUE(harness.prompts.messages.empty());
    EXPECT_EQ(harness.serverEntries(), QStringList{QString::fromUtf8(row.entry)});
    EXPECT_EQ(harness.serverTexts(), QStringList{QString::fromUtf8(row.shown)});
}

INSTANTIATE_TEST_SUITE_P(ServerListWindow, AddServerReach,
                         ::testing::Values(ReachRow{"asBefore", "h/pub", "u", "p", "", 0,
                                                    "u:p@h/pub", "u@h/pub"},
                                           ReachRow{"port", "127.0.0.1", "anonymous", "", "2121", 0,
                                                    "127.0.0.1:2121", "127.0.0.1:2121"},
                                           ReachRow{"explicitTls", "h/pub", "u", "p@ss", "", 1,
                                                    "ftpes://u:p%40ss@h/pub", "ftpes://u@h/pub"},
                                           // The mode's own port is no news: left out.
                                           ReachRow{"implicitTlsOnItsPort", "h", "", "", "990", 2,
                                                    "ftps://h", "ftps://h"},
                                           ReachRow{"implicitTlsElsewhere", "h", "", "", "2990",
                                                    2, "ftps://h:2990", "ftps://h:2990"},
                                           ReachRow{"plainOnly", "::1", "u", "p", "21", 3,
                                                    "ftp://u:p@[::1]", "ftp://u@[::1]"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each port value is refused with a message that names the range 1 to 65535. Focus moves to the
// port field so it can be corrected.
TEST(ServerListWindow, AddDialogRefusesABadPortWithAClearMessageAndStaysOpen) {
    // 0, 65536 and 99999 fall outside the range. "x1" and "2 1" are not plain digits. "-1" and
    // "+21" carry signs and are refused, even though +21 names a port in range.
    for (const char* port : {"0", "65536", "99999", "x1", "-1", "+21", "2 1"}) {
        // A fresh harness for each value, so the box count is exactly one for each port.
        WindowHarness harness;
        harness.runAddDialog([&](CAddServerDlg& dialog) {
            edit(dialog, ids::kAddHostEdit)->setText(QStringLiteral("h"));
            edit(dialog, ids::kAddPortEdit)->setText(QString::fromLatin1(port));
            dialog.findChild<QPushButton*>(QString::number(ids::kOk))->click();
            EXPECT_TRUE(dialog.isVisible()) << port;
            EXPECT_EQ(dialog.focusWidget(), edit(dialog, ids::kAddPortEdit)) << port;
            // Accepting was refused, so reject closes the dialog and lets runAddDialog return.
            dialog.reject();
        });
        ASSERT_EQ(harness.prompts.messages.size(), 1u) << port;
        EXPECT_EQ(harness.prompts.messages[0].caption, QStringLiteral("Error"));
        // Only the range wording is required, so the rest of the message may change.
        EXPECT_TRUE(harness.prompts.messages[0].text.contains(QStringLiteral("1 to 65535")))
            << harness.prompts.messages[0].text.toStdString();
        EXPECT_TRUE(harness.serverTexts().isEmpty()) << port;
    }
}

// The port field and the encryption choice exist, have accessible names, and lie below the
// password field and above OK. The port field is aligned with the host field.
TEST(ServerListWindow, AddDialogKeepsItsFieldsAndNamesTheNewOnes) {
    WindowHarness harness;
    harness.runAddDialog([&](CAddServerDlg& dialog) {
        QLineEdit* host = edit(dialog, ids::kAddHostEdit);
        QLineEdit* password = edit(dialog, ids::kAddPasswordEdit);
        QLineEdit* port = edit(dialog, ids::kAddPortEdit);
        QComboBox* encryption = encryptionChoice(dialog);
        ASSERT_NE(port, nullptr);
        ASSERT_NE(encryption, nullptr);
        EXPECT_EQ(port->accessibleName(), QStringLiteral("Port:"));
        EXPECT_EQ(encryption->accessibleName(), QStringLiteral("Encryption:"));
        QStringList choices;
        for (int i = 0; i < encryption->count(); ++i)
            choices.append(encryption->itemText(i));
        EXPECT_EQ(choices,
                  (QStringList{QStringLiteral("Use TLS when the server offers it"),
                               QStringLiteral("Require explicit TLS"),
                               QStringLiteral("Implicit TLS"), QStringLiteral("Plain FTP only")}));
        // The default choice is index 0, which yields the same entries as before these fields
        // existed, as in the asBefore row.
        EXPECT_EQ(encryption->currentIndex(), 0);
        // Below the fields that were there before, inside the dialog, not over the buttons.
        EXPECT_GT(port->geometry().top(), password->geometry().bottom());
        EXPECT_GT(encryption->geometry().top(), port->geometry().bottom());
        auto* ok = dialog.findChild<QPushButton*>(QString::number(ids::kOk));
        EXPECT_GT(ok->geometry().top(), encryption->geometry().bottom());
        // Both rectangles are in the dialog's own coordinates, so the combo box lies entirely
        // inside the dialog.
        EXPECT_TRUE(dialog.rect().contains(encryption->geometry()));
        EXPECT_EQ(host->geometry().left(), port->geometry().left());
        dialog.reject();
    });
}

// Escape cancels without a box. A host of 256 characters is refused with a box that names 255, and
// the list stays empty.
TEST(ServerListWindow, AddCancelledOrTooLongChangesNothing) {
    WindowHarness harness;
    harness.runAddDialog([](CAddServerDlg& dialog) {
        QTest::keyClicks(edit(dialog, ids::kAddHostEdit), QStringLiteral("h"));
        // Escape sent to the dialog rejects it, so the typed "h" is discarded.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(harness.servers()->count(), 0);
    EXPECT_TRUE(harness.prompts.messages.empty());

    harness.runAddDialog([](CAddServerDlg& dialog) {
        edit(dialog, ids::kAddHostEdit)->setText(QString(256, QLatin1Char('h')));
        // Calling accept directly still runs the length check, so the refusal does not depend on
        // the OK button.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << "refused, the dialog stays open";
        dialog.reject();
    });
    EXPECT_EQ(harness.servers()->count(), 0);
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    EXPECT_EQ(harness.prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(harness.prompts.messages[0].icon, QMessageBox::Critical);
    // Same harness as the cancelled add, which showed no box, so the refusal is the first and only
    // message.
    EXPECT_TRUE(harness.prompts.messages[0].text.contains(QStringLiteral("255")))
        << harness.prompts.messages[0].text.toStdString();
}

// The add dialog's limit of 255 (bytes, as entries are kept): at the limit the entry is added,
// over it an Error box names the limit and the list keeps what it had.
struct LengthRow {
    const char* name;
    QString host;
    const char* user;
    const char* password;
    // When added is true, named is not read. When it is false, the entry is refused and the box
    // must contain named.
    bool added;
    const char* named; // what the refusal must say: the whole entry, and how long it is
};

void PrintTo(const LengthRow& row, std::ostream* os) {
    *os << row.name;
}

class AddLength : public ::testing::TestWithParam<LengthRow> {};

// Two existing entries show that an accepted entry is appended third, and that a refused one
// leaves both entries untouched.
TEST_P(AddLength, IsAddedUpTo255AndRefusedBeyond) {
    const LengthRow& row = GetParam();
    WindowHarness harness;
    harness.loadServers({"a", "b"});
    harness.runAddDialog([&](CAddServerDlg& dialog) {
        edit(dialog, ids::kAddHostEdit)->setText(row.host);
        edit(dialog, ids::kAddUserEdit)->setText(QString::fromUtf8(row.user));
        edit(dialog, ids::kAddPasswordEdit)->setText(QString::fromUtf8(row.password));
        dialog.accept();
        // A refused entry keeps the dialog open, so it is rejected here to let runAddDialog
        // return. An accepted entry has already closed the dialog.
        if (dialog.isVisible())
            dialog.reject();
    });
    if (row.added) {
        EXPECT_TRUE(harness.prompts.messages.empty());
        ASSERT_EQ(harness.servers()->count(), 3);
        // The limit is counted in UTF-8 bytes, so the stored entry is measured that way.
        EXPECT_EQ(harness.serverEntries().last().toUtf8().size(), 255);
        return;
    }
    EXPECT_EQ(harness.serverTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    const MessageBoxRequest& box = harness.prompts.messages[0];
    EXPECT_EQ(box.caption, QStringLiteral("Error"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.text.contains(QString::fromUtf8(row.named))) << box.text.toStdString();
}

// Worked sizes: 251 plus "u:p@" gives 255. 126 two-byte letters plus "hhh" give 252 + 3 = 255
// bytes from 129 characters. 245 plus "u:", the eight-character default password and "@" give 256.
// 128 two-byte letters give 256 bytes, and that message says bytes instead of characters.
INSTANTIATE_TEST_SUITE_P(
    ServerListWindow, AddLength,
    ::testing::Values(
        LengthRow{"exactly255", QString(255, QLatin1Char('h')), "anonymous", "", true, ""},
        LengthRow{"credentialsMakeExactly255", QString(251, QLatin1Char('h')), "u", "p", true, ""},
        LengthRow{"twoByteLettersMakeExactly255", QString(126, QChar(0xE9)) + QStringLiteral("hhh"),
                  "", "", true, ""},
        LengthRow{"hostOf256", QString(256, QLatin1Char('h')), "anonymous", "", false,
                  "The server entry (user name, password and FTP server name together) is 256 "
                  "characters long; at most 255 characters are allowed."},
        LengthRow{"defaultPasswordPushesOver255", QString(245, QLatin1Char('h')), "u", "", false,
                  "The server entry (user name, password and FTP server name together) is 256 "
                  "characters long; at most 255 characters are allowed."},
        LengthRow{"twoByteLettersCountAsBytes", QString(128, QChar(0xE9)), "", "", false,
                  "The server entry (user name, password and FTP server name together) is 256 "
                  "bytes long; at most 255 bytes are allowed."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ServerListWindow, RemoveDeletesTheSelectedEntryOnly) {
    WindowHarness harness;
    harness.loadServers({"a", "b", "c"});
    // Row 1 is "b", the middle entry, so both neighbours must survive.
    harness.servers()->setCurrentRow(1);
    harness.button(ids::kRemoveServerButton)->click();
    EXPECT_EQ(harness.serverTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_TRUE(harness.prompts.messages.empty());
}

// After Remove nothing is selected: a second Remove deletes nothing more, and a search of the
// chosen server only does not pick a server the user never chose.
TEST(ServerListWindow, RemoveLeavesNothingSelected) {
    // After the removal, nothing is selected. A second removal is then refused, and a search of
    // the chosen server only is refused as well.
    WindowHarness harness(OptionsForPort(UnusedPort()));
    harness.loadServers({"a", "b", "c"});
    harness.servers()->setCurrentRow(1);
    harness.button(ids::kRemoveServerButton)->click();
    EXPECT_TRUE(harness.servers()->selectedItems().isEmpty());

    // The menu action runs the same command as the button and is refused for lack of a selection.
    harness.action(ids::kCmdRemoveServer)->trigger();
    EXPECT_EQ(harness.serverTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    harness.chosenOnly()->setChecked(true);
    harness.button(ids::kSearchButton)->click();
    // The boxes are listed in the order shown: the removal refusal first, then the search refusal.
    EXPECT_EQ(harness.prompts.messageTexts(),
              (QStringList{QStringLiteral("Please, select FTP server to delete!"),
                           QStringLiteral("Select a FTP server please.")}));
    EXPECT_FALSE(harness.window().isSearching());
    EXPECT_TRUE(harness.messageLines().isEmpty()) << "no worker started";
}

TEST(ServerListWindow, NewListAsksFirstAndClearsOnlyOnOk) {
    WindowHarness harness;
    harness.loadServers({"a", "b"});
    // Answers are used in order: Cancel answers the button's warning, and Ok answers the action's
    // warning.
    harness.prompts.boxAnswers = {QMessageBox::Cancel, QMessageBox::Ok};

    // Cancel keeps both entries.
    harness.button(ids::kNewListButton)->click();
    EXPECT_EQ(harness.serverTexts(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    harness.action(ids::kCmdNewList)->trigger();
    EXPECT_TRUE(harness.serverTexts().isEmpty());

    // Both commands ask the same Warning question, with OK and Cancel.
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
    // Blank lines and comments are not entries: saving leaves them out.
    const std::vector<std::string> entries = {"# servers", "u:p@h1/pub", "",
                                              "h2",        "  # more",   "ftp.example/a b"};
    // Six lines give three entries. The empty line and both '#' lines, including the one with
    // leading blanks, are dropped.
    harness.loadServers(entries);
    const QStringList saved = harness.serverTexts();
    ASSERT_EQ(saved.size(), 3);

    // The file goes into the harness's scratch folder, and the save dialog's answer is queued
    // before the click.
    const QString path = QString::fromStdString((harness.scratch() / "round.fsl").string());
    harness.prompts.saveAnswers.push_back(path);
    harness.button(ids::kSaveListButton)->click();
    ASSERT_EQ(harness.prompts.saveRequests.size(), 1u);
    EXPECT_EQ(harness.prompts.saveRequests[0].filter, QStringLiteral("FTP list files(*.fsl)"));
    EXPECT_EQ(harness.prompts.saveRequests[0].defaultSuffix, QStringLiteral("fsl"));
    EXPECT_TRUE(harness.prompts.messages.empty());
    std::ifstream written(path.toStdString(), std::ios::binary);
    // Each entry is followed by a single LF, and the space inside "ftp.example/a b" is kept.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}),
              "u:p@h1/pub\nh2\nftp.example/a b\n");

    // Ok answers the new-list warning so the list really empties before it is reopened.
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
    // Opening a list replaces the seven entries instead of adding to them.
    harness.loadServers({"x", "y", "z"});
    EXPECT_EQ(harness.serverTexts(),
              (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    // Of twelve entries only the first ten are kept, so the last is host9, counting from host0.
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

    // A path to a file that does not exist gives the "Can't open file!" box and keeps the list.
    harness.prompts.openAnswers.push_back(
        QString::fromStdString((harness.scratch() / "missing.fsl").string()));
    harness.button(ids::kOpenListButton)->click();
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    EXPECT_EQ(harness.prompts.messages[0].text, QStringLiteral("Can't open file!"));
    EXPECT_EQ(harness.prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(harness.prompts.messages[0].icon, QMessageBox::Critical);
    EXPECT_EQ(harness.serverTexts(), QStringList{QStringLiteral("a")});

    // A folder opens for reading on Linux, yet it is no list file: it must not empty the list.
    std::filesystem::create_directory(harness.scratch() / "folder.fsl");
    harness.prompts.openAnswers.push_back(
        QString::fromStdString((harness.scratch() / "folder.fsl").string()));
    // The menu action opens through the same path as the button and is refused with the same
    // message.
    harness.action(ids::kCmdOpenList)->trigger();
    EXPECT_EQ(harness.prompts.messageTexts(), (QStringList{QStringLiteral("Can't open file!"),
                                                           QStringLiteral("Can't open file!")}));
    EXPECT_EQ(harness.serverTexts(), QStringList{QStringLiteral("a")});
}

TEST(ServerListWindow, FailedSaveNamesTheReasonAndWritesNothing) {
    WindowHarness harness;
    harness.loadServers({"a"});
    // The folder is missing, so the file cannot be created.
    const std::filesystem::path missingFolder = harness.scratch() / "no-such-folder" / "x.fsl";
    harness.prompts.saveAnswers.push_back(QString::fromStdString(missingFolder.string()));
    harness.action(ids::kCmdSaveList)->trigger();
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    EXPECT_EQ(harness.prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(harness.prompts.messages[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(harness.prompts.messages[0].text.isEmpty());
    // The failed save creates nothing at the chosen path.
    EXPECT_FALSE(std::filesystem::exists(missingFolder));

    // An entry that would not read back the same is refused before anything is written.
    const std::filesystem::path target = harness.scratch() / "kept.fsl";
    // Known content, so any write to the target would show in the final comparison.
    std::ofstream(target) << "old\n";
    harness.runAddDialog([](CAddServerDlg& dialog) {
        // 254 characters pass the add dialog's limit of 255, but save accepts at most 253, as the
        // file tests below show.
        edit(dialog, ids::kAddHostEdit)->setText(QString(254, QLatin1Char('h')));
        dialog.accept();
    });
    ASSERT_EQ(harness.servers()->count(), 2);
    harness.prompts.saveAnswers.push_back(QString::fromStdString(target.string()));
    harness.button(ids::kSaveListButton)->click();
    // The second box is the save refusal. The first came from the missing folder.
    ASSERT_EQ(harness.prompts.messages.size(), 2u);
    EXPECT_EQ(harness.prompts.messages[1].caption, QStringLiteral("Error"));
    std::ifstream kept(target);
    // The refusal happens before the file is opened for writing, so "old\n" survives.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old\n");
}

// Reads the whole file in binary mode, so CR bytes and line ends come back exactly as stored.
std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes in binary mode, replacing whatever the file held.
void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

TEST(ServerListWindow, ListFileOfAnyBytesIsShownAndSavedBackByteForByte) {
    WindowHarness harness;
    const std::string longLine(253, 'w');
    // Each line tests one kind of byte: a lone 0xE9, control and high bytes, valid UTF-8, and a CR
    // before the LF.
    const std::string entries = "caf\xE9.example/pub\n"             // Latin-1, not UTF-8
                                "\x01\x02\x1b[0m\x7f\x80\xff\xfe\n" // binary junk
                                "d\xC3\xA9j\xC3\xA0\n"              // UTF-8
                                "a\rb\n";                           // a CR inside stays
    // A blank line and a comment are no entries: saving leaves them out.
    const std::string bytes = entries + "\n# caf\xE9\n" + longLine + "\n"; // the longest that saves
    const std::filesystem::path original = harness.scratch() / "odd.fsl";
    writeBytes(original, bytes);
    harness.prompts.openAnswers.push_back(QString::fromStdString(original.string()));
    harness.button(ids::kOpenListButton)->click();

    // Lines that are not valid UTF-8 are shown as Latin-1, while the valid UTF-8 line is decoded
    // as UTF-8.
    const QStringList shown = {QStringLiteral("caf\u00E9.example/pub"),
                               QString::fromLatin1("\x01\x02\x1b[0m\x7f\x80\xff\xfe"),
                               QStringLiteral("d\u00E9j\u00E0"), QStringLiteral("a\rb"),
                               QString::fromStdString(longLine)};
    // The comment and the blank line are left out, and the 253-character line is shown whole.
    EXPECT_EQ(harness.serverTexts(), shown);
    EXPECT_TRUE(harness.prompts.messages.empty());

    // A save that fails keeps the list as it is.
    harness.prompts.saveAnswers.push_back(
        QString::fromStdString((harness.scratch() / "no-such-folder" / "x.fsl").string()));
    // A save into a missing folder shows one Error box.
    harness.button(ids::kSaveListButton)->click();
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    EXPECT_EQ(harness.prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(harness.serverTexts(), shown);

    const std::filesystem::path copy = harness.scratch() / "copy.fsl";
    harness.prompts.saveAnswers.push_back(QString::fromStdString(copy.string()));
    harness.button(ids::kSaveListButton)->click();
    // Still one box: the save into copy.fsl adds no message.
    EXPECT_EQ(harness.prompts.messages.size(), 1u) << "the second save succeeds";
    // The saved bytes equal the original entries without the blank line and the comment, so every
    // odd byte survives.
    EXPECT_EQ(fileBytes(copy), entries + longLine + "\n");
}

TEST(ServerListWindow, NulAndOverlongLinesLoadAsPiecesThatSaveRefusesWithoutWriting) {
    WindowHarness harness;
    harness.loadServers({"kept"});
    // The length 9 keeps the NUL inside the string: "a", NUL, "hidden" and LF.
    const std::string bytes = std::string("a\0hidden\n", 9) + std::string(600, 'x') + "\ntail\n";
    const std::filesystem::path file = harness.scratch() / "pieces.fsl";
    writeBytes(file, bytes);
    harness.prompts.openAnswers.push_back(QString::fromStdString(file.string()));
    harness.action(ids::kCmdOpenList)->trigger();

    // A NUL ends its entry; a long line gives pieces of at most 254 characters.
    const QStringList pieces = {QStringLiteral("a"), QString(254, QLatin1Char('x')),
                                QString(254, QLatin1Char('x')), QString(92, QLatin1Char('x')),
                                QStringLiteral("tail")};
    // The bytes after the NUL ("hidden") are dropped. The 600 x's split as 254 + 254 + 92.
    EXPECT_EQ(harness.serverTexts(), pieces);

    // A piece of 254 would not read back the same: Save says which entry and writes nothing.
    const std::filesystem::path target = harness.scratch() / "target.fsl";
    // Known content, to prove that save writes nothing.
    writeBytes(target, "old\n");
    harness.prompts.saveAnswers.push_back(QString::fromStdString(target.string()));
    harness.button(ids::kSaveListButton)->click();
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    const MessageBoxRequest& box = harness.prompts.messages[0];
    EXPECT_EQ(box.caption, QStringLiteral("Error"));
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // Entries are counted from 1, so "Entry 2" is the first 254-character piece. The message names
    // 253 as the limit.
    EXPECT_TRUE(box.text.contains(QStringLiteral("Entry 2")) &&
                box.text.contains(QStringLiteral("253")))
        << box.text.toStdString();
    EXPECT_EQ(fileBytes(target), "old\n");
    // The refusal leaves the loaded pieces in the list unchanged.
    EXPECT_EQ(harness.serverTexts(), pieces);
}

} // namespace
} // namespace zozevor::testing
