#pragma once
// The result list: two columns "Files" (350 px) and "Size" (90 px, right-aligned),
// one full-row selection at most, no sort mark. A click on a column header sorts all rows
// ascending by that column, every time. It owns its ResultModel. While rows pour in, it repaints
// at a steady pace instead of once per row, so the window stays responsive. Window thread only.

#include "results/ResultModel.h"

#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>

namespace zozevor {

class ResultList : public QTableView {
    Q_OBJECT

public:
    explicit ResultList(QWidget* parent = nullptr);

    ResultModel& results() { return *m_model; }
    const ResultModel& results() const { return *m_model; }

    // The first selected row from the top, or -1 when none is selected. (QTableView::selectRow
    // selects one.)
    int selectedRow() const;

signals:
    // A double click anywhere in the list, on a row or not: openResultFolder acts on whichever
    // row is selected.
    void listDoubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void sortByHeader(int section);
    void paceRepaint();
    void showNewRows();

    ResultModel* m_model;
    QElapsedTimer m_sinceShown; // since new rows were last painted
    QTimer m_heldRepaint;       // shows held rows once the rows stop coming
    bool m_holding = false;     // repaints held back by us
};

} // namespace zozevor
