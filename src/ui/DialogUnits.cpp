#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

namespace zozevor {

namespace {

// value * numerator / denominator, rounded to the nearest integer, halves away from zero.
int scaleRounded(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    const long long rounded =
        product >= 0 ? (product + half) / denominator : -((-product + half) / denominator);
    return static_cast<int>(rounded);
}

} // namespace

DialogUnits DialogUnits::fromFont(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Half of the width of the 26 letter pairs, rounded: the average character width.
    const int averageWidth = (letters / 26 + 1) / 2;
    return DialogUnits(averageWidth > 0 ? averageWidth : 1,
                       metrics.height() > 0 ? metrics.height() : 1);
}

int DialogUnits::toPixelsX(int units) const {
    return scaleRounded(units, m_baseWidth, 4);
}

int DialogUnits::toPixelsY(int units) const {
    return scaleRounded(units, m_baseHeight, 8);
}

QRect DialogUnits::toPixels(int x, int y, int width, int height) const {
    return QRect(toPixelsX(x), toPixelsY(y), toPixelsX(width), toPixelsY(height));
}

QSize DialogUnits::toPixels(int width, int height) const {
    return QSize(toPixelsX(width), toPixelsY(height));
}

void WidenToShowText(QWidget* control, Qt::Edge keep) {
    // A label's and a check box's size hint is its text, indicator and margins at its font.
    const int needed = control->sizeHint().width();
    const QRect place = control->geometry();
    if (needed <= place.width())
        return;
    QRect wider = place;
    if (keep == Qt::RightEdge)
        wider.setLeft(place.right() + 1 - needed);
    else
        wider.setWidth(needed);
    control->setGeometry(wider);
}

} // namespace zozevor
