// The main window's face: controls at their dialog-unit places, tips, accessible names, menu,
// fixed size, the keys that must do nothing, and the About box.

#include "WindowHarness.h"
#include "app/CAboutDlg.h"
#include "app/MessagesPane.h"
#include "common/Version.h"
#include "results/ResultModel.h"
#include "serverlist/CAddServerDlg.h"
#include "ui/Artwork.h"
#include "ui/ControlIds.h"
#include "ui/DialogUnits.h"
#include "ui/ServerText.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace zozevor::testing {
namespace {

// One expected control of the main window. The test finds it by objectName, which is the id in
// decimal. It matches className with inherits, so a subclass passes.
struct ControlRow {
    const char* name;
    int id;
    const char* className;
    const char* text; // the caption; empty for controls without one
    // These are in dialog units, turned into pixels by DialogUnits::fromFont on the window's font,
    // so the expected rectangle grows with the font.
    int x, y, width, height;
    const char* toolTip; // empty: no tip
};

// Test output names the row, not its bytes.
void PrintTo(const ControlRow& row, std::ostream* os) {
    *os << row.name;
}

// Runs one test per row of kControls; the fixture adds nothing to TestWithParam.
class ControlPlacement : public ::testing::TestWithParam<ControlRow> {};

TEST_P(ControlPlacement, IsAtItsPlaceWithItsTextTipAndName) {
    const ControlRow& row = GetParam();
    WindowHarness harness;
    // If a control is missing or misnamed, the row stops here, before any check dereferences it.
    auto* control = harness.window().findChild<QWidget*>(QString::number(row.id));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->inherits(row.className)) << control->metaObject()->className();

    const DialogUnits units = DialogUnits::fromFont(harness.window().font());
    // The rectangle comes from the window's own font, so the row holds at whatever font the window
    // was built with.
    QRect expected = units.toPixels(row.x, row.y, row.width, row.height);
    // A caption wider than its place in the user's font gets the room it needs, never less.
    if (qobject_cast<QCheckBox*>(control) != nullptr)
        expected.setWidth(std::max(expected.width(), control->sizeHint().width()));
    // Only check boxes may be wider than their row. Every other control must sit at exactly the
    // converted rectangle, size included.
    EXPECT_EQ(control->geometry(), expected);
    EXPECT_TRUE(control->isVisible());
    // The two headings do nothing when pressed, so Tab passes them by.
    const bool heading = row.id == ids::kServersHeading || row.id == ids::kMessagesHeading;
    // Tab reaches a control only when its focus policy includes Qt::TabFocus.
    EXPECT_EQ((control->focusPolicy() & Qt::TabFocus) != 0, !heading)
        << "every control but the headings is a tab stop";

    // A row with an empty tip requires the control to have no tooltip at all.
    EXPECT_EQ(control->toolTip(), QString::fromUtf8(row.toolTip));
    // Captions are compared only on buttons and check boxes. The line edit and the lists carry no
    // caption in their rows and are not checked for one.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        EXPECT_EQ(button->text(), QString::fromUtf8(row.text));
        if (auto* push = qobject_cast<QPushButton*>(control)) {
            // No push button may be default or auto-default, so Enter in the window presses
            // nothing unless a button has focus. The Enter and Escape test below relies on this.
            EXPECT_FALSE(push->isDefault());
            EXPECT_FALSE(push->autoDefault());
        }
    }
    // The name assistive tools read: the caption, else the tip, else one of the control's own.
    const QString expectedName = *row.text      ? QString::fromUtf8(row.text)
                                 : *row.toolTip ? QString::fromUtf8(row.toolTip)
                                                : QString();
    // A null interface means assistive tools see nothing of the control, so the row stops rather
    // than dereference it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    const QString name = accessible->text(QAccessible::Name);
    // PatternEdit, ServerList, ResultList and MessagesPane have neither caption nor tip, so for
    // them only a non-empty name is required.
    if (!expectedName.isEmpty())
        EXPECT_EQ(name, expectedName);
    else
        EXPECT_FALSE(name.isEmpty());
}

