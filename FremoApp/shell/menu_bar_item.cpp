#include "FremoApp/shell/menu_bar_item.hpp"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/shell/texts.hpp"

namespace fremo::shell {

namespace {

constexpr int kSide = 18;
// The window the tray item lives in carries this title; the screen capturer leaves it out of display captures.
const QString kItemTitle = QStringLiteral("FremoStatusItem");

QPixmap basePixmap(const QString& resourcesPath, qreal dpr) {
    const QSize size(kSide, kSide);
    for (const QString& name : {QStringLiteral("MenuBarIcon.svg"), QStringLiteral("MenuBarIcon.png")}) {
        const QString path = resourcesPath.isEmpty() ? QString() : QDir(resourcesPath).filePath(name);
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            const QIcon icon(path);
            QPixmap pm = icon.pixmap(size, dpr);
            if (!pm.isNull()) return pm;
        }
    }
    QPixmap pm = look::Symbols::pixmap(QStringLiteral("figure.stand"), size,
                                       QApplication::palette().color(QPalette::WindowText), dpr);
    return pm;
}

}  // namespace

TrayStatusItem::TrayStatusItem(QObject* parent) : StatusItem(parent) {
    connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) emit clicked(false);
        if (reason == QSystemTrayIcon::Context) emit clicked(true);
    });
}

void TrayStatusItem::setIcon(const QIcon& icon) { tray_.setIcon(icon); }
void TrayStatusItem::setToolTip(const QString& tip) { tray_.setToolTip(tip); }

void TrayStatusItem::setVisible(bool visible) {
    tray_.setVisible(visible);
    if (visible) nameTrayWindow();
}

bool TrayStatusItem::isVisible() const { return tray_.isVisible(); }

void TrayStatusItem::popUp(QMenu& menu) {
    const QRect geometry = tray_.geometry();
    menu.exec(geometry.isValid() ? geometry.bottomLeft() : QCursor::pos());
}

void TrayStatusItem::nameTrayWindow() {
    // On X11 the tray item is a small window of our own; give it the name the capturer looks for.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->metaObject()->className() == QByteArray("QSystemTrayIconSys")) widget->setWindowTitle(kItemTitle);
}

MenuBarController::MenuBarController(app::AppModel& model, Actions actions, ItemFactory makeItem, QObject* parent)
    : QObject(parent), model_(model), actions_(std::move(actions)), makeItem_(std::move(makeItem)) {}

MenuBarController::~MenuBarController() = default;

QIcon MenuBarController::icon(const QString& resourcesPath) {
    QIcon icon;
    for (qreal dpr : {1.0, 2.0}) icon.addPixmap(basePixmap(resourcesPath, dpr));
    return icon;
}

QIcon MenuBarController::runningIcon(const QString& resourcesPath) {
    QIcon icon;
    for (qreal dpr : {1.0, 2.0}) {
        QPixmap pm = basePixmap(resourcesPath, dpr);
        QPainter painter(&pm);
        painter.setRenderHint(QPainter::Antialiasing);
        const double d = 0.42 * kSide;
        painter.setPen(Qt::NoPen);
        painter.setBrush(look::Palette::current().accent);
        painter.drawEllipse(QRectF(kSide - d, kSide - d, d, d));
        painter.end();
        icon.addPixmap(pm);
    }
    return icon;
}

void MenuBarController::show() {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (item_) return;
    item_ = makeItem_ ? makeItem_() : nullptr;
    if (!item_) return;
    item_->setIcon(icon(resourcesPath_));
    item_->setToolTip(QStringLiteral("Fremo"));
    connect(item_.get(), &StatusItem::clicked, this, &MenuBarController::statusItemClicked);
    menu_ = std::make_unique<QMenu>();
    item_->setVisible(true);
    // The symbol takes the text colour of the appearance shown.
    look::onAppearanceChange(this, [this] { setRunning(model_.isRunning()); });
}

void MenuBarController::setRunning(bool running) {
    if (!item_) return;
    item_->setIcon(running ? runningIcon(resourcesPath_) : icon(resourcesPath_));
    item_->setToolTip(running ? text("shell.status.running") : QStringLiteral("Fremo"));
}

void MenuBarController::setVisible(bool visible) {
    if (item_) item_->setVisible(visible);
}

void MenuBarController::statusItemClicked(bool rightClick) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (model_.isRunning() && !rightClick) {
        model_.stop();
        return;
    }
    if (!menu_ || !item_) return;
    menuNeedsUpdate();
    item_->popUp(*menu_);
}

void MenuBarController::menuNeedsUpdate() {
    if (!menu_) return;
    menu_->clear();
    auto add = [this](const QString& title, std::function<void()> action, bool enabled = true) {
        QAction* item = menu_->addAction(title);
        item->setEnabled(enabled);
        connect(item, &QAction::triggered, this, [action] {
            if (action) action();
        });
        return item;
    };
    if (model_.isRunning()) {
        add(text("shell.status.stop"), [this] { model_.stop(); });
    } else {
        add(text("shell.status.runAll"), [this] { model_.run(std::nullopt); },
            !model_.fileURL().isEmpty() && model_.diagnostics().empty());
    }
    menu_->addSeparator();
    add(text("shell.status.showFremo"), actions_.openMainWindow);
    add(text("shell.menu.settings"), actions_.showSettings)->setShortcut(QKeySequence(QStringLiteral("Ctrl+,")));
    add(text("shell.menu.about"), actions_.showAbout);
    add(text("shell.menu.checkForUpdates"), actions_.checkForUpdates);
    menu_->addSeparator();
    add(text("shell.menu.quit"), actions_.quit)->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
}

}  // namespace fremo::shell
