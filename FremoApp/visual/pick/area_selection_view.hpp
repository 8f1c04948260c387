// The one view of the area overlay: a still picture of a display on which the user draws, moves and resizes one
// rectangle with the mouse and the arrow keys, then accepts it (Return) or cancels (Escape).
#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <variant>

#include "FremoApp/visual/pick/area_geometry.hpp"

namespace fremo::app::pick {

class AreaSelectionView : public QWidget {
public:
    struct DrawFrom {
        QPointF from;
    };
    struct MoveFrom {
        QRectF start;
        QPointF from;
    };
    struct ResizeFrom {
        QRectF start;
        Edges edges = 0;
        QPointF from;
    };
    using Drag = std::variant<DrawFrom, MoveFrom, ResizeFrom>;

    AreaSelectionView(QImage image, QPointF anchor, std::optional<QRectF> limit, std::optional<QRectF> windowOutline,
                      QWidget* parent = nullptr);

    // Called with the selection when the user accepts it, with nothing when the user cancels.
    std::function<void(std::optional<QRectF>)> finish;

    std::optional<QRectF> selection;
    const std::optional<QPointF>& pointer() const { return pointer_; }
    const std::optional<Drag>& drag() const { return drag_; }
    QPointF anchor() const { return anchor_; }
    const std::optional<QRectF>& limit() const { return limit_; }
    const std::optional<QRectF>& windowOutline() const { return windowOutline_; }

    // The box every position and the selection are kept in: the limit, else the whole view.
    QRectF confiningBox() const;
    Qt::CursorShape cursorAt(QPointF point) const;

    // The text of the label drawn now: the selection's size and position, else the pointer's position, both
    // measured from the anchor; empty when there is neither.
    QString labelText() const;

    // Draws the whole overlay into `painter` over `bounds`.
    void paintOverlay(QPainter& painter, const QRectF& bounds) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void drawLabel(QPainter& painter, const QString& text, const QRectF& near, const QRectF& bounds) const;
    void drawInstructions(QPainter& painter, const QRectF& bounds) const;
    void cancel();

    QImage image_;
    QPointF anchor_;
    std::optional<QRectF> limit_;
    std::optional<QRectF> windowOutline_;
    std::optional<Drag> drag_;
    std::optional<QPointF> pointer_;
};

}  // namespace fremo::app::pick
