#include "FremoApp/window/main/main_style.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPalette>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"

namespace fremo::app::ui {

QColor color(Tone tone) {
    const auto palette = look::Palette::current();
    switch (tone) {
    case Tone::primary: return palette.label;
    case Tone::secondary: return palette.secondaryLabel;
    case Tone::tertiary: return palette.tertiaryLabel;
    case Tone::red: return palette.red;
    case Tone::green: return palette.green;
    case Tone::orange: return palette.orange;
    case Tone::blue: return palette.blue;
    case Tone::accent: return palette.accent;
    }
    return palette.label;
}

void setTone(QWidget* widget, Tone tone) {
    look::setTextColour(widget, color(tone));
    widget->setProperty("tone", static_cast<int>(tone));
}

void styleText(QLabel* label, look::TextStyle style, Tone tone, std::optional<QFont::Weight> weight) {
    label->setTextFormat(Qt::PlainText);
    look::FontOptions options;
    options.weight = weight;
    label->setFont(look::font(style, options));
    setTone(label, tone);
}

QIcon symbol(const QString& name) { return look::Symbols::icon(name); }

QPixmap symbolPixmap(const QString& name, int size, Tone tone) {
    return look::Symbols::pixmap(name, QSize(size, size), color(tone), 2);
}

void setSymbol(QLabel* label, const QString& name, int size, Tone tone) {
    look::setSymbol(label, name, QSize(size, size), color(tone), 2);
}

QPixmap dot(Tone tone, int size) {
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color(tone));
    painter.drawEllipse(QRectF(0, 0, size, size));
    return pixmap;
}

}  // namespace fremo::app::ui
