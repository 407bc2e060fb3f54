#pragma once
// The progress log of the main window: lines stay in the order they were added,
// the newest is selected and scrolled into view, and nothing ever clears it. Window thread
// only; workers reach it through the window's SearchSink, which carries their calls over.

#include <QListWidget>
#include <QString>
#include <string>

namespace zozevor {

class MessagesPane : public QListWidget {
    Q_OBJECT
public:
    explicit MessagesPane(QWidget* parent = nullptr);

    // Adds the line unchanged at the end and selects it.
    void AppendMessage(const QString& line);
    void AppendMessage(const std::string& line);
};

} // namespace zozevor
