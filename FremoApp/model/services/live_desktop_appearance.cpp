// Where the desktop's own light-or-dark setting is read and watched: the setting the whole-desktop appearance switch
// changes on this desktop (see adapters/live_system_appearance.hpp), and the signal or event that tells of its
// changes.
#include <QObject>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "FremoApp/model/services/desktop_appearance.hpp"
#include "adapters/live_system_appearance.hpp"
#include "platform/system/desktop_look.hpp"

namespace fremo::app {

namespace {

// Relays a D-Bus signal to a function.
class SignalRelay final : public QObject {
    Q_OBJECT
public:
    SignalRelay(std::function<void()> changed, QObject* parent) : QObject(parent), changed_(std::move(changed)) {}
public slots:
    void relay() { changed_(); }

private:
    std::function<void()> changed_;
};

// The XSETTINGS manager's settings, watched on a display connection of its own: a change of its settings property,
// a new manager taking the selection, the manager's window going.
class XSettingsWatch final : public QObject {
public:
    XSettingsWatch(std::function<void()> changed, QObject* parent)
        : QObject(parent), changed_(std::move(changed)) {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return;
        int screenNumber = 0;
        connection_ = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection_)) return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        if (!screens.rem) return;
        root_ = screens.data->root;
        selection_ = atom("_XSETTINGS_S" + std::to_string(screenNumber));
        settings_ = atom("_XSETTINGS_SETTINGS");
        managerMessage_ = atom("MANAGER");
        // A new manager announces itself to the root window's structure watchers.
        const std::uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootMask);
        watchManager();
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readEvents(); });
    }
    ~XSettingsWatch() override {
        notifier_.reset();
        if (connection_) xcb_disconnect(connection_);
    }

private:
    xcb_atom_t atom(const std::string& name) {
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return value;
    }

    void watchManager() {
        auto* reply = xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection_),
                                                    nullptr);
        manager_ = reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
        std::free(reply);
        if (manager_ != XCB_WINDOW_NONE) {
            const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection_, manager_, XCB_CW_EVENT_MASK, &mask);
        }
        xcb_flush(connection_);
    }

    void readEvents() {
        bool changed = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            switch (event->response_type & 0x7f) {
                case XCB_PROPERTY_NOTIFY: {
                    const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                    changed = changed || (property->window == manager_ && property->atom == settings_);
                    break;
                }
                case XCB_CLIENT_MESSAGE: {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    if (message->type == managerMessage_ && message->data.data32[1] == selection_) {
                        watchManager();
                        changed = true;
                    }
                    break;
                }
                case XCB_DESTROY_NOTIFY:
                    if (reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == manager_) {
                        watchManager();
                        changed = true;
                    }
                    break;
                default: break;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) notifier_->setEnabled(false);
        if (changed) changed_();
    }

    std::function<void()> changed_;
    xcb_connection_t* connection_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_window_t manager_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t settings_ = XCB_ATOM_NONE;
    xcb_atom_t managerMessage_ = XCB_ATOM_NONE;
};

}  // namespace

DesktopAppearance::Sources DesktopAppearance::liveSources() {
    Sources sources;
    sources.bus = [] { return QDBusConnection::sessionBus(); };
    sources.readDesktopSetting = []() -> std::optional<Appearance> {
        for (const auto& setting : LiveSystemAppearance::liveDesktopSettings().first)
            if (const auto value = setting->read()) return fromDesktopSetting(*value);
        return std::nullopt;
    };
    sources.watchDesktopSetting = [](QObject* owner, std::function<void()> changed) {
        QDBusConnection watched = QDBusConnection::sessionBus();
        if (plat::currentDesktopIsGnomeLike()) {
            // GSettings writes through dconf, whose writer tells of every changed key.
            watched.connect(QString(), QStringLiteral("/ca/desrt/dconf/Writer/user"),
                            QStringLiteral("ca.desrt.dconf.Writer"), QStringLiteral("Notify"),
                            new SignalRelay(std::move(changed), owner), SLOT(relay()));
        } else if (plat::currentDesktopIsKde()) {
            // KConfig tells of a changed kdeglobals when a colour scheme is applied.
            watched.connect(QString(), QStringLiteral("/kdeglobals"), QStringLiteral("org.kde.kconfig.notify"),
                            QStringLiteral("ConfigChanged"), new SignalRelay(std::move(changed), owner),
                            SLOT(relay()));
        } else {
            new XSettingsWatch(std::move(changed), owner);
        }
    };
    return sources;
}

}  // namespace fremo::app

#include "live_desktop_appearance.moc"
