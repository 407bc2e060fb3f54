#include "app/CSearchApp.h"

#include "app/CSearchDlg.h"
#include "app/WindowSettings.h"
#include "common/Version.h"
#include "ui/Artwork.h"
#include "ui/UserPrompts.h"

#include <QApplication>
#include <QTimer>
#include <memory>

namespace zozevor {

void CSearchApp::setUpNames() {
    QCoreApplication::setOrganizationName(QStringLiteral("zozevor"));
    QCoreApplication::setApplicationName(QStringLiteral("zozevor"));
    QCoreApplication::setApplicationVersion(QLatin1String(kVersion));
}

void CSearchApp::setUpApplication() {
    setUpNames();
    QApplication::setApplicationDisplayName(QStringLiteral("Zozevor"));
    QApplication::setDesktopFileName(QStringLiteral("zozevor"));
    QApplication::setWindowIcon(programIcon());
}

void CSearchApp::openStartList(CSearchDlg& window, const QString& listFile) {
    if (listFile.isEmpty())
        window.reopenLastList();
    else
        window.openServerListFile(listFile);
}

int CSearchApp::run(SearchOptions options, const QString& listFile) {
    setUpApplication();
    DesktopPrompts prompts;
    CSearchDlg window(prompts, options);
    window.useSettings(std::make_unique<WindowSettings>());
    // Once the window shows, so that a box about the file stands over it.
    QTimer::singleShot(0, &window, [&window, listFile] { openStartList(window, listFile); });
    // The window's own run is the program's only loop; its result is not used.
    window.exec();
    return 0;
}

} // namespace zozevor
