#include "FremoApp/gallery/image_viewer.hpp"

#include <QCloseEvent>
#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "FremoApp/gallery/image_info.hpp"
#include "FremoApp/gallery/picture_readers.hpp"
#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/gallery.hpp"
#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

QSize viewerContentSize(std::optional<QSizeF> visibleFrame) {
    if (!visibleFrame) return {990, 720};
    const double width = std::min(visibleFrame->width() * 0.9, 1100.0);
    const double height = std::min(visibleFrame->height() * 0.9, 800.0);
    return {static_cast<int>(width), static_cast<int>(height)};
}

QString abbreviatedPath(const QString& path) {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QStringLiteral("/")) return path;
    if (path == home) return QStringLiteral("~");
    if (path.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + path.mid(home.size());
    return path;
}

namespace {

QImage readPicture(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return reader.read();
}

void paintFitted(QPainter& painter, const QImage& image, const QRectF& area) {
    QSizeF size = image.size();
    size.scale(area.size(), Qt::KeepAspectRatio);
    const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                        size.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

QPointer<ImageViewerView>& stored() {
    static QPointer<ImageViewerView> window;
    return window;
}

}  // namespace

ImageViewerView::ImageViewerView(QStringList paths, int index, std::shared_ptr<Workspace> workspace)
    : QWidget(nullptr), paths_(std::move(paths)), index_(index), workspace_(std::move(workspace)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);

    folder_ = symbolButton(QStringLiteral("browser.showInFinder"), {}, QStringLiteral("folder"), this);
    folder_->setIconSize(QSize(22, 22));
    folder_->setFixedSize(42, 42);
    folder_->setAutoRaise(true);
    folder_->setStyleSheet(QStringLiteral("QToolButton { border-radius: 21px; background: rgba(128,128,128,160); }"));
    setHelp(folder_, AppCopy::text("browser.showInFinder"));
    connect(folder_, &QToolButton::clicked, this, [this] {
        if (workspace_ && index_ < paths_.size()) workspace_->reveal(paths_[index_]);
    });
    folder_->hide();

    deleted_ = new QLabel(this);
    deleted_->setObjectName(QStringLiteral("browser.deleted"));
    deleted_->setAlignment(Qt::AlignCenter);
    deleted_->setTextFormat(Qt::PlainText);
    deleted_->setText(AppCopy::text("browser.deleted"));
    deleted_->setProperty("symbol", QStringLiteral("questionmark.square.dashed"));
    setLabelColour(deleted_, look::Palette::forAppearance(look::Appearance::dark).secondaryLabel);

    setTitle();
    reload();
}

void ImageViewerView::setTitle() {
    const QString& path = paths_[index_];
    title_ = abbreviatedPath(path);
    if (auto size = pixelSize(path))
        title_ += AppCopy::Browser::titleSize(static_cast<std::int64_t>(size->width()),
                                              static_cast<std::int64_t>(size->height()));
    subtitle_ = AppCopy::Browser::xOfY(index_ + 1, paths_.size());
    // The title bar has one line here: the position follows the title.
    setWindowTitle(AppCopy::Browser::summaryJoin(title_, subtitle_));
    setWindowFilePath(path);
}

void ImageViewerView::reload() {
    ++reads_;
    const QString& path = paths_[index_];
    const QFileInfo info(path);
    const auto ahead = readAhead_.constFind(path);
    if (ahead != readAhead_.constEnd() && info.exists() && ahead->modified == info.lastModified() &&
        ahead->size == info.size()) {
        image_ = ahead->image;
        fitted_ = ahead->fitted;
    } else {
        image_ = readPicture(path);
        fitted_ = QImage();
    }
    // A file still there is said to be unreadable, not deleted.
    if (image_.isNull()) deleted_->setText(PictureTrouble::of(path).title());
    deleted_->setVisible(image_.isNull());
    update();
    readAhead();
}

void ImageViewerView::readAhead() {
    const int count = static_cast<int>(paths_.size());
    QSet<QString> wanted;
    for (int step : {1, -1}) wanted.insert(paths_[((index_ + step) % count + count) % count]);
    wanted.remove(paths_[index_]);
    for (auto it = readAhead_.begin(); it != readAhead_.end();)
        it = wanted.contains(it.key()) ? std::next(it) : readAhead_.erase(it);
    for (const QString& path : wanted) {
        if (readAhead_.contains(path) || reading_.contains(path)) continue;
        reading_.insert(path);
        auto* watcher = new QFutureWatcher<ReadAhead>(this);
        connect(watcher, &QFutureWatcher<ReadAhead>::finished, this, [this, watcher, path] {
            reading_.remove(path);
            const ReadAhead read = watcher->result();
            watcher->deleteLater();
            if (!read.image.isNull()) readAhead_.insert(path, read);
        });
        watcher->setFuture(readAheadPicture([path, target = fittedSize()] {
            const QFileInfo info(path);
            ReadAhead read{info.lastModified(), info.size(), readPicture(path), {}};
            if (!read.image.isNull() && target.isValid())
                read.fitted = read.image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            return read;
        }));
    }
}

