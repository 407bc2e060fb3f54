// Searches run from the window against real FTP servers on loopback ports: rows newest on top
// with size text and image, the final box, the chosen server, Stop, a run that a new one replaced,
// Passive mode reaching the next connection, entries and replies that are no plain text, and
// patterns longer than any name.

#include "WindowHarness.h"
#include "fixtures/FtpServers.h"
#include "results/FileCategory.h"
#include "results/ResultList.h"
#include "results/SizeText.h"
#include "search/MatchWildcard.h"
#include "ui/ControlIds.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zozevor::testing {
namespace {

const QString kHost = QStringLiteral("127.0.0.1");

// Location -> size of every match the walk reports in the standard tree, under folder when one
// is given. A folder whose name begins with "." is reported like a file and never entered; its
// size is the server's, so it has none here.
std::map<std::string, std::optional<std::uint64_t>>
expectedMatches(const std::string& pattern, const std::string& folder = "") {
    // Keys are sorted locations. Files under one dot-folder all collapse into that folder's single
    // key.
    std::map<std::string, std::optional<std::uint64_t>> matches;
    for (const TreeFile& file : StandardTree()) {
        // rfind(..., 0) == 0 is a prefix test. Only paths under folder + "/" are kept.
        if (!folder.empty() && file.path.rfind(folder + "/", 0) != 0)
            continue;
        std::string path;
        std::optional<std::uint64_t> size = file.size;
        bool hidden = false;
        // Walks the path one component at a time, rebuilding it in path, until the last component
        // or a dot-folder.
        for (std::size_t begin = 0; begin < file.path.size();) {
            const std::size_t slash = file.path.find('/', begin);
            // When no slash is left, slash - begin wraps around and substr takes the rest of the
            // string.
            const std::string name = file.path.substr(begin, slash - begin);
            path += (path.empty() ? "" : "/") + name;
            if (slash == std::string::npos)
                break;
            // Reached only for a component followed by a slash, so this is a folder. For
            // "a/.git/x" the path stops at "a/.git", with no size.
            if (name[0] == '.') {
                size.reset(); // a dot-folder: reported, not entered
                hidden = true;
                break;
            }
            begin = slash + 1;
        }
        // A path ending in '/' whose name has no leading dot, such as "pub/", rebuilds as "pub"
        // and is skipped here.
        if (file.path.back() == '/' && !hidden)
            continue; // an ordinary folder is entered, not reported
        // rfind returns npos for a top-level entry, and npos + 1 wraps to 0, giving the whole
        // path.
        const std::string name = path.substr(path.rfind('/') + 1);
        // Only the last component is matched against the pattern. The key takes the host prefix
        // the model shows.
        if (MatchWildcard(name, pattern))
            matches["127.0.0.1/" + path] = size;
    }
    return matches;
}

// Any recorded message box counts, because the final box is the only one these runs raise.
bool finalBoxShown(const WindowHarness& harness) {
    return !harness.prompts.messages.empty();
}

void expectFinalBox(const MessageBoxRequest& box, int files) {
    // The count in the text is checked against the caller's row count.
    EXPECT_EQ(box.text, QStringLiteral("Search finished, %1 files found!").arg(files));
    EXPECT_EQ(box.caption, QStringLiteral("Zozevor"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

class SearchWindow : public ::testing::Test {
protected:
    // The ASSERT stops the test at once if the FTP server did not start.
    void SetUp() override {
        WriteTree(m_root.path(), StandardTree());
        m_server = StartPyftpdlib(m_root.path());
        ASSERT_NE(m_server, nullptr);
    }

    // Members are destroyed in reverse order, so the server goes before the temporary directory
    // object.
    TempDir m_root;
    std::unique_ptr<FtpServer> m_server;
};

TEST_F(SearchWindow, RowsArriveNewestOnTopWithSizeTextAndImage) {
    WindowHarness harness(OptionsForPort(m_server->port()));
    harness.loadServers({"127.0.0.1"});
    harness.pattern()->setText(QStringLiteral("*"));
    ResultModel& model = harness.results()->results();

    // Every new row must go to the top; remember the arrival order.
    std::vector<std::string> arrivals;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &harness.window(),
                     [&](const QModelIndex&, int first, int last) {
                         // Each insert is a single row at index 0, so no row is ever placed below
                         // another.
                         EXPECT_EQ(first, 0);
                         EXPECT_EQ(last, 0);
                         arrivals.push_back(model.location(0));
                     });

    harness.button(ids::kSearchButton)->click();
    // While the button reads Stop, its tooltip keeps the start text.
    EXPECT_EQ(harness.button(ids::kSearchButton)->text(), QStringLiteral("Stop"));
    EXPECT_EQ(harness.button(ids::kSearchButton)->toolTip(),
              QStringLiteral("Start searching files"));
    EXPECT_TRUE(harness.window().isSearching());
    ASSERT_TRUE(harness.waitFor([&] { return finalBoxShown(harness); }));

    const auto expected = expectedMatches("*");
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(model.rowCount(), static_cast<int>(expected.size()));
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    expectFinalBox(harness.prompts.messages[0], model.rowCount());
    EXPECT_EQ(harness.button(ids::kSearchButton)->text(), QStringLiteral("Search"));
    EXPECT_FALSE(harness.window().isSearching());

    std::vector<std::string> topToBottom;
    for (int row = 0; row < model.rowCount(); ++row) {
        const std::string& location = model.location(row);
        topToBottom.push_back(location);
        const auto match = expected.find(location);
        ASSERT_NE(match, expected.end()) << location;
        // value_or covers dot-folders, whose size only the server knows. Their displayed text and
        // category are then checked against the model's own size.
        const std::uint64_t size = match->second.value_or(model.size(row));
        EXPECT_EQ(model.sizeText(row), QString::fromStdString(FormatSizeText(size)));
        EXPECT_EQ(model.data(model.index(row, 1)).toString(), model.sizeText(row));
        EXPECT_EQ(model.category(row), ResultRowCategory(location, size));
        EXPECT_FALSE(model.data(model.index(row, 0), Qt::DecorationRole).value<QIcon>().isNull());
    }
    // arrivals is oldest first, so reversing it gives the expected top-to-bottom order.
    std::reverse(arrivals.begin(), arrivals.end());
    EXPECT_EQ(topToBottom, arrivals) << "newest on top";

    const QStringList lines = harness.messageLines();
    EXPECT_EQ(lines.first(), QStringLiteral("Connecting to the 127.0.0.1..."));
    EXPECT_TRUE(lines.contains(QStringLiteral("Login OK! Searching on 127.0.0.1...")));
    EXPECT_EQ(lines.last(), QStringLiteral("Search finished on server 127.0.0.1!"));
    EXPECT_EQ(harness.messages()->currentRow(), harness.messages()->count() - 1)
        << "the newest line is selected";

    // A second search empties the list first and keeps the Messages pane.
    const int linesBefore = harness.messages()->count();
    harness.button(ids::kSearchButton)->click();
    // Checked right after the click: the list is emptied synchronously when the second run starts.
    EXPECT_EQ(model.rowCount(), 0);
    ASSERT_TRUE(harness.waitFor([&] { return harness.prompts.messages.size() == 2; }));
    EXPECT_EQ(model.rowCount(), static_cast<int>(expected.size()));
    // Each run writes the same number of lines, and none of the first run's lines are removed.
    EXPECT_EQ(harness.messages()->count(), 2 * linesBefore);
}

TEST_F(SearchWindow, RowsThatArriveAfterStopAreDropped) {
    WindowHarness harness(OptionsForPort(m_server->port()));
    // Four entries for the same server give four workers whose rows race in.
    harness.loadServers(std::vector<std::string>(4, "127.0.0.1"));
    harness.pattern()->setText(QStringLiteral("*"));
    ResultModel& model = harness.results()->results();

    // Stop at the first row, while the other workers' rows are still on their way.
    int rowsAtStop = -1;
    // Stops the run from inside the first insert. rowsAtStop < 0 makes sure only one click is
    // made.
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &harness.window(), [&] {
        if (rowsAtStop < 0) {
            rowsAtStop = model.rowCount();
            harness.button(ids::kSearchButton)->click();
        }
    });
    harness.button(ids::kSearchButton)->click();
    ASSERT_TRUE(harness.waitFor([&] { return finalBoxShown(harness); }));
    EXPECT_EQ(rowsAtStop, 1);
    // Rows from other workers that arrive after Stop are never added.
    EXPECT_EQ(model.rowCount(), rowsAtStop);
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    // The final box counts only the rows kept.
    expectFinalBox(harness.prompts.messages[0], rowsAtStop);
}

TEST_F(SearchWindow, ChosenServerOnlySearchesTheSelectedEntry) {
    // The first folder of the tree that holds a file directly.
    std::string folder;
    for (const TreeFile& file : StandardTree()) {
        const auto slash = file.path.find('/');
        // A file path with exactly one slash and no leading dot, such as "pub/a.txt", gives the
        // folder "pub".
        if (file.path.back() != '/' && slash != std::string::npos &&
            file.path.find('/', slash + 1) == std::string::npos && file.path[0] != '.') {
            folder = file.path.substr(0, slash);
            break;
        }
    }
    ASSERT_FALSE(folder.empty());
    // The entry form is host, slash, start folder. Row locations must begin with it.
    const std::string entry = "127.0.0.1/" + folder;

    WindowHarness harness(OptionsForPort(m_server->port()));
    harness.loadServers({"127.0.0.1", entry});
    // Row 1 is the folder entry. With chosenOnly checked, only that entry is searched.
    harness.servers()->setCurrentRow(1);
    harness.chosenOnly()->setChecked(true);
    harness.pattern()->setText(QStringLiteral("*"));
    harness.button(ids::kSearchButton)->click();
    ASSERT_TRUE(harness.waitFor([&] { return finalBoxShown(harness); }));

    const QStringList lines = harness.messageLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Search started"));
    EXPECT_EQ(lines[1],
              QStringLiteral("Connecting to the %1...").arg(QString::fromStdString(entry)));
    // The plain host entry in row 0 is never contacted.
    EXPECT_EQ(lines.count(QStringLiteral("Connecting to the 127.0.0.1...")), 0);

    const ResultModel& model = harness.results()->results();
    EXPECT_EQ(model.rowCount(), static_cast<int>(expectedMatches("*", folder).size()));
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.location(row).rfind(entry + "/", 0), 0u) << model.location(row);
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    expectFinalBox(harness.prompts.messages[0], model.rowCount());
}

TEST_F(SearchWindow, EveryServerUnreachableReportsNoFiles) {
    // Nothing listens on UnusedPort, so every connection fails.
    WindowHarness harness(OptionsForPort(UnusedPort()));
    harness.loadServers({"127.0.0.1", "127.0.0.1/pub"});
    harness.button(ids::kSearchButton)->click();
    ASSERT_TRUE(harness.waitFor([&] { return finalBoxShown(harness); }));
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    expectFinalBox(harness.prompts.messages[0], 0);
    // Both entries name only the host in the failure line, one line each.
    EXPECT_EQ(harness.messageLines().count(QStringLiteral("Can't connect to 127.0.0.1!")), 2);
    // This line is not written in this run, where every connection fails.
    EXPECT_FALSE(harness.messageLines().contains(QStringLiteral("Search started")));
}

// Two workers that log in and then hang in their first listing until stopped.
class HangingSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The scenario name selects the bad server's behaviour.
        m_server = StartBadServer("hang-in-listing");
        ASSERT_NE(m_server, nullptr);
        m_harness = std::make_unique<WindowHarness>(OptionsForHangingServer(m_server->port()));
        // Two entries for the same server give two workers.
        m_harness->loadServers({"127.0.0.1", "127.0.0.1"});
    }

    void TearDown() override {
        // Closing the window joins the workers; should Stop have left any hanging, only the
        // shutdown's own cancel ends their ten-minute waits in time.
        const Watchdog bound(std::chrono::seconds(20), "closing the window after a Stop");
        m_harness.reset();
    }

    void startAndWaitForLogins() {
        // Counting from the current total lets this be called again for a second run, which is why
        // the later test waits for 4 logins.
        const int before = logins();
        m_harness->button(ids::kSearchButton)->click();
        // Once both workers have logged in, they are inside their hanging listing when Stop is
        // pressed.
        ASSERT_TRUE(m_harness->waitFor([&] { return logins() == before + 2; }));
    }

    int logins() {
        return static_cast<int>(
            m_harness->messageLines().count(QStringLiteral("Login OK! Searching on 127.0.0.1...")));
    }
    int aborts() {
        return static_cast<int>(
            m_harness->messageLines().count(QStringLiteral("Search aborted on server 127.0.0.1!")));
    }

    std::unique_ptr<BadFtpServer> m_server;
    std::unique_ptr<WindowHarness> m_harness;
};

