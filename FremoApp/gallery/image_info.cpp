#include "FremoApp/gallery/image_info.hpp"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

#include "FremoApp/gallery/style.hpp"
#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

std::optional<QSizeF> pixelSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&file);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0) return std::nullopt;
    return QSizeF(size);
}

SizeHintContent sizeHintContent(QSizeF size, QSizeF visible, double scale) {
    SizeHintContent content;
    if (size.width() > visible.width() || size.height() > visible.height()) {
        content.tooSmall = true;
        return content;
    }
    content.pixelWidth = static_cast<int>(std::trunc(size.width() * scale));
    content.pixelHeight = static_cast<int>(std::trunc(size.height() * scale));
    content.scale = static_cast<int>(std::trunc(scale));
    return content;
}

SizeHint::SizeHint(QSizeF size, QWidget* parent) : QWidget(parent), size_(size) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    icon_ = new QLabel(this);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    row->addWidget(icon_);
    row->addWidget(label_);
    row->addStretch();
    // Screens come and go and change their frames: work the hint out again each time.
    auto* app = qGuiApp;
    connect(app, &QGuiApplication::screenAdded, this, [this] { follow(); });
    connect(app, &QGuiApplication::screenRemoved, this, [this] { follow(); });
    connect(app, &QGuiApplication::primaryScreenChanged, this, [this] { follow(); });
    follow();
}

void SizeHint::setSize(QSizeF size) {
    size_ = size;
    update();
}

QString SizeHint::text() const { return label_->text(); }

QScreen* SizeHint::screenShown() const {
    if (window_ && window_->screen()) return window_->screen();
    return QGuiApplication::primaryScreen();
}

void SizeHint::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

bool SizeHint::event(QEvent* event) {
    // The hint's window may be made or changed after the hint: follow the window it now sits in.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::WinIdChange) follow();
    return QWidget::event(event);
}

void SizeHint::follow() {
    for (auto& connection : screenConnections_) disconnect(connection);
    screenConnections_.clear();
    QWindow* handle = window() ? window()->windowHandle() : nullptr;
    if (handle != window_) window_ = handle;
    if (window_)
        screenConnections_.push_back(connect(window_, &QWindow::screenChanged, this, [this] { follow(); }));
    for (QScreen* screen : QGuiApplication::screens()) {
        screenConnections_.push_back(
            connect(screen, &QScreen::availableGeometryChanged, this, [this] { update(); }));
        screenConnections_.push_back(
            connect(screen, &QScreen::physicalDotsPerInchChanged, this, [this] { update(); }));
    }
    update();
}

void SizeHint::update() {
    QScreen* screen = screenShown();
    if (!screen) {
        warns_ = false;
        icon_->hide();
        label_->clear();
        setToolTip({});
        return;
    }
    const auto content = sizeHintContent(size_, screen->availableGeometry().size(), screen->devicePixelRatio());
    warns_ = content.tooSmall;
    const auto palette = look::Palette::current();
    if (content.tooSmall) {
        look::setSymbol(icon_, QStringLiteral("info.circle.fill"), QSize(14, 14), palette.blue, devicePixelRatioF());
        icon_->setProperty("symbol", QStringLiteral("info.circle.fill"));
        icon_->show();
        label_->setText(AppCopy::text("browser.screenTooSmall"));
        setLabelColour(label_, palette.blue);
        setToolTip(AppCopy::text("browser.screenTooSmallHelp"));
    } else {
        icon_->hide();
        label_->setText(AppCopy::Browser::sizeInPixels(content.pixelWidth, content.pixelHeight));
        setLabelColour(label_, palette.secondaryLabel);
        setToolTip(AppCopy::Browser::sizeInPixelsHelp(content.scale));
    }
}

QString noticeText(const QString& notice) {
    if (notice.isEmpty()) return notice;
    return notice.left(1).toUpper() + notice.mid(1);
}

NoticesBar::NoticesBar(const QStringList& notices, QWidget* parent) : look::CardFrame(parent) {
    setObjectName(QStringLiteral("noticesBar"));
    setFill(look::Role::blue, 0.12);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(4);
    for (const auto& notice : notices) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto* icon = new QLabel(this);
        look::setSymbol(icon, QStringLiteral("info.circle.fill"), QSize(14, 14), look::Palette::current().blue,
                        devicePixelRatioF());
        icon->setProperty("symbol", QStringLiteral("info.circle.fill"));
        auto* text = new QLabel(noticeText(notice), this);
        text->setObjectName(QStringLiteral("notice"));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        column->addLayout(row);
    }
}

QStringList NoticesBar::shownTexts() const {
    QStringList texts;
    for (auto* label : findChildren<QLabel*>(QStringLiteral("notice"))) texts << label->text();
    return texts;
}

}  // namespace fremo::app
