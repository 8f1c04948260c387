#include "FremoApp/look/elided_label.hpp"

#include <QPainter>

namespace fremo::look {

ElidedLabel::ElidedLabel(const QString& text, Qt::TextElideMode mode, QWidget* parent)
    : QWidget(parent), text_(text), mode_(mode) {
    // Cut at the end, the label may shrink to nothing; cut in the middle, it keeps room for a few characters.
    setSizePolicy(mode == Qt::ElideRight ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Painted rather than a label, so screen readers hear the whole text only when told it.
    setAccessibleName(text_);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, mode_, width()); }

QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }

QSize ElidedLabel::minimumSizeHint() const {
    const int least = mode_ == Qt::ElideRight ? 0 : fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3;
    return {least, fontMetrics().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace fremo::look
