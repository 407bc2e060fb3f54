// The result list as the user sees it: rows newest on top with both columns from the start, the
// image of each row, the two columns, sorting by a header click, and texts from 8-bit servers.

#include "results/ResultList.h"
#include "results/SizeText.h"
#include "ui/Artwork.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QToolTip>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace zozevor {
namespace {

constexpr std::uint64_t GiB = 1ull << 30;

class ResultListTest : public ::testing::Test {
protected:
    ResultListTest() {
        // Both column widths checked below (350 and 90) fit in this 520-pixel width. Showing the
        // list gives the header and cells real geometry, which clickHeader, visualRect and the
        // mouse clicks depend on.
        m_list.resize(520, 300);
        m_list.show();
    }

    // Returns the list's own model, so rows added through it are the rows the view displays and
    // sorts.
    ResultModel& model() { return m_list.results(); }

    // Rows are added straight to the model. The tests expect each new row to appear at row 0.
    void add(const std::string& location, std::uint64_t size) {
        model().addResultRow(location, size);
    }

    // Reads the stored location bytes from top to bottom, not the decoded display text. This lets
    // tests compare raw server bytes, such as the Latin-1 0xE9, exactly.
    std::vector<std::string> locations() {
        std::vector<std::string> rows;
        for (int row = 0; row < model().rowCount(); ++row)
            rows.push_back(model().location(row));
        return rows;
    }

    // Reads the display text of the size column, such as "1 Kbytes", not the byte count, so sort
    // checks follow what the user sees.
    std::vector<QString> sizeTexts() {
        std::vector<QString> rows;
        for (int row = 0; row < model().rowCount(); ++row)
            rows.push_back(model().data(model().index(row, ResultModel::SizeColumn)).toString());
        return rows;
    }

    // Display-role text of any cell. For column 0 this is the decoded location.
    QString shown(int row, int column) {
        return model().data(model().index(row, column)).toString();
    }