// Row order is not tab order, which TabMovesInReadingOrder checks on its own. The two headings are
// captioned push buttons whose tab focus must be off.
const ControlRow kControls[] = {
    {"PatternEdit", ids::kPatternEdit, "QLineEdit", "", 7, 7, 72, 14, ""},
    {"SearchButton", ids::kSearchButton, "QPushButton", "Search", 83, 7, 39, 14,
     "Start searching files"},
    {"ServerList", ids::kServerList, "QListWidget", "", 7, 59, 205, 203, ""},
    {"ChosenServerOnly", ids::kChosenServerOnly, "QCheckBox", "Find in chosen FTP server only", 138,
     7, 113, 10, ""},
    {"OpenList", ids::kOpenListButton, "QPushButton", "", 143, 28, 16, 16, "Open FTP list file"},
    {"SaveList", ids::kSaveListButton, "QPushButton", "", 161, 28, 16, 16, "Save FTP list"},
    {"AddServer", ids::kAddServerButton, "QPushButton", "", 179, 28, 16, 16,
     "Add new FTP server to the list"},
    {"OpenFolder", ids::kOpenFolderButton, "QPushButton", "", 513, 27, 16, 16,
     "Open file in default FTP explorer"},
    {"SaveFile", ids::kSaveFileButton, "QPushButton", "", 495, 27, 16, 16,
     "Save chosen file to local computer"},
    {"ResultList", ids::kResultList, "QAbstractItemView", "", 219, 46, 310, 216, ""},
    {"NewList", ids::kNewListButton, "QPushButton", "", 125, 28, 16, 16, "Create new FTP list"},
    {"ServersHeading", ids::kServersHeading, "QPushButton", "FTP servers:", 7, 47, 206, 12, ""},
    {"MessagesPane", ids::kMessagesPane, "QListWidget", "", 7, 280, 522, 96, ""},
    {"MessagesHeading", ids::kMessagesHeading, "QPushButton", "Messages", 7, 268, 522, 11, ""},
    {"RemoveServer", ids::kRemoveServerButton, "QPushButton", "", 197, 28, 16, 16,
     "Delete selected FTP server from the list"},
};

// Each row's name becomes the test name, so a failure reads as
// MainWindow/ControlPlacement.IsAtItsPlaceWithItsTextTipAndName/SaveList. Every name is a plain
// identifier, as gtest requires.
INSTANTIATE_TEST_SUITE_P(MainWindow, ControlPlacement, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindow, OpensFixedSizeWithCaptionPatternFocusAndIconButtons) {
    WindowHarness harness;
    CSearchDlg& window = harness.window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Zozevor by Veduzud Software"));
    // A fixed size shows as a minimum equal to the maximum. The maximize hint must be off while
    // the minimize hint stays on.
    EXPECT_EQ(window.minimumSize(), window.maximumSize()) << "the window cannot be resized";
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window.windowIcon().isNull());

    const DialogUnits units = DialogUnits::fromFont(window.font());
    auto* patternEdit = harness.pattern();
    ASSERT_NE(patternEdit, nullptr);
    // The pattern edit's parent is the widget the controls are placed on. Its size must be the 536
    // by 385 dialog-unit client area at the window's font.
    EXPECT_EQ(patternEdit->parentWidget()->size(), units.toPixels(536, 385));
    EXPECT_EQ(patternEdit->text(), QStringLiteral("*.*"));
    // The window opens with the pattern edit focused. The Tab walk test asserts the same before
    // taking it as its start.
    EXPECT_EQ(QApplication::focusWidget(), patternEdit);

    // These are the seven buttons whose rows have no caption, so an icon is all they show.
    for (int id :
         {ids::kOpenListButton, ids::kSaveListButton, ids::kAddServerButton, ids::kOpenFolderButton,
          ids::kSaveFileButton, ids::kNewListButton, ids::kRemoveServerButton}) {
        QPushButton* button = harness.button(id);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->icon().isNull()) << id;
    }
}

