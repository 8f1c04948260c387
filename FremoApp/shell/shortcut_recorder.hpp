// The emergency-break key combination: its value, the conversion of a key press into one, and the button on
// the settings page that records a new one.
#pragma once

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "FremoApp/model/emergency_break.hpp"

class QKeyEvent;

namespace fremo::shell {

// Key codes are the virtual key codes the stored combination uses (the full stop is 47); modifiers are the bits
// Command 0x100, Shift 0x200, Option 0x800, Control 0x1000. On this desktop Command is the Ctrl key, Control the
// Super key and Option the Alt key. A default-made combination is the emergency break's default.
using KeyCombination = app::GlobalShortcut;

namespace Keys {
constexpr std::uint32_t command = 0x100, shift = 0x200, option = 0x800, control = 0x1000;
constexpr std::uint32_t escape = 53;

// The virtual key code of a key press (from its hardware key, else from its Qt key), none when unknown.
std::optional<std::uint32_t> virtualKeyCode(const QKeyEvent& event);
// The 21 keys named by a symbol or word instead of their character.
std::optional<QString> keyName(std::uint32_t keyCode);
// The character the key gives without modifiers on a US layout, empty when none.
QString unmodifiedCharacter(std::uint32_t keyCode);
}  // namespace Keys

// The combination of a key press; none without Command, Option or Control, or for a key without a name.
std::optional<KeyCombination> combinationFromEvent(const QKeyEvent& event);
// The same from its parts (`qtModifiers` are Qt's keyboard modifiers).
std::optional<KeyCombination> combinationFrom(std::uint32_t keyCode, Qt::KeyboardModifiers qtModifiers);

// The recorder button. Clicking starts recording; while recording every key press in the application is
// swallowed, Escape stops, a usable combination is written and stops. It stops when it is hidden.
class ShortcutRecorder : public QPushButton {
    Q_OBJECT
public:
    using Read = std::function<KeyCombination()>;
    using Write = std::function<void(const KeyCombination&)>;
    ShortcutRecorder(Read read, Write write, QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    bool isRecording() const { return recording_; }
    void start();
    void stop();
    // Shows the current combination (after a change made elsewhere).
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Read read_;
    Write write_;
    bool recording_ = false;
    bool monitoring_ = false;
};

}  // namespace fremo::shell
