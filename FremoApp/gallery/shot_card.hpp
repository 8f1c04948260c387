// The card of one shot in the gallery's grid.
#pragma once

#include <QAbstractAnimation>
#include <QPointer>
#include <QWidget>

#include <vector>

#include "FremoApp/gallery/picture_face.hpp"
#include "FremoApp/gallery/shot_buttons.hpp"
#include "FremoApp/model/gallery.hpp"

namespace fremo::app {

// The card of one shot: its row of picture faces, with the shot's buttons sliding over its bottom edge while the
// pointer is over it.
class ShotCard final : public QWidget {
    Q_OBJECT
public:
    ShotCard(QWidget* parent);
    void setContent(const GalleryShot& shot, double ratio, qint64 revision, double thumbnailHeight,
                    const PictureFace::Hooks& hooks);
    void setActions(ShotActions actions);
    const std::vector<PictureFace*>& faces() const { return faces_; }
    PictureFace* face(const QString& path) const;
    // The button row shown now (while hovering), none otherwise.
    ShotButtons* buttons() const { return buttons_; }
    void setHovering(bool hovering);
    // The row coming in or going out, none at rest.
    QAbstractAnimation* hoverAnimation() const { return hoverAnimation_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void layoutFaces();
    void placeButtons(bool animate);
    void animateRow(ShotButtons* row, bool coming);
    std::vector<PictureFace*> faces_;
    double ratio_ = 4.0 / 3.0;
    ShotActions actions_;
    QPointer<ShotButtons> buttons_;
    QPointer<QAbstractAnimation> hoverAnimation_;
    bool hovering_ = false;
    GalleryShot shot_;
    qint64 revision_ = -1;
    double thumbnailHeight_ = 0;
};

}  // namespace fremo::app
