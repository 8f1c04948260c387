#include "adapters/live_ui_driver.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <set>
#include <thread>

#include "adapters/live_window_locator.hpp"
#include "core/language/text.hpp"

namespace fremo {

namespace {

std::optional<plat::Point> pointValue(const std::optional<plat::AXValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* p = std::get_if<plat::Point>(&*value)) return *p;
    return std::nullopt;
}

std::optional<plat::Size> sizeValue(const std::optional<plat::AXValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* s = std::get_if<plat::Size>(&*value)) return *s;
    return std::nullopt;
}

std::optional<bool> boolValue(const std::optional<plat::AXValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* b = std::get_if<bool>(&*value)) return *b;
    return std::nullopt;
}

std::optional<plat::AXElement> elementValue(const std::optional<plat::AXValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* e = std::get_if<plat::AXElement>(&*value); e && *e) return *e;
    return std::nullopt;
}

}  // namespace

LiveUIDriver::LiveUIDriver()
    : LiveUIDriver(plat::DesktopServices::live(),
                   [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

LiveUIDriver::LiveUIDriver(plat::DesktopServices services, Sleeper sleeper)
    : services_(std::move(services)), sleep_(std::move(sleeper)) {}

const std::map<std::string, std::uint16_t>& LiveUIDriver::keyCodes() {
    static const std::map<std::string, std::uint16_t> codes = {
        {"a", 0},      {"s", 1},      {"d", 2},       {"f", 3},       {"h", 4},      {"g", 5},      {"z", 6},
        {"x", 7},      {"c", 8},      {"v", 9},       {"b", 11},      {"q", 12},     {"w", 13},     {"e", 14},
        {"r", 15},     {"y", 16},     {"t", 17},      {"o", 31},      {"u", 32},     {"i", 34},     {"p", 35},
        {"l", 37},     {"j", 38},     {"k", 40},      {"n", 45},      {"m", 46},     {"1", 18},     {"2", 19},
        {"3", 20},     {"4", 21},     {"6", 22},      {"5", 23},      {"9", 25},     {"7", 26},     {"8", 28},
        {"0", 29},     {",", 43},     {".", 47},      {"/", 44},      {"`", 50},     {"-", 27},     {"=", 24},
        {"[", 33},     {"]", 30},     {"\\", 42},     {";", 41},      {"'", 39},     {"return", 36}, {"tab", 48},
        {"space", 49}, {"delete", 51}, {"escape", 53}, {"up", 126},    {"down", 125}, {"left", 123}, {"right", 124},
        {"f1", 122},   {"f2", 120},   {"f3", 99},     {"f4", 118},    {"f5", 96},    {"f6", 97},    {"f7", 98},
        {"f8", 100},   {"f9", 101},   {"f10", 109},   {"f11", 103},   {"f12", 111},  {"f13", 105},  {"f14", 107},
        {"f15", 113},  {"f16", 106},  {"f17", 64},    {"f18", 79},    {"f19", 80},   {"f20", 90},
    };
    return codes;
}

const std::vector<std::string>& LiveUIDriver::labelAttributes() {
    static const std::vector<std::string> names = {"AXTitle",           "AXValue",     "AXDescription", "AXHelp",
                                                   "AXPlaceholderValue", "AXIdentifier"};
    return names;
}

// ---- Common steps ----------------------------------------------------------------------------------------

void LiveUIDriver::bringToFront(std::int32_t pid) {
    if (services_.applications && services_.applications->exists(pid)) services_.applications->activate(pid);
    sleep_(300);
}

std::optional<std::string> LiveUIDriver::text(const plat::AXElement& element, const std::string& attribute) {
    auto value = services_.accessibility->copyAttribute(element, attribute);
    if (!value) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&*value)) return *s;
    return std::nullopt;
}

std::vector<plat::AXElement> LiveUIDriver::elements(const plat::AXElement& element, const std::string& attribute) {
    auto value = services_.accessibility->copyAttribute(element, attribute);
    if (!value) return {};
    if (const auto* list = std::get_if<std::vector<plat::AXElement>>(&*value)) return *list;
    return {};
}

std::vector<std::string> LiveUIDriver::labels(const plat::AXElement& element) {
    std::vector<std::string> result;
    for (const std::string& attribute : labelAttributes()) {
        auto value = text(element, attribute);
        if (value && !value->empty()) result.push_back(*value);
    }
    return result;
}

