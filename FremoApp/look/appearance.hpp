// Fremo's windows in the light or the dark appearance, switched while they are open. Switching sets the application
// palette, which Qt's own widgets draw with, and with it the look kit's palette (Palette::current()). A view that
// reads its colours as it paints follows by itself; a view that keeps a colour of the palette (a label's text, a
// tinted symbol, a card's fill) keeps it through the functions here, which set it again in the new appearance.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>

#include <functional>

#include "FremoApp/look/palette.hpp"

class QLabel;
class QObject;
class QPalette;
class QWidget;

namespace fremo::look {

// Shows every window of the application in `appearance`. The palette the application started with (its style's
// and the platform's) is kept where it already is of that appearance; otherwise the look kit's own palette of the
// appearance takes its place. Nothing happens when the appearance shows already.
void showAppearance(Appearance appearance);

// The application palette the look kit gives for an appearance, every colour opaque.
QPalette widgetPalette(Appearance appearance);

// Calls `apply` each time the application's appearance changes, for as long as `owner` lives.
void onAppearanceChange(QObject* owner, std::function<void()> apply);

// A widget's text (its window text, text and button text) in a colour of the palette, which keeps its role when
// the appearance changes; a colour of no role stays as given.
void setTextColour(QWidget* widget, const QColor& colour);

// A widget's background (its window colour, filled) in a colour of the palette at an opacity, in the appearance
// shown.
void setBackground(QWidget* widget, Role role, double opacity = 1);

// A symbol on a label, `size` in device-independent pixels, tinted with a colour of the palette that keeps its role
// when the appearance changes (a colour of no role stays as given); without a tint (an invalid colour), in the
// palette's text colour. Drawn for `devicePixelRatio`, or for the label's own when it is 0.
void setSymbol(QLabel* label, const QString& name, QSize size, const QColor& tint, qreal devicePixelRatio = 0);

}  // namespace fremo::look
