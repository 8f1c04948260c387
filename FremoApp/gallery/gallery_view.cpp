#include "FremoApp/gallery/gallery_view.hpp"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "FremoApp/gallery/gallery_nav.hpp"
#include "FremoApp/gallery/image_info.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"

namespace fremo::app {

namespace {

// The ratio of a card's faces: the first existing picture whose size can be read decides it.
double rowRatio(const GalleryShot& shot) {
    for (const auto& picture : shot.pictures) {
        if (!picture.modified) continue;
        if (auto ratio = Gallery::aspectRatio(picture.path)) return *ratio;
    }
    return 4.0 / 3.0;
}

}  // namespace

GalleryView::GalleryView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("galleryView"));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    placeholder_ = new EmptyState(QStringLiteral("photo.on.rectangle"), this);
    stack->addWidget(placeholder_);

    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bars_ = new QVBoxLayout;
    bars_->setSpacing(0);
    column->addLayout(bars_);

    // The size bar: a small and a large picture symbol around the slider.
    auto* sizeBar = new QWidget(content_);
    auto* sizeRow = new QHBoxLayout(sizeBar);
    sizeRow->setContentsMargins(8, 8, 8, 8);
    const auto palette = look::Palette::current();
    auto* small = new QLabel(sizeBar);
    look::setSymbol(small, QStringLiteral("photo"), QSize(11, 11), palette.secondaryLabel, devicePixelRatioF());
    auto* large = new QLabel(sizeBar);
    look::setSymbol(large, QStringLiteral("photo"), QSize(18, 18), palette.secondaryLabel, devicePixelRatioF());
    slider_ = new QSlider(Qt::Horizontal, sizeBar);
    slider_->setObjectName(QStringLiteral("thumbnailHeight"));
    slider_->setAccessibleName(AppCopy::text("shell.shortcuts.size"));
    slider_->setRange(static_cast<int>(gallery::minThumbnailHeight), static_cast<int>(gallery::maxThumbnailHeight));
    slider_->setFixedWidth(140);
    slider_->setValue(static_cast<int>(std::lround(model_.thumbnailHeight())));
    connect(slider_, &QSlider::valueChanged, this, [this](int value) { model_.setThumbnailHeight(value); });
    sizeRow->addStretch();
    sizeRow->addWidget(small);
    sizeRow->addWidget(slider_);
    sizeRow->addWidget(large);
    sizeRow->addStretch();
    column->addWidget(sizeBar);
    column->addWidget(divider(content_));

    scroll_ = new QScrollArea(content_);
    scroll_->setAccessibleName(AppCopy::text("model.mode.gallery"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_ = new GalleryGrid(*this, scroll_);
    scroll_->setWidget(grid_);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { materialiseVisible(); });
    column->addWidget(scroll_, 1);

    otherPictures_ = plainLabel({}, look::TextStyle::caption, palette.secondaryLabel, grid_);
    otherPictures_->setObjectName(QStringLiteral("browser.otherPictures"));
    openFolder_ = symbolButton(QStringLiteral("browser.openFolder"), AppCopy::text("browser.openFolder"),
                               QStringLiteral("folder"), grid_);
    connect(openFolder_, &QToolButton::clicked, this, [this] { openSaveFolder(); });
    stack->addWidget(content_, 1);

    auto redraw = [this] { refresh(); };
    connect(&model_, &AppModel::galleryChanged, this, redraw);
    connect(&model_, &AppModel::imageRevisionChanged, this, redraw);
    connect(&model_, &AppModel::isRunningChanged, this, redraw);
    connect(&model_, &AppModel::diagnosticsChanged, this, redraw);
    connect(&model_, &AppModel::saveFolderChanged, this, redraw);
    connect(&model_, &AppModel::picturesKnownChanged, this, redraw);
    connect(&model_, &AppModel::appearanceIgnoredChanged, this, [this] { refreshBars(); });
    connect(&model_, &AppModel::runNoticesChanged, this, [this] { refreshBars(); });
    connect(&model_, &AppModel::selectionChanged, this, [this] { followSelection(true); });
    connect(&model_, &AppModel::thumbnailHeightChanged, this, [this] {
        const QSignalBlocker blocker(slider_);
        slider_->setValue(static_cast<int>(std::lround(model_.thumbnailHeight())));
        refreshCells();
        followSelection(false);
    });
    refreshBars();
    refresh();
}

GalleryView::~GalleryView() {
    grid_->detach();
    if (quickLook_) quickLook_->close();
}

double GalleryView::thumbnailHeight() const { return model_.thumbnailHeight(); }

int GalleryView::columns() const { return gallery::columns(width_, thumbnailHeight()); }

GridCell* GalleryView::cell(const QString& shotName) const { return cells_.value(shotName, nullptr); }

