// The emergency break: one desktop-wide key combination that stops a run (or ends a pick) whatever window is in
// front, and the combination itself as a stored value.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

// A key combination: the key's code on the Mac keyboard layout and the modifier bits, plus its text as the Mac
// writes it. Kept in these terms everywhere (stored value, recorder, warnings); only the hot-key backend translates
// it, and only the texts shown to the user name its keys as this desktop does.
struct GlobalShortcut {
    static constexpr std::uint32_t command = 0x100;
    static constexpr std::uint32_t shift = 0x200;
    static constexpr std::uint32_t option = 0x800;
    static constexpr std::uint32_t control = 0x1000;
    static constexpr std::uint32_t allModifiers = command | shift | option | control;
    static constexpr std::uint32_t largestKeyCode = 127;

    std::uint32_t keyCode = 47;
    std::uint32_t modifiers = command | shift | option;
    QString displayString = QStringLiteral("⌥⇧⌘.");

    bool operator==(const GlobalShortcut&) const = default;

    // The combination as this desktop names its keys: what every text shown to the user says.
    QString shownText() const;

    // The JSON object {"keyCode", "modifiers", "displayString"}; all three are required. None when the text is
    // not such an object or a value has the wrong type or range: a key code past the keyboard's, modifier bits
    // other than the four, no modifier at all (a bare key would be taken from every application), or an empty
    // display text.
    static std::optional<GlobalShortcut> fromJson(const QByteArray& json);
    QByteArray toJson() const;

    // The stored combination ("emergencyBreakShortcut", JSON as data); the default when missing or invalid.
    static GlobalShortcut emergencyBreak(const UserDefaults& defaults);
    static void setEmergencyBreak(UserDefaults& defaults, const GlobalShortcut& shortcut);
};

// The desktop's system-wide hot keys, one at a time. Presses reach the handler on the main thread.
class HotKeyBackend {
public:
    virtual ~HotKeyBackend() = default;
    // Installs the press handler; 0 on success, else a status code. The handler gets the hot key's signature and
    // id.
    virtual int install(std::function<void(std::uint32_t signature, std::uint32_t id)> handler) = 0;
    virtual void uninstall() = 0;
    // Registers the combination under the signature and id; false when it cannot be had (held by another client,
    // or a key this keyboard lacks).
    virtual bool registerHotKey(const GlobalShortcut& shortcut, std::uint32_t signature, std::uint32_t id) = 0;
    virtual void unregisterHotKey() = 0;
};

// The hot key on the X server of $DISPLAY: a key grab on the root window. Presses are read on the main thread.
std::unique_ptr<HotKeyBackend> makeX11HotKeyBackend();

class EmergencyBreak final : public QObject {
    Q_OBJECT

public:
    static constexpr std::uint32_t signature = 0x46524542;  // "FREB"
    static constexpr std::uint32_t hotKeyId = 1;

    // Installs the handler and registers the stored combination. The trigger runs on the main thread, never
    // inside the backend's handler.
    EmergencyBreak(std::function<void()> onTrigger, std::shared_ptr<UserDefaults> defaults,
                   std::unique_ptr<HotKeyBackend> backend, QObject* parent = nullptr);
    ~EmergencyBreak() override;

    const GlobalShortcut& shortcut() const { return shortcut_; }
    // An equal combination changes nothing; another one is stored, saved and registered instead.
    void setShortcut(const GlobalShortcut& shortcut);
    // None while the hot key is registered; otherwise why it is not.
    const std::optional<QString>& problem() const { return problem_; }

    // The instance the presses reach: the latest one made, while it lives.
    static EmergencyBreak* target();

signals:
    void shortcutChanged();
    void problemChanged();

private:
    void registerHotKey();
    void pressed(std::uint32_t signature, std::uint32_t id);

    GlobalShortcut shortcut_;
    std::optional<QString> problem_;
    bool handlerInstalled_ = false;
    bool hotKeyRegistered_ = false;
    std::function<void()> onTrigger_;
    std::shared_ptr<UserDefaults> defaults_;
    std::unique_ptr<HotKeyBackend> backend_;
};

}  // namespace fremo::app
