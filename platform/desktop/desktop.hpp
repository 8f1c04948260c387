// The desktop services the adapters reach: a thin layer shaped like the window-server, event, accessibility,
// screen and screen-capture calls that the adapters make, so that the adapters' algorithms stay as written and
// can be tested against fakes. The live implementations (X11, XTest, Composite, RandR, AT-SPI) are made by
// `DesktopServices::live()`.
//
// Geometry: global points with the origin at the top-left corner of the main display and y growing downward,
// except `ScreenInfo` frames, which are bottom-left based like AppKit's screen frames (y up from the bottom of
// the first screen). None of these calls throws unless it says so, and none ends the process: X and AT-SPI
// errors become absent values or false.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/runner/ports/values.hpp"

namespace fremo::plat {

struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    // Half-open containment, as Core Graphics tests a point against a rectangle.
    bool contains(Point p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

// ---- Window list -------------------------------------------------------------------------------------------

// One entry of the window list; a field the window server cannot tell is absent.
struct WindowEntry {
    std::optional<std::int64_t> number;
    std::optional<std::int32_t> ownerPid;
    std::optional<int> layer;
    std::optional<std::string> name;
    std::optional<Rect> bounds;  // top-left points, title bar included
};

enum WindowListOption : unsigned {
    windowListOnScreenOnly = 1,
    windowListExcludeDesktopElements = 16,
};

class WindowList {
public:
    virtual ~WindowList() = default;
    // The windows, front to back; none when the list cannot be had (no display).
    virtual std::optional<std::vector<WindowEntry>> copyWindowInfo(unsigned options) = 0;
};

// ---- Screens ---------------------------------------------------------------------------------------------

struct ScreenInfo {
    Rect frame;         // bottom-left based points
    Rect visibleFrame;  // the frame less the menu bar and docks, bottom-left based points
    double backingScaleFactor = 1.0;
};

class Screens {
public:
    virtual ~Screens() = default;
    // Every screen; the first is the one with the menu bar.
    virtual std::vector<ScreenInfo> screens() = 0;
    // The screen of the active window, else the first; none without screens.
    virtual std::optional<ScreenInfo> mainScreen() = 0;
    // The main display's bounds in top-left points: (0, 0, width, height); none without a display.
    virtual std::optional<Rect> mainDisplayBounds() = 0;
};

// ---- Running applications --------------------------------------------------------------------------------

class RunningApplications {
public:
    virtual ~RunningApplications() = default;
    // Whether a running application with this process id exists (one that shows a window).
    virtual bool exists(std::int32_t pid) = 0;
    // Asks for the application's front-most window to be activated; false when there is no such application.
    virtual bool activate(std::int32_t pid) = 0;
    // Whether any process of the application is connected to the display (has a window or could make one); none when
    // that cannot be told.
    virtual std::optional<bool> connectedToDisplay(std::int32_t) { return std::nullopt; }
    // Names the desktop's accessibility bus on the display's root window, where Qt 5 programs look for it (see
    // accessibility_bus.hpp); false when there is no bus to name or no display to name it on.
    virtual bool announceAccessibilityBus() { return false; }
};

// ---- Synthetic events ------------------------------------------------------------------------------------

enum class MouseEventType { leftMouseDown, leftMouseUp, mouseMoved };

// Event flag masks (Core Graphics values).
constexpr std::uint64_t flagMaskAlphaShift = 0x10000;
constexpr std::uint64_t flagMaskShift = 0x20000;
constexpr std::uint64_t flagMaskControl = 0x40000;
constexpr std::uint64_t flagMaskAlternate = 0x80000;
constexpr std::uint64_t flagMaskCommand = 0x100000;

// A private event source: keyboard state of its own, so that keys the user holds do not leak into typed
// text. Whatever it changed in the keyboard is put back when it is destroyed.
class EventSource {
public:
    virtual ~EventSource() = default;
};

class Events {
public:
    virtual ~Events() = default;
    // A left-button or mouse-moved event at the point, created without a source; false if it could not be made.
    virtual bool postMouse(MouseEventType type, Point at) = 0;
    // A left-button click at the point: its press and its release handed over at once, so that the application
    // reads the release together with the press. A toolkit that asks where the pointer is and which buttons are down
    // whenever it lays out (GTK 4 does, and acts on the answer before the events it has not handled yet) would
    // otherwise see the button up while the release is still to come, and drop the click.
    virtual bool postClick(Point at) = 0;
    // The pointer's location as a newly created event sees it; none when no event can be made.
    virtual std::optional<Point> currentLocation() = 0;
    // A key-down or key-up event with a macOS virtual key code. `flags` none leaves the flags as created.
    virtual bool postKey(std::uint16_t virtualKey, bool down, std::optional<std::uint64_t> flags) = 0;
    // A flags-changed event for the key (57 = caps lock) carrying exactly these flags.
    virtual bool postFlagsChanged(std::uint16_t virtualKey, std::uint64_t flags) = 0;
    // A private source for typing; `text` is what will be typed through it (a hint for preparing the keyboard).
    virtual std::unique_ptr<EventSource> makePrivateSource(const std::u32string& text) = 0;
    // A key event from the private source with key code 0, no flags and this UTF-16 string attached.
    virtual bool postUnicode(EventSource& source, bool down, const std::u16string& units) = 0;
};

// ---- Accessibility ---------------------------------------------------------------------------------------

// An accessibility element; what it refers to belongs to the implementation.
class AXElementRef {
public:
    virtual ~AXElementRef() = default;
};
using AXElement = std::shared_ptr<const AXElementRef>;

// An attribute value: text, a number, a boolean, a point, a size, an element or a list of elements.
using AXValue = std::variant<std::string, double, bool, Point, Size, AXElement, std::vector<AXElement>>;

// Besides the usual attributes, elements answer two booleans of this layer's own, which stand in for what macOS
// expresses by leaving hidden views out of its tree: "AXShowing" (false for an element that is not on screen, such
// as a hidden widget or a page behind another) and "AXManagesDescendants" (true for an element that makes its
// children on demand, such as a sheet of two thousand million cells). "AXChildren" never lists more than the first
// 10,000 children, and none of an element that manages its descendants. "AXVisibleChildren" lists the children on
// screen, those of an element that manages its descendants too (a list's rows, as a screen reader reads them; at
// most the first 1,000 are looked at).
class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Whether accessibility can be used at all (the bus is reachable).
    virtual bool isTrusted() = 0;
    virtual AXElement application(std::int32_t pid) = 0;
    virtual AXElement systemWide() = 0;
    // The attribute's value; none on any error or when it has no value.
    virtual std::optional<AXValue> copyAttribute(const AXElement& element, const std::string& name) = 0;
    // Whether the attribute can be set; none when the question fails.
    virtual std::optional<bool> isAttributeSettable(const AXElement& element, const std::string& name) = 0;
    virtual bool setAttribute(const AXElement& element, const std::string& name, const AXValue& value) = 0;
    virtual bool performAction(const AXElement& element, const std::string& action) = 0;
    // The element at the point (asked of the system-wide element); none when there is none or on error.
    virtual std::optional<AXElement> elementAtPosition(const AXElement& element, float x, float y) = 0;
    virtual std::optional<std::int32_t> pid(const AXElement& element) = 0;
    // An element standing for a window of the window list (by its number) where accessibility shows none of the
    // application's windows (a program that is not on the accessibility bus): it answers "AXPosition", "AXSize" and
    // "AXFullScreen", and takes them. None when there is no such window.
    virtual std::optional<AXElement> windowElement(std::int64_t windowNumber) = 0;
    // How many questions to applications have gone unanswered in time so far: a walk over elements during which this
    // grew saw only part of what is there.
    virtual std::uint64_t unansweredCalls() { return 0; }
};

// ---- Screen capture ------------------------------------------------------------------------------------

struct SCApplication {
    std::int32_t processID = 0;
    std::string bundleIdentifier;  // empty when the process has none
};

struct SCWindow {
    std::int64_t windowID = 0;
    Rect frame;  // top-left points
    std::optional<std::string> title;
    int windowLayer = 0;
    bool isOnScreen = true;
    std::optional<SCApplication> owningApplication;
};

struct SCDisplay {
    std::uint32_t displayID = 0;
    Rect frame;  // top-left points
    double width() const { return frame.width; }
    double height() const { return frame.height; }
};

struct SCShareableContent {
    std::vector<SCWindow> windows;  // front to back
    std::vector<SCDisplay> displays;
    std::vector<SCApplication> applications;
};

// A failure of the capture service, with its own description.
class CaptureServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ContentFilter {
    // A single window, independent of what covers it.
    struct DesktopIndependentWindow {
        SCWindow window;
    };
    // A display showing only these windows (over the desktop background).
    struct DisplayIncluding {
        SCDisplay display;
        std::vector<SCWindow> windows;
    };
    // A display showing everything but these windows.
    struct DisplayExcluding {
        SCDisplay display;
        std::vector<SCWindow> windows;
    };
    std::variant<DesktopIndependentWindow, DisplayIncluding, DisplayExcluding> value;
};

struct StreamConfiguration {
    int width = 0;  // pixels
    int height = 0;
    bool showsCursor = false;
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    // Throws CaptureServiceError.
    virtual SCShareableContent shareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly) = 0;
    // One picture through the filter, scaled to the configuration's size. Throws CaptureServiceError.
    virtual Bitmap captureImage(const ContentFilter& filter, const StreamConfiguration& configuration) = 0;
    // Whether a picture of a display shows all that is on it. XWayland beside a Wayland desktop shows only the
    // windows on XWayland: neither the desktop nor the windows of programs on Wayland.
    virtual bool seesWholeScreen() { return true; }
    // Whether a window's picture can show the frame the window manager draws around it, title bar included. KWin,
    // compositing, draws frames where X11 cannot see them; a window is then its client area alone.
    virtual bool seesFrames() { return true; }
};