std::vector<GridCell*> GalleryView::cells() const {
    std::vector<GridCell*> list;
    for (const auto& name : order_)
        if (auto* cell = cells_.value(name, nullptr)) list.push_back(cell);
    return list;
}

void GalleryView::refresh() {
    // Until the save folder has been read, its pictures are not known: the gallery shows neither the pictures it
    // held before nor that there are none.
    const bool known = model_.picturesKnown();
    const bool empty = !known || model_.gallery().pictures.empty();
    placeholder_->setVisible(empty);
    content_->setVisible(!empty);
    if (known)
        placeholder_->setTexts(AppCopy::text(model_.isRunning() ? "browser.runningTitle" : "browser.noScreenshots"),
                               AppCopy::text("browser.noScreenshotsDetail"));
    else
        placeholder_->setTexts({}, {});
    refreshCells();
}

void GalleryView::refreshBars() {
    for (auto* widget : barWidgets_) {
        widget->hide();
        widget->deleteLater();
    }
    barWidgets_.clear();
    appearanceBar_ = nullptr;
    noticesBar_ = nullptr;
    if (model_.appearanceIgnored()) {
        appearanceBar_ = new AppearanceIgnoredBar(model_, content_);
        bars_->addWidget(appearanceBar_);
        auto* line = divider(content_);
        bars_->addWidget(line);
        barWidgets_.insert(barWidgets_.end(), {appearanceBar_, line});
    }
    if (!model_.runNotices().isEmpty()) {
        auto* holder = new QWidget(content_);
        auto* padding = new QVBoxLayout(holder);
        padding->setContentsMargins(8, 8, 8, 8);
        noticesBar_ = new NoticesBar(model_.runNotices(), holder);
        padding->addWidget(noticesBar_);
        bars_->addWidget(holder);
        auto* line = divider(content_);
        bars_->addWidget(line);
        barWidgets_.insert(barWidgets_.end(), {holder, line});
    }
}

ShotActions GalleryView::actions(const GalleryShot& shot) {
    ShotActions actions;
    actions.canRun = !model_.isRunning() && model_.diagnostics().empty();
    const QString name = shot.name;
    QPointer<GalleryView> self(this);
    actions.run = [self, name] {
        if (!self) return;
        self->model_.setSelection(Selection::shot(name));
        self->model_.run(name);
    };
    actions.edit = [self, name] {
        if (!self) return;
        self->model_.setSelection(Selection::shot(name));
        self->model_.setMode(EditorMode::visual);
    };
    for (const auto& picture : shot.pictures) {
        if (!picture.modified) continue;
        actions.views.push_back({picture.variant, [self, picture] {
                                     if (self) self->open(picture);
                                 }});
    }
    return actions;
}

