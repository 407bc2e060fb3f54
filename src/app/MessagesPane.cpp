#include "app/MessagesPane.h"

#include "common/EscapedText.h"
#include "ui/ServerText.h"

#include <QListWidgetItem>
#include <QStyledItemDelegate>

namespace zozevor {

namespace {

// A line keeps the server's words as they came, but is shown as one line: a refusal of many
// lines, a CR that would put a forged progress line in front, or a bidi override that reorders
// the rest shows its characters escaped, as zozevor-find shows them. Lines without such
// characters show as they are.
class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override {
        const QString text = value.toString();
        const QList<uint> codePoints = text.toUcs4();
        for (const uint c : codePoints)
            if (IsInvisibleCodePoint(static_cast<char32_t>(c)))
                return QString::fromStdString(EscapeText(text.toStdString()));
        return QStyledItemDelegate::displayText(value, locale);
    }
};

} // namespace

MessagesPane::MessagesPane(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines are never edited, and long ones scroll rather than wrap, as a log should.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setUniformItemSizes(true);
    setItemDelegate(new OneLineDelegate(this));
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
