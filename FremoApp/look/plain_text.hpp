// Texts that come from outside the program (a script, a file name, the runner, a target application), as the
// views show them: always as plain text, on one line, and of a bounded length. Every view that shows such a text
// in a label or a tooltip goes through here.
#pragma once

#include <QString>

class QWidget;

namespace fremo::look {

// The longest text a tooltip shows; a longer one keeps its beginning and end.
constexpr int longestToolTip = 500;

// Control characters made visible, so that a text stays one line and shows what it holds: the characters below
// a space as their pictures ("␊" for a line feed, "␛" for an escape), a tab as a space, the delete character as
// "␡", and the other control and line-breaking characters as "�".
QString visibleControls(const QString& text);

// At most `limit` characters: a longer text keeps its beginning (ElideRight) or its beginning and end
// (ElideMiddle) around "…". Never cuts a character of two code units in half.
QString bounded(const QString& text, int limit, Qt::TextElideMode mode = Qt::ElideMiddle);

// Both of the above: the one line a label shows for an outside text.
QString plainLine(const QString& text, int limit, Qt::TextElideMode mode = Qt::ElideMiddle);

// A tooltip that shows `text` as it is, whatever markup it holds: a tooltip that merely looks like markup would
// otherwise be drawn as rich text. One line, bounded to `limit` characters.
QString plainToolTip(const QString& text, int limit = longestToolTip);

// Gives `widget` that tooltip, and the same one line as its accessible description: screen readers would
// otherwise read the tooltip's markup.
void setPlainToolTip(QWidget& widget, const QString& text, int limit = longestToolTip);

}  // namespace fremo::look
