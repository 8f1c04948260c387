// The desktop's light or dark appearance, which Fremo's own windows follow as a native program does: at start and
// whenever it changes. Where the desktop's settings portal answers (org.freedesktop.portal.Settings, the
// org.freedesktop.appearance namespace's color-scheme: 1 dark, 2 light), it decides, and its SettingChanged signal
// tells of changes. Where no portal answers, or it says the desktop has no preference (0), the desktop's own setting
// decides, the one the whole-desktop appearance switch changes (platform/system/desktop_look.hpp): GNOME's colour
// scheme, KDE's colour scheme or the XSETTINGS theme name, dark when its value names dark.
//
// Nothing here waits on the main thread unless asked to: the first answer is sought on a thread of the pool, and
// `waitForFirst` waits for it at most as long as it is told, so that a window can show the desktop's appearance in
// its first frame when the answer comes in time, and follow it as soon as it comes otherwise.
#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/language/model.hpp"

namespace fremo::app {

class DesktopAppearance final : public QObject {
    Q_OBJECT
public:
    struct Sources {
        // The bus the settings portal answers on, first asked for off the main thread (connecting to a bus waits
        // for its answer). Empty: no bus.
        std::function<QDBusConnection()> bus;
        // How long the portal may take to answer (it may have to start first).
        std::chrono::milliseconds portalLimit{2000};
        // The desktop's own setting now (called on a thread of the pool); none when this desktop has none.
        std::function<std::optional<Appearance>()> readDesktopSetting;
        // Starts watching the desktop's own setting: `changed` is called on the main thread when it may have
        // changed, for as long as `owner` lives. Empty: it is not watched.
        std::function<void(QObject* owner, std::function<void()> changed)> watchDesktopSetting;
    };
    // The session bus; GNOME's colour scheme (through gsettings, watched through dconf's signal) on GNOME-like
    // desktops, KDE's (its kdeglobals, watched through KConfig's signal) on KDE Plasma, the XSETTINGS theme name
    // (watched on a display connection of its own) elsewhere.
    static Sources liveSources();

    explicit DesktopAppearance(Sources sources, QObject* parent = nullptr);
    ~DesktopAppearance() override;

    // Asks for the appearance and starts listening for changes.
    void start();
    // Waits on this thread at most `limit` for the first answer, and takes it when it came: the appearance, none
    // when it did not come in time or the desktop does not say.
    std::optional<Appearance> waitForFirst(std::chrono::milliseconds limit);
    // The desktop's appearance as last known; none while unknown.
    std::optional<Appearance> current() const { return current_; }

    // What the portal's color-scheme value says: 1 dark, 2 light; none for no preference (0) and anything else.
    static std::optional<Appearance> fromColourScheme(const QVariant& value);
    // What a desktop setting's value says: dark when it names dark ("prefer-dark", "BreezeDark", "Adwaita-dark"),
    // else light.
    static Appearance fromDesktopSetting(const std::string& value);

signals:
    // The desktop's appearance is now this (told once for the first answer and on each change).
    void changed(Appearance appearance);

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    struct Answer;
    struct Pending;
    // Seeks an answer on the pool: the portal's (unless `desktopOnly`), then the desktop setting's.
    void seek(bool desktopOnly);
    void take(const Answer& answer, unsigned generation);
    // Asks the portal once more, with `method`, and takes the answer as a change it told.
    void askPortalAgain(const QString& method);
    void settle(std::optional<Appearance> appearance);

    Sources sources_;
    std::optional<Appearance> current_;
    bool portalDecides_ = false;
    bool started_ = false;
    bool listening_ = false;
    unsigned generation_ = 0;
    std::shared_ptr<Pending> first_;
};

}  // namespace fremo::app
