#include "FremoApp/gallery/gallery_view.hpp"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include "FremoApp/gallery/gallery_nav.hpp"
#include "FremoApp/gallery/image_info.hpp"
#include "FremoApp/gallery/picture_readers.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/motion.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"

namespace fremo::app {

namespace {

constexpr double faceRadius = 6;
constexpr double faceSpacing = 6;

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The ratio of a card's faces: the first existing picture whose size can be read decides it.
double rowRatio(const GalleryShot& shot) {
    for (const auto& picture : shot.pictures) {
        if (!picture.modified) continue;
        if (auto ratio = Gallery::aspectRatio(picture.path)) return *ratio;
    }
    return 4.0 / 3.0;
}

QString captionDate(const QDateTime& date) {
    const QLocale locale;
    QString time = locale.timeFormat(QLocale::ShortFormat);
    return locale.toString(date, QStringLiteral("d MMM ") + time);
}

}  // namespace

// ---- ShotButtons -------------------------------------------------------------------------------------------------

ShotButtons::ShotButtons(const ShotActions& actions, bool titled, bool small, QWidget* parent)
    : QWidget(parent), titled_(titled), small_(small) {
    setObjectName(QStringLiteral("shotButtons"));
    look::setBackground(this, look::Role::windowBackground, 0.85);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(8);
    const int iconSize = small ? 12 : 16;
    auto add = [&](const QString& key, const QString& text, const QString& symbol, const QString& help) {
        auto* button = symbolButton(key, text, symbol, this);
        button->setToolButtonStyle(titled ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        button->setIconSize(QSize(iconSize, iconSize));
        if (small) button->setFont(look::font(look::TextStyle::subheadline));
        setHelp(button, help);
        row->addWidget(button);
        return button;
    };
    auto* run = add(QStringLiteral("browser.run"), AppCopy::text("browser.run"), QStringLiteral("play.fill"),
                    AppCopy::text("browser.runThisShotHelp"));
    run->setEnabled(actions.canRun);
    connect(run, &QToolButton::clicked, this, [run = actions.run] {
        if (run) run();
    });
    auto* edit = add(QStringLiteral("browser.edit"), AppCopy::text("browser.edit"), QStringLiteral("pencil"),
                     AppCopy::text("browser.editShotHelp"));
    connect(edit, &QToolButton::clicked, this, [edit = actions.edit] {
        if (edit) edit();
    });
    for (const auto& view : actions.views) {
        auto* button = add(QStringLiteral("view.") + view.label,
                           titled ? view.label : AppCopy::Browser::viewPicture(view.label),
                           QStringLiteral("magnifyingglass"), AppCopy::Browser::viewPictureHelp(view.label));
        connect(button, &QToolButton::clicked, this, [action = view.action] {
            if (action) action();
        });
    }
    row->addStretch();
}

// ---- PictureFace -------------------------------------------------------------------------------------------------

PictureFace::PictureFace(GalleryPicture picture, qint64 revision, Hooks hooks, QWidget* parent)
    : QWidget(parent),
      picture_(std::move(picture)),
      revision_(revision),
      hooks_(std::move(hooks)),
      state_(picture_.modified ? State::loading : State::notShot) {
    setObjectName(picture_.path);
    // A screen reader names the picture by its file; a placeholder's help adds that it is not taken yet.
    setAccessibleName(picture_.fileName);
    if (!picture_.modified) setHelp(this, AppCopy::Browser::notShotYetHelp(picture_.variant));
}

void PictureFace::setRing(bool shown) {
    if (ring_ == shown) return;
    ring_ = shown;
    update();
}

void PictureFace::setState(State state) {
    state_ = state;
    if (state == State::deleted) setHelp(this, picture_.path);
    update();
}

int PictureFace::thumbnailSide() const {
    constexpr int step = 16;
    const double side = std::max(width(), height()) * devicePixelRatioF();
    return std::max(step, static_cast<int>(std::ceil(side / step)) * step);
}

void PictureFace::load() {
    if (state_ != State::loading && state_ != State::image) return;
    const int side = thumbnailSide();
    if (side == side_ && (wanted_ || state_ == State::image)) return;
    if (wanted_) *wanted_ = false;
    wanted_.reset();
    side_ = side;
    if (auto cached = Thumbnails::cached(picture_.path, side, revision_)) {
        image_ = *cached;
        setState(State::image);
        return;
    }
    // Decoding happens off the main thread, so scrolling never waits for a picture. A face that lets go before its
    // turn comes costs no reading, and one that lets go before the picture arrives does not keep it.
    auto wanted = std::make_shared<std::atomic<bool>>(true);
    wanted_ = wanted;
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this, [this, watcher, wanted] {
        const auto result = watcher->result();
        watcher->deleteLater();
        if (!*wanted) return;
        wanted_.reset();
        if (result) {
            image_ = *result;
            setState(State::image);
        } else {
            setState(State::deleted);
        }
    });
    watcher->setFuture(readThumbnail([path = picture_.path, side, revision = revision_, wanted] {
        return *wanted ? Thumbnails::image(path, side, revision) : std::nullopt;
    }));
}

void PictureFace::release() {
    if (wanted_) *wanted_ = false;
    wanted_.reset();
    side_ = 0;
    if (state_ == State::image) state_ = State::loading;
    image_ = QImage();
    shown_ = QImage();
    shownFrom_ = 0;
}

// The thumbnail as the face shows it: fitted into the face, centred, its corners rounded, at the screen's pixel
// density. It is made once for each size of the face, so scrolling draws it without scaling or clipping.
const QImage& PictureFace::shownImage() {
    const double ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (!shown_.isNull() && shown_.size() == pixels && shownFrom_ == image_.cacheKey()) return shown_;
    shownFrom_ = image_.cacheKey();
    shown_ = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    shown_.fill(Qt::transparent);
    const QRectF bounds(QPointF(0, 0), QSizeF(pixels));
    QSizeF fitted = image_.size();
    fitted.scale(bounds.size(), Qt::KeepAspectRatio);
    const QRectF target(bounds.center().x() - fitted.width() / 2, bounds.center().y() - fitted.height() / 2,
                        fitted.width(), fitted.height());
    QPainter painter(&shown_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(roundedPath(bounds, faceRadius * ratio));
    painter.drawImage(target, image_);
    painter.end();
    shown_.setDevicePixelRatio(ratio);
    return shown_;
}

void PictureFace::paintEvent(QPaintEvent*) {
    load();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto palette = look::Palette::current();
    const QRectF bounds = QRectF(rect());
    switch (state_) {
        case State::notShot: {
            QPen pen(palette.tertiaryLabel, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setDashPattern({4, 3});
            pen.setMiterLimit(10);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(roundedPath(bounds.adjusted(0.5, 0.5, -0.5, -0.5), faceRadius));
            const int side = std::max(12, std::min(28, static_cast<int>(std::min(width(), height()) / 4)));
            const QPixmap camera = look::Symbols::pixmap(QStringLiteral("camera"), QSize(side, side),
                                                         palette.tertiaryLabel, devicePixelRatioF());
            painter.drawPixmap(QPointF(bounds.center().x() - side / 2.0, bounds.center().y() - side / 2.0), camera);
            break;
        }
        case State::loading:
            painter.fillPath(roundedPath(bounds, faceRadius), look::withOpacity(palette.quaternaryFill, 0.5));
            break;
        case State::image:
            painter.drawImage(QPointF(0, 0), shownImage());
            break;
        case State::deleted: {
            const QPixmap mark = look::Symbols::pixmap(QStringLiteral("questionmark.square.dashed"), QSize(18, 18),
                                                       palette.secondaryLabel, devicePixelRatioF());
            const QString text = AppCopy::text("browser.deleted");
            const int textWidth = fontMetrics().horizontalAdvance(text);
            const double left = bounds.center().x() - (18 + 4 + textWidth) / 2.0;
            painter.drawPixmap(QPointF(left, bounds.center().y() - 9), mark);
            painter.setPen(palette.secondaryLabel);
            painter.drawText(QRectF(left + 22, bounds.top(), textWidth + 2, bounds.height()),
                             Qt::AlignVCenter | Qt::AlignLeft, text);
            break;
        }
    }
    if (ring_) {
        QPen pen(palette.accent, 4);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(roundedPath(bounds.adjusted(2, 2, -2, -2), faceRadius - 2));
    }
}

void PictureFace::mouseDoubleClickEvent(QMouseEvent* event) {
    if (picture_.modified && hooks_.open) hooks_.open(picture_);
    event->accept();
}

QMenu* PictureFace::makeContextMenu(QWidget* parent) {
    if (state_ != State::image) return nullptr;
    auto* menu = new QMenu(parent);
    auto* reveal = menu->addAction(AppCopy::text("browser.showInFinder"));
    reveal->setObjectName(QStringLiteral("browser.showInFinder"));
    connect(reveal, &QAction::triggered, this, [hook = hooks_.reveal, path = picture_.path] {
        if (hook) hook(path);
    });
    menu->addSeparator();
    auto* trash = menu->addAction(AppCopy::text("browser.moveToTrashEllipsis"));
    trash->setObjectName(QStringLiteral("browser.moveToTrashEllipsis"));
    connect(trash, &QAction::triggered, this, [hook = hooks_.trash, picture = picture_] {
        if (hook) hook(picture);
    });
    return menu;
}

void PictureFace::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(this);
    if (!menu) {
        event->ignore();
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// ---- ShotCard ----------------------------------------------------------------------------------------------------

ShotCard::ShotCard(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_Hover); }

void ShotCard::setContent(const GalleryShot& shot, double ratio, qint64 revision, double thumbnailHeight,
                          const PictureFace::Hooks& hooks) {
    if (shot == shot_ && revision == revision_ && thumbnailHeight == thumbnailHeight_ && ratio == ratio_) return;
    shot_ = shot;
    revision_ = revision;
    thumbnailHeight_ = thumbnailHeight;
    ratio_ = ratio;
    for (auto* face : faces_) {
        face->hide();
        face->deleteLater();
    }
    faces_.clear();
    for (const auto& picture : shot.pictures) {
        auto* face = new PictureFace(picture, revision, hooks, this);
        face->show();
        faces_.push_back(face);
    }
    layoutFaces();
    if (buttons_) buttons_->raise();
}

PictureFace* ShotCard::face(const QString& path) const {
    for (auto* face : faces_)
        if (face->picture().path == path) return face;
    return nullptr;
}

void ShotCard::setActions(ShotActions actions) {
    actions_ = std::move(actions);
    if (buttons_) placeButtons(false);
}

void ShotCard::layoutFaces() {
    const int count = static_cast<int>(faces_.size());
    if (count == 0) return;
    const double available = (width() - faceSpacing * (count - 1)) / count;
    double faceWidth = std::min(ratio_ * height(), std::max(1.0, available));
    double faceHeight = std::min<double>(height(), faceWidth / ratio_);
    const double total = faceWidth * count + faceSpacing * (count - 1);
    double x = (width() - total) / 2;
    const double y = (height() - faceHeight) / 2;
    for (auto* face : faces_) {
        face->setGeometry(QRectF(x, y, faceWidth, faceHeight).toRect());
        x += faceWidth + faceSpacing;
    }
}

void ShotCard::placeButtons(bool animate) {
    animate = animate && look::Motion::enabled() && isVisible();
    // A row still moving jumps to the end of its move first (finishing puts it in place or removes it).
    if (hoverAnimation_ && hoverAnimation_->state() == QAbstractAnimation::Running)
        hoverAnimation_->setCurrentTime(hoverAnimation_->duration());
    if (!hovering_) {
        if (buttons_) {
            ShotButtons* leaving = buttons_;
            buttons_.clear();
            if (animate) {
                animateRow(leaving, false);
            } else {
                leaving->hide();
                leaving->deleteLater();
            }
        }
        return;
    }
    if (buttons_) {
        buttons_->hide();
        buttons_->deleteLater();
    }
    // The first row that fits: titled, then symbols only, then small symbols (shown even when it does not fit).
    const struct { bool titled, small; } choices[] = {{true, false}, {false, false}, {false, true}};
    ShotButtons* chosen = nullptr;
    for (const auto& choice : choices) {
        auto* row = new ShotButtons(actions_, choice.titled, choice.small, this);
        const QSize wanted = row->sizeHint();
        if ((wanted.width() <= width() && wanted.height() <= height()) || choice.small) {
            chosen = row;
            break;
        }
        delete row;
    }
    const int rowHeight = chosen->sizeHint().height();
    chosen->setGeometry(0, height() - rowHeight, width(), rowHeight);
    chosen->show();
    chosen->raise();
    buttons_ = chosen;
    if (animate) animateRow(chosen, true);
}

// The row slides in from the bottom edge on a spring, or fades in and out when the desktop asks for less motion.
// A row going out no longer takes the pointer and is gone when its animation ends.
void ShotCard::animateRow(ShotButtons* row, bool coming) {
    QVariantAnimation* animation = nullptr;
    const QPoint shown(0, height() - row->height());
    const QPoint hidden(0, height());
    if (look::Motion::reduceMotion()) {
        auto* fade = new QGraphicsOpacityEffect(row);
        fade->setOpacity(coming ? 0 : 1);
        row->setGraphicsEffect(fade);
        animation = look::easeOutAnimation(150, row);
        connect(animation, &QVariantAnimation::valueChanged, row, [fade, coming](const QVariant& value) {
            fade->setOpacity(coming ? value.toDouble() : 1 - value.toDouble());
        });
    } else {
        animation = new look::SpringAnimation(look::Spring{0.3, 1.0}, row);
        row->move(coming ? hidden : shown);
        connect(animation, &QVariantAnimation::valueChanged, row, [row, shown, hidden, coming](const QVariant& value) {
            const double travelled = value.toDouble();
            const QPoint from = coming ? hidden : shown, to = coming ? shown : hidden;
            row->move(from.x(), static_cast<int>(std::lround(from.y() + (to.y() - from.y()) * travelled)));
        });
    }
    if (!coming) row->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(animation, &QAbstractAnimation::finished, row, [row, coming, shown] {
        if (coming) {
            row->setGraphicsEffect(nullptr);
            row->move(shown);
        } else {
            row->hide();
            row->deleteLater();
        }
    });
    hoverAnimation_ = animation;
    animation->start();
}

void ShotCard::setHovering(bool hovering) {
    if (hovering_ == hovering) return;
    hovering_ = hovering;
    placeButtons(true);
}

void ShotCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutFaces();
    if (buttons_) placeButtons(false);
    // The card's corners clip the faces and the button row.
    setMask(QRegion(roundedPath(QRectF(rect()), faceRadius).toFillPolygon().toPolygon()));
}

void ShotCard::enterEvent(QEnterEvent*) { setHovering(true); }

void ShotCard::leaveEvent(QEvent*) { setHovering(false); }

// ---- GridCell ----------------------------------------------------------------------------------------------------

GridCell::GridCell(QWidget* parent) : QWidget(parent) {
    card_ = new ShotCard(this);
    caption_ = new QWidget(this);
    auto* row = new QHBoxLayout(caption_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const auto palette = look::Palette::current();
    name_ = new look::ElidedLabel({}, Qt::ElideMiddle, caption_);
    name_->setFont(look::font(look::TextStyle::callout));
    name_->setObjectName(QStringLiteral("shotName"));
    badge_ = plainLabel(AppCopy::text("browser.newBadge"), look::TextStyle::caption2, palette.label, caption_);
    badge_->setObjectName(QStringLiteral("browser.newBadge"));
    badge_->setFont(look::font(look::TextStyle::caption2, {QFont::DemiBold}));
    badge_->setContentsMargins(5, 1, 5, 1);
    badge_->setStyleSheet(QStringLiteral("QLabel { border-radius: 7px; background: %1; }")
                              .arg(look::withOpacity(palette.accent, 0.2).name(QColor::HexArgb)));
    date_ = plainLabel({}, look::TextStyle::callout, palette.secondaryLabel, caption_);
    date_->setObjectName(QStringLiteral("date"));
    count_ = plainLabel({}, look::TextStyle::callout, palette.tertiaryLabel, caption_);
    count_->setObjectName(QStringLiteral("count"));
    notShot_ = plainLabel(AppCopy::text("browser.notShotYet"), look::TextStyle::callout, palette.tertiaryLabel, caption_);
    notShot_->setObjectName(QStringLiteral("browser.notShotYet"));
    row->addWidget(name_, 1);
    row->addWidget(badge_);
    row->addStretch(0);
    row->addWidget(date_);
    row->addWidget(count_);
    row->addWidget(notShot_);
}

void GridCell::setCaption(const GalleryShot& shot) {
    name_->setText(shot.name);
    const bool anyNew = std::any_of(shot.pictures.begin(), shot.pictures.end(), [](const auto& p) { return p.isNew; });
    badge_->setVisible(anyNew);
    std::optional<QDateTime> latest;
    int dated = 0;
    for (const auto& picture : shot.pictures) {
        if (!picture.modified) continue;
        ++dated;
        if (!latest || *picture.modified > *latest) latest = picture.modified;
    }
    notShot_->setVisible(!latest);
    date_->setVisible(latest.has_value());
    date_->setText(latest ? captionDate(*latest) : QString());
    const bool partial = latest && dated < static_cast<int>(shot.pictures.size());
    count_->setVisible(partial);
    count_->setText(partial ? AppCopy::Browser::xOfY(dated, static_cast<std::int64_t>(shot.pictures.size())) : QString());
}

bool GridCell::badgeShown() const { return !badge_->isHidden(); }
QString GridCell::dateText() const { return date_->isHidden() ? QString() : date_->text(); }
QString GridCell::countText() const { return count_->isHidden() ? QString() : count_->text(); }
QString GridCell::notShotText() const { return notShot_->isHidden() ? QString() : notShot_->text(); }

int GridCell::captionHeight() const { return caption_->sizeHint().height(); }

void GridCell::place(const QRect& cardRect) {
    const int caption = captionHeight();
    setGeometry(cardRect.x(), cardRect.y(), cardRect.width(), cardRect.height() + 4 + caption);
    card_->setGeometry(0, 0, cardRect.width(), cardRect.height());
    caption_->setGeometry(0, cardRect.height() + 4, cardRect.width(), caption);
}

// ---- AppearanceIgnoredBar ----------------------------------------------------------------------------------------

AppearanceIgnoredBar::AppearanceIgnoredBar(AppModel& model, QWidget* parent) : look::CardFrame(parent), model_(model) {
    setObjectName(QStringLiteral("appearanceIgnoredBar"));
    setFill(look::Role::yellow, 0.15);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    auto* icon = new QLabel(this);
    look::setSymbol(icon, QStringLiteral("exclamationmark.triangle.fill"), QSize(16, 16), look::Palette::current().yellow,
                    devicePixelRatioF());
    icon->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    auto* text = new QLabel(AppCopy::text("browser.appearanceIgnored"), this);
    text->setObjectName(QStringLiteral("browser.appearanceIgnored"));
    text->setWordWrap(true);
    learnMore_ = new QToolButton(this);
    learnMore_->setObjectName(QStringLiteral("browser.learnMore"));
    learnMore_->setText(AppCopy::text("browser.learnMore"));
    connect(learnMore_, &QToolButton::clicked, this, [this] { learnMore(); });
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    row->addSpacing(8);
    row->addWidget(learnMore_, 0, Qt::AlignTop);
}

bool AppearanceIgnoredBar::explaining() const { return popover_ && popover_->isVisible(); }

namespace {

// The explanation under the bar's button; Return takes its button.
class Popover final : public QFrame {
public:
    Popover(QWidget* parent, std::function<void()> action) : QFrame(parent, Qt::Popup), action_(std::move(action)) {
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            action_();
            event->accept();
            return;
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> action_;
};

}  // namespace

void AppearanceIgnoredBar::learnMore() {
    if (popover_) popover_->close();
    auto* popover = new Popover(this, [this] { turnOnAndRunAgain(); });
    popover->setObjectName(QStringLiteral("appearancePopover"));
    auto* column = new QVBoxLayout(popover);
    column->setSpacing(10);
    column->setContentsMargins(16, 16, 16, 16);
    const auto palette = look::Palette::current();
    auto add = [&](const char* key, look::TextStyle style, const QColor& colour) {
        auto* label = new QLabel(AppCopy::text(key), popover);
        label->setObjectName(QString::fromLatin1(key));
        label->setFont(look::font(style));
        label->setWordWrap(true);
        setLabelColour(label, colour);
        column->addWidget(label);
    };
    add("browser.switchMacAppearanceTitle", look::TextStyle::headline, palette.label);
    add("browser.switchExplain1", look::TextStyle::body, palette.label);
    add("browser.switchExplain2", look::TextStyle::body, palette.label);
    add("browser.switchExplain3", look::TextStyle::body, palette.secondaryLabel);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* button = new QPushButton(AppCopy::text("browser.turnOnAndRunAgain"), popover);
    button->setObjectName(QStringLiteral("browser.turnOnAndRunAgain"));
    button->setDefault(true);
    look::glassProminentButtonStyle(button);
    connect(button, &QPushButton::clicked, this, [this] { turnOnAndRunAgain(); });
    row->addWidget(button);
    column->addLayout(row);
    popover->setFixedWidth(380);
    popover->adjustSize();
    popover->move(learnMore_->mapToGlobal(QPoint(learnMore_->width() - 380, learnMore_->height())));
    popover->show();
    popover_ = popover;
}

void AppearanceIgnoredBar::turnOnAndRunAgain() {
    if (popover_) popover_->close();
    model_.setSwitchMacAppearance(true);
    model_.run(std::nullopt);
}

// ---- GalleryGrid -------------------------------------------------------------------------------------------------

GalleryGrid::GalleryGrid(GalleryView& view, QWidget* parent) : QWidget(parent), view_(&view) {
    setObjectName(QStringLiteral("galleryGrid"));
    setFocusPolicy(Qt::StrongFocus);
}

void GalleryGrid::keyPressEvent(QKeyEvent* event) {
    if (view_ && view_->handleKey(event->key(), event->modifiers(), event->isAutoRepeat()))
        event->accept();
    else
        event->ignore();
}

void GalleryGrid::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void GalleryGrid::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (view_) view_->gridFocusChanged(true);
}

void GalleryGrid::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    if (view_) view_->gridFocusChanged(false);
}

void GalleryGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (view_) view_->gridResized(width());
}

// ---- GalleryView -------------------------------------------------------------------------------------------------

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
    const bool empty = model_.gallery().pictures.empty();
    placeholder_->setVisible(empty);
    content_->setVisible(!empty);
    placeholder_->setTexts(AppCopy::text(model_.isRunning() ? "browser.runningTitle" : "browser.noScreenshots"),
                           AppCopy::text("browser.noScreenshotsDetail"));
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
