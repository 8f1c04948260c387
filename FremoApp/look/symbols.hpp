// The application's symbols: a small set of our own drawings under the names the views use ("folder",
// "xmark.circle.fill", ...). Outline symbols are strokes, ".fill" symbols solid forms with their mark cut out.
// Icons draw sharp at every size and take the text colour of the widget's palette unless a tint is given.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

namespace fremo::look {

class Symbols {
public:
    // True when the set has a drawing of that name.
    static bool has(const QString& name);
    // Every name of the set, sorted.
    static QStringList names();

    // The symbol in the palette's text colour (dimmed when disabled, the highlighted-text colour when
    // selected). A freedesktop theme icon stands in where the desktop's theme has one that means the same
    // thing. An unknown name gives a null icon.
    static QIcon icon(const QString& name);
    // The symbol in one colour, in every mode (the red warning triangle, the blue insert button).
    static QIcon icon(const QString& name, const QColor& tint);
    // One picture of the symbol, `size` in device-independent pixels.
    static QPixmap pixmap(const QString& name, QSize size, const QColor& tint, qreal devicePixelRatio = 1);

    // The freedesktop icon name that stands in for a symbol, empty when none fits.
    static QString themeName(const QString& name);
};

}  // namespace fremo::look