TEST_F(HangingSearch, StopTurnsTheButtonBackAtOnceAndTheLastWorkerShowsTheBoxOnce) {
    startAndWaitForLogins();
    QPushButton* search = m_harness->button(ids::kSearchButton);
    EXPECT_EQ(search->text(), QStringLiteral("Stop"));
    EXPECT_EQ(search->toolTip(), QStringLiteral("Start searching files"));

    search->click();
    // Checked right after the click, with the workers still hanging: button text and state change
    // synchronously.
    EXPECT_EQ(search->text(), QStringLiteral("Search"));
    EXPECT_FALSE(m_harness->window().isSearching());
    EXPECT_TRUE(m_harness->prompts.messages.empty()) << "Stop waits for nobody";

    ASSERT_TRUE(m_harness->waitFor([&] { return !m_harness->prompts.messages.empty(); }));
    // Each worker writes one abort line.
    EXPECT_EQ(aborts(), 2);
    ASSERT_EQ(m_harness->prompts.messages.size(), 1u);
    expectFinalBox(m_harness->prompts.messages[0], m_harness->results()->results().rowCount());
}

TEST_F(HangingSearch, ARunReplacedByANewOneEndsWithoutABox) {
    startAndWaitForLogins();
    QPushButton* search = m_harness->button(ids::kSearchButton);
    search->click(); // Stop
    // The new run starts at once, with no wait for the first run's workers.
    search->click(); // a new run, while the stopped one's workers may still unwind
    EXPECT_EQ(search->text(), QStringLiteral("Stop"));
    // Four logins (two per run) and the first run's two aborts. The box check after it is then
    // made only after the replaced run has fully ended.
    ASSERT_TRUE(m_harness->waitFor([&] { return logins() == 4 && aborts() == 2; }));
    EXPECT_TRUE(m_harness->prompts.messages.empty()) << "the replaced run shows no box";
    EXPECT_TRUE(m_harness->window().isSearching());

    search->click(); // Stop the second run
    ASSERT_TRUE(m_harness->waitFor([&] { return !m_harness->prompts.messages.empty(); }));
    // All four workers across both runs have aborted, yet only one box appears, from the second
    // run.
    EXPECT_EQ(aborts(), 4);
    ASSERT_EQ(m_harness->prompts.messages.size(), 1u);
    expectFinalBox(m_harness->prompts.messages[0], m_harness->results()->results().rowCount());
}