// The objectNames of the controls that Tab visits in window, from its focused control on, until
// the focus comes back to it (at most 40 presses).
QStringList tabCycle(QWidget& window) {
    // Tab moves focus only inside the active window, so the walk waits for activation first.
    // EXPECT is used, not ASSERT, because gtest's ASSERT macros can only return from a void
    // function.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QStringList visited;
    QWidget* start = window.focusWidget();
    QWidget* current = start;
    // The limit ends a walk that never comes back; the loop also stops as soon as nothing in
    // window has focus.
    for (int press = 0; press < 40 && current != nullptr; ++press) {
        visited.append(current->objectName());
        QTest::keyClick(current, Qt::Key_Tab);
        current = window.focusWidget();
        // When focus is back at the start, the cycle is closed; the start is returned without
        // being appended a second time.
        if (current == start)
            return visited;
    }
    // The marker makes an unclosed walk differ from any expected list, and the failure shows the
    // path taken.
    visited.append(QStringLiteral("(did not come back)"));
    return visited;
}

// Turns control ids into the objectNames that tabCycle records, each being the id in decimal.
QStringList names(std::initializer_list<int> ids) {
    QStringList list;
    for (int id : ids)
        list.append(QString::number(id));
    return list;
}

// Tab goes through every window in reading order, row by row and left to right, the server list
// before the result list beside it; the headings and the result list's column headings are not
// in the chain.
TEST(EveryWindow, TabMovesInReadingOrder) {
    WindowHarness harness;
    ASSERT_EQ(harness.window().focusWidget(), harness.pattern());
    EXPECT_EQ(
        tabCycle(harness.window()),
        names({ids::kPatternEdit, ids::kSearchButton, ids::kChosenServerOnly, ids::kNewListButton,
               ids::kOpenListButton, ids::kSaveListButton, ids::kAddServerButton,
               ids::kRemoveServerButton, ids::kSaveFileButton, ids::kOpenFolderButton,
               ids::kServerList, ids::kResultList, ids::kMessagesPane}));

    // The callback runs while the Add dialog is open. Rejecting the dialog ends it so the test can
    // go on.
    harness.runAddDialog([](CAddServerDlg& dialog) {
        EXPECT_EQ(dialog.focusWidget(),
                  dialog.findChild<QWidget*>(QString::number(ids::kAddHostEdit)));
        EXPECT_EQ(tabCycle(dialog),
                  names({ids::kAddHostEdit, ids::kAddUserEdit, ids::kAddPasswordEdit,
                         ids::kAddPortEdit, ids::kAddEncryptionChoice, ids::kOk, ids::kCancel}));
        dialog.reject();
    });

    QStringList about;
    // Posted before trigger, this zero-delay timer finds and walks the About box. The check after
    // trigger relies on trigger returning only once the lambda has accepted the box.
    QTimer::singleShot(0, &harness.window(), [&] {
        auto* dialog = harness.window().findChild<CAboutDlg*>();
        ASSERT_NE(dialog, nullptr);
        about = tabCycle(*dialog);
        dialog->accept();
    });
    harness.action(ids::kCmdAbout)->trigger();
    // The About box's whole chain is its single OK button.
    EXPECT_EQ(about, names({ids::kOk}));
}

