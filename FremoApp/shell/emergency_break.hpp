// What the shell needs of the emergency break, the system-wide key that stops a run: its combination (which
// the settings page records and restores) and the problem text when the combination cannot be registered.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "FremoApp/shell/shortcut_recorder.hpp"

namespace fremo::app {
class UserDefaults;
}

namespace fremo::shell {

class EmergencyBreakControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual KeyCombination shortcut() const = 0;
    // Storing a different combination registers the key again; an equal one changes nothing.
    virtual void setShortcut(const KeyCombination& combination) = 0;
    // Empty while the combination is registered.
    virtual QString problem() const = 0;

signals:
    void shortcutChanged();
    void problemChanged();
};

using EmergencyBreakFactory = std::function<std::unique_ptr<EmergencyBreakControl>(std::function<void()> onTrigger)>;

// The combination kept in the preference "emergencyBreakShortcut" ({"keyCode", "modifiers", "displayString"}
// as JSON data); the default when it is missing or does not read back.
KeyCombination storedEmergencyBreak(const app::UserDefaults& defaults);
void storeEmergencyBreak(app::UserDefaults& defaults, const KeyCombination& combination);

}  // namespace fremo::shell

namespace fremo::shell {

// Keeps the combination in the preferences and registers no key: the program's stand-in until the system-wide
// key registration is part of the model.
std::unique_ptr<EmergencyBreakControl> makeStoredEmergencyBreak(std::shared_ptr<app::UserDefaults> defaults);

}  // namespace fremo::shell
