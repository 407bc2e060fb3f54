#pragma once
// Dialog units: layout positions that scale with the dialog's font. One horizontal unit is a
// quarter of the font's average character width, one vertical unit an eighth of its height,
// each coordinate converted on its own and rounded to the nearest pixel (halves away from
// zero), so a larger font gives a proportionally larger window. Window thread only.

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace zozevor {

class DialogUnits {
public:
    // Base units of the font: average width of the Latin letters (rounded), and line height.
    static DialogUnits fromFont(const QFont& font);
    DialogUnits(int baseWidth, int baseHeight) : m_baseWidth(baseWidth), m_baseHeight(baseHeight) {}

    int toPixelsX(int units) const;
    int toPixelsY(int units) const;
    QRect toPixels(int x, int y, int width, int height) const;
    QSize toPixels(int width, int height) const;

    int baseWidth() const { return m_baseWidth; }
    int baseHeight() const { return m_baseHeight; }

private:
    int m_baseWidth;
    int m_baseHeight;
};

// The places were drawn for the classic 8-point dialog font; the fonts of Linux desktops run
// wider, and a label or check box would lose the start or end of its text. This widens control
// (a label or check box) to the width its text needs at its font when its place is narrower,
// keeping the given edge where it is (Qt::LeftEdge or Qt::RightEdge).
void WidenToShowText(QWidget* control, Qt::Edge keep);

} // namespace zozevor