// The labels, buttons and check boxes of window whose text does not fit the room their control
// gives it at the control's font: a label's contents less its margin and indent, a button's
// contents inside its bevel, a check box's beside its indicator.
QStringList clippedTexts(const QWidget& window) {
    QStringList clipped;
    // Only visible QLabel, QCheckBox and QPushButton controls give text. Every other control, and
    // any of these with empty text, is skipped.
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisible())
            continue;
        const QFontMetrics metrics(control->font());
        QString text;
        QRect room;
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            text = label->text();
            // This mirrors QLabel's indent rule: a negative indent means half the width of 'x' on
            // a framed label, and none otherwise. With an 'x' 7 pixels wide, a framed label loses
            // 3 pixels.
            const int indent = label->indent() >= 0      ? label->indent()
                               : label->frameWidth() > 0 ? metrics.horizontalAdvance(u'x') / 2
                                                         : 0;
            const int margin = label->margin();
            // The margin comes off every side, so a margin of 2 takes 4 pixels off both the width
            // and the height.
            room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
            room.setWidth(room.width() - indent);
        } else if (const auto* check = qobject_cast<const QCheckBox*>(control)) {
            text = check->text();
            QStyleOptionButton option;
            option.initFrom(check);
            option.text = text;
            // The style returns the room beside the indicator for this text, the same rectangle it
            // paints the caption in.
            room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            text = button->text();
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            // Flat and auto-default change a button's bevel. The option therefore carries them, so
            // the style returns the rectangle it really paints this button's text in.
            if (button->isFlat())
                option.features |= QStyleOptionButton::Flat;
            if (button->autoDefault() || button->isDefault())
                option.features |= QStyleOptionButton::AutoDefaultButton;
            room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        }
        if (text.isEmpty())
            continue;
        // What the text needs is its advance on one line and the height of the control's own font.
        const QSize needed(metrics.horizontalAdvance(text), metrics.height());
        // A text too wide or too tall is reported with both sizes, for example "Search" needs
        // 40x15, has 36x14; an empty list means every text fits.
        if (needed.width() > room.width() || needed.height() > room.height())
            clipped.append(QStringLiteral("\"%1\" needs %2x%3, has %4x%5")
                               .arg(text)
                               .arg(needed.width())
                               .arg(needed.height())
                               .arg(room.width())
                               .arg(room.height()));
    }
    return clipped;
}

// Every label, button and check box of every window shows its whole text: at the font in use,
// and at a larger one.
TEST(EveryWindow, ShowsEveryTextWhole) {
    const QFont original = QApplication::font();
    QFont larger = original;
    // Scales the current point size by one and a half; 9 pt becomes 13.5 pt.
    larger.setPointSizeF(original.pointSizeF() * 1.5);
    for (const QFont& font : {original, larger}) {
        SCOPED_TRACE(font.toString().toStdString());
        // The font is set before the harness is built, so every window made in this pass takes it.
        QApplication::setFont(font);
        WindowHarness harness;
        EXPECT_EQ(clippedTexts(harness.window()), QStringList()) << "main window";

        harness.runAddDialog([](CAddServerDlg& dialog) {
            EXPECT_EQ(clippedTexts(dialog), QStringList()) << "add dialog";
            dialog.reject();
        });

        bool aboutSeen = false;
        QTimer::singleShot(0, &harness.window(), [&] {
            auto* about = harness.window().findChild<CAboutDlg*>();
            ASSERT_NE(about, nullptr);
            aboutSeen = true;
            EXPECT_EQ(clippedTexts(*about), QStringList()) << "About box";
            about->accept();
        });
        harness.action(ids::kCmdAbout)->trigger();
        // Proves the timer's lambda ran, so a box that was never found or never opened cannot pass
        // silently.
        EXPECT_TRUE(aboutSeen);
    }
    // Restores the application font for the tests that follow. A failing EXPECT does not return
    // early, so the restore always runs.
    QApplication::setFont(original);
}

TEST(MainWindow, LayoutFollowsTheFont) {
    const QFont original = QApplication::font();
    QSize normal;
    QSize large;
    {
        // This harness is destroyed at the end of its block, before the font changes, so each size
        // comes from a window built at one font.
        WindowHarness harness;
        normal = harness.pattern()->parentWidget()->size();
    }
    QFont bigger = original;
    bigger.setPointSizeF(original.pointSizeF() * 2);
    QApplication::setFont(bigger);
    {
        WindowHarness harness;
        large = harness.pattern()->parentWidget()->size();
        const DialogUnits units = DialogUnits::fromFont(harness.window().font());
        // At the doubled font the client area is still exactly 536 by 385 dialog units, now in
        // larger pixels.
        EXPECT_EQ(large, units.toPixels(536, 385));
    }
    // The font is restored before the size comparisons.
    QApplication::setFont(original);
    EXPECT_GT(large.width(), normal.width());
    EXPECT_GT(large.height(), normal.height());
}

