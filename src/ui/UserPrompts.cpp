#include "ui/UserPrompts.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QStringList>

namespace zozevor {

QMessageBox::StandardButton DesktopPrompts::showMessage(QWidget* owner,
                                                        const MessageBoxRequest& request) {
    QMessageBox box(request.icon, request.caption, request.text, request.buttons, owner);
    // The first button (OK) is the default; Escape gives Cancel when there is one.
    if (request.buttons.testFlag(QMessageBox::Ok))
        box.setDefaultButton(QMessageBox::Ok);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

namespace {

QString runFileDialog(QWidget* owner, const FileDialogRequest& request,
                      QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner, request.caption);
    dialog.setAcceptMode(mode);
    // A typed name of a file that does not exist is accepted: opening it then reports the failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // With several filters, a typed name without a suffix gets the one of the filter chosen.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
            const qsizetype star = filter.indexOf(QLatin1String("*."));
            if (star < 0)
                return;
            const qsizetype end = filter.indexOf(QLatin1Char(')'), star);
            dialog.setDefaultSuffix(filter.mid(star + 2, end < 0 ? -1 : end - star - 2));
        });
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    dialog.setOption(QFileDialog::ReadOnly, mode == QFileDialog::AcceptOpen);
    if (!request.suggestedName.isEmpty())
        dialog.selectFile(request.suggestedName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.constFirst();
}

} // namespace

QString DesktopPrompts::chooseOpenFile(QWidget* owner, const FileDialogRequest& request) {
    return runFileDialog(owner, request, QFileDialog::AcceptOpen);
}

QString DesktopPrompts::chooseSaveFile(QWidget* owner, const FileDialogRequest& request) {
    return runFileDialog(owner, request, QFileDialog::AcceptSave);
}

bool DesktopPrompts::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

} // namespace zozevor