// Whether the element's labels contain the label; reads the attributes in order and stops at a match.
bool LiveUIDriver::hasLabel(const plat::AXElement& element, const std::string& label) {
    for (const std::string& attribute : labelAttributes()) {
        auto value = text(element, attribute);
        if (value && !value->empty() && *value == label) return true;
    }
    return false;
}

// Only what is on screen is walked, as macOS leaves hidden views out of its tree: an element that is not showing
// is skipped with everything under it. An element that manages its descendants (made on demand, possibly two
// thousand million cells) has only its children on screen walked, the first `maxManagedChildren` of them (a list's
// rows); no other element's children past the first `maxChildren` are.
bool LiveUIDriver::walk(std::int32_t pid, const std::function<bool(const plat::AXElement&, const Window&)>& visit) {
    if (!services_.accessibility) return true;
    const std::uint64_t unanswered = services_.accessibility->unansweredCalls();
    const auto whole = [&] { return services_.accessibility->unansweredCalls() == unanswered; };
    plat::AXElement app = services_.accessibility->application(pid);
    std::vector<std::shared_ptr<const Window>> windows;
    std::deque<std::pair<plat::AXElement, const Window*>> queue;
    for (auto& element : elements(app, "AXWindows")) {
        auto window = std::make_shared<Window>();
        window->element = element;
        auto position = pointValue(services_.accessibility->copyAttribute(element, "AXPosition"));
        auto size = sizeValue(services_.accessibility->copyAttribute(element, "AXSize"));
        if (position && size) window->frame = Frame{{position->x, position->y}, {size->width, size->height}};
        windows.push_back(window);
        queue.emplace_back(element, window.get());
    }
    while (!queue.empty()) {
        auto [element, window] = std::move(queue.front());
        queue.pop_front();
        if (!boolValue(services_.accessibility->copyAttribute(element, "AXShowing")).value_or(true)) continue;
        if (visit(element, *window)) return whole();
        const bool managed =
            boolValue(services_.accessibility->copyAttribute(element, "AXManagesDescendants")).value_or(false);
        std::vector<plat::AXElement> children = elements(element, managed ? "AXVisibleChildren" : "AXChildren");
        if (const std::size_t limit = managed ? maxManagedChildren : maxChildren; children.size() > limit)
            children.resize(limit);
        for (auto& child : children) queue.emplace_back(std::move(child), window);
    }
    return whole();
}

void LiveUIDriver::postMouse(plat::MouseEventType type, const Point2& at) {
    if (services_.events) services_.events->postMouse(type, {at.x, at.y});
}

void LiveUIDriver::postClick(const Point2& at) {
    if (services_.events) services_.events->postClick({at.x, at.y});
}

// ---- Elements ------------------------------------------------------------------------------------------

std::optional<ElementFrame> LiveUIDriver::frameOnScreen(const plat::AXElement& element, const Window& window) {
    auto position = pointValue(services_.accessibility->copyAttribute(element, "AXPosition"));
    auto size = sizeValue(services_.accessibility->copyAttribute(element, "AXSize"));
    if (!position || !size || !(size->width > 0) || !(size->height > 0)) return std::nullopt;
    if (window.frame) {
        const Frame& w = *window.frame;
        const bool apart = position->x >= w.origin.x + w.size.width || position->y >= w.origin.y + w.size.height ||
                           position->x + size->width <= w.origin.x || position->y + size->height <= w.origin.y;
        if (apart) return std::nullopt;
    }
    return ElementFrame{{position->x, position->y}, {size->width, size->height}};
}

// The first element on screen with the label, breadth first. A window's own title is the weakest label: it matches
// only when nothing inside that window does (a menu "Terminal" in the window titled "Terminal" is meant). Such a
// window still comes before any element of the other windows.
std::optional<ElementFrame> LiveUIDriver::locateElement(std::int32_t pid, const std::string& label) {
    bringToFront(pid);
    // A window that has not drawn since it was resized still answers the places of its old layout (GTK 4 lays out
    // only when it draws): it draws first, so that a click goes where the element is now.
    readyForInput(std::nullopt);
    // A match that is not on screen cannot be clicked or framed, and the walk goes on to the next one.
    struct TitleMatch {
        const Window* window;
        ElementFrame frame;
        bool inside = false;  // something inside the window has the label too
    };
    // A walk that some element did not answer in time may have missed the label: it is not "not there" until a
    // whole walk says so.
    for (int attempt = 1;; ++attempt) {
        std::vector<TitleMatch> titles;
        std::optional<ElementFrame> inner;
        const bool whole = walk(pid, [&](const plat::AXElement& element, const Window& window) {
            if (!hasLabel(element, label)) return false;
            auto frame = frameOnScreen(element, window);
            if (!frame) return false;
            if (element == window.element) {
                titles.push_back({&window, *frame});
                return false;
            }
            for (TitleMatch& title : titles) title.inside = title.inside || title.window == &window;
            if (!inner) inner = frame;
            // Windows come first in the walk: once each window whose title matched has a match inside, the first
            // match inside is the answer.
            return std::all_of(titles.begin(), titles.end(), [](const TitleMatch& t) { return t.inside; });
        });
        for (const TitleMatch& title : titles) {
            if (!title.inside) return title.frame;
        }
        if (inner || whole || attempt == wholeWalkAttempts) return inner;
    }
}