// The base width and height of a font, a count of dialog units, and the pixels expected along x
// and along y.
struct UnitsRow {
    const char* name;
    int baseWidth, baseHeight, units;
    int expectedX, expectedY;
};

class DialogUnitRounding : public ::testing::TestWithParam<UnitsRow> {};

// Every row fits x = units × baseWidth / 4 and y = units × baseHeight / 8, rounded to nearest with
// halves going up. The zero row checks that no units give no pixels.
TEST_P(DialogUnitRounding, RoundsToNearestHalvesAway) {
    const UnitsRow& row = GetParam();
    const DialogUnits units(row.baseWidth, row.baseHeight);
    EXPECT_EQ(units.toPixelsX(row.units), row.expectedX);
    EXPECT_EQ(units.toPixelsY(row.units), row.expectedY);
}

INSTANTIATE_TEST_SUITE_P(
    MainWindow, DialogUnitRounding,
    ::testing::Values(UnitsRow{"exactHalfRoundsUp", 6, 12, 1, 2, 2},     // 1.5 and 1.5
                      UnitsRow{"belowHalfRoundsDown", 6, 13, 7, 11, 11}, // 10.5 -> 11, 11.375
                      UnitsRow{"aboveHalfRoundsUp", 6, 13, 14, 21, 23},  // 21, 22.75
                      UnitsRow{"classicFont", 6, 13, 536, 804, 871},     // 804, 871
                      UnitsRow{"zero", 7, 15, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each menu item carries its command number twice, as its data and as its objectName, and both
// must match the table.
TEST(MainWindow, MenuHasTheExactItemsAndCommandNumbers) {
    WindowHarness harness;
    auto* bar = harness.window().findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // "-" stands for a separator; no item has a mnemonic or a shortcut.
    const std::vector<std::pair<QString, std::vector<std::pair<QString, int>>>> expected = {
        {QStringLiteral("File"),
         {{QStringLiteral("Open file in default explorer"), 32777},
          {QStringLiteral("Save file to the local computer"), 32778},
          {QStringLiteral("Search in last listings"), 32781},
          {QStringLiteral("Export results..."), 32782},
          {QStringLiteral("-"), 0},
          {QStringLiteral("Exit"), 32779}}},
        {QStringLiteral("FTP list"),
         {{QStringLiteral("New FTP list"), 32773},
          {QStringLiteral("Open FTP list..."), 32771},
          {QStringLiteral("Save FTP list..."), 32772},
          {QStringLiteral("-"), 0},
          {QStringLiteral("Add FTP server to the list..."), 32774},
          {QStringLiteral("Remove FTP server from the list"), 32775}}},
        {QStringLiteral("Options"), {{QStringLiteral("Passive mode"), 32780}}},
        {QStringLiteral("Help"), {{QStringLiteral("About Zozevor..."), 32776}}},
    };
    const QList<QAction*> menus = bar->actions();
    // ASSERT, because the loop below indexes the menus by position.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t m = 0; m < expected.size(); ++m) {
        QMenu* menu = menus[static_cast<qsizetype>(m)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), expected[m].first);
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[m].second.size()));
        for (std::size_t i = 0; i < expected[m].second.size(); ++i) {
            const QAction* item = items[static_cast<qsizetype>(i)];
            const auto& [text, id] = expected[m].second[i];
            // Separators carry no text, data or name, so only isSeparator is checked for them.
            if (text == QStringLiteral("-")) {
                EXPECT_TRUE(item->isSeparator());
                continue;
            }
            EXPECT_EQ(item->text(), text);
            EXPECT_EQ(item->data().toInt(), id);
            EXPECT_EQ(item->objectName(), QString::number(id));
            EXPECT_TRUE(item->shortcut().isEmpty());
            EXPECT_TRUE(item->isEnabled());
        }
    }
    // Passive mode is the one checkable item; two triggers must bring it back to on.
    QAction* passive = harness.action(ids::kCmdPassiveMode);
    EXPECT_TRUE(passive->isCheckable());
    EXPECT_TRUE(passive->isChecked()) << "passive mode is on at start";
    passive->trigger();
    EXPECT_FALSE(passive->isChecked());
    passive->trigger();
    EXPECT_TRUE(passive->isChecked());
}

