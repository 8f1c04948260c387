// Synthetic mouse and keyboard events through XTest.
//
// Keys arrive as macOS virtual key codes and flag masks; modifiers map as cmd -> Control, control -> Super,
// option -> Alt, shift -> Shift, so a combination triggers the shortcut that Linux toolkits bind for it. Keys
// and characters that have no keycode in the current keymap are bound to spare keycodes for as long as they
// are needed, and the keymap is put back afterwards.
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "platform/desktop/live.hpp"
#include "platform/desktop/x11_session.hpp"

namespace fremo::plat::x11 {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

void settle(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

KeySym keysymForVirtualKey(std::uint16_t code) {
    static const std::map<std::uint16_t, KeySym> table = {
        {0, XK_a},        {1, XK_s},          {2, XK_d},          {3, XK_f},         {4, XK_h},
        {5, XK_g},        {6, XK_z},          {7, XK_x},          {8, XK_c},         {9, XK_v},
        {11, XK_b},       {12, XK_q},         {13, XK_w},         {14, XK_e},        {15, XK_r},
        {16, XK_y},       {17, XK_t},         {31, XK_o},         {32, XK_u},        {34, XK_i},
        {35, XK_p},       {37, XK_l},         {38, XK_j},         {40, XK_k},        {45, XK_n},
        {46, XK_m},       {18, XK_1},         {19, XK_2},         {20, XK_3},        {21, XK_4},
        {22, XK_6},       {23, XK_5},         {25, XK_9},         {26, XK_7},        {28, XK_8},
        {29, XK_0},       {43, XK_comma},     {47, XK_period},    {44, XK_slash},    {50, XK_grave},
        {27, XK_minus},   {24, XK_equal},     {33, XK_bracketleft}, {30, XK_bracketright},
        {42, XK_backslash}, {41, XK_semicolon}, {39, XK_apostrophe}, {36, XK_Return}, {48, XK_Tab},
        {49, XK_space},   {51, XK_BackSpace}, {53, XK_Escape},    {126, XK_Up},      {125, XK_Down},
        {123, XK_Left},   {124, XK_Right},    {122, XK_F1},       {120, XK_F2},      {99, XK_F3},
        {118, XK_F4},     {96, XK_F5},        {97, XK_F6},        {98, XK_F7},       {100, XK_F8},
        {101, XK_F9},     {109, XK_F10},      {103, XK_F11},      {111, XK_F12},     {105, XK_F13},
        {107, XK_F14},    {113, XK_F15},      {106, XK_F16},      {64, XK_F17},      {79, XK_F18},
        {80, XK_F19},     {90, XK_F20},       {55, XK_Control_L}, {56, XK_Shift_L},  {58, XK_Alt_L},
        {59, XK_Super_L},
    };
    auto found = table.find(code);
    return found == table.end() ? NoSymbol : found->second;
}

KeySym keysymForCodePoint(char32_t cp) {
    switch (cp) {
    case U'\n':
    case U'\r':
        return XK_Return;
    case U'\t':
        return XK_Tab;
    case U'\b':
        return XK_BackSpace;
    case 0x1b:
        return XK_Escape;
    default:
        break;
    }
    if ((cp >= 0x20 && cp <= 0x7e) || (cp >= 0xa0 && cp <= 0xff)) return static_cast<KeySym>(cp);
    return static_cast<KeySym>(0x01000000UL + cp);
}

char32_t decodeUtf16(const std::u16string& units) {
    if (units.empty()) return 0;
    char16_t first = units[0];
    if (first >= 0xD800 && first <= 0xDBFF && units.size() >= 2) {
        char16_t second = units[1];
        if (second >= 0xDC00 && second <= 0xDFFF) {
            return 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (static_cast<char32_t>(second) - 0xDC00);
        }
    }
    return first;
}

// The keyboard map, and the spare keycodes (no symbols at all) that can be borrowed.
class Keymap {
public:
    bool load(Display* dpy) {
        XDisplayKeycodes(dpy, &min_, &max_);
        int count = max_ - min_ + 1;
        KeySym* syms = XGetKeyboardMapping(dpy, static_cast<KeyCode>(min_), count, &per_);
        if (!syms || per_ <= 0) return false;
        original_.assign(syms, syms + static_cast<std::size_t>(count) * per_);
        XFree(syms);
        current_ = original_;
        spares_.clear();
        for (int code = max_; code >= min_; --code) {
            bool empty = true;
            for (int level = 0; level < per_; ++level) empty = empty && at(original_, code, level) == NoSymbol;
            if (empty) spares_.push_back(static_cast<KeyCode>(code));
        }
        return true;
    }

    // The keycode producing the keysym at level 0 or 1 (level 1 needs Shift).
    std::optional<std::pair<KeyCode, bool>> find(KeySym sym) const {
        for (int level = 0; level < std::min(per_, 2); ++level) {
            for (int code = min_; code <= max_; ++code) {
                if (at(current_, code, level) == sym) return std::make_pair(static_cast<KeyCode>(code), level == 1);
            }
        }
        return std::nullopt;
    }

    const std::vector<KeyCode>& spares() const { return spares_; }

    // Writes these bindings (keycode -> keysym on both levels; NoSymbol frees it) in one request.
    void bind(Display* dpy, const std::map<KeyCode, KeySym>& bindings) {
        if (bindings.empty()) return;
        int first = bindings.begin()->first, last = bindings.rbegin()->first;
        for (const auto& [code, sym] : bindings) {
            for (int level = 0; level < per_; ++level) {
                at(current_, code, level) = (level < 2 && sym != NoSymbol) ? sym : NoSymbol;
            }
        }
        std::vector<KeySym> range(current_.begin() + static_cast<long>(first - min_) * per_,
                                  current_.begin() + static_cast<long>(last - min_ + 1) * per_);
        XChangeKeyboardMapping(dpy, first, per_, range.data(), last - first + 1);
        XSync(dpy, False);
    }

private:
    KeySym at(const std::vector<KeySym>& map, int code, int level) const {
        return map[static_cast<std::size_t>(code - min_) * per_ + level];
    }
    KeySym& at(std::vector<KeySym>& map, int code, int level) {
        return map[static_cast<std::size_t>(code - min_) * per_ + level];
    }

    int min_ = 8, max_ = 255, per_ = 0;
    std::vector<KeySym> original_, current_;
    std::vector<KeyCode> spares_;
};

class X11Events;

class TypingSource final : public EventSource {
public:
    TypingSource(X11Events& events, const std::u32string& text);
    ~TypingSource() override;

    bool post(bool down, char32_t cp);

private:
    X11Events& events_;
    std::vector<KeySym> missing_;         // keysyms without a keycode, in order of first use
    std::map<KeySym, KeyCode> bound_;     // borrowed keycodes now bound
    bool relock_ = false;
    bool shiftDown_ = false;
};

class X11Events final : public Events {
public:
    ~X11Events() override {
        // Keys bound for a press without modifiers stay bound until the end; give them back.
        Session& s = Session::shared();
        Lock guard(s.lock());
        if (Display* dpy = s.display(); dpy && dpy == xtestChecked_) {
            syncModifiers(dpy, 0);
            restoreBorrowed(dpy);
        }
    }

    bool postMouse(MouseEventType type, Point at) override {
        switch (type) {
        case MouseEventType::leftMouseDown:
            return postPointer(at, {true});
        case MouseEventType::leftMouseUp:
            return postPointer(at, {false});
        case MouseEventType::mouseMoved:
            break;
        }
        return postPointer(at, {});
    }

    // One request buffer: the server handles the press and the release one after the other, before any other
    // client's request, and sends both events to the application together.
    bool postClick(Point at) override { return postPointer(at, {true, false}); }

    std::optional<Point> currentLocation() override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        Display* dpy = s.display();
        if (!dpy) return std::nullopt;
        Window rootReturn = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(dpy, s.root(), &rootReturn, &child, &rx, &ry, &wx, &wy, &mask)) return std::nullopt;
        return s.toPoints(rx, ry);
    }