// The labels a step can use: those of elements on screen, as locateElement finds them. A label of an element that
// is not (a page behind another, kept at no size) is left out, so that neither the pick list nor a failure's
// "labels seen" offers one that no click or wait would ever find. A walk that some element did not answer in time is
// made again; where none is whole, what every walk saw is the answer.
std::vector<std::string> LiveUIDriver::allLabels(std::int32_t pid) {
    bringToFront(pid);
    std::set<std::string> seen;
    for (int attempt = 1; attempt <= wholeWalkAttempts; ++attempt) {
        std::set<std::string> all;
        const bool whole = walk(pid, [&](const plat::AXElement& element, const Window& window) {
            std::vector<std::string> found = labels(element);
            if (found.empty() || !frameOnScreen(element, window)) return false;
            for (std::string& label : found) all.insert(std::move(label));
            return false;
        });
        if (whole) return {all.begin(), all.end()};
        seen.merge(all);
    }
    return {seen.begin(), seen.end()};
}

// ---- Pointer ---------------------------------------------------------------------------------------------

std::optional<std::int64_t> LiveUIDriver::readyForInput(std::optional<Point2> at) {
    if (!services_.drawing) return std::nullopt;
    std::optional<plat::Point> point;
    if (at) point = plat::Point{at->x, at->y};
    auto window = services_.drawing->pacedWindow(point);
    if (window) services_.drawing->drawOnce(*window);
    return window;
}

void LiveUIDriver::confirmClick(std::optional<std::int64_t> window) {
    unconfirmedClick_.reset();
    if (window && !services_.drawing->drawOnce(*window))
        unconfirmedClick_ = "the app's window stopped drawing, so a picture would not show what the click did";
}

// A press and its release go to the application together (see plat::Events::postClick): GTK 4 lays out again whenever
// its window manager asks it to, many times a second under some managers, and then asks the server for the pointer;
// a button it finds up while it still holds the press cancels the click, although the release follows. The app then
// has a moment to take the click before anything else arrives (a text editor places its caret, and a key typed at
// once after the click would be lost).
void LiveUIDriver::click(const Point2& at) {
    const auto window = readyForInput(at);
    postClick(at);
    sleep_(50);
    confirmClick(window);
}

void LiveUIDriver::doubleClick(const Point2& at) {
    const auto window = readyForInput(at);
    postClick(at);
    sleep_(80);
    postClick(at);
    sleep_(50);
    confirmClick(window);
}

void LiveUIDriver::movePointer(const Frame& awayFrom) {
    plat::Rect display = services_.screens ? services_.screens->mainDisplayBounds().value_or(plat::Rect{})
                                           : plat::Rect{};
    plat::Rect grown{awayFrom.origin.x - 20, awayFrom.origin.y - 20, awayFrom.size.width + 40,
                     awayFrom.size.height + 40};
    const plat::Point candidates[] = {
        {display.maxX() - 40, display.maxY() - 40},
        {display.minX() + 40, display.maxY() - 40},
        {display.maxX() - 40, display.minY() + 40},
        {display.minX() + 40, display.minY() + 40},
    };
    plat::Point target = candidates[3];
    for (const plat::Point& candidate : candidates) {
        if (!grown.contains(candidate)) {
            target = candidate;
            break;
        }
    }
    postMouse(plat::MouseEventType::mouseMoved, {target.x, target.y});
}

Point2 LiveUIDriver::pointerPosition() {
    if (!services_.events) return {0, 0};
    auto location = services_.events->currentLocation();
    if (!location) return {0, 0};
    return {location->x, location->y};
}

