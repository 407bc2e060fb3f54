#include "app/CSearchApp.h"

#include "app/CSearchDlg.h"
#include "common/Version.h"
#include "ui/Artwork.h"
#include "ui/UserPrompts.h"

#include <QApplication>

namespace zozevor {

void CSearchApp::setUpApplication() {
    QApplication::setApplicationName(QStringLiteral("zozevor"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zozevor"));
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    QApplication::setDesktopFileName(QStringLiteral("zozevor"));
    QApplication::setWindowIcon(programIcon());
}

int CSearchApp::run(SearchOptions options) {
    setUpApplication();
    DesktopPrompts prompts;
    CSearchDlg window(prompts, options);
    // The window's own run is the program's only loop; its result is not used.
    window.exec();
    return 0;
}

} // namespace zozevor
