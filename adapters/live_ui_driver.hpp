// The live UI driver: finds elements by label through accessibility, posts synthetic mouse and keyboard
// events, sizes the application's first window and presses its menu bar icon.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/runner/ports/ports.hpp"
#include "platform/desktop/desktop.hpp"

namespace fremo {

class LiveUIDriver final : public UIDriver {
public:
    // Blocks the calling thread for that many milliseconds.
    using Sleeper = std::function<void(int milliseconds)>;

    LiveUIDriver();
    LiveUIDriver(plat::DesktopServices services, Sleeper sleeper);

    // Key names to macOS virtual key codes (76 entries); "capslock" is known only as a held key.
    static const std::map<std::string, std::uint16_t>& keyCodes();
    static constexpr std::uint64_t commandMask = 0x100000;
    static constexpr std::uint64_t shiftMask = 0x20000;
    static constexpr std::uint64_t optionMask = 0x80000;
    static constexpr std::uint64_t controlMask = 0x40000;
    static constexpr std::uint64_t capsLockMask = 0x10000;
    static constexpr std::uint16_t capsLockKeyCode = 57;
    // No element's children are walked past this many.
    static constexpr std::size_t maxChildren = 10000;
    // Of an element that makes its children on demand (a list's rows, a sheet's cells), at most this many of those
    // on screen are walked.
    static constexpr std::size_t maxManagedChildren = 1000;

    // How many walks a search for a label or a listing of labels makes while elements leave questions unanswered.
    static constexpr int wholeWalkAttempts = 3;

    // The label attributes, in the order they are read.
    static const std::vector<std::string>& labelAttributes();

    void resizeWindow(std::int32_t pid, const WindowSize& size) override;
    std::optional<ElementFrame> locateElement(std::int32_t pid, const std::string& label) override;
    std::vector<std::string> allLabels(std::int32_t pid) override;
    void click(const Point2& at) override;
    void movePointer(const Frame& awayFrom) override;
    Point2 pointerPosition() override;
    void movePointer(const Point2& to) override;
    void doubleClick(const Point2& at) override;
    void typeText(const std::string& text) override;
    bool focusedElementAcceptsText(std::int32_t pid) override;
    void press(const KeyCombo& combo) override;
    bool ownsPoint(const Point2& point, std::int32_t pid) override;
    bool receivesKeys(std::int32_t pid) override;
    std::optional<Point2> clickMenuBarItem(std::int32_t pid) override;
    std::optional<std::string> unconfirmedClick() override { return unconfirmedClick_; }

    // The frame a maximized window gets: the usable area of the screen that holds the window's top-left corner.
    Frame usableArea(const plat::AXElement& window);

private:
    void bringToFront(std::int32_t pid);
    std::optional<std::string> text(const plat::AXElement& element, const std::string& attribute);
    std::vector<plat::AXElement> elements(const plat::AXElement& element, const std::string& attribute);
    std::vector<std::string> labels(const plat::AXElement& element);
    bool hasLabel(const plat::AXElement& element, const std::string& label);
    // A window a walk started from, with its frame when it has one.
    struct Window {
        plat::AXElement element;
        std::optional<Frame> frame;
    };
    // The element's frame when it is on screen: with a position and a size of some area, not wholly outside its
    // window (a toolkit may keep a hidden panel or page, still "showing", far off its window or of no size).
    std::optional<ElementFrame> frameOnScreen(const plat::AXElement& element, const Window& window);
    // Breadth-first over the application's windows and their descendants that are on screen; `visit` gets each
    // element with the window it belongs to, and returns true to stop. Whether every element asked answered in time.
    bool walk(std::int32_t pid, const std::function<bool(const plat::AXElement&, const Window&)>& visit);
    // The window `resizeWindow` sizes: the first of the application's accessible windows; without any (a program
    // that shows nothing to accessibility), the window a capture finds, through the window list.
    std::optional<plat::AXElement> windowToSize(std::int32_t pid);
    void place(const plat::AXElement& window, const Frame& frame);
    void setFullScreen(const plat::AXElement& window, bool on);
    void postMouse(plat::MouseEventType type, const Point2& at);
    void postClick(const Point2& at);
    // Input to a window whose manager paces its drawing waits until the window draws (see plat::Drawing): the window
    // at the point, else the focused one, is made to draw first. The window, when it is such a window.
    std::optional<std::int64_t> readyForInput(std::optional<Point2> at);
    // After a click into such a window: the window must draw again, or the click is not confirmed.
    void confirmClick(std::optional<std::int64_t> window);

    plat::DesktopServices services_;
    Sleeper sleep_;
    std::optional<std::string> unconfirmedClick_;
};

}  // namespace fremo
