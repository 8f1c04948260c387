// Drawing paced by the window manager: a window that takes part (it names two sync counters in
// _NET_WM_SYNC_REQUEST_COUNTER, the second of which it advances with every frame it draws) is asked to draw by an
// exposure of one of its pixels, and seen to draw by its counter. A one-pixel window of our own, shown for a moment
// in the screen's last corner, is a change on the screen that makes the manager show a frame. A window that is no
// longer on the screen draws no frames: withdrawn (a dialog closed by its own button is often only hidden, its counter
// kept), minimized, or destroyed, it counts as having drawn.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/sync.h>

#include <chrono>
#include <thread>

#include "platform/desktop/live.hpp"
#include "platform/desktop/x11_session.hpp"

namespace fremo::plat::x11 {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using Clock = std::chrono::steady_clock;

class X11Drawing final : public Drawing {
public:
    std::optional<std::int64_t> pacedWindow(std::optional<Point> at) override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        Display* dpy = s.display();
        if (!dpy || !syncAvailable(dpy) || !s.managerSupports("_NET_WM_FRAME_DRAWN")) return std::nullopt;
        std::optional<Window> client;
        if (at) {
            if (auto t = s.topLevelAt(s.toPixelX(at->x), s.toPixelY(at->y)); t && !t->overrideRedirect)
                client = t->client;
        } else {
            client = s.focusedClient();
        }
        if (!client || !frameCounter(s, *client)) return std::nullopt;
        return static_cast<std::int64_t>(*client);
    }

    bool drawOnce(std::int64_t id) override {
        const Window client = static_cast<Window>(id);
        if (waitForFrame(client, std::chrono::milliseconds(400))) return true;
        // The manager holds the window's frames back: show it a change on the screen, and wait for the window.
        const Prompt prompt = showPrompt();
        const bool drew = waitForFrame(client, std::chrono::milliseconds(1600));
        hidePrompt(prompt);
        return drew;
    }

private:
    // Whether the display has the synchronization extension, asked once per connection (a lost server's connection
    // is never freed, so a later one is never at the same address). A server lost while asking has none.
    static bool syncAvailable(Display* dpy) {
        static Display* asked = nullptr;
        static bool available = false;
        if (asked != dpy) {
            int eventBase = 0, errorBase = 0, major = 0, minor = 0;
            available = XSyncQueryExtension(dpy, &eventBase, &errorBase) && !Session::shared().lost() &&
                        XSyncInitialize(dpy, &major, &minor) && !Session::shared().lost();
            asked = dpy;
        }
        return available;
    }

    // The counter the window advances with every frame it draws; none when it names no such counter.
    static std::optional<XSyncCounter> frameCounter(Session& s, Window client) {
        auto counters = s.cardinals(client, "_NET_WM_SYNC_REQUEST_COUNTER", XA_CARDINAL);
        if (!counters || counters->size() < 2 || (*counters)[1] == 0) return std::nullopt;
        return static_cast<XSyncCounter>((*counters)[1]);
    }

    static std::optional<std::int64_t> counterValue(Session& s, Display* dpy, XSyncCounter counter) {
        XSyncValue value;
        s.clearErrors();
        if (!XSyncQueryCounter(dpy, counter, &value) || !s.synced()) return std::nullopt;
        return (static_cast<std::int64_t>(XSyncValueHigh32(value)) << 32) |
               static_cast<std::int64_t>(XSyncValueLow32(value));
    }

    // Whether the window is still on the screen as its manager shows it: mapped within a mapped frame and in the
    // normal state. A withdrawn window keeps its counter but is no longer managed; a minimized one is not shown.
    static bool onScreen(Session& s, Display* dpy, Window client) {
        s.clearErrors();
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(dpy, client, &attributes) || !s.synced()) return false;
        if (attributes.map_state != IsViewable) return false;
        auto state = s.cardinals(client, "WM_STATE");
        return state && !state->empty() && (*state)[0] == NormalState;
    }

    // Exposes one pixel of the window and waits until its frame counter moves: true when it did within the time,
    // or when the window is gone from the screen (also while waiting).
    static bool waitForFrame(Window client, std::chrono::milliseconds within) {
        Session& s = Session::shared();
        std::optional<XSyncCounter> counter;
        std::optional<std::int64_t> before;
        {
            Lock guard(s.lock());
            Display* dpy = s.display();
            if (!dpy || !onScreen(s, dpy, client)) return true;
            counter = frameCounter(s, client);
            if (!counter) return true;
            before = counterValue(s, dpy, *counter);
            if (!before) return true;
            s.clearErrors();
            XClearArea(dpy, client, 0, 0, 1, 1, True);
            if (!s.synced()) return true;
        }
        const auto deadline = Clock::now() + within;
        while (Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Lock guard(s.lock());
            Display* dpy = s.display();
            if (!dpy) return true;
            auto now = counterValue(s, dpy, *counter);
            if (!now || *now != *before || !onScreen(s, dpy, client)) return true;
        }
        return false;
    }

    // A one-pixel window of ours on the connection that made it.
    struct Prompt {
        Display* dpy = nullptr;
        Window window = 0;
    };

    // A one-pixel window in the screen's bottom-right corner, above everything.
    static Prompt showPrompt() {
        Session& s = Session::shared();
        Lock guard(s.lock());
        Display* dpy = s.display();
        if (!dpy) return {};
        const int screen = DefaultScreen(dpy);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = BlackPixel(dpy, screen);
        s.clearErrors();
        Window prompt = XCreateWindow(dpy, s.root(), DisplayWidth(dpy, screen) - 1, DisplayHeight(dpy, screen) - 1, 1,
                                      1, 0, CopyFromParent, InputOutput, CopyFromParent,
                                      CWOverrideRedirect | CWBackPixel, &attributes);
        XMapRaised(dpy, prompt);
        return s.synced() ? Prompt{dpy, prompt} : Prompt{};
    }

    // Removes the window, unless the server it was on went away meanwhile (its number means nothing on another).
    static void hidePrompt(const Prompt& prompt) {
        if (!prompt.window) return;
        Session& s = Session::shared();
        Lock guard(s.lock());
        if (s.display() != prompt.dpy) return;
        s.clearErrors();
        XDestroyWindow(prompt.dpy, prompt.window);
        s.synced();
    }
};

}  // namespace

std::shared_ptr<Drawing> makeDrawing() { return std::make_shared<X11Drawing>(); }

}  // namespace fremo::plat::x11