void ImageViewerView::setIndex(int index) {
    if (paths_.isEmpty()) return;
    const int count = static_cast<int>(paths_.size());
    index = ((index % count) + count) % count;
    if (index == index_) return;
    index_ = index;
    setTitle();
    reload();
}

bool ImageViewerView::folderButtonShown() const { return folder_->isVisible(); }

void ImageViewerView::placeFolderButton() {
    folder_->move(16, height() - folder_->height() - 16);
    folder_->setVisible(hovering_ && !isFullScreen());
    folder_->raise();
}

void ImageViewerView::toggleFullScreen() {
    // The viewer's own window, whatever window is active now.
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
    placeFolderButton();
}

QSize ImageViewerView::fittedSize() const {
    const QSize area = rect().adjusted(20, 20, -20, -20).size() * devicePixelRatioF();
    if (image_.isNull() || area.isEmpty()) return area;
    return image_.size().scaled(area, Qt::KeepAspectRatio);
}

void ImageViewerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 230));
    if (image_.isNull()) return;
    // The picture is scaled once for its area, not on every paint.
    const QSize area = rect().adjusted(20, 20, -20, -20).size() * devicePixelRatioF();
    const QSize wanted = image_.size().scaled(area, Qt::KeepAspectRatio);
    if (fitted_.size() != wanted && !wanted.isEmpty())
        fitted_ = image_.scaled(wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted_.setDevicePixelRatio(devicePixelRatioF());
    const QSizeF shown = QSizeF(fitted_.size()) / devicePixelRatioF();
    const QPointF centre = QRectF(rect()).center();
    painter.drawImage(QPointF(centre.x() - shown.width() / 2, centre.y() - shown.height() / 2), fitted_);
}

void ImageViewerView::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(paths_.size());
    switch (event->key()) {
        case Qt::Key_Left:
            setIndex((index_ + count - 1) % count);
            event->accept();
            return;
        case Qt::Key_Right:
            setIndex((index_ + 1) % count);
            event->accept();
            return;
        case Qt::Key_Escape:
            if (isFullScreen()) {
                showNormal();
                placeFolderButton();
            } else {
                close();
            }
            event->accept();
            return;
        case Qt::Key_F:
            // Ctrl+Super+F, the desktop's name for the full-screen key the shortcuts sheet lists.
            if ((event->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::MetaModifier)) {
                toggleFullScreen();
                event->accept();
                return;
            }
            QWidget::keyPressEvent(event);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void ImageViewerView::mouseDoubleClickEvent(QMouseEvent* event) {
    toggleFullScreen();
    event->accept();
}

void ImageViewerView::enterEvent(QEnterEvent*) {
    hovering_ = true;
    placeFolderButton();
}

void ImageViewerView::leaveEvent(QEvent*) {
    hovering_ = false;
    placeFolderButton();
}

void ImageViewerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    deleted_->setGeometry(rect());
    placeFolderButton();
}

void ImageViewerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) placeFolderButton();
}

void ImageViewer::show(const QStringList& paths, int index, std::shared_ptr<Workspace> workspace) {
    if (paths.isEmpty() || index < 0 || index >= paths.size()) return;
    auto& window = stored();
    if (window) {
        window->close();
        window->deleteLater();
        window.clear();
    }
    auto* view = new ImageViewerView(paths, index, std::move(workspace));
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size =
        viewerContentSize(screen ? std::optional<QSizeF>(screen->availableGeometry().size()) : std::nullopt);
    view->resize(size);
    if (screen) view->move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
    view->show();
    view->raise();
    view->activateWindow();
    view->setFocus();
    window = view;
}

ImageViewerView* ImageViewer::window() { return stored().data(); }

QuickPreview::QuickPreview(QStringList paths, int index, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent, Qt::Tool), paths_(std::move(paths)), index_(index), onClose_(std::move(onClose)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(AppCopy::text("browser.preview"));
    resize(640, 440);
    reload();
}

void QuickPreview::reload() {
    if (index_ < 0 || index_ >= paths_.size()) return;
    image_ = readPicture(paths_[index_]);
    setWindowTitle(QFileInfo(paths_[index_]).fileName());
    update();
}

void QuickPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    if (!image_.isNull()) paintFitted(painter, image_, QRectF(rect()).adjusted(8, 8, -8, -8));
}

void QuickPreview::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(paths_.size());
    if (count > 0 && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right)) {
        index_ = std::clamp(index_ + (event->key() == Qt::Key_Left ? -1 : 1), 0, count - 1);
        reload();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
        close();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuickPreview::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (auto done = std::exchange(onClose_, nullptr)) done();
}

}  // namespace fremo::app