    // A real click on the header section, as the user sorts.
    void clickHeader(int section) {
        QHeaderView* header = m_list.horizontalHeader();
        // The x value is the section's left edge in viewport coordinates plus half its width. With
        // the widths checked in ColumnsHeadersAndSelection, the size section gives 350 + 90 / 2 =
        // 395.
        const QPoint centre(header->sectionViewportPosition(section) +
                                header->sectionSize(section) / 2,
                            header->height() / 2);
        // The click goes to the header's viewport, the widget that receives mouse events for the
        // sections.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }

    ResultList m_list;
};

TEST_F(ResultListTest, NewRowsGoToTheTopWithBothColumnsAtOnce) {
    // Whoever watches the list sees each new row complete the moment it appears.
    std::vector<QString> seenAtInsert;
    // The list is the context object, so the connection ends with the fixture. Reading both cells
    // inside the slot proves that the size text is already set when rowsInserted fires.
    QObject::connect(&model(), &QAbstractItemModel::rowsInserted, &m_list,
                     [&](const QModelIndex&, int first, int) {
                         seenAtInsert.push_back(shown(first, 0) + QLatin1Char('|') +
                                                shown(first, 1));
                     });
    // 1535 bytes is just under 1.5 KiB and shows as "1 Kbytes". 0 shows as "0 bytes", and 5 GiB
    // shows as 5 * 1024 = "5120 Mbytes".
    add("h/pub/A.zip", 1535);
    add("h/pub/B.txt", 0);
    add("u:p@h/C.mp3", 5 * GiB);

    // The order is the reverse of insertion, because each add goes on top.
    EXPECT_EQ(locations(), (std::vector<std::string>{"u:p@h/C.mp3", "h/pub/B.txt", "h/pub/A.zip"}));
    EXPECT_EQ(sizeTexts(),
              (std::vector<QString>{QStringLiteral("5120 Mbytes"), QStringLiteral("0 bytes"),
                                    QStringLiteral("1 Kbytes")}));
    EXPECT_EQ(seenAtInsert, (std::vector<QString>{QStringLiteral("h/pub/A.zip|1 Kbytes"),
                                                  QStringLiteral("h/pub/B.txt|0 bytes"),
                                                  QStringLiteral("u:p@h/C.mp3|5120 Mbytes")}));
    // The full 64-bit count, 5368709120, is kept rather than cut to 32 bits.
    EXPECT_EQ(model().size(0), 5 * GiB);
}

TEST_F(ResultListTest, RowsArrivingQuicklyAreShownSoonAfter) {
    // Rows coming faster than the list repaints are held back for a moment, never for good.
    for (int i = 0; i < 50; ++i)
        add("h/f" + std::to_string(i), 1);
    // qWaitFor runs the event loop for up to 2000 ms until the list turns updates back on after
    // the burst of 50 rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_list.updatesEnabled(); }, 2000));
    // The viewport must be re-enabled too, or the rows stay unpainted.
    EXPECT_TRUE(m_list.viewport()->updatesEnabled());
}

TEST_F(ResultListTest, ColumnsHeadersAndSelection) {
    EXPECT_EQ(model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Files"));
    EXPECT_EQ(model().headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
    EXPECT_EQ(m_list.columnWidth(0), 350);
    EXPECT_EQ(m_list.columnWidth(1), 90);
    // Header clicks sort, but no sort arrow is ever drawn.
    EXPECT_FALSE(m_list.horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(m_list.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(m_list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_FALSE(m_list.accessibleName().isEmpty());

    add("h/a.txt", 10);
    const auto alignment =
        model().data(model().index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>();
    // Only the right-alignment bit is checked, so a vertical flag may be set as well.
    EXPECT_TRUE(alignment & Qt::AlignRight);
    // Adding a row does not select it.
    EXPECT_EQ(m_list.selectedRow(), -1);

    add("h/b.txt", 20);
    // A click on the size column selects the whole row.
    const QRect cell = m_list.visualRect(model().index(1, 1));
    QTest::mouseClick(m_list.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    EXPECT_EQ(m_list.selectedRow(), 1);
    // Two indexes means both cells of one row, under SelectRows and SingleSelection.
    EXPECT_EQ(m_list.selectionModel()->selectedIndexes().size(), 2);
}

// One row of the image table. name becomes the test name suffix, and category is the expected
// result.
struct ImageCase {
    const char* name;
    const char* location;
    std::uint64_t size;
    FileCategory category;
};

// Lets gtest print a failing case by its name instead of by the struct's bytes.
void PrintTo(const ImageCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultImageTest : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ResultImageTest, RowShowsTheImageOfItsCategory) {
    // Six images told apart by their cache keys.
    std::array<QIcon, 6> images;
    for (std::size_t i = 0; i < images.size(); ++i) {
        QPixmap pixmap(16, 16);
        pixmap.fill(QColor::fromHsv(static_cast<int>(i) * 60, 255, 255));
        images[i] = QIcon(pixmap);
    }
    ResultModel model;
    model.setCategoryImages(images);
    model.addResultRow(GetParam().location, GetParam().size);

    EXPECT_EQ(model.category(0), GetParam().category);
    const auto icon = model.data(model.index(0, 0), Qt::DecorationRole).value<QIcon>();
    // The enum value indexes the array, so category values 0 to 5 must follow the order of the
    // images passed to setCategoryImages.
    EXPECT_EQ(icon.cacheKey(), images[static_cast<std::size_t>(GetParam().category)].cacheKey());
    // Only the Files column carries an image.
    EXPECT_FALSE(model.data(model.index(0, 1), Qt::DecorationRole).isValid());
}

// Extensions decide the category case-sensitively, so ".MP3" falls to Other. A size of exactly
// 0xFFFFFFFF marks a folder whatever the extension. 0xFFFFFFFE and 0x1FFFFFFFF, whose low 32 bits
// are all ones, stay Media. A 5 GiB ".txt" is still a Document.
INSTANTIATE_TEST_SUITE_P(
    Table, ResultImageTest,
    ::testing::Values(
        ImageCase{"media", "h/pub/x.mp3", 10, FileCategory::Media},
        ImageCase{"archive", "h/a.tz", 10, FileCategory::Archive},
        ImageCase{"document", "h/src/x.c", 10, FileCategory::Document},
        ImageCase{"program", "h/bin/run.sh", 10, FileCategory::Program},
        ImageCase{"other_by_case", "h/pub/x.MP3", 10, FileCategory::Other},
        ImageCase{"folder_size_beats_extension", "h/pub/x.mp3", 0xFFFFFFFFull,
                  FileCategory::Folder},
        ImageCase{"one_below_folder_size", "h/pub/x.mp3", 0xFFFFFFFEull, FileCategory::Media},
        ImageCase{"low_bits_set_but_larger", "h/pub/x.mp3", 0x1FFFFFFFFull, FileCategory::Media},
        ImageCase{"five_gib_document", "h/big.txt", 5 * GiB, FileCategory::Document}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

// The list's built-in artwork is used here, since no images are set.
TEST(ResultListArtwork, EveryCategoryHasItsOwnPicture) {
    ResultList shown;
    std::vector<QImage> pictures;
    const char* const locations[] = {"h/a.mp3", "h/a.zip", "h/a.txt", "h/a.exe", "h/a.xyz", "h/d"};
    for (int category = 0; category < 6; ++category) {
        // Only the folder case (category 5) needs the 0xFFFFFFFF marker size. Row 0 is always the
        // row just added, because new rows go on top.
        shown.results().addResultRow(locations[category], category == 5 ? 0xFFFFFFFFull : 1);
        ASSERT_EQ(static_cast<int>(shown.results().category(0)), category);
        const auto icon =
            shown.results().data(shown.results().index(0, 0), Qt::DecorationRole).value<QIcon>();
        ASSERT_FALSE(icon.isNull()) << category;
        // Each icon is rendered at 16×16, and the six images are compared pairwise, 15 pairs in
        // all.
        pictures.push_back(icon.pixmap(16, 16).toImage());
    }
    for (std::size_t a = 0; a < pictures.size(); ++a)
        for (std::size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_NE(pictures[a], pictures[b]) << a << " and " << b;
}

TEST_F(ResultListTest, HeaderClickSortsBySizeAscendingEveryTime) {
    // 1047552 is 1023 × 1024 and shows as "1023 Kbytes". 1048576 shows as "1 Mbytes". 0xFFFFFFFE,
    // one below the folder marker, shows as "4095 Mbytes" next to 4 GiB's "4096 Mbytes".
    const std::uint64_t sizes[] = {3 * 1024, 200,        1048576, 1023,
                                   5 * GiB,  0xFFFFFFFE, 4 * GiB, 1047552};
    for (const std::uint64_t size : sizes)
        add("h/f" + std::to_string(size), size);
    clickHeader(ResultModel::SizeColumn);
    const std::vector<QString> ascending = {
        QStringLiteral("200 bytes"),   QStringLiteral("1023 bytes"), QStringLiteral("3 Kbytes"),
        QStringLiteral("1023 Kbytes"), QStringLiteral("1 Mbytes"),   QStringLiteral("4095 Mbytes"),
        QStringLiteral("4096 Mbytes"), QStringLiteral("5120 Mbytes")};
    EXPECT_EQ(sizeTexts(), ascending);

    // No toggling: the second click sorts ascending again.
    clickHeader(ResultModel::SizeColumn);
    EXPECT_EQ(sizeTexts(), ascending);
    // Sorting leaves no arrow behind.
    EXPECT_FALSE(m_list.horizontalHeader()->isSortIndicatorShown());
}

TEST_F(ResultListTest, SizeSortGoesByTheShownTextNotTheBytes) {
    // 2000 and 1500 bytes both read "1 Kbytes": equal for the sort, so they keep their order
    // although 1500 is smaller.
    add("h/small", 1500);
    add("h/large", 2000);
    add("h/tiny", 5);
    clickHeader(ResultModel::SizeColumn);
    // Before the click the order was tiny, large, small, newest on top. Equal texts keep that
    // order, so h/large stays above h/small.
    EXPECT_EQ(locations(), (std::vector<std::string>{"h/tiny", "h/large", "h/small"}));
}

TEST_F(ResultListTest, HeaderClickSortsByLocationBytes) {
    for (const char* location :
         {"h/a.txt", "h/B.txt", "h/z", "h/\xE9t\xE9", "h-x/a", "h.d/a", "h/a-b"})
        add(location, 1);
    clickHeader(ResultModel::FilesColumn);
    // Capitals before small letters, and bytes compared unsigned: 0xE9 after "z".
    EXPECT_EQ(locations(), (std::vector<std::string>{"h-x/a", "h.d/a", "h/B.txt", "h/a-b",
                                                     "h/a.txt", "h/z", "h/\xE9t\xE9"}));
}

TEST_F(ResultListTest, RowsAddedAfterASortGoToTheTopUntilTheNextClick) {
    add("h/c", 3);
    add("h/a", 1);
    add("h/b", 2);
    clickHeader(ResultModel::FilesColumn);
    add("h/0", 0);
    add("h/d", 4);
    // h/0 and h/d sit above the sorted three, newest first, with no re-sort on insert.
    EXPECT_EQ(locations(), (std::vector<std::string>{"h/d", "h/0", "h/a", "h/b", "h/c"}));
    EXPECT_EQ(sizeTexts().front(), QStringLiteral("4 bytes"));
    clickHeader(ResultModel::FilesColumn);
    // The next click sorts every row again, old and new.
    EXPECT_EQ(locations(), (std::vector<std::string>{"h/0", "h/a", "h/b", "h/c", "h/d"}));
}

TEST_F(ResultListTest, SelectionStaysOnItsRowThroughSortsAndNewRows) {
    add("h/c", 3);
    add("h/a", 1);
    add("h/b", 2);
    // Row 0 is h/b, the last row added.
    m_list.selectRow(0); // h/b
    clickHeader(ResultModel::FilesColumn);
    // Guards the location call below against a selectedRow of -1.
    ASSERT_GE(m_list.selectedRow(), 0);
    EXPECT_EQ(model().location(m_list.selectedRow()), "h/b");
    add("h/new", 9);
    // The new row on top pushes h/b down one place, and the selection follows it.
    EXPECT_EQ(model().location(m_list.selectedRow()), "h/b");
    clickHeader(ResultModel::SizeColumn);
    EXPECT_EQ(model().location(m_list.selectedRow()), "h/b");
}

TEST_F(ResultListTest, ClearEmptiesAndHeaderClickOnEmptyListChangesNothing) {
    add("h/a", 1);
    add("h/b", 2);
    m_list.selectRow(1);
    model().clear();
    EXPECT_EQ(model().rowCount(), 0);
    // Clearing the rows also drops the selection.
    EXPECT_EQ(m_list.selectedRow(), -1);
    // A sort click on an empty model must neither fail nor add rows.
    clickHeader(ResultModel::SizeColumn);
    EXPECT_EQ(model().rowCount(), 0);
    add("h/c", 3);
    // Adding rows still works after a clear.
    EXPECT_EQ(locations(), std::vector<std::string>{"h/c"});
}

TEST_F(ResultListTest, ServerBytesShowDecodedButStayUnchanged) {
    const std::string utf8 = "h/caf\xC3\xA9.txt"; // valid UTF-8
    const std::string latin1 = "h/caf\xE9.txt";   // not UTF-8: a Latin-1 server
    add(utf8, 1);
    add(latin1, 1);
    // Both rows display as the same text. The Latin-1 byte 0xE9 and the UTF-8 pair C3 A9 both
    // decode to U+00E9.
    EXPECT_EQ(shown(1, 0), QStringLiteral("h/caf\u00E9.txt"));
    EXPECT_EQ(shown(0, 0), QStringLiteral("h/caf\u00E9.txt"));
    // location returns the bytes as received, so two rows can look alike yet hold different
    // locations.
    EXPECT_EQ(model().location(1), utf8);
    EXPECT_EQ(model().location(0), latin1);
}

TEST_F(ResultListTest, TipOnARowShowsItsWholeLocation) {
    // Far wider than the Files column: the list cuts it off, the tip does not.
    const std::string location =
        "u:p@h/" + std::string(40, 'd') + "/" + std::string(200, 'f') + "/caf\xE9-the-end.zip";
    add("h/short.txt", 1);
    add(location, 7);
    // Built with fromLatin1 because the location holds the byte 0xE9 and is not valid UTF-8.
    const QString whole = QString::fromLatin1(location.data(), qsizetype(location.size()));
    // Proves the text cannot fit, so the tip is the only place it shows whole.
    ASSERT_GT(m_list.fontMetrics().horizontalAdvance(whole),
              m_list.columnWidth(ResultModel::FilesColumn));
    // Both cells of the row give the same tip: the whole location.
    for (const int column : {int(ResultModel::FilesColumn), int(ResultModel::SizeColumn)}) {
        // Hiding first makes QToolTip::text reflect only this event.
        QToolTip::hideText();
        const QPoint at = m_list.visualRect(model().index(0, column)).center();
        // The help event is sent synchronously to the viewport, at the cell centre in both local
        // and global coordinates.
        QHelpEvent help(QEvent::ToolTip, at, m_list.viewport()->mapToGlobal(at));
        QApplication::sendEvent(m_list.viewport(), &help);
        EXPECT_EQ(QToolTip::text(), whole) << "column " << column;
    }
    // Keeps the tip from lingering into later tests.
    QToolTip::hideText();
}

} // namespace
} // namespace zozevor