    bool postKey(std::uint16_t virtualKey, bool down, std::optional<std::uint64_t> flags) override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        Display* dpy = s.display();
        if (!dpy || !hasXTest(dpy)) return false;
        KeySym sym = keysymForVirtualKey(virtualKey);
        if (sym == NoSymbol) return false;
        if (flags) syncModifiers(dpy, *flags);
        auto code = keycode(dpy, sym);
        if (!code) return false;
        s.clearErrors();
        XTestFakeKeyEvent(dpy, *code, down ? True : False, CurrentTime);
        return s.synced();
    }

    bool postFlagsChanged(std::uint16_t virtualKey, std::uint64_t flags) override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        Display* dpy = s.display();
        if (!dpy || !hasXTest(dpy)) return false;
        s.clearErrors();
        if (virtualKey == 57 || flags == 0) {
            // Caps lock is a lock: switch it; an empty event also lets go of every modifier we hold.
            XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, (flags & flagMaskAlphaShift) ? LockMask : 0);
        }
        syncModifiers(dpy, flags);
        bool ok = s.synced();
        if (flags == 0) restoreBorrowed(dpy);
        return ok;
    }

    std::unique_ptr<EventSource> makePrivateSource(const std::u32string& text) override {
        return std::make_unique<TypingSource>(*this, text);
    }

    bool postUnicode(EventSource& source, bool down, const std::u16string& units) override {
        auto* typing = dynamic_cast<TypingSource*>(&source);
        if (!typing) return false;
        return typing->post(down, decodeUtf16(units));
    }

    // ---- used by TypingSource and the key paths ----

    // Moves the pointer to the point, then presses (true) or releases (false) the left button as listed, all sent
    // at once.
    bool postPointer(Point at, std::initializer_list<bool> presses) {
        Session& s = Session::shared();
        Lock guard(s.lock());
        Display* dpy = s.display();
        if (!dpy || !hasXTest(dpy)) return false;
        s.clearErrors();
        XTestFakeMotionEvent(dpy, -1, s.toPixelX(at.x), s.toPixelY(at.y), CurrentTime);
        for (const bool press : presses) XTestFakeButtonEvent(dpy, 1, press ? True : False, CurrentTime);
        return s.synced();
    }

    bool hasXTest(Display* dpy) {
        if (xtestChecked_ != dpy) {
            int event = 0, error = 0, major = 0, minor = 0;
            xtest_ = XTestQueryExtension(dpy, &event, &error, &major, &minor);
            xtestChecked_ = dpy;
            keymapLoaded_ = false;
            held_.clear();
            borrowed_.clear();
        }
        return xtest_;
    }

    Keymap* keymap(Display* dpy) {
        if (!keymapLoaded_) keymapLoaded_ = keymap_.load(dpy);
        return keymapLoaded_ ? &keymap_ : nullptr;
    }

    // The keycode of a key's keysym; one without a keycode (F13 to F20 in a default map) borrows a spare one,
    // which stays bound until the modifiers are let go.
    std::optional<KeyCode> keycode(Display* dpy, KeySym sym) {
        Keymap* map = keymap(dpy);
        if (!map) return std::nullopt;
        if (auto found = map->find(sym); found && !found->second) return found->first;
        auto it = borrowed_.find(sym);
        if (it != borrowed_.end()) return it->second;
        auto code = takeSpare();
        if (!code) return std::nullopt;
        map->bind(dpy, {{*code, sym}});
        settle(60);
        borrowed_[sym] = *code;
        return code;
    }

    void restoreBorrowed(Display* dpy) {
        if (borrowed_.empty()) return;
        settle(60);
        std::map<KeyCode, KeySym> frees;
        for (const auto& [sym, code] : borrowed_) {
            frees[code] = NoSymbol;
            inUse_.erase(code);
        }
        borrowed_.clear();
        if (Keymap* map = keymap(dpy)) map->bind(dpy, frees);
    }

    std::optional<KeyCode> takeSpare() {
        Keymap* map = keymapLoaded_ ? &keymap_ : nullptr;
        if (!map) return std::nullopt;
        for (KeyCode code : map->spares()) {
            if (!inUse_.count(code)) {
                inUse_.insert(code);
                return code;
            }
        }
        return std::nullopt;
    }
    void releaseSpare(KeyCode code) { inUse_.erase(code); }

    // Presses or releases our modifier keys so that exactly the flags' modifiers are down.
    void syncModifiers(Display* dpy, std::uint64_t flags) {
        static const std::pair<std::uint64_t, KeySym> modifiers[] = {
            {flagMaskCommand, XK_Control_L},
            {flagMaskControl, XK_Super_L},
            {flagMaskAlternate, XK_Alt_L},
            {flagMaskShift, XK_Shift_L},
        };
        for (const auto& [mask, sym] : modifiers) {
            bool want = (flags & mask) != 0;
            bool have = held_.count(sym) != 0;
            if (want == have) continue;
            KeyCode code = XKeysymToKeycode(dpy, sym);
            if (!code) continue;
            XTestFakeKeyEvent(dpy, code, want ? True : False, CurrentTime);
            if (want) {
                held_.insert(sym);
            } else {
                held_.erase(sym);
            }
        }
        XSync(dpy, False);
    }

    // Lets go of every modifier we hold (typing must not be changed by them).
    void releaseModifiers(Display* dpy) { syncModifiers(dpy, 0); }

