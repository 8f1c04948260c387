#include "FremoApp/gallery/style.hpp"

#include <QTextDocument>
#include <QVBoxLayout>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/plain_text.hpp"
#include "FremoApp/look/symbols.hpp"

namespace fremo::app {

void setLabelColour(QWidget* widget, const QColor& colour) { look::setTextColour(widget, colour); }

QLabel* plainLabel(const QString& text, look::TextStyle style, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(look::font(style));
    setLabelColour(label, colour);
    return label;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    look::setTextColour(line, look::Palette::current().separator);
    return line;
}

void setHelp(QWidget* widget, const QString& help) {
    look::setPlainToolTip(*widget, help);
    widget->setProperty("help", help);
}

QToolButton* symbolButton(const QString& key, const QString& text, const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setProperty("symbol", symbol);
    button->setIcon(look::Symbols::icon(symbol));
    button->setText(text);
    button->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(false);
    return button;
}

EmptyState::EmptyState(const QString& symbol, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addStretch();
    const auto palette = look::Palette::current();
    icon_ = new QLabel(this);
    look::setSymbol(icon_, symbol, QSize(40, 40), palette.secondaryLabel);
    icon_->setProperty("symbol", symbol);
    icon_->setAlignment(Qt::AlignCenter);
    title_ = plainLabel({}, look::TextStyle::title2, palette.label, this);
    title_->setObjectName(QStringLiteral("emptyTitle"));
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    description_ = plainLabel({}, look::TextStyle::body, palette.secondaryLabel, this);
    description_->setObjectName(QStringLiteral("emptyDescription"));
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    column->addWidget(icon_);
    column->addWidget(title_);
    column->addWidget(description_);
    column->addStretch();
}

void EmptyState::setTexts(const QString& title, const QString& description) {
    title_->setText(title);
    description_->setText(description);
}

}  // namespace fremo::app
