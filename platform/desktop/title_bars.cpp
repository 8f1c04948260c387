#include "platform/desktop/title_bars.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "platform/system/launch_appearances.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How long a frame is given to be drawn again, and how long its drawing must have been still since (a manager draws a
// title bar in a few parts: its background, the title, the buttons). A desktop that switches every frame at once
// (the test desktop: its manager reads a theme, the windows it moved settle and are put back, each given its own
// time) is given as long as that may take it on a busy machine.
constexpr auto redrawLimit = std::chrono::seconds(2);
constexpr auto desktopRedrawLimit = std::chrono::seconds(5);
constexpr auto redrawQuiet = std::chrono::milliseconds(50);

// How the manager is seen to have drawn frames again for a variant: mutter (on its own, and as GNOME Shell) draws the
// frame of each window whose variant changed, seen in the frame's damage; the test desktop switches every frame at once
// when its frames are in the other variant, and says on the root window when it has.
enum class Redrawing { none, eachFrame, desktop };

Redrawing redrawingFor(Session& s, const std::string& variant) {
    const auto name = s.windowManagerName();
    if (name == "Mutter" || name == "GNOME Shell") return Redrawing::eachFrame;
    const auto drawn = s.text(s.root(), framesFollowVariantProperty);
    return drawn && *drawn != variant ? Redrawing::desktop : Redrawing::none;
}

// The first event number of the damage extension; none without it. Asked once per connection (a lost server's
// connection is never freed, so a later one is never at the same address).
std::optional<int> damageEventBase(Display* dpy) {
    static Display* asked = nullptr;
    static std::optional<int> base;
    if (asked != dpy) {
        int eventBase = 0, errorBase = 0;
        base = XDamageQueryExtension(dpy, &eventBase, &errorBase) ? std::optional<int>(eventBase) : std::nullopt;
        asked = dpy;
    }
    return base;
}

// A frame being drawn again: its damage, and where its client lies within it (what the client draws is not the frame).
struct Redraw {
    Damage damage = 0;
    XRectangle client{};
    bool drawn = false;
    Clock::time_point lastDrawn{};
};

bool insideClient(const XRectangle& area, const XRectangle& client) {
    return area.x >= client.x && area.y >= client.y && area.x + area.width <= client.x + client.width &&
           area.y + area.height <= client.y + client.height;
}

void setText(Session& s, Window w, const char* name, const char* type, const std::string& value) {
    XChangeProperty(s.display(), w, s.atom(name), s.atom(type), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
}

// Takes the damage events that have come: a frame counts as drawn by a change outside its client.
void takeDamage(Display* dpy, int eventBase, std::vector<Redraw>& redraws) {
    XEvent event;
    while (XCheckTypedEvent(dpy, eventBase + XDamageNotify, &event)) {
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        for (Redraw& redraw : redraws) {
            if (notify.damage != redraw.damage || insideClient(notify.area, redraw.client)) continue;
            redraw.drawn = true;
            redraw.lastDrawn = Clock::now();
        }
    }
}

}  // namespace

void dressTitleBars(Session& s, const std::vector<TopLevel>& windows) {
    // What each window is told: the values that change.
    struct Telling {
        Window client = 0;
        std::optional<std::string> variant;
        std::optional<std::string> colourScheme;
    };
    std::vector<Telling> tellings;
    std::vector<Redraw> redraws;
    std::optional<int> eventBase;
    std::optional<std::string> desktopVariant;  // the variant the desktop is to say its frames are drawn in
    std::unique_lock<std::recursive_mutex> guard(s.lock());
    Display* dpy = s.display();
    if (!dpy) return;
    std::optional<Redrawing> redrawing;  // asked before any window is told
    s.clearErrors();
    for (const TopLevel& t : windows) {
        if (t.overrideRedirect || t.desktopType || !t.pid || !ChildProcesses::groupAlive(*t.pid)) continue;
        const auto appearance = LaunchAppearances::of(*t.pid);
        if (!appearance) continue;
        Telling telling{t.client, appearance->dark ? "dark" : "light", appearance->colourScheme};
        if (s.text(t.client, "_GTK_THEME_VARIANT") == telling.variant) telling.variant.reset();
        if (telling.colourScheme->empty() || s.text(t.client, "_KDE_NET_WM_COLOR_SCHEME") == telling.colourScheme)
            telling.colourScheme.reset();
        if (!telling.variant && !telling.colourScheme) continue;
        const bool framed =
            t.client != t.frame && (t.extentLeft > 0 || t.extentRight > 0 || t.extentTop > 0 || t.extentBottom > 0);
        if (telling.variant && framed) {
            if (!redrawing) redrawing = redrawingFor(s, *telling.variant);
            if (*redrawing == Redrawing::desktop) desktopVariant = telling.variant;
            if (*redrawing == Redrawing::eachFrame && !eventBase) eventBase = damageEventBase(dpy);
            if (*redrawing == Redrawing::eachFrame && eventBase) {
                Window child = 0;
                int fx = 0, fy = 0;
                XTranslateCoordinates(dpy, t.frame, s.root(), 0, 0, &fx, &fy, &child);
                Redraw redraw;
                redraw.damage = XDamageCreate(dpy, t.frame, XDamageReportRawRectangles);
                redraw.client = {static_cast<short>(t.clientX - fx), static_cast<short>(t.clientY - fy),
                                 static_cast<unsigned short>(t.clientWidth),
                                 static_cast<unsigned short>(t.clientHeight)};
                redraws.push_back(redraw);
            }
        }
        tellings.push_back(std::move(telling));
    }
    if (tellings.empty()) return;
    // What was drawn before the windows are told (the pointer leaving a button, say) is no answer to it.
    s.synced();
    if (eventBase) {
        XEvent event;
        while (XCheckTypedEvent(dpy, *eventBase + XDamageNotify, &event)) {
        }
    }
    for (const Telling& telling : tellings) {
        if (telling.variant) setText(s, telling.client, "_GTK_THEME_VARIANT", "UTF8_STRING", *telling.variant);
        if (telling.colourScheme)
            setText(s, telling.client, "_KDE_NET_WM_COLOR_SCHEME", "STRING", *telling.colourScheme);
    }
    s.synced();
    if (redraws.empty() && !desktopVariant) return;

    // The frames are drawn by another client: the lock is let go while waiting.
    const auto deadline = Clock::now() + (desktopVariant ? desktopRedrawLimit : redrawLimit);
    for (;;) {
        dpy = s.display();
        if (!dpy) return;
        if (eventBase) takeDamage(dpy, *eventBase, redraws);
        bool drawn = !desktopVariant || s.text(s.root(), framesFollowVariantProperty) == desktopVariant;
        Clock::time_point last{};
        for (const Redraw& redraw : redraws) {
            drawn = drawn && redraw.drawn;
            if (redraw.lastDrawn > last) last = redraw.lastDrawn;
        }
        const auto now = Clock::now();
        if ((drawn && now - last >= redrawQuiet) || now >= deadline) break;
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        guard.lock();
    }
    if (redraws.empty()) return;
    dpy = s.display();
    if (!dpy) return;
    s.clearErrors();
    for (const Redraw& redraw : redraws) XDamageDestroy(dpy, redraw.damage);
    s.synced();
    takeDamage(dpy, *eventBase, redraws);
}

}  // namespace fremo::plat::x11