// ---- Drawing ----------------------------------------------------------------------------------------------

// A compositing window manager that paces its windows' drawing (mutter and KWin send each window a message once
// its frame is on screen) lets such a window draw its next frame only after that message; GTK 4 also takes no
// pointer input in between. Headless mutter sends none for a window that appeared after another window went away,
// until something else on the screen changes: the window then neither draws nor takes clicks.
class Drawing {
public:
    virtual ~Drawing() = default;
    // The top-level window at the point (or, without a point, the one with the keyboard focus) when its manager
    // paces its drawing; none otherwise.
    virtual std::optional<std::int64_t> pacedWindow(std::optional<Point> at) = 0;
    // Asks the window to draw once and waits (at most about two seconds) until it has: when it does not, something
    // is shown on the screen for a moment, which makes the manager show a frame and lets the window go on. Whether
    // it drew (true when the window left the screen: destroyed, withdrawn or minimized).
    virtual bool drawOnce(std::int64_t window) = 0;
};

// ---- All of them -----------------------------------------------------------------------------------------

struct DesktopServices {
    std::shared_ptr<WindowList> windowList;
    std::shared_ptr<Screens> screens;
    std::shared_ptr<RunningApplications> applications;
    std::shared_ptr<Events> events;
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<ScreenCapture> capture;
    std::shared_ptr<Drawing> drawing;

    // The live services on this desktop (shared by every caller of the process). Never fails: without a
    // display every call answers none, false or an error.
    static const DesktopServices& live();
};

}  // namespace fremo::plat