void GalleryView::refreshCells() {
    shots_ = model_.gallery().shots();
    QPointer<GalleryView> self(this);
    hooks_.open = [self](const GalleryPicture& picture) {
        if (self) self->open(picture);
    };
    hooks_.trash = [self](const GalleryPicture& picture) {
        if (self) self->requestTrash(picture);
    };
    auto workspace = model_.services().workspace;
    hooks_.reveal = [workspace](const QString& path) {
        if (workspace) workspace->reveal(path);
    };
    QStringList names;
    for (const auto& shot : shots_) names << shot.name;
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (!names.contains(it.key())) {
            it.value()->hide();
            it.value()->deleteLater();
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
    order_ = names;
    // Cells already made are brought up to date; the others are made when they scroll into view.
    for (int index = 0; index < static_cast<int>(shots_.size()); ++index)
        if (auto* cell = cells_.value(shots_[static_cast<size_t>(index)].name, nullptr)) fill(cell, index);

    const int others = model_.gallery().otherFiles;
    otherPictures_->setVisible(others >= 1);
    otherPictures_->setText(others >= 1 ? AppCopy::Browser::otherPictures(others) : QString());
    const QString folder = model_.saveFolder().isEmpty() ? QString() : model_.saveFolder().toLocalFile();
    const bool folderExists = !folder.isEmpty() && QFileInfo::exists(folder);
    openFolder_->setVisible(folderExists);
    setHelp(openFolder_, folder);
    relayout();
    updateRings();
}

void GalleryView::fill(GridCell* cell, int index) {
    const auto& shot = shots_[static_cast<size_t>(index)];
    cell->setCaption(shot);
    cell->card()->setContent(shot, rowRatio(shot), model_.imageRevision(), thumbnailHeight(), hooks_);
    cell->card()->setActions(actions(shot));
}

int GalleryView::captionHeight() {
    if (captionHeight_ < 0) {
        GridCell probe(nullptr);
        captionHeight_ = probe.captionHeight();
    }
    return captionHeight_;
}

QRect GalleryView::cardRect(int index) const {
    const int count = columns();
    const double padding = gallery::gridPadding, spacing = gallery::gridSpacing;
    const double cellWidth = std::max(10.0, (width_ - 2 * padding - spacing * (count - 1)) / count);
    const double rowHeight = thumbnailHeight() + 4 + captionHeight_;
    const int row = index / count, column = index % count;
    return QRectF(padding + column * (cellWidth + spacing), padding + row * (rowHeight + spacing), cellWidth,
                  thumbnailHeight())
        .toRect();
}

GridCell* GalleryView::materialise(int index) {
    if (index < 0 || index >= static_cast<int>(shots_.size())) return nullptr;
    const QString& name = shots_[static_cast<size_t>(index)].name;
    GridCell* cell = cells_.value(name, nullptr);
    if (!cell) {
        cell = new GridCell(grid_);
        cells_.insert(name, cell);
        fill(cell, index);
        cell->place(cardRect(index));
        cell->show();
        for (auto* face : cell->card()->faces())
            face->setRing(focused_ && current_ && face->picture().path == *current_);
    }
    return cell;
}

void GalleryView::materialiseVisible() {
    if (shots_.empty()) return;
    const int top = scroll_->verticalScrollBar()->value();
    const int bottom = top + std::max(scroll_->viewport()->height(), 1);
    // Half a screen ahead in each direction, so a short scroll finds its cards made.
    const int margin = scroll_->viewport()->height() / 2;
    const int count = columns();
    const double rowHeight = thumbnailHeight() + 4 + captionHeight() + gallery::gridSpacing;
    const int firstRow = std::max(0, static_cast<int>((top - margin - gallery::gridPadding) / rowHeight));
    const int lastRow = static_cast<int>((bottom + margin - gallery::gridPadding) / rowHeight);
    for (int row = firstRow; row <= lastRow; ++row)
        for (int column = 0; column < count; ++column) materialise(row * count + column);
    // Cards more than a screen beyond those let go of their pictures: after a scroll through thousands of pictures
    // the window holds those near the view, and the cache the rest, within its budget.
    const int screenRows = static_cast<int>(scroll_->viewport()->height() / rowHeight) + 1;
    for (int index = 0; index < static_cast<int>(shots_.size()); ++index) {
        const int row = index / count;
        if (row >= firstRow - screenRows && row <= lastRow + screenRows) continue;
        if (auto* cell = cells_.value(shots_[static_cast<size_t>(index)].name, nullptr))
            for (auto* face : cell->card()->faces()) face->release();
    }
}

void GalleryView::relayout() {
    captionHeight();
    const int count = columns();
    const double padding = gallery::gridPadding, spacing = gallery::gridSpacing;
    for (int index = 0; index < static_cast<int>(shots_.size()); ++index)
        if (auto* cell = cells_.value(shots_[static_cast<size_t>(index)].name, nullptr)) cell->place(cardRect(index));
    const int rows = (static_cast<int>(shots_.size()) + count - 1) / count;
    double y = padding + rows * (thumbnailHeight() + 4 + captionHeight_ + spacing);
    y = std::max(y - spacing, padding) + padding;
    if (otherPictures_->isVisibleTo(grid_)) {
        otherPictures_->adjustSize();
        otherPictures_->move(static_cast<int>(padding), static_cast<int>(y));
        y += otherPictures_->height() + 8;
    }
    if (openFolder_->isVisibleTo(grid_)) {
        openFolder_->adjustSize();
        openFolder_->move(static_cast<int>(padding), static_cast<int>(y));
        y += openFolder_->height() + padding;
    }
    grid_->setMinimumHeight(static_cast<int>(std::ceil(y)));
    materialiseVisible();
}

void GalleryView::gridResized(double width) {
    if (width == width_) return;
    const int before = columns();
    width_ = width;
    relayout();
    if (columns() != before) followSelection(false);
}

void GalleryView::gridFocusChanged(bool focused) {
    focused_ = focused;
    updateRings();
}

void GalleryView::updateRings() {
    for (auto* cell : cells())
        for (auto* face : cell->card()->faces()) face->setRing(focused_ && current_ && face->picture().path == *current_);
}

void GalleryView::setCurrent(const std::optional<QString>& path) {
    if (path == current_) return;
    current_ = path;
    updateRings();
    scrollToCurrent();
}

void GalleryView::scrollToCurrent() {
    if (!current_) return;
    for (int index = 0; index < static_cast<int>(shots_.size()); ++index) {
        for (const auto& picture : shots_[static_cast<size_t>(index)].pictures) {
            if (picture.path != *current_) continue;
            if (auto* face = materialise(index)->card()->face(*current_)) scroll_->ensureWidgetVisible(face, 0, 0);
            return;
        }
    }
}

void GalleryView::followSelection(bool animated) {
    Q_UNUSED(animated);  // the grid scrolls at once: there is no scroll animation here
    const auto& selection = model_.selection();
    if (selection.isSetup() || !order_.contains(*selection.shotName)) return;
    QPointer<GalleryView> self(this);
    const QString name = *selection.shotName;
    QTimer::singleShot(0, this, [self, name] {
        if (!self) return;
        const auto index = self->order_.indexOf(name);
        if (index >= 0) self->scroll_->verticalScrollBar()->setValue(self->cardRect(static_cast<int>(index)).y());
    });
}

void GalleryView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from being minimised is no new visit.
    if (event->spontaneous()) return;
    // Each visit starts as the first did: the first picture (of the selected shot) current, the grid given the
    // keys, the selected shot in view.
    setCurrent(gallery::firstPicture(model_.gallery(), model_.selection().shotName));
    QPointer<GalleryGrid> grid(grid_);
    QTimer::singleShot(0, this, [grid] {
        if (grid && grid->isVisible()) grid->setFocus(Qt::OtherFocusReason);
    });
    followSelection(false);
}

