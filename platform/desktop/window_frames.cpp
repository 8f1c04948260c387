#include "platform/desktop/window_frames.hpp"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace fremo::plat::x11 {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

void sleepMilliseconds(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool waitForFrame(Session& s, Window client, const std::optional<Point>& origin, const std::optional<Size>& size) {
    std::optional<TopLevel> last;
    int stableFor = 0;
    for (int i = 0; i < 100; ++i) {  // up to ~1 s
        auto t = s.topLevelForClient(client);
        if (!t) return false;
        bool same = last && last->frameX() == t->frameX() && last->frameY() == t->frameY() &&
                    last->frameWidth() == t->frameWidth() && last->frameHeight() == t->frameHeight();
        stableFor = same ? stableFor + 10 : 0;
        bool there = (!origin || (std::abs(t->frameX() - s.toPixelX(origin->x)) <= 1 &&
                                  std::abs(t->frameY() - s.toPixelY(origin->y)) <= 1)) &&
                     (!size || (std::abs(t->frameWidth() - s.toPixels(size->width)) <= 1 &&
                                std::abs(t->frameHeight() - s.toPixels(size->height)) <= 1));
        if (there && stableFor >= 30) return true;
        if (!there && stableFor >= 200) return false;  // settled elsewhere (a minimum size, a screen edge)
        last = t;
        sleepMilliseconds(10);
    }
    return false;
}

// Waits (at most 1.5 s) until the window's frame has kept still for 150 ms: a program that has just shown its
// window may still be giving it its own first size, which would undo a size asked for meanwhile.
void waitUntilSettled(Session& s, Window client) {
    std::optional<TopLevel> last;
    int stableFor = 0;
    for (int i = 0; i < 150 && stableFor < 150; ++i) {
        auto t = s.topLevelForClient(client);
        if (!t) return;
        bool same = last && last->frameX() == t->frameX() && last->frameY() == t->frameY() &&
                    last->frameWidth() == t->frameWidth() && last->frameHeight() == t->frameHeight();
        stableFor = same ? stableFor + 10 : 0;
        last = t;
        sleepMilliseconds(10);
    }
}

// Whether the window's frame has the size (within a pixel).
bool hasSize(Session& s, const TopLevel& t, Size size) {
    return std::abs(t.frameWidth() - s.toPixels(size.width)) <= 1 &&
           std::abs(t.frameHeight() - s.toPixels(size.height)) <= 1;
}

// One request for the size, with a retry when the frame settles elsewhere: whether the frame took the size;
// none when the window is gone.
std::optional<bool> requestSize(Session& s, Window client, Size size) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto t = s.topLevelForClient(client);
        if (!t) return std::nullopt;
        int width = std::max(1, s.toPixels(size.width) - t->extentLeft - t->extentRight);
        int height = std::max(1, s.toPixels(size.height) - t->extentTop - t->extentBottom);
        s.requestClientGeometry(client, std::nullopt, std::pair{width, height});
        s.synced();
        if (waitForFrame(s, client, std::nullopt, size)) return true;
    }
    return false;
}

}  // namespace

std::optional<AXValue> windowAttribute(Window client, const std::string& name) {
    Session& s = Session::shared();
    Lock guard(s.lock());
    if (name == "AXPosition" || name == "AXSize") {
        auto t = s.topLevelForClient(client);
        if (!t) return std::nullopt;
        if (name == "AXPosition") return AXValue(s.toPoints(t->frameX(), t->frameY()));
        return AXValue(Size{s.toPoints(t->frameWidth()), s.toPoints(t->frameHeight())});
    }
    if (name == "AXFullScreen") {
        auto states = s.cardinals(client, "_NET_WM_STATE", XA_ATOM);
        if (!states) return AXValue(false);
        Atom full = s.atom("_NET_WM_STATE_FULLSCREEN");
        return AXValue(std::find(states->begin(), states->end(), static_cast<long>(full)) != states->end());
    }
    return std::nullopt;
}

bool moveWindow(Session& s, Window client, Point origin) {
    waitUntilSettled(s, client);
    // A manager may place a window a pixel off (openbox does for X toolkit programs, which had a border of
    // their own before it took them): it is asked once more with the difference taken off.
    int shiftX = 0, shiftY = 0;
    bool shifted = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto t = s.topLevelForClient(client);
        if (!t) return false;
        const int x = s.toPixelX(origin.x) + t->extentLeft + shiftX, y = s.toPixelY(origin.y) + t->extentTop + shiftY;
        s.requestClientGeometry(client, std::pair{x, y}, std::nullopt);
        s.synced();
        if (!waitForFrame(s, client, origin, std::nullopt)) continue;
        auto placed = s.topLevelForClient(client);
        if (!placed || shifted) return true;
        const int dx = placed->frameX() - s.toPixelX(origin.x), dy = placed->frameY() - s.toPixelY(origin.y);
        if (dx == 0 && dy == 0) return true;
        shiftX -= dx;
        shiftY -= dy;
        shifted = true;
    }
    return true;
}

// Asks for the size, then holds it: a program that sizes its window itself soon after showing it (GTK 4 does)
// can change it back; the size is asked for again when that happens within the half second after it took.
bool sizeWindow(Session& s, Window client, Size size) {
    waitUntilSettled(s, client);
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto reached = requestSize(s, client, size);
        if (!reached) return false;
        if (!*reached) return true;  // kept elsewhere (a minimum size, the screen): nothing to hold
        bool held = true;
        for (int i = 0; i < 50 && held; ++i) {
            sleepMilliseconds(10);
            auto t = s.topLevelForClient(client);
            if (!t) return false;
            held = hasSize(s, *t, size);
        }
        if (held) return true;
    }
    return true;
}

bool setFullScreen(Session& s, Window client, bool on) {
    if (!s.windowManagerRunning()) return false;
    long action = on ? 1 : 0;
    s.sendRootMessage(client, "_NET_WM_STATE", action, static_cast<long>(s.atom("_NET_WM_STATE_FULLSCREEN")), 0, 2, 0);
    if (!on) {
        // Some managers keep the maximized state under full screen: leave it too.
        s.sendRootMessage(client, "_NET_WM_STATE", 0, static_cast<long>(s.atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                          static_cast<long>(s.atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 2, 0);
    }
    return s.synced();
}

}  // namespace fremo::plat::x11
