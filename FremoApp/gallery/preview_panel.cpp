#include "FremoApp/gallery/preview_panel.hpp"

#include <QButtonGroup>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "FremoApp/gallery/appearance_ignored_bar.hpp"
#include "FremoApp/gallery/gallery_nav.hpp"
#include "FremoApp/gallery/image_info.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/after_paint.hpp"
#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/services/application_path.hpp"
#include "core/editing/setup_block.hpp"
#include "core/language/model.hpp"

namespace fremo::app {

std::optional<GalleryPicture> currentPreviewPicture(const std::vector<GalleryPicture>& pictures,
                                                    const QString& previewVariant) {
    for (const auto& picture : pictures)
        if (picture.variant == previewVariant) return picture;
    if (pictures.empty()) return std::nullopt;
    return pictures.front();
}

QString pictureDetails(const QString& path) {
    QStringList parts;
    if (auto size = pixelSize(path))
        parts << QStringLiteral("%1 \u00D7 %2")
                     .arg(static_cast<qint64>(size->width()))
                     .arg(static_cast<qint64>(size->height()));
    const QFileInfo info(path);
    if (info.exists() && info.isFile()) parts << QLocale().formattedDataSize(info.size(), 1, QLocale::DataSizeSIFormat);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString segmentTitle(const QString& variant) {
    QStringList words = variant.split(QLatin1Char(' '));
    for (auto& word : words)
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(QLatin1Char(' '));
}

std::optional<QString> scriptAppPath(const AppModel& model) {
    const auto setup = SetupBlock::find(*model.textUtf8());
    const auto app = setup.first(SetupSetting::Kind::app);
    if (!app || model.fileURL().isEmpty()) return std::nullopt;
    const auto* value = std::get_if<SetupSetting::App>(&app->value);
    if (!value) return std::nullopt;
    const QString folder = QFileInfo(model.fileURL().toLocalFile()).absolutePath();
    return QString::fromStdString(resolvePath(value->path, folder.toStdString()));
}

namespace {

// A widget that places its parts itself in the width it is given, its height following that width.
class ArrangedWidget : public QWidget {
public:
    explicit ArrangedWidget(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {preferredWidth(), arrange(preferredWidth(), false)}; }
    QSize minimumSizeHint() const override { return {leastWidth(), arrange(leastWidth(), false)}; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }
    // Places the parts in `width` (only measures unless `apply`); the height they take.
    virtual int arrange(int width, bool apply) const = 0;
    virtual int preferredWidth() const = 0;
    virtual int leastWidth() const = 0;
};

// A label and its value on one baseline, the value at the trailing edge. A value that two lines beside the label
// cannot hold goes under it, across the row, and is cut in its middle only where two lines there cannot hold it.
class DetailRow final : public ArrangedWidget {
public:
    DetailRow(const QString& key, const QString& value, QWidget* parent) : ArrangedWidget(parent) {
        setObjectName(QStringLiteral("detail:") + key);
        label_ = plainLabel(AppCopy::text(key), look::TextStyle::body, look::Palette::current().secondaryLabel, this);
        value_ = new look::ElidedLabel(value, Qt::ElideMiddle, this);
        value_->setObjectName(QStringLiteral("value"));
        value_->setFont(look::font(look::TextStyle::body));
        setLabelColour(value_, look::Palette::current().label);
        value_->setAlignment(Qt::AlignRight);
        value_->setMaximumLines(2);
        value_->setWholeTextTip(true);
    }

private:
    static constexpr int gap = 12;
    int preferredWidth() const override { return label_->sizeHint().width() + gap + value_->sizeHint().width(); }
    int leastWidth() const override { return std::max(label_->sizeHint().width(), value_->minimumSizeHint().width()); }
    int arrange(int width, bool apply) const override {
        const QSize label = label_->sizeHint();
        const int beside = width - label.width() - gap;
        if (beside > 0 && value_->fits(beside)) {
            const int valueWidth = std::min(value_->sizeHint().width(), beside);
            const int valueHeight = value_->heightForWidth(valueWidth);
            if (apply) {
                label_->setGeometry(0, 0, label.width(), label.height());
                value_->setGeometry(width - valueWidth, 0, valueWidth, valueHeight);
            }
            return std::max(label.height(), valueHeight);
        }
        const int valueHeight = value_->heightForWidth(width);
        if (apply) {
            label_->setGeometry(0, 0, std::min(label.width(), width), label.height());
            value_->setGeometry(0, label.height(), width, valueHeight);
        }
        return label.height() + valueHeight;
    }

    QLabel* label_;
    look::ElidedLabel* value_;
};

QWidget* detail(const QString& key, const QString& value, QWidget* parent) { return new DetailRow(key, value, parent); }

// The picture, fitted to the column's width on a faint rounded background; a double click opens it large.
class PictureFrame final : public QWidget {
public:
    PictureFrame(QImage image, std::function<void()> open, QWidget* parent)
        : QWidget(parent), image_(std::move(image)), open_(std::move(open)) {
        setObjectName(QStringLiteral("previewPicture"));
        setHelp(this, AppCopy::text("editors.doubleClickToSeeLarge"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        if (image_.isNull() || image_.width() == 0) return width * 3 / 4;
        return static_cast<int>(std::ceil((width - 16) * image_.height() / double(image_.width()))) + 16;
    }
    QSize sizeHint() const override { return {320, heightForWidth(320)}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, look::withOpacity(look::Palette::current().quaternaryFill, 0.5));
        const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
        QSizeF size = image_.size();
        size.scale(area.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                                 size.width(), size.height()),
                          image_);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (open_) open_();
        event->accept();
    }

private:
    QImage image_;
    std::function<void()> open_;
};

// The dashed 4:3 placeholder of a picture not shot yet, or of one whose file is there but cannot be read.
class NotShotPlaceholder final : public QWidget {
public:
    // `key`: the text's key in the strings table, also the placeholder's name.
    NotShotPlaceholder(const char* key, QWidget* parent) : QWidget(parent), text_(AppCopy::text(key)) {
        setObjectName(QLatin1String(key));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 3 / 4; }
    QSize sizeHint() const override { return {320, 240}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto palette = look::Palette::current();
        QPen pen(palette.tertiaryLabel, 1, Qt::CustomDashLine);
        pen.setDashPattern({5, 4});
        painter.setPen(pen);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        painter.drawPath(path);
        const QPixmap camera =
            look::Symbols::pixmap(QStringLiteral("camera"), QSize(22, 22), palette.tertiaryLabel, devicePixelRatioF());
        const QString& text = text_;
        const int textHeight = fontMetrics().height();
        const double top = height() / 2.0 - (22 + 6 + textHeight) / 2.0;
        painter.drawPixmap(QPointF(width() / 2.0 - 11, top), camera);
        painter.setPen(palette.tertiaryLabel);
        painter.drawText(QRectF(0, top + 28, width(), textHeight), Qt::AlignCenter, text);
    }

private:
    QString text_;
};

QColor statusColour(ShotStatus::Kind kind) {
    const auto palette = look::Palette::current();
    switch (kind) {
        case ShotStatus::Kind::upToDate: return palette.green;
        case ShotStatus::Kind::stale: return palette.orange;
        case ShotStatus::Kind::failed: return palette.red;
        case ShotStatus::Kind::notShot: return palette.secondaryLabel;
    }
    return palette.secondaryLabel;
}

QString takenText(const QDateTime& date) {
    const QLocale locale;
    return locale.toString(date.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(date.time(), QLocale::ShortFormat);
}

// Buttons side by side from the leading edge, each under the one before where the card is too narrow for both.
class ButtonRow final : public ArrangedWidget {
public:
    using ArrangedWidget::ArrangedWidget;
    void add(QPushButton* button) {
        button->setParent(this);
        buttons_ << button;
        updateGeometry();
    }

private:
    static constexpr int spacing = 8;
    int preferredWidth() const override {
        int width = 0;
        for (auto* button : buttons_) width += button->sizeHint().width() + (width > 0 ? spacing : 0);
        return width;
    }
    int leastWidth() const override {
        int width = 0;
        for (auto* button : buttons_) width = std::max(width, button->sizeHint().width());
        return width;
    }
    int arrange(int width, bool apply) const override {
        int x = 0, y = 0, line = 0;
        for (auto* button : buttons_) {
            const QSize size = button->sizeHint();
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + spacing;
                line = 0;
            }
            if (apply) button->setGeometry(x, y, std::min(size.width(), width), size.height());
            x += size.width() + spacing;
            line = std::max(line, size.height());
        }
        return y + line;
    }

    QList<QPushButton*> buttons_;
};

QPushButton* smallButton(const char* key, QWidget* parent) {
    auto* button = new QPushButton(AppCopy::text(key), parent);
    button->setObjectName(QString::fromLatin1(key));
    button->setFont(look::font(look::TextStyle::subheadline));
    return button;
}

}  // namespace

PreviewPanel::PreviewPanel(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("previewPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setAccessibleName(AppCopy::text("browser.preview"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_);
    for (auto signal : {&AppModel::appearanceIgnoredChanged, &AppModel::runNoticesChanged, &AppModel::selectionChanged,
                        &AppModel::galleryChanged, &AppModel::previewVariantChanged, &AppModel::imageRevisionChanged,
                        &AppModel::saveFolderChanged, &AppModel::shotNamesChanged, &AppModel::fileURLChanged,
                        &AppModel::fingerprintsChanged, &AppModel::failuresChanged, &AppModel::expectedPicturesChanged,
                        &AppModel::picturesKnownChanged})
        connect(&model_, signal, this, &PreviewPanel::follow);
    // The statuses an edit changed are counted in the whole script: the key is drawn first.
    auto* afterEdit = new look::AfterPaint([this] { follow(); }, this);
    connect(&model_, &AppModel::textChanged, afterEdit, &look::AfterPaint::request);
    refresh();
}

PreviewPanel::~PreviewPanel() = default;

struct PreviewPanel::Shown {
    bool appearanceIgnored = false;
    QStringList notices;
    Selection selection;
    QUrl saveFolder;
    // The save folder has been read: until then neither pictures nor statuses are shown, as neither is known.
    bool picturesKnown = true;
    // The setup: the application and the shots' statuses.
    std::optional<QString> appPath;
    bool appExists = false;
    qsizetype shots = 0;
    ShotStatusCounts counts;
    // A shot: its pictures, the one shown and its image, and its status.
    std::vector<GalleryPicture> pictures;
    std::optional<GalleryPicture> picture;
    std::optional<qint64> image;
    ShotStatus status;
    bool operator==(const Shown&) const = default;
};

PreviewPanel::Shown PreviewPanel::shownNow() const {
    Shown shown;
    shown.appearanceIgnored = model_.appearanceIgnored();
    shown.notices = model_.runNotices();
    shown.selection = model_.selection();
    shown.saveFolder = model_.saveFolder();
    shown.picturesKnown = model_.picturesKnown();
    if (!shown.selection.shotName) {
        shown.appPath = scriptAppPath(model_);
        shown.appExists = shown.appPath && QFileInfo::exists(*shown.appPath);
        shown.shots = model_.shotNames().size();
        if (shown.picturesKnown) shown.counts = model_.statusCounts();
        return shown;
    }
    if (!shown.picturesKnown) return shown;
    const QString& name = *shown.selection.shotName;
    for (int position : model_.picturePositions(name))
        shown.pictures.push_back(model_.gallery().pictures[static_cast<std::size_t>(position)]);
    shown.picture = currentPreviewPicture(shown.pictures, model_.previewVariant());
    // The image the picture shows: a rebuild of the catalogue that found the same file gives the same one.
    if (shown.picture && shown.picture->modified)
        if (const auto image = Thumbnails::image(shown.picture->path, 1600, model_.imageRevision()))
            shown.image = image->cacheKey();
    shown.status = model_.status(name);
    return shown;
}

void PreviewPanel::follow() {
    if (drawn_ && *drawn_ == shownNow()) return;
    refresh();
}

void PreviewPanel::refresh() {
    drawn_ = std::make_unique<Shown>(shownNow());
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("previewBody"));
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(16, 16, 16, 16);
    column_->setSpacing(16);
    if (model_.appearanceIgnored()) column_->addWidget(new AppearanceIgnoredBar(model_, body));
    if (!model_.runNotices().isEmpty()) column_->addWidget(new NoticesBar(model_.runNotices(), body));
    body_ = body;
    const auto& selection = model_.selection();
    if (selection.shotName)
        buildShot(*selection.shotName);
    else
        buildSetup();
    column_->addStretch();
    // The old body goes with the scroll area's swap; the scroll position starts at the top again.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    scroll_->setWidget(body);
}

void PreviewPanel::buildShot(const QString& name) {
    shotPictures_ = drawn_->pictures;
    shown_ = drawn_->picture;
    if (!drawn_->picturesKnown) return;

    if (shotPictures_.size() >= 2) {
        auto* switcher = new QWidget(body_);
        switcher->setObjectName(QStringLiteral("editors.picture"));
        setHelp(switcher, AppCopy::text("editors.pictureSwitchHelp"));
        auto* row = new QHBoxLayout(switcher);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* group = new QButtonGroup(switcher);
        group->setExclusive(true);
        for (const auto& picture : shotPictures_) {
            auto* segment = new QToolButton(switcher);
            segment->setObjectName(QStringLiteral("segment:") + picture.variant);
            segment->setText(segmentTitle(picture.variant));
            segment->setCheckable(true);
            segment->setChecked(shown_ && shown_->variant == picture.variant);
            segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            group->addButton(segment);
            QPointer<PreviewPanel> self(this);
            const QString variant = picture.variant;
            connect(segment, &QToolButton::clicked, this, [self, variant] {
                // The model redraws this panel: leave the clicked button's handler first.
                QTimer::singleShot(0, self, [self, variant] {
                    if (self) self->model_.setPreviewVariant(variant);
                });
            });
            row->addWidget(segment);
        }
        column_->addWidget(switcher);
    }

    if (shotPictures_.empty()) {
        auto* empty = new EmptyState(QStringLiteral("camera"), body_);
        empty->setObjectName(QStringLiteral("editors.noPictures"));
        empty->setTexts(AppCopy::text("editors.noPictures"), AppCopy::text("editors.noPicturesDetail"));
        column_->addWidget(empty);
    } else {
        column_->addWidget(pictureView(*shown_));
    }
    column_->addWidget(statusCard(name, shown_));
}

void PreviewPanel::openShown() {
    if (!shown_) return;
    auto list = gallery::viewerList(shotPictures_, shown_->path);
    if (!list) return;
    auto workspace = model_.services().workspace;
    QTimer::singleShot(0, this, [list = *list, workspace] { ImageViewer::show(list.paths, list.index, workspace); });
}

QWidget* PreviewPanel::pictureView(const GalleryPicture& picture) {
    std::optional<QImage> image;
    if (picture.modified) image = Thumbnails::image(picture.path, 1600, model_.imageRevision());
    if (!image) {
        // A picture whose file is still there is unreadable, never "not shot yet".
        const PictureTrouble trouble = PictureTrouble::of(picture.path);
        const bool unreadable = picture.modified && trouble.kind == PictureTrouble::Kind::unreadable;
        return new NotShotPlaceholder(unreadable ? trouble.key() : "editors.notShotYet", body_);
    }

    auto* view = new QWidget(body_);
    view->setObjectName(QStringLiteral("pictureView"));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QPointer<PreviewPanel> self(this);
    auto open = [self] {
        if (self) self->openShown();
    };
    column->addWidget(new PictureFrame(*image, open, view));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    const auto palette = look::Palette::current();
    auto* icon = new QLabel(view);
    look::setSymbol(icon, QStringLiteral("photo"), QSize(16, 16), palette.secondaryLabel, devicePixelRatioF());
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new look::ElidedLabel(picture.fileName, Qt::ElideMiddle, view);
    name->setObjectName(QStringLiteral("fileName"));
    name->setWholeTextTip(true);
    auto* details = plainLabel(pictureDetails(picture.path), look::TextStyle::caption, palette.secondaryLabel, view);
    details->setObjectName(QStringLiteral("details"));
    details->setWordWrap(true);
    texts->addWidget(name);
    texts->addWidget(details);
    auto* large = symbolButton(QStringLiteral("editors.seeItLarge"), {},
                               QStringLiteral("arrow.up.left.and.arrow.down.right"), view);
    setHelp(large, AppCopy::text("editors.seeItLarge"));
    connect(large, &QToolButton::clicked, this, open);
    row->addWidget(icon);
    row->addLayout(texts, 1);
    row->addWidget(large);
    column->addLayout(row);
    return view;
}

QWidget* PreviewPanel::statusCard(const QString& name, const std::optional<GalleryPicture>& picture) {
    auto* card = look::glassCard(body_);
    card->setObjectName(QStringLiteral("statusCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    const ShotStatus status = drawn_ ? drawn_->status : model_.status(name);
    const auto palette = look::Palette::current();

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* dot = new QLabel(card);
    const auto paintDot = [dot, kind = status.kind, ratio = devicePixelRatioF()] {
        QPixmap circle(QSize(9, 9) * ratio);
        circle.setDevicePixelRatio(ratio);
        circle.fill(Qt::transparent);
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(statusColour(kind));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0, 0, 9, 9));
        painter.end();
        dot->setPixmap(circle);
        dot->setProperty("statusColour", statusColour(kind).name());
    };
    paintDot();
    look::onAppearanceChange(dot, paintDot);
    auto* title = plainLabel(status.title(), look::TextStyle::headline, palette.label, card);
    title->setObjectName(QStringLiteral("statusTitle"));
    title->setWordWrap(true);
    header->addWidget(dot);
    header->addWidget(title, 1);
    column->addLayout(header);

    if (status.kind == ShotStatus::Kind::failed) {
        auto* message = plainLabel(status.message, look::TextStyle::body, palette.secondaryLabel, card);
        message->setObjectName(QStringLiteral("failureMessage"));
        message->setWordWrap(true);
        message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(message);
        auto* showLog = smallButton("editors.showRunLog", card);
        QPointer<PreviewPanel> self(this);
        connect(showLog, &QPushButton::clicked, this, [self] {
            if (self) self->model_.setShowRunLog(true);
        });
        column->addWidget(showLog, 0, Qt::AlignLeft);
    } else if (status.kind == ShotStatus::Kind::stale) {
        auto* note = plainLabel(AppCopy::text("editors.staleNote"), look::TextStyle::body, palette.secondaryLabel, card);
        note->setObjectName(QStringLiteral("editors.staleNote"));
        note->setWordWrap(true);
        column->addWidget(note);
    }
    column->addWidget(divider(card));

    const bool dated = picture && picture->modified;
    if (dated) column->addWidget(detail(QStringLiteral("editors.taken"), takenText(*picture->modified), card));
    if (!model_.saveFolder().isEmpty()) {
        const QString folder = model_.saveFolder().toLocalFile();
        column->addWidget(detail(QStringLiteral("editors.savedIn"), abbreviatedPath(folder), card));
        auto* buttons = new ButtonRow(card);
        auto workspace = model_.services().workspace;
        auto* reveal = smallButton("editors.revealInFinder", card);
        const QString revealed = dated ? picture->path : folder;
        connect(reveal, &QPushButton::clicked, this, [workspace, revealed] {
            if (workspace) workspace->reveal(revealed);
        });
        buttons->add(reveal);
        if (dated) {
            auto* open = smallButton("editors.openPicture", card);
            const QString path = picture->path;
            connect(open, &QPushButton::clicked, this, [workspace, path] {
                if (workspace) workspace->open(QUrl::fromLocalFile(path));
            });
            buttons->add(open);
        }
        column->addWidget(buttons);
    }
    return card;
}

void PreviewPanel::buildSetup() {
    shown_.reset();
    shotPictures_.clear();
    const auto palette = look::Palette::current();
    auto* header = new QWidget(body_);
    header->setObjectName(QStringLiteral("appHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const auto& appPath = drawn_->appPath;
    if (drawn_->appExists) {
        // A bundle by its folder's name, a desktop entry by the name it gives, a program by its file name; the icon
        // a desktop entry names where the theme has it.
        const auto application = applicationAt(*appPath);
        QIcon shownIcon;
        if (application && !application->icon.isEmpty())
            shownIcon = QFileInfo(application->icon).isAbsolute() ? QIcon(application->icon)
                                                                   : QIcon::fromTheme(application->icon);
        if (shownIcon.isNull()) shownIcon = QFileIconProvider().icon(QFileInfo(*appPath));
        auto* icon = new QLabel(header);
        icon->setObjectName(QStringLiteral("appIcon"));
        // An icon that has no picture as large as that is drawn larger, so that the header looks the same for every
        // application.
        const qreal ratio = devicePixelRatioF();
        QPixmap picture = shownIcon.pixmap(QSize(56, 56), ratio);
        if (picture.width() < 56 * ratio && picture.height() < 56 * ratio) {
            picture = picture.scaled(QSize(56, 56) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            picture.setDevicePixelRatio(ratio);
        }
        icon->setPixmap(picture);
        icon->setFixedSize(56, 56);
        icon->setAlignment(Qt::AlignCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const QString shownName = application ? application->name : QFileInfo(*appPath).completeBaseName();
        // A long name wraps, and is cut at its end where two lines do not hold it; the path is cut in its middle.
        auto* name = new look::ElidedLabel(shownName, Qt::ElideRight, header);
        name->setFont(look::font(look::TextStyle::title3, {QFont::DemiBold}));
        setLabelColour(name, palette.label);
        name->setMaximumLines(2);
        name->setWholeTextTip(true);
        name->setObjectName(QStringLiteral("appName"));
        auto* path = new look::ElidedLabel(abbreviatedPath(*appPath), Qt::ElideMiddle, header);
        path->setObjectName(QStringLiteral("appPath"));
        path->setFont(look::font(look::TextStyle::caption));
        setLabelColour(path, palette.secondaryLabel);
        path->setMaximumLines(2);
        path->setWholeTextTip(true);
        texts->addWidget(name);
        texts->addWidget(path);
        row->addWidget(icon);
        row->addLayout(texts, 1);
    } else {
        auto* icon = new QLabel(header);
        look::setSymbol(icon, QStringLiteral("questionmark.app.dashed"), QSize(40, 40), palette.tertiaryLabel,
                        devicePixelRatioF());
        const char* key = appPath ? "editors.appNotBuilt" : "editors.noAppChosen";
        auto* text = plainLabel(AppCopy::text(key), look::TextStyle::body, palette.secondaryLabel, header);
        text->setObjectName(QString::fromLatin1(key));
        text->setWordWrap(true);
        row->addWidget(icon);
        row->addWidget(text, 1);
    }
    column_->addWidget(header);

    auto* summary = new look::CardFrame(body_);
    summary->setObjectName(QStringLiteral("summaryCard"));
    summary->setFill(palette.controlBackground);
    summary->setBorder(palette.separator, 1);
    auto* column = new QVBoxLayout(summary);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    const ShotStatusCounts& counts = drawn_->counts;
    column->addWidget(detail(QStringLiteral("editors.shots"), QString::number(model_.shotNames().size()), summary));
    if (drawn_->picturesKnown) {
        column->addWidget(detail(QStringLiteral("editors.upToDate"), QString::number(counts.upToDate), summary));
        column->addWidget(detail(QStringLiteral("editors.changed"), QString::number(counts.stale), summary));
        column->addWidget(detail(QStringLiteral("editors.notShotYet"), QString::number(counts.notShot), summary));
        if (counts.failed > 0)
            column->addWidget(detail(QStringLiteral("editors.failed"), QString::number(counts.failed), summary));
    }
    column->addWidget(divider(summary));
    if (!model_.saveFolder().isEmpty()) {
        const QString folder = model_.saveFolder().toLocalFile();
        column->addWidget(detail(QStringLiteral("editors.savedIn"), abbreviatedPath(folder), summary));
        auto* reveal = smallButton("editors.revealInFinder", summary);
        auto workspace = model_.services().workspace;
        connect(reveal, &QPushButton::clicked, this, [workspace, folder] {
            if (!workspace) return;
            // A folder not made yet: its parent is shown instead.
            workspace->reveal(QFileInfo::exists(folder) ? folder : QFileInfo(folder).absolutePath());
        });
        column->addWidget(reveal, 0, Qt::AlignLeft);
    }
    column_->addWidget(summary);
}

}  // namespace fremo::app
