/*
 * Builds the About box by hand: each control sits at fixed coordinates in dialog units, turned
 * into pixels from the dialog's font, and the window is fixed at 274 by 54 units, so nothing
 * resizes. OK is the default button and accepts the dialog.
 */
#include "app/CAboutDlg.h"

#include "common/Version.h"
#include "ui/Artwork.h"
#include "ui/ControlIds.h"
#include "ui/DialogUnits.h"

#include <QLabel>
#include <QPushButton>

namespace zozevor {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("About Zozevor"));
    const DialogUnits units = DialogUnits::fromFont(font());

    auto* icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(32, 32));
    // Only the position scales with the font; the icon stays 32 by 32 pixels, the size of its
    // pixmap.
    icon->setGeometry(QRect(units.toPixelsX(11), units.toPixelsY(17), 32, 32));
    icon->setAccessibleName(QStringLiteral("Zozevor"));

    auto* version = new QLabel(QStringLiteral("Zozevor Version ") + QLatin1String(kVersion), this);
    version->setGeometry(units.toPixels(37, 10, 119, 8));
    auto* about = new QLabel(
        QStringLiteral("Searches up to ten FTP servers at once for files by name."), this);
    about->setGeometry(units.toPixels(37, 27, 230, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QString::number(ids::kOk));
    ok->setGeometry(units.toPixels(217, 7, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(units.toPixels(274, 54));
}

} // namespace zozevor
