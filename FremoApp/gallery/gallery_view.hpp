// The gallery: one card per shot that captures, each showing every picture the script is expected to produce for
// it, with the bars of the last run above and a slider for the cards' size. The keyboard moves a current picture
// through the grid, opens it in the picture viewer, shows it in the quick preview or moves it to the Trash after
// a confirmation. Everything is read from the model; the model is changed only through its operations.
#pragma once

#include <QAbstractAnimation>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "FremoApp/model/gallery.hpp"


class QMenu;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace fremo::app {

class AppModel;
class EmptyState;

// What a shot card's buttons do.
struct ShotActions {
    bool canRun = false;
    std::function<void()> run;
    std::function<void()> edit;
    std::vector<ViewAction> views;  // one per existing picture, labelled with its appearance
};

// The run, edit and view buttons that a card shows while the pointer is over it.
class ShotButtons final : public QWidget {
    Q_OBJECT
public:
    ShotButtons(const ShotActions& actions, bool titled, bool small, QWidget* parent = nullptr);
    bool titled() const { return titled_; }
    bool small() const { return small_; }

private:
    bool titled_, small_;
};

// One picture of a card: its thumbnail (read off the main thread and kept in the shared cache), a dashed
// placeholder when it is not shot yet, or a placeholder saying "deleted" when its file is gone or "unreadable" when
// it is there but no picture can be read from it. The thumbnail is read at the size the face shows it, in the
// screen's pixels.
class PictureFace final : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const GalleryPicture&)> open;
        std::function<void(const GalleryPicture&)> trash;
        std::function<void(const QString&)> reveal;
    };
    PictureFace(GalleryPicture picture, qint64 revision, Hooks hooks, QWidget* parent);

    const GalleryPicture& picture() const { return picture_; }
    enum class State { notShot, loading, image, deleted, unreadable };
    State state() const { return state_; }
    void setRing(bool shown);
    bool ringShown() const { return ring_; }
    // The thumbnail's context menu (show in folder, move to Trash), none for a placeholder. The caller owns it.
    QMenu* makeContextMenu(QWidget* parent);
    // Starts reading the thumbnail when it is not known yet, or not at the face's present size (painting does the
    // same); until a new size arrives the face draws the one it has.
    void load();
    // Lets go of the thumbnail and the image drawn from it, and of a reading not delivered yet, to be read again
    // (from the cache, mostly) when the face is painted next: faces scrolled far away hold no pictures, so the
    // gallery's memory is bounded by the cache.
    void release();
    // The largest side of the thumbnail the face reads, in device pixels: its own larger side, rounded up to a
    // step so that a window resized a little keeps its thumbnails.
    int thumbnailSide() const;
    // The thumbnail the face holds now (none while loading or released).
    const QImage& thumbnail() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setState(State state);
    const QImage& shownImage();
    GalleryPicture picture_;
    qint64 revision_;
    Hooks hooks_;
    State state_;
    QImage image_;
    QImage shown_;
    qint64 shownFrom_ = 0;
    bool ring_ = false;
    // The side asked for last (that of `image_`, or of the reading on its way), 0 when none.
    int side_ = 0;
    // Whether the reading on its way is still wanted; cleared when the face lets go, none while none is on its way.
    std::shared_ptr<std::atomic<bool>> wanted_;
};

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

// The bar shown while the target application ignored the appearance: it offers to switch the whole desktop's
// appearance and run every shot again.
class AppearanceIgnoredBar final : public look::CardFrame {
    Q_OBJECT
public:
    AppearanceIgnoredBar(AppModel& model, QWidget* parent = nullptr);
    bool explaining() const;
    QWidget* popover() const { return popover_; }
    void learnMore();
    void turnOnAndRunAgain();

private:
    AppModel& model_;
    QPointer<QWidget> popover_;
    QToolButton* learnMore_;
};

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

class GalleryView final : public QWidget {
    Q_OBJECT
public:
    GalleryView(AppModel& model, QWidget* parent = nullptr);
    ~GalleryView() override;

    // State, for the host and the tests.
    const std::optional<QString>& current() const { return current_; }
    void setCurrent(const std::optional<QString>& path);
    bool focused() const { return focused_; }
    double thumbnailHeight() const;
    int columns() const;
    double gridWidth() const { return width_; }
    const std::optional<GalleryPicture>& deleting() const { return deleting_; }
    QuickPreview* quickLook() const { return quickLook_; }
    // The cell of a shot, none while it has not come into view yet.
    GridCell* cell(const QString& shotName) const;
    // The cells made so far, in gallery order.
    std::vector<GridCell*> cells() const;
    GalleryGrid* grid() const { return grid_; }
    QSlider* slider() const { return slider_; }
    EmptyState* placeholder() const { return placeholder_; }
    AppearanceIgnoredBar* appearanceBar() const { return appearanceBar_; }
    QWidget* noticesBar() const { return noticesBar_; }
    QLabel* otherPictures() const { return otherPictures_; }
    QToolButton* openFolderButton() const { return openFolder_; }

    // A key on the grid area: true when it was consumed.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat);
    ShotActions actions(const GalleryShot& shot);
    // Opens the picture viewer on the picture, on a later turn of the event loop.
    void open(const GalleryPicture& picture);
    // Asks to move the picture to the Trash: the confirmation shows on a later turn of the event loop.
    void requestTrash(const GalleryPicture& picture);

    // The grid area's width and focus, as the grid reports them.
    void gridResized(double width);
    void gridFocusChanged(bool focused);
    void relayout();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshBars();
    void refreshCells();
    // Cards are made only as they come into view; a card made stays until its shot goes.
    void fill(GridCell* cell, int index);
    GridCell* materialise(int index);
    void materialiseVisible();
    QRect cardRect(int index) const;
    int captionHeight();
    void updateRings();
    void scrollToCurrent();
    void followSelection(bool animated);
    void presentTrashConfirmation();
    void openSaveFolder();
    bool stepBy(int by);
    bool jumpRows(int rows);

    AppModel& model_;
    std::optional<QString> current_;
    QPointer<QuickPreview> quickLook_;
    std::optional<GalleryPicture> deleting_;
    double width_ = 800;
    bool focused_ = false;

    EmptyState* placeholder_;
    QWidget* content_;
    QVBoxLayout* bars_;
    AppearanceIgnoredBar* appearanceBar_ = nullptr;
    QWidget* noticesBar_ = nullptr;
    std::vector<QWidget*> barWidgets_;
    QSlider* slider_;
    QScrollArea* scroll_;
    GalleryGrid* grid_;
    std::vector<GalleryShot> shots_;
    PictureFace::Hooks hooks_;
    int captionHeight_ = -1;
    QMap<QString, GridCell*> cells_;
    QStringList order_;
    QLabel* otherPictures_;
    QToolButton* openFolder_;
};

}  // namespace fremo::app
