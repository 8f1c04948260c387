#include "FremoApp/look/card_shape.hpp"

#include <QAbstractButton>
#include <QPainter>

#include <algorithm>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"

namespace fremo::look {

namespace {

// How far the continuous corner's curve reaches along each edge, as a multiple of the radius, and where its
// control points sit: the curvature eases into the straight edge instead of starting at once, as a circular
// arc's does.
constexpr double kReach = 1.28;
constexpr double kControl = 0.28;

void addContinuousRoundedRect(QPainterPath& path, const QRectF& r, double radius) {
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) {
        path.addRect(r);
        return;
    }
    const double reach = std::min({radius * kReach, r.width() / 2, r.height() / 2});
    const double c = radius * kControl;
    const double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    path.moveTo(l + reach, t);
    path.lineTo(rt - reach, t);
    path.cubicTo(rt - c, t, rt, t + c, rt, t + reach);
    path.lineTo(rt, b - reach);
    path.cubicTo(rt, b - c, rt - c, b, rt - reach, b);
    path.lineTo(l + reach, b);
    path.cubicTo(l + c, b, l, b - c, l, b - reach);
    path.lineTo(l, t + reach);
    path.cubicTo(l, t + c, l + c, t, l + reach, t);
    path.closeSubpath();
}

}  // namespace

QPainterPath CardShape::path(const QRectF& bounds) const {
    QPainterPath p;
    const QRectF r = rect(bounds);
    if (r.width() <= 0 || r.height() <= 0) return p;
    addContinuousRoundedRect(p, r, radius());
    return p;
}

void CardShape::fill(QPainter& painter, const QRectF& bounds, const QColor& colour) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path(bounds), colour);
    painter.restore();
}

void CardShape::strokeBorder(QPainter& painter, const QRectF& bounds, const QColor& colour, double lineWidth) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(insetBy(lineWidth / 2).path(bounds));
    painter.restore();
}

CardFrame::CardFrame(QWidget* parent) : QWidget(parent) {}

QColor CardFrame::Tint::now() const { return role ? withOpacity(Palette::current().colour(*role), opacity) : fixed; }

CardFrame::Tint CardFrame::Tint::of(const QColor& colour) {
    Tint tint;
    tint.role = Palette::current().roleOf(colour);
    tint.fixed = colour;
    return tint;
}

void CardFrame::setFill(const QColor& fill) {
    fill_ = Tint::of(fill);
    update();
}

void CardFrame::setFill(Role role, double opacity) {
    fill_ = Tint{role, opacity, {}};
    update();
}

void CardFrame::setBorder(const QColor& colour, double lineWidth) {
    border_ = Tint::of(colour);
    borderWidth_ = lineWidth;
    update();
}

void CardFrame::setBorder(Role role, double opacity, double lineWidth) {
    border_ = Tint{role, opacity, {}};
    borderWidth_ = lineWidth;
    update();
}

bool CardFrame::containsPoint(const QPointF& point) const { return CardShape{}.path(QRectF(rect())).contains(point); }

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF bounds(rect());
    const QColor fill = fill_.now();
    const QColor border = border_.now();
    if (fill.isValid() && fill.alpha() > 0) CardShape{}.fill(painter, bounds, fill);
    if (border.isValid() && borderWidth_ > 0) CardShape{}.strokeBorder(painter, bounds, border, borderWidth_);
}

CardFrame* glassCard(QWidget* parent) {
    auto* card = new CardFrame(parent);
    card->setFill(Role::quaternaryFill, 0.5);
    return card;
}

void glassButtonStyle(QAbstractButton* button) {
    button->setProperty("fremoProminent", false);
    button->setPalette(QPalette());
    button->setStyleSheet(QString());
}

namespace {

// The accent face of a prominent button, in the accent of the appearance shown.
void paintProminent(QAbstractButton* button) {
    QPalette palette = button->palette();
    const QColor accent = Palette::current().accent;
    palette.setColor(QPalette::Active, QPalette::Button, accent);
    palette.setColor(QPalette::Inactive, QPalette::Button, accent);
    palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
    // Not every widget style fills a button with its palette's button colour (some draw their own face and take only
    // the text colour), which would leave white text on a pale face. The button's own style sheet draws the accent
    // face in every style.
    const auto rgba = [](const QColor& colour) {
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue())
            .arg(colour.alpha());
    };
    button->setStyleSheet(QStringLiteral("QAbstractButton { background-color: %1; color: white; border: 1px solid %2;"
                                         " border-radius: 6px; padding: 4px 14px; }"
                                         "QAbstractButton:pressed { background-color: %2; }"
                                         "QAbstractButton:focus { border: 2px solid %3; }"
                                         "QAbstractButton:disabled { background-color: %4;"
                                         " color: rgba(255, 255, 255, 170); border-color: %4; }")
                              .arg(rgba(accent), rgba(accent.darker(120)), rgba(accent.lighter(150)),
                                   rgba(withOpacity(accent, 0.45))));
}

}  // namespace

void glassProminentButtonStyle(QAbstractButton* button) {
    button->setProperty("fremoProminent", true);
    paintProminent(button);
    if (button->property("fremoProminentFollows").toBool()) return;
    button->setProperty("fremoProminentFollows", true);
    onAppearanceChange(button, [button] {
        if (isProminent(button)) paintProminent(button);
    });
}

bool isProminent(const QAbstractButton* button) { return button->property("fremoProminent").toBool(); }

}  // namespace fremo::look
