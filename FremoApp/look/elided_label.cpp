#include "FremoApp/look/elided_label.hpp"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "FremoApp/look/plain_text.hpp"

namespace fremo::look {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

// The lines `text` takes at `width`: broken between words, and inside a word too long for a line.
QStringList wrapped(const QString& text, const QFont& font, int width) {
    // A text as wide as the label or narrower takes one line, whatever rounding the layout would do.
    if (QFontMetricsF(font).horizontalAdvance(text) <= width) return {text};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // A line too narrow for a character takes none: the rest stands on it as one.
        if (line.textLength() == 0) {
            lines << text.mid(line.textStart());
            break;
        }
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// `text` with all but `kept` of its characters replaced by an ellipsis: its end cut, its beginning, or its middle.
// A character of two code units is kept or cut whole.
QString shortened(const QString& text, qsizetype kept, Qt::TextElideMode mode) {
    const auto head = [&](qsizetype count) {
        if (count > 0 && count < text.size() && text.at(count - 1).isHighSurrogate()) --count;
        return text.left(count);
    };
    const auto tail = [&](qsizetype count) {
        if (count > 0 && count < text.size() && text.at(text.size() - count).isLowSurrogate()) --count;
        return text.right(count);
    };
    switch (mode) {
        case Qt::ElideLeft: return ellipsis + tail(kept);
        case Qt::ElideMiddle: return head(kept - kept / 2) + ellipsis + tail(kept / 2);
        default: return head(kept) + ellipsis;
    }
}

}  // namespace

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
    followWidth();
    update();
}

void ElidedLabel::setMaximumLines(int lines) {
    maximumLines_ = std::max(1, lines);
    QSizePolicy policy = sizePolicy();
    policy.setVerticalPolicy(maximumLines_ > 1 ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(maximumLines_ > 1);
    setSizePolicy(policy);
    updateGeometry();
    followWidth();
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void ElidedLabel::setWholeTextTip(bool shown) {
    wholeTextTip_ = shown;
    followWidth();
}

QStringList ElidedLabel::linesAt(int width) const {
    width = std::max(width, 0);
    if (maximumLines_ == 1) return {fontMetrics().elidedText(text_, mode_, width)};
    QStringList lines = wrapped(text_, font(), width);
    if (lines.size() <= maximumLines_ || mode_ == Qt::ElideNone) return lines.mid(0, maximumLines_);
    // The most characters that still fit in the lines there are, found in halves.
    qsizetype fits = 0, tooMany = text_.size();
    while (tooMany - fits > 1) {
        const qsizetype kept = (fits + tooMany) / 2;
        if (wrapped(shortened(text_, kept, mode_), font(), width).size() <= maximumLines_)
            fits = kept;
        else
            tooMany = kept;
    }
    return wrapped(shortened(text_, fits, mode_), font(), width).mid(0, maximumLines_);
}

QString ElidedLabel::shownText() const { return linesAt(width()).join(QLatin1Char('\n')); }

bool ElidedLabel::isCut() const { return linesAt(width()).join(QString()) != text_; }

bool ElidedLabel::fits(int width) const { return wrapped(text_, font(), std::max(width, 0)).size() <= maximumLines_; }

// Rounded up: a line laid out at its advance rounded down would break before its last word.
QSize ElidedLabel::sizeHint() const {
    return {static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text_))), fontMetrics().height()};
}

QSize ElidedLabel::minimumSizeHint() const {
    // A text narrower than that room needs no more than its own width.
    const int least =
        mode_ == Qt::ElideRight ? 0 : std::min(fontMetrics().horizontalAdvance(ellipsis) * 3, sizeHint().width());
    return {least, fontMetrics().height()};
}

int ElidedLabel::heightForWidth(int width) const {
    const auto lines = std::min<qsizetype>(wrapped(text_, font(), std::max(width, 0)).size(), maximumLines_);
    return fontMetrics().height() + static_cast<int>(std::max<qsizetype>(lines - 1, 0)) * fontMetrics().lineSpacing();
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QStringList lines = linesAt(width());
    if (lines.size() == 1) {
        painter.drawText(rect(), alignment_ | Qt::AlignVCenter | Qt::TextSingleLine, lines.front());
        return;
    }
    QRect line(0, 0, width(), fontMetrics().height());
    for (const QString& text : lines) {
        // A line broken after a space ends with it, which would stand between the text and a trailing edge.
        painter.drawText(line, alignment_ | Qt::AlignVCenter | Qt::TextSingleLine, QString(text).trimmed());
        line.translate(0, fontMetrics().lineSpacing());
    }
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    followWidth();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) followWidth();
}

// A text cut short shows whole in the tooltip; a whole one needs none.
void ElidedLabel::followWidth() {
    if (wholeTextTip_) setToolTip(isCut() ? plainToolTip(text_) : QString());
}

}  // namespace fremo::look
