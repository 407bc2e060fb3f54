#include "ui/Artwork.h"

#include <QBitmap>
#include <QColor>
#include <QString>

// The resources live in the static zozevor_gui library; a static library's resources must be
// registered by hand before the first lookup.
static void registerArtwork() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(zozevor);
        return true;
    }();
    (void)registered;
}

namespace zozevor {

QPixmap loadMaskedPixmap(const QString& resourcePath) {
    registerArtwork();
    QPixmap pixmap(resourcePath);
    if (pixmap.isNull())
        return pixmap;
    pixmap.setMask(pixmap.createMaskFromColor(QColor(Qt::white), Qt::MaskInColor));
    return pixmap;
}

QIcon programIcon() {
    QIcon icon;
    for (const char* size : {"32", "16"}) {
        const QPixmap pixmap =
            loadMaskedPixmap(QStringLiteral(":/program/%1.xpm").arg(QLatin1String(size)));
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    // The larger sizes, for panels and task switchers, have a transparent background already.
    for (const int size : {48, 64, 128, 256}) {
        const QPixmap pixmap(QStringLiteral(":/program/%1.png").arg(size));
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon buttonImage(int controlId) {
    // Only the seven icon buttons have a picture; any other id finds none and stays blank.
    const QPixmap pixmap = loadMaskedPixmap(QStringLiteral(":/buttons/%1.xpm").arg(controlId));
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QIcon resultImage(int category) {
    if (category < 0 || category > 5)
        return QIcon();
    const QPixmap pixmap = loadMaskedPixmap(QStringLiteral(":/results/%1.xpm").arg(category));
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

} // namespace zozevor
