// The item in the desktop's tray: shows whether a run is in progress, stops a run with a left click, and
// otherwise opens a small menu (run all, show the window, settings, About, check for updates, quit).
#pragma once

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

namespace fremo::app {
class AppModel;
}

namespace fremo::shell {

// The tray slot, behind an interface: tests have no tray.
class StatusItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setIcon(const QIcon& icon) = 0;
    virtual void setToolTip(const QString& tip) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
    // Shows the menu at the item and returns when it closes.
    virtual void popUp(QMenu& menu) = 0;

signals:
    void clicked(bool rightClick);
};

class TrayStatusItem final : public StatusItem {
    Q_OBJECT
public:
    explicit TrayStatusItem(QObject* parent = nullptr);
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& tip) override;
    void setVisible(bool visible) override;
    bool isVisible() const override;
    void popUp(QMenu& menu) override;

private:
    void nameTrayWindow();
    QSystemTrayIcon tray_;
};

class MenuBarController : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openMainWindow;
        std::function<void()> showSettings;
        std::function<void()> checkForUpdates;
        std::function<void()> showAbout;
        std::function<void()> quit;
    };
    using ItemFactory = std::function<std::unique_ptr<StatusItem>()>;

    MenuBarController(app::AppModel& model, Actions actions, ItemFactory makeItem, QObject* parent = nullptr);
    ~MenuBarController() override;

    // Creates and shows the item; once.
    void show();
    void setRunning(bool running);
    void setVisible(bool visible);
    StatusItem* item() const { return item_.get(); }
    // The item was clicked.
    void statusItemClicked(bool rightClick);
    // Rebuilds the menu before it opens.
    void menuNeedsUpdate();
    QMenu* menu() const { return menu_.get(); }

    static QIcon icon(const QString& resourcesPath = {});
    static QIcon runningIcon(const QString& resourcesPath = {});
    void setResourcesPath(const QString& path) { resourcesPath_ = path; }

private:
    app::AppModel& model_;
    Actions actions_;
    ItemFactory makeItem_;
    std::unique_ptr<StatusItem> item_;
    std::unique_ptr<QMenu> menu_;
    QString resourcesPath_;
};

}  // namespace fremo::shell