// Entries that are not UTF-8 and refusals of many lines or of great length: the server gets the
// entry's bytes, and the Messages pane shows the lines whole, decoded as the server list shows
// the entry.
struct BytesRow {
    const char* name;
    const char* scenario;
    // Raw bytes of the server-list entry: user, password, host and start folder.
    std::string entry;
    // The whole Messages pane, exactly, in order.
    QStringList lines;
    // Command-log lines as text, with non-ASCII bytes and CR LF written as escapes such as "\\xe9"
    // and "\\r\\n".
    std::vector<std::string> sent; // lines of the server's command log
    std::vector<std::string> rows; // locations, as bytes
};

void PrintTo(const BytesRow& row, std::ostream* os) {
    *os << row.name;
}

class ServerBytes : public ::testing::TestWithParam<BytesRow> {};

TEST_P(ServerBytes, ReachTheServerAndTheMessagesPaneWhole) {
    const BytesRow& row = GetParam();
    const std::unique_ptr<BadFtpServer> server = StartBadServer(row.scenario);
    ASSERT_NE(server, nullptr);
    WindowHarness harness(OptionsForPort(server->port()));
    harness.loadServers({row.entry});
    harness.pattern()->setText(QStringLiteral("*"));
    harness.button(ids::kSearchButton)->click();
    ASSERT_TRUE(harness.waitFor([&] { return finalBoxShown(harness); }));

    // An exact comparison, so an extra, missing or cut line fails.
    EXPECT_EQ(harness.messageLines(), row.lines);
    const std::vector<std::string> log = server->commandLog();
    for (const std::string& line : row.sent)
        EXPECT_NE(std::find(log.begin(), log.end(), line), log.end()) << line;
    const ResultModel& model = harness.results()->results();
    std::vector<std::string> locations;
    for (int i = 0; i < model.rowCount(); ++i)
        locations.push_back(model.location(i));
    // Sorted because rows arrive newest on top, in whatever order the walk finds them.
    std::sort(locations.begin(), locations.end());
    EXPECT_EQ(locations, row.rows);
    ASSERT_EQ(harness.prompts.messages.size(), 1u);
    expectFinalBox(harness.prompts.messages[0], model.rowCount());
}

