#pragma once
// The rows of the result list: the location of every found file and its size, newest on top.
// A row is added in constant time with both columns in one step; a sort is one rearrangement of
// the rows present, and rows added after it still go to the top. Window thread only.

#include "results/FileCategory.h"
#include "results/ResultSort.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace zozevor {

class ResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int { FilesColumn = 0, SizeColumn = 1 };

    explicit ResultModel(QObject* parent = nullptr);

    // The new row goes to the top (row 0) with its image and size text. serverEntry is the
    // entry that found it (password included, never shown): what actions on the row connect
    // with. Empty when unknown.
    void addResultRow(std::string location, std::uint64_t size, std::string_view serverEntry = {});
    // Empties the list, as a new search does.
    void clear();
    // Puts all rows in ascending order by CompareResultRows for the column; ties keep their
    // relative order. The selection stays on the rows it was on.
    void sortResultList(SortColumn column);

    // Row counted from the top, 0 <= row < rowCount().
    const std::string& location(int row) const;
    std::uint64_t size(int row) const;
    QString sizeText(int row) const;
    FileCategory category(int row) const;
    // The entry that found the row, or empty.
    const std::string& serverEntry(int row) const;

    // The six images by FileCategory; the model shows them in front of the location.
    void setCategoryImages(const std::array<QIcon, 6>& images);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // Kept small: the location's bytes, the 64-bit size (the size text is derived from it, so
    // it is not stored) and the image.
    struct Row {
        std::string location;
        std::uint64_t size = 0;
        FileCategory category = FileCategory::Other;
        std::uint16_t server = 0; // index in m_servers
    };

    // Rows are stored in arrival order and shown reversed, so a new top row is a push_back; a
    // deque never moves the rows it holds, so no addition pauses to copy all of them.
    const Row& rowAt(int row) const {
        return m_rows[m_rows.size() - 1 - static_cast<std::size_t>(row)];
    }

    std::deque<Row> m_rows;
    // The entries rows were found by, each once (a handful): rows hold an index, not a copy.
    // m_servers[0] is the empty entry, for rows of no known entry.
    std::vector<std::string> m_servers{std::string()};
    std::array<QIcon, 6> m_images;
};

} // namespace zozevor
