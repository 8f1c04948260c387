#include "FremoApp/visual/fields.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>

#include <cmath>

namespace fremo::app::visual {

DraftField::DraftField(QWidget* parent) : QLineEdit(parent) {}

void DraftField::setPreferredWidth(int width) {
    preferredWidth_ = width;
    setMaximumWidth(width);
    updateGeometry();
}

QSize DraftField::sizeHint() const {
    const QSize hint = QLineEdit::sizeHint();
    return preferredWidth_ > 0 ? QSize(preferredWidth_, hint.height()) : hint;
}

void DraftField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!tornDown_) finish();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DraftField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // A window that loses its activation or a popup menu leaves the focus where it was: the user has not left the
    // field. A field being hidden or taken away is not done with its draft either.
    const auto reason = event->reason();
    if (tornDown_ || !isVisible() || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
    finish();
}

void DraftField::hideEvent(QHideEvent* event) { QLineEdit::hideEvent(event); }

CommitField::CommitField(const QString& prompt, QWidget* parent) : DraftField(parent) {
    setPlaceholderText(prompt);
    setAccessibleName(prompt);
}

void CommitField::setValue(const QString& value) {
    if (hasValue_ && value == value_) return;  // an unrelated redraw keeps the draft
    hasValue_ = true;
    value_ = value;
    setText(value);
}

void CommitField::finish() {
    const QString draft = text();
    // Canonically equivalent texts count as equal.
    if (draft.normalized(QString::NormalizationForm_C) == value_.normalized(QString::NormalizationForm_C)) return;
    if (onCommit) onCommit(draft);
}

NumberField::NumberField(bool compareWithShown, int width, QWidget* parent)
    : DraftField(parent), compareWithShown_(compareWithShown) {
    setFixedWidth(width);
}

std::optional<double> NumberField::read(const QString& text) {
    bool ok = false;
    const double number = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(number)) return std::nullopt;
    // Whole numbers of 2^63 and more have no line form in the script.
    if (std::fabs(number) >= 9223372036854775808.0) return std::nullopt;
    return number;
}

QString NumberField::show(double value) { return QLocale().toString(value, 'g', QLocale::FloatingPointShortest); }

void NumberField::setValue(std::optional<double> value) {
    if (hasValue_ && value == value_) return;
    hasValue_ = true;
    value_ = value;
    setText(value ? show(*value) : QString());
}

void NumberField::finish() {
    // Only a text the user changed delivers a number.
    const QString shown = value_ ? show(*value_) : QString();
    if (text() == shown) return;
    const auto number = read(text());
    if (!number) return;
    if (compareWithShown_ && value_ && *value_ == *number) return;
    if (onCommit) onCommit(*number);
}

}  // namespace fremo::app::visual