// The first case shows the password dropped from the pane and the Latin-1 bytes decoded, while
// USER, PASS and CWD carry the raw bytes. The multi-line refusal keeps its CR LF separators. The
// long refusal keeps "530 " plus 8188 characters, 8192 in all.
INSTANTIATE_TEST_SUITE_P(
    SearchWindow, ServerBytes,
    ::testing::Values(
        // The start directory does not exist: that server is not searched at all, rather than
        // its log-in directory in its place.
        BytesRow{"latin1CredentialsAndStartDirectory",
                 "normal",
                 "us\xE9r:p\xE4ss@127.0.0.1/d\xE9j\xE0",
                 {QStringLiteral("Connecting to the us\u00E9r@127.0.0.1/d\u00E9j\u00E0..."),
                  QStringLiteral(
                      "Can't open the folder /d\u00E9j\u00E0 on server us\u00E9r@127.0.0.1!")},
                 {"USER us\\xe9r\\r\\n", "PASS p\\xe4ss\\r\\n", "CWD /d\\xe9j\\xe0\\r\\n"},
                 {}},
        BytesRow{"refusalOfManyLines",
                 "refuse-login-multiline",
                 "u:p@127.0.0.1",
                 {QStringLiteral("Connecting to the u@127.0.0.1..."),
                  QStringLiteral("530-Login incorrect.\r\n530-Second line.\r\n530 Bye.")},
                 {"PASS p\\r\\n"},
                 {}},
        // 1 MiB of reply: kept up to the client's line limit, and the window copes.
        BytesRow{"refusalOfOneMebibyte",
                 "refuse-login-long",
                 "u:p@127.0.0.1",
                 {QStringLiteral("Connecting to the u@127.0.0.1..."),
                  QStringLiteral("530 ") + QString(8188, QLatin1Char('x'))},
                 {"PASS p\\r\\n"},
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LongPattern, IsTakenWholeFromThePatternBox) {
    // 236 'L's plus ".txt" make a 240-character name.
    const std::string longName = std::string(236, 'L') + ".txt";
    TempDir root;
    WriteTree(root.path(), {{"pub/" + longName, 7}, {"pub/other.txt", 1}});
    const std::unique_ptr<FtpServer> server = StartPyftpdlib(root.path());
    ASSERT_NE(server, nullptr);
    WindowHarness harness(OptionsForPort(server->port()));
    harness.loadServers({"127.0.0.1"});
    const ResultModel& model = harness.results()->results();

    // 300 characters: the long name with a "*" after each of its first 60 characters.
    QString pattern;
    // A '*' follows each of the first 60 characters: 240 + 60 = 300 characters.
    for (std::size_t i = 0; i < longName.size(); ++i)
        pattern += QString::fromStdString(longName.substr(i, 1)) +
                   (i < 60 ? QStringLiteral("*") : QString());
    ASSERT_EQ(pattern.size(), 300);
    harness.pattern()->setText(pattern);
    harness.button(ids::kSearchButton)->click();
    ASSERT_TRUE(harness.waitFor([&] { return harness.prompts.messages.size() == 1; }));
    ASSERT_EQ(model.rowCount(), 1);
    // Only the long name matches, not other.txt.
    EXPECT_EQ(model.location(0), "127.0.0.1/pub/" + longName);

    // 1,000 characters, longer than any name can be: nothing matches, nothing breaks.
    const QString nothing =
        QStringLiteral("*") + QString(998, QLatin1Char('L')) + QStringLiteral("*");
    // 1 + 998 + 1 = 1000 characters, within QLineEdit's default maximum length of 32767.
    harness.pattern()->setText(nothing);
    EXPECT_EQ(harness.pattern()->text(), nothing) << "the box keeps the whole pattern";
    harness.button(ids::kSearchButton)->click();
    ASSERT_TRUE(harness.waitFor([&] { return harness.prompts.messages.size() == 2; }));
    EXPECT_EQ(model.rowCount(), 0);
    // The second run's box is at index 1 and reports zero files.
    expectFinalBox(harness.prompts.messages[1], 0);
    EXPECT_EQ(harness.messageLines().last(),
              QStringLiteral("Search finished on server 127.0.0.1!"));
}

bool startsWithAny(const std::string& line, std::initializer_list<const char*> commands) {
    return std::any_of(commands.begin(), commands.end(), [&](const char* command) {
        // A command counts only when followed by a space or by the logged escape text "\\r".
        // "PASV\\r\\n" counts, but "PASVX" does not.
        return line.rfind(std::string(command) + " ", 0) == 0 ||
               line.rfind(std::string(command) + "\\r", 0) == 0;
    });
}

TEST(PassiveMode, TheMenuItemDecidesHowTheNextConnectionListsDirectories) {
    const std::unique_ptr<BadFtpServer> server = StartBadServer("normal");
    ASSERT_NE(server, nullptr);
    WindowHarness harness(OptionsForPort(server->port()));
    harness.loadServers({"127.0.0.1"});

    // Searches once and returns the data-connection commands it sent.
    const auto searchOnce = [&] {
        // Both counts are taken before the click, so only this run's commands and box are looked
        // at.
        const std::size_t logBefore = server->commandLog().size();
        const std::size_t boxesBefore = harness.prompts.messages.size();
        harness.button(ids::kSearchButton)->click();
        EXPECT_TRUE(harness.waitFor([&] { return harness.prompts.messages.size() > boxesBefore; }));
        std::vector<std::string> dataCommands;
        const std::vector<std::string> log = server->commandLog();
        for (std::size_t i = logBefore; i < log.size(); ++i)
            if (startsWithAny(log[i], {"EPSV", "PASV", "EPRT", "PORT"}))
                dataCommands.push_back(log[i].substr(0, 4));
        return dataCommands;
    };
    const auto allOf = [](const std::vector<std::string>& commands,
                          std::initializer_list<const char*> allowed) {
        // An empty list fails, so a run that opened no data connection cannot pass. The " "
        // appended lets the bare name match startsWithAny.
        return !commands.empty() && std::all_of(commands.begin(), commands.end(), [&](auto& c) {
            return startsWithAny(c + " ", allowed);
        });
    };

    EXPECT_TRUE(allOf(searchOnce(), {"EPSV", "PASV"})) << "passive at start";
    // Each trigger flips the mode, and the test expects the next search to follow it.
    harness.action(ids::kCmdPassiveMode)->trigger();
    EXPECT_TRUE(allOf(searchOnce(), {"EPRT", "PORT"})) << "active after the first choice";
    harness.action(ids::kCmdPassiveMode)->trigger();
    EXPECT_TRUE(allOf(searchOnce(), {"EPSV", "PASV"})) << "passive again after the second";
    // Each of the three runs with the "normal" scenario must report 3 files.
    for (const MessageBoxRequest& box : harness.prompts.messages)
        EXPECT_EQ(box.text, QStringLiteral("Search finished, 3 files found!"));
}

} // namespace
} // namespace zozevor::testing
