// The window against real servers: the progress line under the Messages pane while a run goes
// on and after it, and "Search in last listings" over what the last search of a server kept.

#include "WindowHarness.h"
#include "fixtures/FtpServers.h"
#include "results/ResultList.h"
#include "ui/ControlIds.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zozevor::testing {
namespace {

QString Port(const FtpServer& server) {
    return QString::number(server.port());
}

std::vector<std::string> Rows(const ResultModel& model) {
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.push_back(model.location(row));
    return rows;
}

// Waits for the run's final box, number boxes of this harness in all.
bool WaitForBoxes(WindowHarness& harness, std::size_t boxes) {
    return harness.waitFor([&] { return harness.prompts.messages.size() >= boxes; });
}

// Lines that only the progress line may hold; the Messages pane never gets them.
bool LooksLikeProgress(const QString& line) {
    return line.contains(QStringLiteral("folders,")) || line.contains(QStringLiteral("waiting")) ||
           line.contains(QStringLiteral("searching,"));
}

// Three servers at once: one searched to its end, one that logs in and then hangs in its first
// listing until stopped (it holds the run open), one that refuses connections.
TEST(ProgressLine, NamesEachServerWithItsCountsWhileSearchingAndHowEachEnded) {
    TempDir root;
    WriteTree(root.path(), StandardTree());
    PyftpdlibOptions account;
    account.user = "joe";
    account.password = "s3cret";
    account.anonymous = false;
    const std::unique_ptr<FtpServer> searched = StartPyftpdlib(root.path(), account);
    ASSERT_NE(searched, nullptr);
    const std::unique_ptr<BadFtpServer> hanging = StartBadServer("hang-in-listing");
    ASSERT_NE(hanging, nullptr);
    const std::uint16_t refusing = UnusedPort();

    // Long timeouts: only Stop ends the hanging server's search.
    WindowHarness harness(OptionsForHangingServer(refusing));
    harness.loadServers({"joe:s3cret@127.0.0.1:" + std::to_string(searched->port()),
                         "127.0.0.1:" + std::to_string(hanging->port()) + "/pub",
                         "127.0.0.1:" + std::to_string(refusing)});
    harness.pattern()->setText(QStringLiteral("*"));
    auto* line = harness.window().findChild<QLabel*>(QString::number(ids::kProgressLine));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->accessibleName(), QStringLiteral("Search progress"));
    EXPECT_TRUE(line->text().isEmpty()) << "no run yet";
    const QString name1 = QStringLiteral("joe@127.0.0.1:") + Port(*searched);
    const QString name2 = QStringLiteral("127.0.0.1:%1/pub").arg(Port(*hanging));
    const QString name3 = QStringLiteral("127.0.0.1:%1").arg(refusing);

    harness.button(ids::kSearchButton)->click();
    const ResultModel& model = harness.results()->results();
    // While the hanging server holds the run open: the first server has been searched to its
    // end; the second is searching; the third failed. Their matches are the rows.
    const QRegularExpression done(
        QStringLiteral("^%1: searched, (\\d+) folders, (\\d+) matches; "
                       "%2: searching, (\\d+) folders?, (\\d+) match(?:es)?; "
                       "%3: could not connect$")
            .arg(QRegularExpression::escape(name1), QRegularExpression::escape(name2),
                 QRegularExpression::escape(name3)));
    QRegularExpressionMatch match;
    ASSERT_TRUE(harness.waitFor([&] {
        match = done.match(line->accessibleDescription());
        return match.hasMatch();
    })) << line->accessibleDescription().toStdString();
    EXPECT_TRUE(harness.window().isSearching());
    EXPECT_GT(match.captured(1).toInt(), 1);
    EXPECT_EQ(match.captured(2).toInt() + match.captured(4).toInt(), model.rowCount());
    EXPECT_GT(model.rowCount(), 0);
    EXPECT_EQ(line->toolTip(),
              line->accessibleDescription().replace(QStringLiteral("; "), QStringLiteral("\n")));
    EXPECT_TRUE(line->text() == line->accessibleDescription() ||
                line->text().endsWith(QChar(0x2026)))
        << "shown whole, or cut with an ellipsis";

    harness.button(ids::kSearchButton)->click(); // Stop
    ASSERT_TRUE(WaitForBoxes(harness, 1));
    EXPECT_EQ(line->text(),
              QStringLiteral("3 servers: 1 searched, 1 stopped, 1 could not connect"));
    EXPECT_EQ(line->accessibleDescription(), line->text());
    const QStringList tip = line->toolTip().split(QLatin1Char('\n'));
    ASSERT_EQ(tip.size(), 3);
    EXPECT_TRUE(tip[0].startsWith(name1 + QStringLiteral(": searched, "))) << tip[0].toStdString();
    EXPECT_TRUE(tip[1].startsWith(name2 + QStringLiteral(": stopped"))) << tip[1].toStdString();
    EXPECT_EQ(tip[2], name3 + QStringLiteral(": could not connect"));

    // The line never shows a password, and the Messages pane gets no progress lines.
    for (const QString& shown : {line->text(), line->toolTip(), line->accessibleDescription()})
        EXPECT_FALSE(shown.contains(QStringLiteral("s3cret"))) << shown.toStdString();
    for (const QString& message : harness.messageLines())
        EXPECT_FALSE(LooksLikeProgress(message)) << message.toStdString();
    EXPECT_TRUE(harness.messageLines().contains(
        QStringLiteral("Search aborted on server 127.0.0.1:%1!").arg(Port(*hanging))));
}

