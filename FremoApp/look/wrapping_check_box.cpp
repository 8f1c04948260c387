#include "FremoApp/look/wrapping_check_box.hpp"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include <algorithm>

namespace fremo::look {

namespace {
constexpr int wrapFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
}  // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::lineHeight() const { return QCheckBox::sizeHint().height(); }

QRect WrappingCheckBox::textArea(int width, int height) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, width, lineHeight());
    const int left = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).left();
    const int top = std::max(0, (lineHeight() - fontMetrics().height()) / 2);
    return QRect(left, top, std::max(0, width - left), std::max(0, height - top));
}

QRect WrappingCheckBox::textBounds(int width, int height) const {
    const QRect area = textArea(width, height);
    return fontMetrics().boundingRect(area, wrapFlags, text()).intersected(area);
}

QSize WrappingCheckBox::minimumSizeHint() const {
    // Room for the indicator and the longest word; the height of one line.
    int widest = 0;
    for (const QString& word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    const int left = textArea(QWIDGETSIZE_MAX / 2, lineHeight()).left();
    return {std::min(left + widest + 1, QCheckBox::sizeHint().width()), lineHeight()};
}

int WrappingCheckBox::heightForWidth(int width) const {
    const QRect area = textArea(width, QWIDGETSIZE_MAX / 2);
    const int textHeight = fontMetrics().boundingRect(area, wrapFlags, text()).height();
    // As far below the last line as the first line stands below the top.
    return std::max(lineHeight(), area.top() + textHeight + area.top());
}

bool WrappingCheckBox::hitButton(const QPoint& pos) const {
    if (fontMetrics().horizontalAdvance(text()) <= textArea(width(), height()).width())
        return QCheckBox::hitButton(pos);
    // The indicator and the lines of text.
    return QRect(0, 0, textBounds(width(), height()).right() + 1, height()).contains(pos);
}

void WrappingCheckBox::paintEvent(QPaintEvent* event) {
    const QRect area = textArea(width(), height());
    if (fontMetrics().horizontalAdvance(text()) <= area.width()) {
        QCheckBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QStyleOptionButton indicator = option;
    indicator.rect = QRect(0, 0, width(), lineHeight());
    indicator.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &indicator, this);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    painter.drawItemText(area, wrapFlags, option.palette, isEnabled(), text(), QPalette::WindowText);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = textBounds(width(), height()).adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace fremo::look