bool GalleryView::stepBy(int by) {
    const auto move = gallery::step(model_.gallery(), current_, by);
    if (move.handled) setCurrent(move.current);
    return move.handled;
}

bool GalleryView::jumpRows(int rows) {
    const auto move = gallery::jump(model_.gallery(), current_, rows, columns());
    if (move.handled) setCurrent(move.current);
    return move.handled;
}

bool GalleryView::handleKey(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
    const GalleryPicture* picture = gallery::pictureAt(model_.gallery(), current_);
    const bool dated = picture && picture->modified;
    modifiers &= ~Qt::KeypadModifier;
    switch (key) {
        case Qt::Key_Left: return stepBy(-1);
        case Qt::Key_Right: return stepBy(1);
        case Qt::Key_Up: return jumpRows(-1);
        case Qt::Key_Down: return jumpRows(1);
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!dated) return false;
            open(*picture);
            return true;
        case Qt::Key_Space: {
            if (!dated) return false;
            if (quickLook_) {
                quickLook_->close();
                quickLook_.clear();
                return true;
            }
            QStringList paths;
            for (const auto& each : model_.gallery().pictures)
                if (each.modified) paths << each.path;
            QPointer<GalleryView> self(this);
            auto* preview = new QuickPreview(paths, std::max(0, static_cast<int>(paths.indexOf(picture->path))),
                                             [self] {
                                                 if (self) self->quickLook_.clear();
                                             },
                                             window());
            preview->show();
            quickLook_ = preview;
            return true;
        }
        case Qt::Key_Escape:
            if (!current_) return false;
            setCurrent(std::nullopt);
            return true;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            // The Delete key with exactly the command modifier, when it goes down.
            if (modifiers != Qt::ControlModifier || autoRepeat || !dated) return false;
            requestTrash(*picture);
            return true;
        default: return false;
    }
}

void GalleryView::open(const GalleryPicture& picture) {
    auto list = gallery::viewerList(model_.gallery().pictures, picture.path);
    if (!list) return;
    auto workspace = model_.services().workspace;
    QTimer::singleShot(0, this, [list = *list, workspace] { ImageViewer::show(list.paths, list.index, workspace); });
}

void GalleryView::requestTrash(const GalleryPicture& picture) {
    if (deleting_) return;
    deleting_ = picture;
    QTimer::singleShot(0, this, [this] { presentTrashConfirmation(); });
}

void GalleryView::presentTrashConfirmation() {
    if (!deleting_) return;
    const GalleryPicture picture = *deleting_;
    const auto& services = model_.services();
    const QString name = picture.fileName.isEmpty() ? AppCopy::text("browser.thisPicture") : picture.fileName;
    bool confirmed = false;
    if (services.alerts)
        confirmed = services.alerts->confirm(AppCopy::Browser::moveToTrashTitle(name),
                                             AppCopy::text("browser.moveToTrashMessage"),
                                             AppCopy::text("browser.moveToTrash"));
    deleting_.reset();
    if (!confirmed) return;
    if (services.workspace) {
        if (auto problem = services.workspace->moveToTrash(picture.path)) {
            if (services.alerts) services.alerts->showError(*problem, picture.path);
        }
    }
    model_.refreshGallery();
}

void GalleryView::openSaveFolder() {
    if (model_.saveFolder().isEmpty() || !model_.services().workspace) return;
    const QString folder = model_.saveFolder().toLocalFile();
    // Only a folder is opened; anything else at that path is shown in the file manager, never opened.
    if (QFileInfo(folder).isDir())
        model_.services().workspace->open(QUrl::fromLocalFile(folder));
    else
        model_.services().workspace->reveal(folder);
}

}  // namespace fremo::app
