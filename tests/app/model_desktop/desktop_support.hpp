// Helpers of the model's desktop tests: waiting with events flowing, and the X server reached as another client
// would (XTest key presses, a key grab of its own). Xlib stays out of this header: its macros clash with Qt's.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.hpp"

namespace fremo::app {

template <typename Condition>
bool waitFor(Condition condition, int milliseconds = 5000) {
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline void pump(int milliseconds) { waitFor([] { return false; }, milliseconds); }

// Another client of the X server. Keys are named as X names them ("period", "Control_L", "Caps_Lock").
class OtherClient {
public:
    OtherClient();
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;
    bool connected() const { return display_ != nullptr; }

    // Holds the modifiers, taps the key, lets go (XTest).
    void press(const std::vector<std::string>& modifiers, const std::string& key);
    // Grabs the key with Control, Shift and Alt on the root window, as a program holding that combination would.
    void grabWithControlShiftAlt(const std::string& key);
    // A text property of a window (UTF8_STRING or STRING): none when the window does not carry it, empty when it is
    // not a text.
    std::optional<std::string> text(unsigned long window, const std::string& property);

private:
    void send(const std::string& key, bool down);
    void* display_;
};

}  // namespace fremo::app
