/*
 * Implements the recording prompts: each call appends its request to the matching public vector,
 * then pops the next queued answer from the front of its deque. An empty queue yields Ok for a box
 * and an empty string for a file dialog, and every URL is accepted.
 */
#include "RecordingPrompts.h"

namespace zozevor::testing {

QMessageBox::StandardButton RecordingPrompts::showMessage(QWidget* /*owner*/,
                                                          const MessageBoxRequest& request) {
    messages.push_back(request);
    if (boxAnswers.empty())
        return QMessageBox::Ok;
    const QMessageBox::StandardButton answer = boxAnswers.front();
    boxAnswers.pop_front();
    return answer;
}

QString RecordingPrompts::chooseOpenFile(QWidget* /*owner*/, const FileDialogRequest& request) {
    openRequests.push_back(request);
    if (openAnswers.empty())
        return QString();
    QString answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
}

QString RecordingPrompts::chooseSaveFile(QWidget* /*owner*/, const FileDialogRequest& request) {
    saveRequests.push_back(request);
    if (saveAnswers.empty())
        return QString();
    QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
}

bool RecordingPrompts::openUrl(const QUrl& url) {
    urls.push_back(url);
    return true;
}

// Copies only the text field of each recorded box, in the order shown, so a test can compare them
// all in one EXPECT_EQ.
QStringList RecordingPrompts::messageTexts() const {
    QStringList texts;
    for (const MessageBoxRequest& request : messages)
        texts.append(request.text);
    return texts;
}

} // namespace zozevor::testing
