#include "app/MessagesPane.h"

#include "ui/ServerText.h"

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
    // Lines carry entries and server replies as bytes; shown the way the server list and the
    // result list show them, so an entry that is not UTF-8 reads the same everywhere.
    AppendMessage(DecodeServerText(line));
}

} // namespace zozevor
