#pragma once
// Everything the window asks of the user or of the desktop goes through this one seam, so the
// GUI tests can answer message boxes and file dialogs and record the addresses handed to the
// desktop, while the program uses the real dialogs. Window thread only.

#include <QMessageBox>
#include <QString>
#include <QUrl>

class QWidget;

namespace zozevor {

struct MessageBoxRequest {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption; // "Error" or "Zozevor"
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
};

struct FileDialogRequest {
    QString caption;
    QString filter;        // "FTP list files(*.fsl)"; several are separated by ";;"
    QString defaultSuffix; // "fsl", added to a typed name without one
    QString suggestedName; // save dialogs: the proposed file name
    QString folder;        // where the dialog starts; empty: wherever the desktop chooses
};

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // Shows the box modally (other work on the window's thread goes on) and returns the button.
    virtual QMessageBox::StandardButton showMessage(QWidget* owner,
                                                    const MessageBoxRequest& request) = 0;
    // The chosen or typed path, or an empty string on cancel. Open dialogs accept a name of a file
    // that does not exist; save dialogs ask before they overwrite.
    virtual QString chooseOpenFile(QWidget* owner, const FileDialogRequest& request) = 0;
    virtual QString chooseSaveFile(QWidget* owner, const FileDialogRequest& request) = 0;
    // Hands the address to the desktop; false when the desktop cannot open it.
    virtual bool openUrl(const QUrl& url) = 0;
};

// The real dialogs and the desktop's URL handler.
class DesktopPrompts : public UserPrompts {
public:
    QMessageBox::StandardButton showMessage(QWidget* owner,
                                            const MessageBoxRequest& request) override;
    QString chooseOpenFile(QWidget* owner, const FileDialogRequest& request) override;
    QString chooseSaveFile(QWidget* owner, const FileDialogRequest& request) override;
    bool openUrl(const QUrl& url) override;
};

} // namespace zozevor