void LiveUIDriver::movePointer(const Point2& to) { postMouse(plat::MouseEventType::mouseMoved, to); }

// ---- Keyboard --------------------------------------------------------------------------------------------

void LiveUIDriver::typeText(const std::string& typed) {
    if (typed.empty() || !services_.events) return;
    readyForInput(std::nullopt);
    std::u32string scalars;
    for (std::size_t pos = 0; pos < typed.size();) scalars.push_back(text::decodeScalar(typed, pos));
    std::unique_ptr<plat::EventSource> source = services_.events->makePrivateSource(scalars);
    for (char32_t scalar : scalars) {
        std::u16string units;
        if (scalar >= 0x10000) {
            char32_t v = scalar - 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(scalar));
        }
        if (source) {
            services_.events->postUnicode(*source, true, units);
            services_.events->postUnicode(*source, false, units);
        }
        sleep_(15);
    }
}

void LiveUIDriver::press(const KeyCombo& combo) {
    const auto& codes = keyCodes();
    auto key = codes.find(text::lowercased(combo.key));
    if (key == codes.end()) return;

    std::uint64_t flags = 0;
    for (KeyCombo::Modifier modifier : combo.modifiers) {
        switch (modifier) {
        case KeyCombo::Modifier::command:
            flags |= commandMask;
            break;
        case KeyCombo::Modifier::shift:
            flags |= shiftMask;
            break;
        case KeyCombo::Modifier::option:
            flags |= optionMask;
            break;
        case KeyCombo::Modifier::control:
            flags |= controlMask;
            break;
        }
    }
    plat::Events* events = services_.events.get();
    auto post = [&](auto&& action) {
        if (events) action(*events);
    };
    readyForInput(std::nullopt);

    for (const std::string& held : combo.held) {
        if (held == "capslock") {
            post([](plat::Events& e) { e.postFlagsChanged(capsLockKeyCode, capsLockMask); });
        } else if (auto code = codes.find(held); code != codes.end()) {
            post([&](plat::Events& e) { e.postKey(code->second, true, std::nullopt); });
        }
    }
    sleep_(50);
    post([&](plat::Events& e) { e.postKey(key->second, true, flags); });
    sleep_(50);
    post([&](plat::Events& e) { e.postKey(key->second, false, flags); });
    sleep_(50);
    for (auto it = combo.held.rbegin(); it != combo.held.rend(); ++it) {
        if (*it == "capslock") {
            post([](plat::Events& e) { e.postFlagsChanged(capsLockKeyCode, 0); });
        } else if (auto code = codes.find(*it); code != codes.end()) {
            post([&](plat::Events& e) { e.postKey(code->second, false, std::nullopt); });
        }
    }
    sleep_(50);
    if (flags != 0) post([](plat::Events& e) { e.postFlagsChanged(0, 0); });
}

// ---- Questions -------------------------------------------------------------------------------------------

bool LiveUIDriver::ownsPoint(const Point2& point, std::int32_t pid) {
    if (!services_.accessibility) return false;
    plat::AXElement system = services_.accessibility->systemWide();
    auto element = services_.accessibility->elementAtPosition(system, static_cast<float>(point.x),
                                                              static_cast<float>(point.y));
    if (!element) return false;
    auto owner = services_.accessibility->pid(*element);
    return owner && *owner == pid;
}

bool LiveUIDriver::receivesKeys(std::int32_t pid) {
    if (!services_.accessibility) return false;
    auto app = elementValue(
        services_.accessibility->copyAttribute(services_.accessibility->systemWide(), "AXFocusedApplication"));
    if (!app) return false;
    auto owner = services_.accessibility->pid(*app);
    return owner && *owner == pid;
}

// The focused element takes text when its value can be set. Without such an element (a terminal, which
// accessibility does not call editable, or a program that shows nothing to accessibility), keys still reach the
// application when its window has the keyboard focus, as `press` relies on.
bool LiveUIDriver::focusedElementAcceptsText(std::int32_t pid) {
    bringToFront(pid);
    if (!services_.accessibility) return false;
    plat::AXElement app = services_.accessibility->application(pid);
    if (auto focused = elementValue(services_.accessibility->copyAttribute(app, "AXFocusedUIElement"))) {
        auto settable = services_.accessibility->isAttributeSettable(*focused, "AXValue");
        if (settable && *settable) return true;
    }
    return receivesKeys(pid);
}