// --- Search in last listings ----------------------------------------------------------------

enum class Trigger { Menu, ShiftEnter };

class LastListings : public ::testing::TestWithParam<Trigger> {
protected:
    void trigger(WindowHarness& harness) {
        if (GetParam() == Trigger::Menu) {
            harness.action(ids::kCmdSearchLastListings)->trigger();
        } else {
            harness.pattern()->setFocus();
            QTest::keyClick(harness.pattern(), Qt::Key_Return, Qt::ShiftModifier);
        }
    }
};

// A search with the new pattern gives the reference rows; a search with "*" keeps the listing;
// then the server goes away, and the kept listing gives the reference rows again, in the same
// order, without a connection. A server listed afterwards has nothing kept and is searched for
// real, in the same run.
TEST_P(LastListings, GiveTheRowsOfARealSearchWithoutConnecting) {
    TempDir root;
    WriteTree(root.path(), StandardTree());
    std::unique_ptr<FtpServer> kept = StartPyftpdlib(root.path());
    ASSERT_NE(kept, nullptr);
    const std::string keptEntry = "127.0.0.1:" + std::to_string(kept->port());
    WindowHarness harness(OptionsForPort(kept->port()));
    harness.loadServers({keptEntry});
    const ResultModel& model = harness.results()->results();

    harness.pattern()->setText(QStringLiteral("*.txt"));
    harness.button(ids::kSearchButton)->click();
    ASSERT_TRUE(WaitForBoxes(harness, 1));
    const std::vector<std::string> reference = Rows(model);
    ASSERT_FALSE(reference.empty());

    harness.pattern()->setText(QStringLiteral("*"));
    harness.button(ids::kSearchButton)->click();
    ASSERT_TRUE(WaitForBoxes(harness, 2));
    ASSERT_GT(model.rowCount(), static_cast<int>(reference.size()));

    kept.reset(); // any connection to it would now be refused
    harness.pattern()->setText(QStringLiteral("*.txt"));
    const int linesBefore = harness.messages()->count();
    trigger(harness);
    ASSERT_TRUE(WaitForBoxes(harness, 3));
    EXPECT_FALSE(harness.window().isSearching());
    EXPECT_EQ(Rows(model), reference);
    EXPECT_EQ(harness.prompts.messages[2].text,
              QStringLiteral("Search finished, %1 files found!").arg(reference.size()));
    const QStringList added = harness.messageLines().mid(linesBefore);
    ASSERT_EQ(added.size(), 1) << added.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Searched the listing of \\d\\d:\\d\\d:\\d\\d "
                                                  "on server 127\\.0\\.0\\.1:%1$")
                                       .arg(QString::fromStdString(keptEntry.substr(10))))
                    .match(added[0])
                    .hasMatch())
        << added[0].toStdString();

    // A second server, listed after the searches: nothing kept, so it is searched for real.
    const std::unique_ptr<FtpServer> fresh = StartPyftpdlib(root.path());
    ASSERT_NE(fresh, nullptr);
    const std::string freshEntry = "127.0.0.1:" + std::to_string(fresh->port());
    harness.loadServers({keptEntry, freshEntry});
    const int linesBeforeBoth = harness.messages()->count();
    trigger(harness);
    EXPECT_TRUE(harness.window().isSearching()) << "the real search runs on";
    ASSERT_TRUE(WaitForBoxes(harness, 4));
    const QStringList both = harness.messageLines().mid(linesBeforeBoth);
    ASSERT_FALSE(both.isEmpty());
    EXPECT_TRUE(both[0].startsWith(QStringLiteral("Searched the listing of ")));
    EXPECT_TRUE(both[0].endsWith(QString::fromStdString(" on server " + keptEntry)));
    EXPECT_TRUE(both.contains(QString::fromStdString("Connecting to the " + freshEntry + "...")));
    EXPECT_EQ(both.last(), QString::fromStdString("Search finished on server " + freshEntry + "!"));
    EXPECT_FALSE(both.contains(QString::fromStdString("Connecting to the " + keptEntry + "...")));
    // The real search's rows come on top of the kept ones, as a run's newer rows do.
    ASSERT_EQ(model.rowCount(), static_cast<int>(2 * reference.size()));
    const std::vector<std::string> rows = Rows(model);
    EXPECT_EQ(
        std::vector<std::string>(rows.begin() + static_cast<long>(reference.size()), rows.end()),
        reference);
    for (std::size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(rows[i].rfind(freshEntry + "/", 0), 0u) << rows[i];
    EXPECT_EQ(harness.prompts.messages[3].text,
              QStringLiteral("Search finished, %1 files found!").arg(2 * reference.size()));
}

INSTANTIATE_TEST_SUITE_P(Window, LastListings,
                         ::testing::Values(Trigger::Menu, Trigger::ShiftEnter),
                         [](const auto& info) {
                             return std::string(info.param == Trigger::Menu ? "menu"
                                                                            : "shift_enter");
                         });

} // namespace
} // namespace zozevor::testing
