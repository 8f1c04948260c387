// The emergency break's hot key on X11: a passive key grab on the root window, on a connection of its own whose
// events are read on the main thread. Requests are checked one by one, so a grab another client holds (BadAccess)
// is seen at once and nothing touches the process's other X connections or their error handling.
#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "FremoApp/model/emergency_break.hpp"

namespace fremo::app {

namespace {

// Mac key codes (ANSI layout) to X keysyms.
std::uint32_t keysymFor(std::uint32_t macKeyCode) {
    static const std::map<std::uint32_t, std::uint32_t> table = {
        {0, XK_a}, {1, XK_s}, {2, XK_d}, {3, XK_f}, {4, XK_h}, {5, XK_g}, {6, XK_z}, {7, XK_x}, {8, XK_c},
        {9, XK_v}, {11, XK_b}, {12, XK_q}, {13, XK_w}, {14, XK_e}, {15, XK_r}, {16, XK_y}, {17, XK_t},
        {18, XK_1}, {19, XK_2}, {20, XK_3}, {21, XK_4}, {22, XK_6}, {23, XK_5}, {24, XK_equal}, {25, XK_9},
        {26, XK_7}, {27, XK_minus}, {28, XK_8}, {29, XK_0}, {30, XK_bracketright}, {31, XK_o}, {32, XK_u},
        {33, XK_bracketleft}, {34, XK_i}, {35, XK_p}, {36, XK_Return}, {37, XK_l}, {38, XK_j},
        {39, XK_apostrophe}, {40, XK_k}, {41, XK_semicolon}, {42, XK_backslash}, {43, XK_comma}, {44, XK_slash},
        {45, XK_n}, {46, XK_m}, {47, XK_period}, {48, XK_Tab}, {49, XK_space}, {50, XK_grave},
        {51, XK_BackSpace}, {53, XK_Escape}, {96, XK_F5}, {97, XK_F6}, {98, XK_F7}, {99, XK_F3}, {100, XK_F8},
        {101, XK_F9}, {103, XK_F11}, {109, XK_F10}, {111, XK_F12}, {115, XK_Home}, {116, XK_Page_Up},
        {117, XK_Delete}, {118, XK_F4}, {119, XK_End}, {120, XK_F2}, {121, XK_Page_Down}, {122, XK_F1},
        {123, XK_Left}, {124, XK_Right}, {125, XK_Down}, {126, XK_Up},
    };
    auto found = table.find(macKeyCode);
    return found == table.end() ? 0 : found->second;
}

// The Mac modifiers as X modifier masks, the way synthetic key presses map them: command is Control, control is
// Super, option is Alt.
std::uint16_t maskFor(std::uint32_t modifiers) {
    std::uint16_t mask = 0;
    if (modifiers & GlobalShortcut::command) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & GlobalShortcut::shift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & GlobalShortcut::option) mask |= XCB_MOD_MASK_1;
    if (modifiers & GlobalShortcut::control) mask |= XCB_MOD_MASK_4;
    return mask;
}

// Caps Lock and Num Lock must not stop the combination from working.
constexpr std::uint16_t lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

class X11HotKeyBackend final : public HotKeyBackend {
public:
    ~X11HotKeyBackend() override {
        unregisterHotKey();
        uninstall();
    }

    int install(std::function<void(std::uint32_t, std::uint32_t)> handler) override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return -1;
        connection_ = xcb_connect(nullptr, nullptr);
        if (!connection_ || xcb_connection_has_error(connection_)) {
            if (connection_) xcb_disconnect(connection_);
            connection_ = nullptr;
            return -2;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        handler_ = std::move(handler);
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { readEvents(); });
        return 0;
    }

    void uninstall() override {
        notifier_.reset();
        handler_ = nullptr;
        if (connection_) xcb_disconnect(connection_);
        connection_ = nullptr;
    }

    bool registerHotKey(const GlobalShortcut& shortcut, std::uint32_t signature, std::uint32_t id) override {
        unregisterHotKey();
        if (!connection_ || xcb_connection_has_error(connection_)) return false;
        const std::uint32_t keysym = keysymFor(shortcut.keyCode);
        if (keysym == 0) return false;
        const auto keycode = keycodeFor(keysym);
        if (!keycode) return false;
        const std::uint16_t mask = maskFor(shortcut.modifiers);
        std::vector<xcb_void_cookie_t> cookies;
        for (auto variant : lockVariants)
            cookies.push_back(xcb_grab_key_checked(connection_, 0, root_, mask | variant, *keycode,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool granted = true;
        for (auto cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                granted = false;
                std::free(error);
            }
        }
        keycode_ = *keycode;
        mask_ = mask;
        if (!granted) {
            // Give back the variants that were granted: no half-registered combination.
            ungrab();
            return false;
        }
        signature_ = signature;
        id_ = id;
        registered_ = true;
        // Waiting for the grab's answer may have read events off the socket; look at them on the next turn.
        if (notifier_) QMetaObject::invokeMethod(notifier_.get(), [this] { readEvents(); }, Qt::QueuedConnection);
        return true;
    }

    void unregisterHotKey() override {
        if (!registered_) return;
        ungrab();
        registered_ = false;
    }

private:
    void ungrab() {
        if (!connection_ || keycode_ == 0) return;
        for (auto variant : lockVariants) xcb_ungrab_key(connection_, keycode_, root_, mask_ | variant);
        xcb_flush(connection_);
        keycode_ = 0;
    }

    std::optional<xcb_keycode_t> keycodeFor(std::uint32_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const xcb_keycode_t first = setup->min_keycode, last = setup->max_keycode;
        auto cookie = xcb_get_keyboard_mapping(connection_, first, std::uint8_t(last - first + 1));
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(connection_, cookie, nullptr);
        if (!reply) return std::nullopt;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        const int perCode = reply->keysyms_per_keycode;
        std::optional<xcb_keycode_t> found;
        for (int code = first; code <= last && !found; ++code) {
            // The key's unshifted symbol (level 0 of the first group) names it.
            if (perCode > 0 && symbols[(code - first) * perCode] == keysym) found = xcb_keycode_t(code);
        }
        std::free(reply);
        return found;
    }

    void readEvents() {
        if (!connection_) return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS && registered_) {
                auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                const std::uint16_t state = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2);
                if (press->detail == keycode_ && (state & 0xff) == mask_ && handler_) handler_(signature_, id_);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) notifier_->setEnabled(false);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void(std::uint32_t, std::uint32_t)> handler_;
    xcb_keycode_t keycode_ = 0;
    std::uint16_t mask_ = 0;
    std::uint32_t signature_ = 0, id_ = 0;
    bool registered_ = false;
};

}  // namespace

std::unique_ptr<HotKeyBackend> makeX11HotKeyBackend() { return std::make_unique<X11HotKeyBackend>(); }

}  // namespace fremo::app
