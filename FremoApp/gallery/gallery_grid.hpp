// The gallery's grid area, which takes the keyboard for the gallery.
#pragma once

#include <QWidget>

namespace fremo::app {

class GalleryView;

// The focusable grid area: it lays out the cells, and its keys move the current picture.
class GalleryGrid final : public QWidget {
    Q_OBJECT
public:
    explicit GalleryGrid(GalleryView& view, QWidget* parent);
    // The view is going away: events from now on are not passed on.
    void detach() { view_ = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    GalleryView* view_;
};

}  // namespace fremo::app