private:
    Display* xtestChecked_ = nullptr;
    bool xtest_ = false;
    bool keymapLoaded_ = false;
    Keymap keymap_;
    std::set<KeySym> held_;
    std::map<KeySym, KeyCode> borrowed_;
    std::set<KeyCode> inUse_;
};

TypingSource::TypingSource(X11Events& events, const std::u32string& text) : events_(events) {
    Session& s = Session::shared();
    Lock guard(s.lock());
    Display* dpy = s.display();
    if (!dpy || !events_.hasXTest(dpy)) return;
    events_.releaseModifiers(dpy);
    XkbStateRec state{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success && (state.locked_mods & LockMask)) {
        XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, 0);  // caps lock would change typed letters
        relock_ = true;
    }
    Keymap* map = events_.keymap(dpy);
    if (!map) return;
    std::set<KeySym> seen;
    for (char32_t cp : text) {
        KeySym sym = keysymForCodePoint(cp);
        if (seen.insert(sym).second && !map->find(sym)) missing_.push_back(sym);
    }
}

TypingSource::~TypingSource() {
    Session& s = Session::shared();
    Lock guard(s.lock());
    Display* dpy = s.display();
    if (!dpy) return;
    Keymap* map = events_.keymap(dpy);
    if (shiftDown_) {
        if (KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L)) XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    }
    if (!bound_.empty() && map) {
        settle(60);  // let the application read the last keys with the map they were typed with
        std::map<KeyCode, KeySym> frees;
        for (const auto& [sym, code] : bound_) {
            frees[code] = NoSymbol;
            events_.releaseSpare(code);
        }
        map->bind(dpy, frees);
    }
    if (relock_) XkbLockModifiers(dpy, XkbUseCoreKbd, LockMask, LockMask);
    XSync(dpy, False);
}

