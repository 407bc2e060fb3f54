#include "results/ResultList.h"

#include "ui/Artwork.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace zozevor {

namespace {

// A repaint of the visible rows costs about as much as adding a thousand rows, so while a search
// adds rows the list is redrawn at this pace, not after every row.
constexpr int kRepaintIntervalMs = 40;

} // namespace

ResultList::ResultList(QWidget* parent) : QTableView(parent), m_model(new ResultModel(this)) {
    std::array<QIcon, 6> images;
    for (int category = 0; category < 6; ++category)
        images[static_cast<std::size_t>(category)] = resultImage(category);
    m_model->setCategoryImages(images);
    setModel(m_model);

    // A report list: no grid, no row numbers, every row one line of the same height, so nothing
    // is measured row by row however many rows there are.
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Scrolling by item would look up the top row's position after every added row, and that
    // lookup walks all rows once the list has changed.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIconSize(QSize(16, 16));
    setAccessibleName(QStringLiteral("Search results"));
    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(qMax(fontMetrics().height(), iconSize().height()) + 2);

    // Sorting is ours: every click sorts ascending, with no mark and no toggling.
    setSortingEnabled(false);
    QHeaderView* columns = horizontalHeader();
    columns->setSortIndicatorShown(false);
    columns->setSectionsClickable(true);
    columns->setSectionsMovable(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->resizeSection(ResultModel::FilesColumn, 350);
    columns->resizeSection(ResultModel::SizeColumn, 90);
    connect(columns, &QHeaderView::sectionClicked, this, &ResultList::sortByHeader);

    m_heldRepaint.setSingleShot(true);
    connect(&m_heldRepaint, &QTimer::timeout, this, &ResultList::showNewRows);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ResultList::paceRepaint);
}

int ResultList::selectedRow() const {
    int first = -1;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void ResultList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    emit listDoubleClicked();
}

void ResultList::sortByHeader(int section) {
    m_model->sortResultList(section == ResultModel::SizeColumn ? SortColumn::Size
                                                               : SortColumn::Files);
}

void ResultList::paceRepaint() {
    if (!m_sinceShown.isValid() || m_sinceShown.elapsed() >= kRepaintIntervalMs) {
        showNewRows();
        return;
    }
    if (m_holding)
        return;
    m_holding = true;
    setUpdatesEnabled(false);
    m_heldRepaint.start(kRepaintIntervalMs - static_cast<int>(m_sinceShown.elapsed()));
}

void ResultList::showNewRows() {
    m_heldRepaint.stop();
    if (m_holding) {
        m_holding = false;
        setUpdatesEnabled(true);
    }
    // Painted now rather than by a posted update: Qt handles those, and its timers, only once no
    // other event waits, and while rows pour in one always does.
    updateGeometries();
    viewport()->repaint();
    m_sinceShown.start();
}

} // namespace zozevor