TEST(MainWindow, EnterAndEscapeDoNothingButEnterAndSpacePressAFocusedButton) {
    WindowHarness harness;
    // An entry whose search would show a box at once: nothing listens on its port.
    harness.loadServers({"127.0.0.1"});
    QLineEdit* patternEdit = harness.pattern();
    patternEdit->setFocus();
    QTest::keyClick(patternEdit, Qt::Key_Return);
    QTest::keyClick(patternEdit, Qt::Key_Enter);
    QTest::keyClick(patternEdit, Qt::Key_Escape);
    // Escape also goes to the server list and to the window itself, where a dialog would normally
    // close on it.
    QTest::keyClick(harness.servers(), Qt::Key_Escape);
    QTest::keyClick(&harness.window(), Qt::Key_Escape);
    // Lets events posted by the keys run before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(harness.window().isVisible());
    EXPECT_FALSE(harness.window().isSearching());
    // A search of the listed server would have raised a box at once, so an empty box record proves
    // neither Return nor Enter started one.
    EXPECT_TRUE(harness.prompts.messages.empty());
    EXPECT_TRUE(harness.messageLines().isEmpty());

    // Enter on the focused New list button presses it; Cancel keeps the list.
    QPushButton* newList = harness.button(ids::kNewListButton);
    newList->setFocus();
    // The queued Cancel is the answer for the box this press raises. The record then holds that
    // box's text.
    harness.prompts.boxAnswers.push_back(QMessageBox::Cancel);
    QTest::keyClick(newList, Qt::Key_Return);
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    EXPECT_EQ(harness.prompts.messages[0].text,
              QStringLiteral("WARNING: FTP List will be cleared! Save it first!"));
    EXPECT_TRUE(harness.window().isVisible());

    // Space presses it as well.
    harness.prompts.boxAnswers.push_back(QMessageBox::Cancel);
    QTest::keyClick(newList, Qt::Key_Space);
    EXPECT_EQ(harness.prompts.messages.size(), 2u);
    // After two cancelled clears, the list still holds its one server.
    EXPECT_EQ(harness.serverTexts(), QStringList{QStringLiteral("127.0.0.1")});
}

TEST(MainWindow, CloseRequestIsExit) {
    WindowHarness harness;
    // close returns true, so the request is accepted rather than ignored, and the window hides.
    EXPECT_TRUE(harness.window().close());
    EXPECT_FALSE(harness.window().isVisible());
}

TEST(MainWindow, ExitMenuItemEndsTheWindowsRun) {
    WindowHarness harness;
    int result = -1;
    // The Exit action fires from inside exec's event loop, which must then end with 0.
    QTimer::singleShot(0, &harness.window(), [&] { harness.action(ids::kCmdExit)->trigger(); });
    result = harness.window().exec();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(harness.window().isVisible());
}

TEST(MainWindow, ProgramIconComesInEverySizeWithoutABackground) {
    const QIcon icon = programIcon();
    // Each requested size must come out at exactly that size, so no size is scaled up from a
    // smaller one.
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size));
        // A corner is background: on a dark panel it must not show as a white box.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(image.pixel(size - 1, 0)), 0) << size;
        // The middle is the folder.
        EXPECT_EQ(qAlpha(image.pixel(size / 3, size / 2)), 255) << size;
    }
}