std::optional<Point2> LiveUIDriver::clickMenuBarItem(std::int32_t pid) {
    bringToFront(pid);
    if (!services_.accessibility) return std::nullopt;
    plat::AXElement app = services_.accessibility->application(pid);
    auto extras = elementValue(services_.accessibility->copyAttribute(app, "AXExtrasMenuBar"));
    if (!extras) return std::nullopt;
    std::vector<plat::AXElement> items = elements(*extras, "AXChildren");
    if (items.empty()) return std::nullopt;
    auto position = pointValue(services_.accessibility->copyAttribute(items.front(), "AXPosition"));
    if (!position) return std::nullopt;
    services_.accessibility->performAction(items.front(), "AXPress");
    return Point2{position->x, position->y};
}

// ---- Windows ---------------------------------------------------------------------------------------------

void LiveUIDriver::resizeWindow(std::int32_t pid, const WindowSize& size) {
    bringToFront(pid);
    if (!services_.accessibility) return;
    auto window = windowToSize(pid);
    if (!window) return;
    if (const auto* points = std::get_if<WindowSize::Points>(&size.value)) {
        setFullScreen(*window, false);
        place(*window, Frame{{80, 80}, points->size});
    } else if (std::holds_alternative<WindowSize::Maximized>(size.value)) {
        setFullScreen(*window, false);
        place(*window, usableArea(*window));
    } else {
        setFullScreen(*window, true);
    }
}

std::optional<plat::AXElement> LiveUIDriver::windowToSize(std::int32_t pid) {
    plat::AXElement app = services_.accessibility->application(pid);
    std::vector<plat::AXElement> windows = elements(app, "AXWindows");
    if (!windows.empty()) return windows.front();
    auto window = LiveWindowLocator(services_.windowList).window(pid, std::nullopt);
    if (!window) return std::nullopt;
    return services_.accessibility->windowElement(window->id);
}

// The position first, then the size. A manager may keep a window that does not fit at its old size from the place
// asked for (mutter moves it up so that it stays on the screen): once it has its size, it is asked for the place
// again.
void LiveUIDriver::place(const plat::AXElement& window, const Frame& frame) {
    const plat::Point origin{frame.origin.x, frame.origin.y};
    services_.accessibility->setAttribute(window, "AXPosition", origin);
    services_.accessibility->setAttribute(window, "AXSize", plat::Size{frame.size.width, frame.size.height});
    const auto placed = pointValue(services_.accessibility->copyAttribute(window, "AXPosition"));
    if (placed && (std::abs(placed->x - origin.x) >= 0.5 || std::abs(placed->y - origin.y) >= 0.5))
        services_.accessibility->setAttribute(window, "AXPosition", origin);
}

Frame LiveUIDriver::usableArea(const plat::AXElement& window) {
    std::vector<plat::ScreenInfo> screens =
        services_.screens ? services_.screens->screens() : std::vector<plat::ScreenInfo>{};
    double primaryHeight = screens.empty() ? 0 : screens.front().frame.height;
    plat::Point test{1, primaryHeight - 1};
    if (services_.accessibility) {
        if (auto position = pointValue(services_.accessibility->copyAttribute(window, "AXPosition"))) {
            test = {position->x + 1, primaryHeight - position->y - 1};
        }
    }
    std::optional<plat::ScreenInfo> chosen;
    for (const plat::ScreenInfo& screen : screens) {
        if (screen.frame.contains(test)) {
            chosen = screen;
            break;
        }
    }
    if (!chosen && services_.screens) chosen = services_.screens->mainScreen();
    if (!chosen) return Frame{{0, 0}, {1280, 800}};
    const plat::Rect& visible = chosen->visibleFrame;
    return Frame{{visible.minX(), primaryHeight - visible.maxY()}, {visible.width, visible.height}};
}

void LiveUIDriver::setFullScreen(const plat::AXElement& window, bool on) {
    auto current = boolValue(services_.accessibility->copyAttribute(window, "AXFullScreen"));
    if (current.value_or(false) == on) return;
    services_.accessibility->setAttribute(window, "AXFullScreen", on);
    for (int read = 0; read < 50; ++read) {
        auto state = boolValue(services_.accessibility->copyAttribute(window, "AXFullScreen"));
        if (state) {
            if (*state != on) sleep_(100);
        } else if (on) {
            sleep_(100);
        }
    }
    sleep_(1000);
}

}  // namespace fremo
