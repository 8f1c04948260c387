// One cell of the gallery's grid: a shot's card and its caption.
#pragma once

#include <QLabel>
#include <QWidget>

#include "FremoApp/gallery/shot_card.hpp"
#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/model/gallery.hpp"

namespace fremo::app {

// One grid cell: the card with its caption (name, new badge, date or "not shot yet") held to the card's width.
class GridCell final : public QWidget {
    Q_OBJECT
public:
    explicit GridCell(QWidget* parent);
    ShotCard* card() const { return card_; }
    void setCaption(const GalleryShot& shot);
    QString captionName() const { return name_->text(); }
    bool badgeShown() const;
    QString dateText() const;
    QString countText() const;
    QString notShotText() const;
    void place(const QRect& cardRect);
    int captionHeight() const;

private:
    ShotCard* card_;
    QWidget* caption_;
    look::ElidedLabel* name_;
    QLabel* badge_;
    QLabel* date_;
    QLabel* count_;
    QLabel* notShot_;
};

}  // namespace fremo::app