TEST(MainWindow, AboutBoxShowsVersionAndClosesWithEnter) {
    WindowHarness harness;
    QStringList texts;
    QString caption;
    bool hasIcon = false;
    // The box is inspected from a zero-delay timer posted before trigger. The trigger call opens
    // the box, and Return inside the lambda closes it.
    QTimer::singleShot(0, &harness.window(), [&] {
        auto* about = harness.window().findChild<CAboutDlg*>();
        ASSERT_NE(about, nullptr);
        caption = about->windowTitle();
        for (const QLabel* label : about->findChildren<QLabel*>()) {
            // Labels with empty text are left out, so a label holding only the icon does not count
            // among the two texts.
            if (!label->text().isEmpty())
                texts.append(label->text());
            // Any label with a pixmap counts as the icon.
            hasIcon = hasIcon || !label->pixmap().isNull();
        }
        QTest::keyClick(about, Qt::Key_Return);
    });
    harness.action(ids::kCmdAbout)->trigger();
    EXPECT_EQ(caption, QStringLiteral("About Zozevor"));
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Zozevor Version ") + QLatin1String(kVersion));
    EXPECT_FALSE(texts[1].isEmpty());
    EXPECT_TRUE(hasIcon);
    // After Return the box is no longer among the window's children.
    EXPECT_EQ(harness.window().findChild<CAboutDlg*>(), nullptr) << "discarded when closed";
}

// A line of the server's words may hold anything: the pane keeps it as it came, and shows it as
// one line that no control character can break or turn into another line.
struct PaneLine {
    // name becomes the test name, bytes are the line as received, and shown is what the delegate
    // must display for it.
    const char* name;
    std::string bytes;
    QString shown;
};

void PrintTo(const PaneLine& row, std::ostream* os) {
    *os << row.name;
}

class MessagesPaneLines : public ::testing::TestWithParam<PaneLine> {};

TEST_P(MessagesPaneLines, ShowEachLineAsOneLine) {
    MessagesPane pane;
    pane.resize(522, 96);
    const std::string plain = "Connecting to the h...";
    // The plain first line is the yardstick: the tested line's row must be as high as this one.
    pane.AppendMessage(plain);
    pane.AppendMessage(GetParam().bytes);
    ASSERT_EQ(pane.count(), 2);
    // The item keeps DecodeServerText of the bytes unchanged. All escaping happens only in the
    // delegate's displayText.
    EXPECT_EQ(pane.item(1)->text(), DecodeServerText(GetParam().bytes)) << "kept as it came";

    auto* delegate = qobject_cast<QStyledItemDelegate*>(pane.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const QModelIndex index = pane.model()->index(1, 0);
    EXPECT_EQ(delegate->displayText(index.data(), QLocale()), GetParam().shown);
    QStyleOptionViewItem option;
    option.initFrom(&pane);
    option.widget = &pane;
    // A line whose CR or LF is escaped to visible text stays one row high.
    EXPECT_EQ(delegate->sizeHint(option, index).height(),
              delegate->sizeHint(option, pane.model()->index(0, 0)).height())
        << "as high as a line of one line";
}

// From the rows: CR and LF show as backslash-r and backslash-n, and other controls show as
// backslash-x or backslash-u with hex digits. A line with no escape keeps its backslashes single,
// while a line with one doubles them, so a\b shows as a\\b. The last row expects é to come through
// beside its escaped C1 control.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, MessagesPaneLines,
    ::testing::Values(
        PaneLine{"plainLineAsItIs", "Search finished on server h!",
                 QStringLiteral("Search finished on server h!")},
        PaneLine{"backslashesOfAPlainLineAsTheyAre", "550 C:\\pub\\x: not found.",
                 QStringLiteral("550 C:\\pub\\x: not found.")},
        PaneLine{"refusalOfThreeLines", "530-Login incorrect.\r\n530-Second line.\r\n530 Bye.",
                 QStringLiteral("530-Login incorrect.\\r\\n530-Second line.\\r\\n530 Bye.")},
        PaneLine{"carriageReturnForgingAProgressLine", "530 No.\rLogin OK! Searching on h...",
                 QStringLiteral("530 No.\\rLogin OK! Searching on h...")},
        PaneLine{"terminalTitleAndBell", "530 \x1b]0;owned\x07 a\\b",
                 QStringLiteral("530 \\x1b]0;owned\\x07 a\\\\b")},
        PaneLine{"bidiOverride",
                 "530 \xE2\x80\xAE"
                 "exe.txt",
                 QStringLiteral("530 \\u202eexe.txt")},
        PaneLine{"latin1LineWithAC1Control",
                 "530 \x9B"
                 "2J caf\xE9",
                 QStringLiteral("530 \\u009b2J caf\u00E9")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zozevor::testing
