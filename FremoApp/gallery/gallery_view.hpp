// The gallery: one card per shot that captures, each showing every picture the script is expected to produce for
// it, with the bars of the last run above and a slider for the cards' size. The keyboard moves a current picture
// through the grid, opens it in the picture viewer, shows it in the quick preview or moves it to the Trash after
// a confirmation. Everything is read from the model; the model is changed only through its operations.
#pragma once

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

#include "FremoApp/gallery/appearance_ignored_bar.hpp"
#include "FremoApp/gallery/gallery_grid.hpp"
#include "FremoApp/gallery/grid_cell.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "FremoApp/gallery/picture_face.hpp"
#include "FremoApp/gallery/shot_buttons.hpp"
#include "FremoApp/model/gallery.hpp"

class QLabel;
class QScrollArea;
class QSlider;
class QToolButton;
class QVBoxLayout;

namespace fremo::app {

class AppModel;
class EmptyState;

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
