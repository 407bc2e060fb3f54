/*
 * Holds the rows in arrival order in a deque and serves them reversed through rowAt, so view row 0
 * is the last stored row. addResultRow stores each distinct server entry once in m_servers and
 * keeps only its index in the row. sortResultList reorders the stored rows so that the reversed
 * view reads ascending, and moves persistent indexes along with them. data derives the decoded
 * text and the size text from the stored bytes and size on each call, and nothing is cached.
 */
#include "results/ResultModel.h"

#include "results/SizeText.h"
#include "ui/ServerText.h"

#include <algorithm>
#include <vector>

namespace zozevor {

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultModel::addResultRow(std::string location, std::uint64_t size,
                               std::string_view serverEntry) {
    const FileCategory category = ResultRowCategory(location, size);
    std::size_t server = 0;
    if (!serverEntry.empty()) {
        // The position of an entry already seen, or m_servers.size() for a new one, which is
        // appended under that index.
        server = static_cast<std::size_t>(
            std::find(m_servers.begin(), m_servers.end(), serverEntry) - m_servers.begin());
        // Indexes must fit the row's 16-bit field, so m_servers stops growing at 65536 entries and
        // later new entries map to the empty entry 0.
        if (server > UINT16_MAX)
            server = 0; // beyond any list of servers: unknown rather than wrong
        else if (server == m_servers.size())
            m_servers.emplace_back(serverEntry);
    }
    // One insertion with both columns: a view never sees a row without its size text.
    beginInsertRows(QModelIndex(), 0, 0);
    // push_back puts the row at the stored end, which rowAt shows as row 0, matching the insertion
    // announced at row 0.
    m_rows.push_back(Row{std::move(location), size, category, static_cast<std::uint16_t>(server)});
    endInsertRows();
}

void ResultModel::clear() {
    beginResetModel();
    m_rows = {};
    // Keeps only entry 0, the empty one that rows of no known entry point to.
    m_servers.resize(1);
    endResetModel();
}

void ResultModel::sortResultList(SortColumn column) {
    const std::size_t count = m_rows.size();
    if (count < 2)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    // order[r]: the stored index of the row that goes to position r from the top.
    std::vector<std::uint32_t> order(count);
    // The sort starts from the current view order, so stable_sort keeps ties in the order the user
    // sees.
    for (std::size_t r = 0; r < count; ++r)
        order[r] = static_cast<std::uint32_t>(count - 1 - r);
    if (column == SortColumn::Size) {
        // The key of the size text a row shows, worked out once per row rather than per
        // comparison.
        std::vector<std::uint64_t> keys(count);
        // Sizes that format to the same text get the same key, so they tie and keep their order.
        for (std::size_t i = 0; i < count; ++i)
            keys[i] = SizeSortKey(FormatSizeText(m_rows[i].size));
        std::stable_sort(order.begin(), order.end(),
                         [&keys](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    } else {
        // The Files order reads the locations only.
        std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
            // The entries are passed empty, so two rows with the same location tie.
            return CompareResultRows(m_rows[a].location, {}, m_rows[b].location, {},
                                     SortColumn::Files) < 0;
        });
    }

    // Shows where each stored row lands, for remapping persistent indexes below.
    std::vector<std::uint32_t> newPosition(count);
    for (std::size_t r = 0; r < count; ++r)
        newPosition[order[r]] = static_cast<std::uint32_t>(r);
    std::deque<Row> sorted;
    // Pushes in reverse view order so rowAt(r) yields order[r]. With stored sizes [5,1,3], the
    // view is 3,1,5. The order becomes [1,2,0], giving stored [5,3,1] and view 1,3,5.
    for (std::size_t r = count; r-- > 0;)
        sorted.push_back(std::move(m_rows[order[r]]));
    m_rows.swap(sorted);

    // The selection and the current row travel with their rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        // Converts the old view row to its stored index, the inverse of rowAt.
        const std::size_t stored = count - 1 - static_cast<std::size_t>(index.row());
        to.append(this->index(static_cast<int>(newPosition[stored]), index.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const std::string& ResultModel::location(int row) const {
    return rowAt(row).location;
}

std::uint64_t ResultModel::size(int row) const {
    return rowAt(row).size;
}

QString ResultModel::sizeText(int row) const {
    return QString::fromStdString(FormatSizeText(rowAt(row).size));
}

FileCategory ResultModel::category(int row) const {
    return rowAt(row).category;
}

const std::string& ResultModel::serverEntry(int row) const {
    // Rows with no known entry hold index 0 and so give the empty string.
    return m_servers[rowAt(row).server];
}

void ResultModel::setCategoryImages(const std::array<QIcon, 6>& images) {
    m_images = images;
    // Skipped when there are no rows, because rowCount() - 1 would then be -1.
    if (!m_rows.empty())
        emit dataChanged(index(0, FilesColumn), index(rowCount() - 1, FilesColumn),
                         {Qt::DecorationRole});
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    // Bounds the row before rowAt, which does no checking of its own.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = rowAt(index.row());
    // The list is too narrow for long locations: the tip shows the whole one, on either column.
    if (role == Qt::ToolTipRole)
        return DecodeServerText(row.location);
    if (index.column() == FilesColumn) {
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return DecodeServerText(row.location);
        if (role == Qt::DecorationRole)
            return m_images[static_cast<std::size_t>(row.category)];
        return {};
    }
    // The Size column: the size text, right-aligned.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromStdString(FormatSizeText(row.size));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // There is no vertical header text; the list hides that header.
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return section == FilesColumn ? QStringLiteral("Files") : QStringLiteral("Size");
    if (role == Qt::TextAlignmentRole && section == SizeColumn)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
}

} // namespace zozevor
