#pragma once
// Answers every box and file dialog of the window from queues the test fills, and records what
// was asked, so tests see the exact texts, captions and icons without a real dialog.

#include "ui/UserPrompts.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <ostream>
#include <vector>

// Readable failure messages for Qt's strings.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (const QString& text : texts)
        *out << " \"" << text.toStdString() << '"';
    *out << " }";
}

namespace zozevor::testing {

class RecordingPrompts : public UserPrompts {
public:
    QMessageBox::StandardButton showMessage(QWidget* owner,
                                            const MessageBoxRequest& request) override;
    QString chooseOpenFile(QWidget* owner, const FileDialogRequest& request) override;
    QString chooseSaveFile(QWidget* owner, const FileDialogRequest& request) override;
    bool openUrl(const QUrl& url) override;

    // The texts of the boxes shown so far, in order.
    QStringList messageTexts() const;

    std::vector<MessageBoxRequest> messages;
    std::vector<FileDialogRequest> openRequests;
    std::vector<FileDialogRequest> saveRequests;
    std::vector<QUrl> urls;

    // Answers, taken in order; a box with no answer left gets Ok, a dialog gets cancel.
    std::deque<QMessageBox::StandardButton> boxAnswers;
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
};

} // namespace zozevor::testing
