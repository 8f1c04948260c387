#include "FremoApp/visual/visual_style.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/plain_text.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/look/typography.hpp"
#include "FremoApp/visual/visual_copy.hpp"

namespace fremo::app::visual {

QColor levelColor(const QWidget*, Level level) {
    const look::Palette palette = look::Palette::current();
    switch (level) {
        case Level::tint: return palette.accent;
        case Level::secondary: return palette.secondaryLabel;
        case Level::tertiary: return palette.tertiaryLabel;
        case Level::quaternary: return palette.quaternaryFill;
        case Level::primary: break;
    }
    return palette.label;
}

QFont roleFont(const QFont&, FontRole role) {
    switch (role) {
        case FontRole::title2: return look::font(look::TextStyle::title2);
        case FontRole::title3: return look::font(look::TextStyle::title3);
        case FontRole::headline: return look::font(look::TextStyle::headline);
        case FontRole::callout: return look::font(look::TextStyle::callout);
        case FontRole::caption: return look::font(look::TextStyle::caption);
        case FontRole::body: break;
    }
    return look::font(look::TextStyle::body);
}

void setLevel(QLabel* label, Level level) {
    look::setTextColour(label, levelColor(label, level));
    label->setProperty("level", static_cast<int>(level));
}

QLabel* styledLabel(const QString& text, Level level, FontRole role, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(roleFont(label->font(), role));
    setLevel(label, level);
    return label;
}

QLabel* note(const QString& text, QWidget* parent) {
    return styledLabel(text, Level::secondary, FontRole::body, parent);
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

QIcon symbolIcon(const QString& name) { return look::Symbols::icon(name); }

void setSymbol(QAbstractButton* button, const QString& name) {
    button->setProperty("symbol", name);
    button->setIcon(symbolIcon(name));
}

void setSymbol(QLabel* label, const QString& name, int size) {
    label->setProperty("symbol", name);
    if (!symbolIcon(name).isNull()) look::setSymbol(label, name, QSize(size, size), QColor());
}

void setHelp(QWidget* widget, const char* key) {
    widget->setProperty("helpKey", QString::fromLatin1(key));
    look::setPlainToolTip(*widget, text(key));
}

void setSpokenName(QWidget* widget, const char* key) {
    widget->setProperty("accessibleNameKey", QString::fromLatin1(key));
    widget->setAccessibleName(text(key));
}

CardFrame::CardFrame(QWidget* parent) : QFrame(parent) { setAttribute(Qt::WA_Hover); }

void CardFrame::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    look::CardShape{}.fill(painter, QRectF(rect()), look::withOpacity(levelColor(this, Level::quaternary), 0.5));
    QFrame::paintEvent(event);
}

DashedFrame::DashedFrame(QWidget* parent) : QFrame(parent) {}

void DashedFrame::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(levelColor(this, Level::tertiary), 1);
    pen.setDashPattern({5, 4});
    painter.setPen(pen);
    painter.drawPath(look::CardShape{0.5}.path(QRectF(rect())));
    QFrame::paintEvent(event);
}

namespace {
class Tile : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = levelColor(this, Level::tint);
        fill.setAlphaF(0.12f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, fill);
        painter.end();
        QLabel::paintEvent(event);
    }
};
}  // namespace

QWidget* headerTile(const QString& symbol, QWidget* parent) {
    auto* tile = new Tile(parent);
    tile->setFixedSize(48, 48);
    tile->setAlignment(Qt::AlignCenter);
    setSymbol(tile, symbol, 24);
    return tile;
}

}  // namespace fremo::app::visual
