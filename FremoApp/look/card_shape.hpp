// The outline of every card-style view (recent-file cards, the problems box, permission cards, the cards and
// bars of the editors and the gallery), and the button and card looks that go with it.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include <optional>

#include "FremoApp/look/palette.hpp"

class QAbstractButton;
class QPainter;

namespace fremo::look {

// A rectangle with continuous rounded corners. `inset` moves the outline inwards and shrinks the corner
// radius by the same amount, so an outline drawn inside a card stays concentric with the card's own.
struct CardShape {
    double inset = 0;

    // The corner radius of an outline with no inset.
    static constexpr double baseRadius = 10;

    double radius() const { return baseRadius - inset; }
    // The rectangle the outline runs on: `rect` shrunk by `inset` on every side.
    QRectF rect(const QRectF& rect) const { return rect.adjusted(inset, inset, -inset, -inset); }
    // Insets add up: inset by 2 then by 3 is inset by 5.
    CardShape insetBy(double amount) const { return CardShape{inset + amount}; }
    // The outline. A negative radius (an inset larger than the base radius) draws square corners.
    QPainterPath path(const QRectF& rect) const;

    // Fills the outline.
    void fill(QPainter& painter, const QRectF& rect, const QColor& colour) const;
    // Strokes a border inside the outline: its outer edge lies on the outline.
    void strokeBorder(QPainter& painter, const QRectF& rect, const QColor& colour, double lineWidth = 1) const;
};

// A widget whose background is a card: a fill and an optional border inside the card outline. Its children
// are laid out by the caller. Colours of the palette keep their role: the card paints them in the appearance shown.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    explicit CardFrame(QWidget* parent = nullptr);

    // A colour of the palette (see Palette::roleOf) is painted in its role's colour of the appearance shown; any
    // other colour as it is.
    void setFill(const QColor& fill);
    // The role's colour at that opacity, in the appearance shown.
    void setFill(Role role, double opacity = 1);
    void setBorder(const QColor& colour, double lineWidth = 1);
    void setBorder(Role role, double opacity, double lineWidth = 1);
    // The fill and the border colour in the appearance shown.
    QColor fill() const { return fill_.now(); }
    QColor borderColour() const { return border_.now(); }
    double borderWidth() const { return borderWidth_; }
    // Clicks count inside the outline only.
    bool containsPoint(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A colour as the card keeps it: a role at an opacity, or a fixed colour.
    struct Tint {
        std::optional<Role> role;
        double opacity = 1;
        QColor fixed;
        QColor now() const;
        static Tint of(const QColor& colour);
    };
    Tint fill_;
    Tint border_;
    double borderWidth_ = 0;
};

// The card background: the quaternary fill at half opacity in the card outline; follows the appearance.
CardFrame* glassCard(QWidget* parent = nullptr);

// Button looks: a secondary button keeps the bordered look; the main button of a screen or sheet is filled
// with the accent colour.
void glassButtonStyle(QAbstractButton* button);
void glassProminentButtonStyle(QAbstractButton* button);
// True for a button given the prominent look.
bool isProminent(const QAbstractButton* button);

}  // namespace fremo::look
