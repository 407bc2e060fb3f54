// File -> "Export results...": the rows as shown, written to the file the save dialog gives, as
// CSV or as a list of ftp:// addresses without passwords, replacing a file only when all is
// written.

#include "WindowHarness.h"
#include "fixtures/FtpServers.h"
#include "results/ResultList.h"
#include "ui/ControlIds.h"

#include <QAction>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace zozevor::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFiveGiB = 5ull << 30;

class ExportWindow : public ::testing::Test {
protected:
    // Rows as a search adds them: each new one on top.
    void addRows() {
        ResultModel& rows = m_harness.results()->results();
        rows.addResultRow("u:secret@h/pub/big.iso", kFiveGiB);
        rows.addResultRow("h/docs/say \"hi\", then go.txt", 1535);
        rows.addResultRow("h/pub/caf\xE9\nnew line.mp3", 3);
    }

    void exportTo(const fs::path& file) {
        m_harness.prompts.saveAnswers.push_back(QString::fromStdString(file.string()));
        m_harness.action(ids::kCmdExportResults)->trigger();
    }

    WindowHarness m_harness;
    TempDir m_folder;
};

TEST_F(ExportWindow, CsvHoldsTheRowsInTheOrderShown) {
    addRows();
    // Sorted by size, as a click on the heading shows them.
    m_harness.results()->results().sortResultList(SortColumn::Size);
    const fs::path file = m_folder.path() / "found.csv";
    exportTo(file);
    EXPECT_TRUE(m_harness.prompts.messages.empty())
        << m_harness.prompts.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(testing::ReadFile(file),
              "Location,Size in bytes,Size text,Type\r\n"
              "\"h/pub/caf\xE9\nnew line.mp3\",3,3 bytes,media\r\n"
              "\"h/docs/say \"\"hi\"\", then go.txt\",1535,1 Kbytes,document\r\n"
              "u:secret@h/pub/big.iso,5368709120,5120 Mbytes,other\r\n");
    EXPECT_EQ(m_harness.messageLines().last(),
              QStringLiteral("Exported 3 results to ") + QString::fromStdString(file.string()));
}

TEST_F(ExportWindow, AnyOtherNameGetsOneAddressALineWithoutPasswords) {
    addRows();
    const fs::path file = m_folder.path() / "found.txt";
    exportTo(file);
    EXPECT_EQ(testing::ReadFile(file), "ftp://h/pub/caf%E9%0Anew%20line.mp3\n"
                                       "ftp://h/docs/say%20%22hi%22,%20then%20go.txt\n"
                                       "ftp://u@h/pub/big.iso\n");
}

TEST_F(ExportWindow, AsksForTheFileWithBothFormats) {
    addRows();
    exportTo(m_folder.path() / "one.csv");
    exportTo(m_folder.path() / "two.csv");
    ASSERT_EQ(m_harness.prompts.saveRequests.size(), 2u);
    const FileDialogRequest& request = m_harness.prompts.saveRequests[0];
    EXPECT_EQ(request.caption, QStringLiteral("Export results"));
    EXPECT_EQ(request.filter, QStringLiteral("CSV files (*.csv);;FTP address lists (*.txt)"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("csv"));
    EXPECT_EQ(request.suggestedName, QStringLiteral("results.csv"));
    // The second starts where the first ended.
    EXPECT_EQ(m_harness.prompts.saveRequests[1].folder,
              QString::fromStdString(m_folder.path().string()));
}

TEST_F(ExportWindow, NoRowsNoFile) {
    exportTo(m_folder.path() / "empty.csv");
    EXPECT_TRUE(m_harness.prompts.saveRequests.empty());
    ASSERT_EQ(m_harness.prompts.messages.size(), 1u);
    EXPECT_EQ(m_harness.prompts.messages[0].text,
              QStringLiteral("There are no results to export!"));
    EXPECT_EQ(m_harness.prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_FALSE(fs::exists(m_folder.path() / "empty.csv"));
}

TEST_F(ExportWindow, CancelWritesNothing) {
    addRows();
    m_harness.action(ids::kCmdExportResults)->trigger(); // no answer queued: cancelled
    EXPECT_EQ(m_harness.prompts.saveRequests.size(), 1u);
    EXPECT_TRUE(m_harness.prompts.messages.empty());
    EXPECT_TRUE(fs::is_empty(m_folder.path()));
}

TEST_F(ExportWindow, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    addRows();
    const fs::path file = m_folder.path() / "kept.csv";
    std::ofstream(file) << "old";
    // A folder where the temporary file cannot be made, even for root: the target's folder is
    // a file.
    exportTo(file / "inside.csv");
    ASSERT_EQ(m_harness.prompts.messages.size(), 1u);
    EXPECT_EQ(m_harness.prompts.messages[0].caption, QStringLiteral("Error"));
    EXPECT_TRUE(
        m_harness.prompts.messages[0].text.startsWith(QStringLiteral("Can't export the results: ")))
        << m_harness.prompts.messages[0].text.toStdString();
    EXPECT_EQ(testing::ReadFile(file), "old");

    exportTo(file);
    EXPECT_EQ(testing::ReadFile(file).substr(0, 9), "Location,");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

} // namespace
} // namespace zozevor::testing
