// Small helpers the main view's widgets share to apply the look kit: a text style and tone on a label, tinted
// symbols and dots.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include "FremoApp/look/typography.hpp"

class QLabel;
class QWidget;
class QAbstractButton;

namespace fremo::app::ui {

enum class Tone { primary, secondary, tertiary, red, green, orange, blue, accent };

QColor color(Tone tone);
// Sets the label's font to the style and its text colour to the tone; the label shows plain text only.
void styleText(QLabel* label, look::TextStyle style, Tone tone = Tone::primary,
               std::optional<QFont::Weight> weight = std::nullopt);
// The foreground colour of any widget.
void setTone(QWidget* widget, Tone tone);
QIcon symbol(const QString& name);
QPixmap symbolPixmap(const QString& name, int size, Tone tone);
// A label showing the symbol in the tone, kept in the tone when the appearance changes.
void setSymbol(QLabel* label, const QString& name, int size, Tone tone);
// A filled circle.
QPixmap dot(Tone tone, int size);

}  // namespace fremo::app::ui