bool TypingSource::post(bool down, char32_t cp) {
    Session& s = Session::shared();
    Lock guard(s.lock());
    Display* dpy = s.display();
    if (!dpy || !events_.hasXTest(dpy) || cp == 0) return false;
    Keymap* map = events_.keymap(dpy);
    if (!map) return false;
    KeySym sym = keysymForCodePoint(cp);
    KeyCode code = 0;
    bool shift = false;
    if (auto it = bound_.find(sym); it != bound_.end()) {
        code = it->second;
    } else if (auto found = map->find(sym)) {
        code = found->first;
        shift = found->second;
    } else {
        // Bind the next chunk of missing characters, starting with this one, in one request; when the spare
        // keycodes are used up, the earlier chunk is given back first.
        std::vector<KeySym> chunk;
        auto start = std::find(missing_.begin(), missing_.end(), sym);
        if (start == missing_.end()) {
            missing_.push_back(sym);
            start = missing_.end() - 1;
        }
        std::map<KeyCode, KeySym> request;
        auto first = events_.takeSpare();
        if (!first && !bound_.empty()) {
            settle(60);
            for (const auto& [boundSym, boundCode] : bound_) {
                request[boundCode] = NoSymbol;
                events_.releaseSpare(boundCode);
            }
            bound_.clear();
            first = events_.takeSpare();
        }
        if (!first) return false;
        request[*first] = sym;
        bound_[sym] = *first;
        for (auto it = start; it != missing_.end(); ++it) {
            if (bound_.count(*it)) continue;
            auto spare = events_.takeSpare();
            if (!spare) break;
            request[*spare] = *it;
            bound_[*it] = *spare;
        }
        if (!bound_.count(sym)) return false;
        map->bind(dpy, request);
        settle(60);
        code = bound_[sym];
    }
    s.clearErrors();
    KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
    if (down) {
        if (shift && shiftCode && !shiftDown_) {
            XTestFakeKeyEvent(dpy, shiftCode, True, CurrentTime);
            shiftDown_ = true;
        }
        XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    } else {
        XTestFakeKeyEvent(dpy, code, False, CurrentTime);
        if (shiftDown_ && shiftCode) {
            XTestFakeKeyEvent(dpy, shiftCode, False, CurrentTime);
            shiftDown_ = false;
        }
    }
    return s.synced();
}

}  // namespace

std::shared_ptr<Events> makeEvents() { return std::make_shared<X11Events>(); }

}  // namespace fremo::plat::x11
