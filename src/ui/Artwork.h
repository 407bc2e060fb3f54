#pragma once
// The program's own pictures, from the resources compiled into zozevor_gui (":/program/",
// ":/buttons/<control id>.xpm", ":/results/<category>.xpm"). Each is 16-colour pixel art drawn on
// white; white is made transparent here, at load. Window thread only (QPixmap).

#include <QIcon>
#include <QPixmap>

namespace zozevor {

// The program icon: a folder with a globe, 32x32 and 16x16 as pixel art, and 48x48 to 256x256.
QIcon programIcon();

// The image of the icon button with this control id; a null icon for any other id, which leaves
// the button blank.
QIcon buttonImage(int controlId);

// The image of a result row of FileCategory category (0 to 5); a null icon outside that range.
QIcon resultImage(int category);

// One picture of the resources, white masked out; a null pixmap when it cannot be loaded.
QPixmap loadMaskedPixmap(const QString& resourcePath);

} // namespace zozevor
