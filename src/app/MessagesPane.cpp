#include "app/MessagesPane.h"

#include <QListWidgetItem>

namespace zozevor {

MessagesPane::MessagesPane(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines are never edited, and long ones scroll rather than wrap, as a log should.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setUniformItemSizes(true);
}

void MessagesPane::AppendMessage(const QString& line) {
    addItem(line);
    const int last = count() - 1;
    setCurrentRow(last);
    scrollToItem(item(last));
}

void MessagesPane::AppendMessage(const std::string& line) {
    AppendMessage(QString::fromStdString(line));
}

} // namespace zozevor
