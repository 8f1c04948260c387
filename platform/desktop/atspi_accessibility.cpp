// Accessibility through AT-SPI 2, completed by X11 where AT-SPI has no answer: window stacking, window frames
// with their title bars, moving and sizing windows, full screen, the focused application, hit testing and the
// menu bar's tray icons.
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>

#include "platform/desktop/live.hpp"
#include "platform/desktop/x11_session.hpp"

namespace fremo::plat::x11 {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

// AT-SPI is used from one thread at a time, like Xlib.
std::recursive_mutex& atspiLock() {
    static std::recursive_mutex lock;
    return lock;
}

void sleepMilliseconds(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

struct GErrorHolder {
    GError* error = nullptr;
    ~GErrorHolder() {
        if (error) g_error_free(error);
    }
    GError** operator&() { return &error; }
    bool failed() const { return error != nullptr; }
};

template <typename T>
struct GObjectRef {
    T* object = nullptr;
    GObjectRef() = default;
    explicit GObjectRef(T* o) : object(o) {}
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef() {
        if (object) g_object_unref(object);
    }
    T* get() const { return object; }
    explicit operator bool() const { return object != nullptr; }
};

std::string takeString(gchar* text) {
    if (!text) return {};
    std::string result(text);
    g_free(text);
    return result;
}

enum class Kind { application, systemWide, node, extras, trayItem, hit };

struct Ref final : AXElementRef {
    Kind kind = Kind::node;
    std::int32_t pid = 0;
    AtspiAccessible* node = nullptr;  // owned reference
    Window window = 0;                // a top-level client (windows) or a tray icon
    ~Ref() override {
        if (node) {
            std::lock_guard<std::recursive_mutex> guard(atspiLock());
            g_object_unref(node);
        }
    }
};

std::shared_ptr<Ref> makeRef(Kind kind, std::int32_t pid = 0) {
    auto ref = std::make_shared<Ref>();
    ref->kind = kind;
    ref->pid = pid;
    return ref;
}

const Ref* asRef(const AXElement& element) { return dynamic_cast<const Ref*>(element.get()); }

bool hasState(AtspiAccessible* node, AtspiStateType state) {
    AtspiStateSet* set = atspi_accessible_get_state_set(node);
    if (!set) return false;
    bool result = atspi_state_set_contains(set, state);
    g_object_unref(set);
    return result;
}

class AtspiAccessibility final : public Accessibility {
public:
    bool isTrusted() override {
        std::lock_guard<std::recursive_mutex> guard(atspiLock());
        return initialised() && desktop() != nullptr;
    }

    AXElement application(std::int32_t pid) override { return makeRef(Kind::application, pid); }
    AXElement systemWide() override { return makeRef(Kind::systemWide); }

    std::optional<AXValue> copyAttribute(const AXElement& element, const std::string& name) override {
        const Ref* ref = asRef(element);
        if (!ref) return std::nullopt;
        std::lock_guard<std::recursive_mutex> guard(atspiLock());
        switch (ref->kind) {
        case Kind::systemWide:
            if (name == "AXFocusedApplication") return focusedApplication();
            return std::nullopt;
        case Kind::application:
            return applicationAttribute(*ref, name);
        case Kind::extras:
            if (name == "AXChildren") return trayItems(ref->pid);
            return std::nullopt;
        case Kind::trayItem:
            return trayAttribute(*ref, name);
        case Kind::hit:
            return std::nullopt;
        case Kind::node:
            return nodeAttribute(*ref, name);
        }
        return std::nullopt;
    }

    std::optional<bool> isAttributeSettable(const AXElement& element, const std::string& name) override {
        const Ref* ref = asRef(element);
        if (!ref || ref->kind != Kind::node) return std::nullopt;
        std::lock_guard<std::recursive_mutex> guard(atspiLock());
        if (ref->window && (name == "AXPosition" || name == "AXSize" || name == "AXFullScreen")) return true;
        if (name == "AXValue") {
            GObjectRef<AtspiEditableText> editable(atspi_accessible_get_editable_text_iface(ref->node));
            return editable && hasState(ref->node, ATSPI_STATE_EDITABLE);
        }
        return false;
    }

    bool setAttribute(const AXElement& element, const std::string& name, const AXValue& value) override {
        const Ref* ref = asRef(element);
        if (!ref || ref->kind != Kind::node || !ref->window) return false;
        Session& s = Session::shared();
        Lock guard(s.lock());
        if (!s.display()) return false;
        if (name == "AXPosition") {
            const Point* p = std::get_if<Point>(&value);
            return p && moveWindow(s, ref->window, *p);
        }
        if (name == "AXSize") {
            const Size* size = std::get_if<Size>(&value);
            return size && sizeWindow(s, ref->window, *size);
        }
        if (name == "AXFullScreen") {
            const bool* on = std::get_if<bool>(&value);
            return on && setFullScreen(s, ref->window, *on);
        }
        return false;
    }

    bool performAction(const AXElement& element, const std::string& action) override {
        const Ref* ref = asRef(element);
        if (!ref) return false;
        if (ref->kind == Kind::trayItem && action == "AXPress") return pressTrayItem(ref->window);
        if (ref->kind != Kind::node || action != "AXPress") return false;
        std::lock_guard<std::recursive_mutex> guard(atspiLock());
        GObjectRef<AtspiAction> actions(atspi_accessible_get_action_iface(ref->node));
        if (!actions) return false;
        GErrorHolder error;
        gint count = atspi_action_get_n_actions(actions.get(), &error);
        for (gint i = 0; i < count; ++i) {
            std::string actionName = takeString(atspi_action_get_action_name(actions.get(), i, nullptr));
            if (actionName == "Press" || actionName == "press" || actionName == "click") {
                GErrorHolder doError;
                return atspi_action_do_action(actions.get(), i, &doError) && !doError.failed();
            }
        }
        return false;
    }

    std::optional<AXElement> elementAtPosition(const AXElement& element, float x, float y) override {
        const Ref* ref = asRef(element);
        if (!ref || ref->kind != Kind::systemWide) return std::nullopt;
        Session& s = Session::shared();
        Lock guard(s.lock());
        if (!s.display()) return std::nullopt;
        int px = s.toPixelX(x), py = s.toPixelY(y);
        std::vector<TopLevel> levels = s.topLevels(false);
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {  // top-most first
            const TopLevel& t = *it;
            if (px >= t.frameX() && px < t.frameX() + t.frameWidth() && py >= t.frameY() &&
                py < t.frameY() + t.frameHeight()) {
                if (!t.pid) return std::nullopt;
                return AXElement(makeRef(Kind::hit, *t.pid));
            }
        }
        return std::nullopt;
    }

    std::optional<std::int32_t> pid(const AXElement& element) override {
        const Ref* ref = asRef(element);
        if (!ref) return std::nullopt;
        if (ref->kind == Kind::node) {
            std::lock_guard<std::recursive_mutex> guard(atspiLock());
            GErrorHolder error;
            guint value = atspi_accessible_get_process_id(ref->node, &error);
            if (error.failed()) return std::nullopt;
            return static_cast<std::int32_t>(value);
        }
        if (ref->kind == Kind::systemWide) return std::nullopt;
        return ref->pid;
    }

private:
    bool initialised() {
        if (!triedInit_) {
            triedInit_ = true;
            int status = atspi_init();
            initialised_ = status == 0 || status == 1;
        }
        return initialised_;
    }

    AtspiAccessible* desktop() {
        if (!initialised()) return nullptr;
        AtspiAccessible* desk = atspi_get_desktop(0);
        if (desk) g_object_unref(desk);  // the library keeps the desktop alive
        return desk;
    }

    // The application's accessible (a new reference), its cache cleared so that every query sees the
    // application as it is now.
    AtspiAccessible* findApplication(std::int32_t pid) {
        AtspiAccessible* desk = desktop();
        if (!desk) return nullptr;
        GErrorHolder error;
        gint count = atspi_accessible_get_child_count(desk, &error);
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible* app = atspi_accessible_get_child_at_index(desk, i, nullptr);
            if (!app) continue;
            GErrorHolder pidError;
            guint appPid = atspi_accessible_get_process_id(app, &pidError);
            if (!pidError.failed() && static_cast<std::int32_t>(appPid) == pid) {
                atspi_accessible_clear_cache(app);
                return app;
            }
            g_object_unref(app);
        }
        return nullptr;
    }

    std::optional<AXValue> focusedApplication() {
        Session& s = Session::shared();
        Lock guard(s.lock());
        auto client = s.focusedClient();
        if (!client) return std::nullopt;
        auto pid = s.pidOf(*client);
        if (!pid) return std::nullopt;
        return AXValue(AXElement(makeRef(Kind::application, *pid)));
    }

    std::optional<AXValue> applicationAttribute(const Ref& ref, const std::string& name) {
        if (name == "AXExtrasMenuBar") {
            if (!menuBarStrip()) return std::nullopt;
            return AXValue(AXElement(makeRef(Kind::extras, ref.pid)));
        }
        if (name != "AXWindows" && name != "AXFocusedUIElement") return std::nullopt;
        GObjectRef<AtspiAccessible> app(findApplication(ref.pid));
        if (!app) return std::nullopt;
        std::vector<AXElement> windows = applicationWindows(app.get(), ref.pid);
        if (name == "AXWindows") return AXValue(windows);
        // The focused element: the element with the focused state in the front-most window.
        for (const AXElement& window : windows) {
            const Ref* w = asRef(window);
            if (auto focused = findFocused(w->node, ref.pid)) return AXValue(*focused);
            break;
        }
        return std::nullopt;
    }

    // The application's windows, front-most first (AT-SPI knows nothing of stacking: X11 tells it).
    std::vector<AXElement> applicationWindows(AtspiAccessible* app, std::int32_t pid) {
        std::vector<TopLevel> levels;
        {
            Session& s = Session::shared();
            Lock guard(s.lock());
            for (const TopLevel& t : s.topLevels(false)) {
                if (t.pid == pid && !t.overrideRedirect) levels.push_back(t);
            }
        }
        struct Candidate {
            std::shared_ptr<Ref> ref;
            int stacking;  // higher is further front; -1 when not on screen
        };
        std::vector<Candidate> candidates;
        std::set<Window> taken;
        GErrorHolder error;
        gint count = atspi_accessible_get_child_count(app, &error);
        for (gint i = 0; i < count; ++i) {
            AtspiAccessible* child = atspi_accessible_get_child_at_index(app, i, nullptr);
            if (!child) continue;
            auto ref = makeRef(Kind::node, pid);
            ref->node = child;
            int stacking = -1;
            // Match by the client area: AT-SPI reports a window's extents without the title bar.
            GObjectRef<AtspiComponent> component(atspi_accessible_get_component_iface(child));
            AtspiRect* rect = component ? atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, nullptr)
                                        : nullptr;
            std::string name = takeString(atspi_accessible_get_name(child, nullptr));
            int best = -1;
            for (std::size_t k = 0; k < levels.size(); ++k) {
                const TopLevel& t = levels[k];
                if (taken.count(t.client)) continue;
                bool sameRect = rect && rect->x == t.clientX && rect->y == t.clientY && rect->width == t.clientWidth &&
                                rect->height == t.clientHeight;
                bool sameName = t.name && *t.name == name;
                if (sameRect && (sameName || best < 0)) best = static_cast<int>(k);
                if (!sameRect && sameName && best < 0 && rect == nullptr) best = static_cast<int>(k);
            }
            if (best < 0) {
                // Fall back to the title alone (a window being moved has changing extents).
                for (std::size_t k = 0; k < levels.size() && best < 0; ++k) {
                    if (!taken.count(levels[k].client) && levels[k].name && *levels[k].name == name) {
                        best = static_cast<int>(k);
                    }
                }
            }
            if (rect) g_free(rect);
            if (best >= 0) {
                ref->window = levels[static_cast<std::size_t>(best)].client;
                taken.insert(ref->window);
                stacking = best;
            } else if (!hasState(child, ATSPI_STATE_SHOWING)) {
                continue;  // neither on screen nor shown: not a window the user can see
            }
            candidates.push_back({ref, stacking});
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.stacking > b.stacking; });
        std::vector<AXElement> result;
        for (auto& c : candidates) result.push_back(c.ref);
        return result;
    }

    std::optional<AXElement> findFocused(AtspiAccessible* root, std::int32_t pid) {
        std::vector<AtspiAccessible*> queue;
        g_object_ref(root);
        queue.push_back(root);
        std::optional<AXElement> found;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            AtspiAccessible* node = queue[i];
            if (!found && hasState(node, ATSPI_STATE_FOCUSED)) {
                auto ref = makeRef(Kind::node, pid);
                g_object_ref(node);
                ref->node = node;
                found = ref;
            }
            if (found || queue.size() > 5000) continue;
            gint count = atspi_accessible_get_child_count(node, nullptr);
            for (gint c = 0; c < count; ++c) {
                if (AtspiAccessible* child = atspi_accessible_get_child_at_index(node, c, nullptr)) {
                    queue.push_back(child);
                }
            }
        }
        for (AtspiAccessible* node : queue) g_object_unref(node);
        return found;
    }

    std::optional<AXValue> nodeAttribute(const Ref& ref, const std::string& name) {
        AtspiAccessible* node = ref.node;
        if (name == "AXChildren") {
            GErrorHolder error;
            gint count = atspi_accessible_get_child_count(node, &error);
            if (error.failed()) return std::nullopt;
            std::vector<AXElement> children;
            children.reserve(static_cast<std::size_t>(std::max(0, count)));
            for (gint i = 0; i < count; ++i) {
                AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
                if (!child) continue;
                auto childRef = makeRef(Kind::node, ref.pid);
                childRef->node = child;
                children.push_back(childRef);
            }
            return AXValue(children);
        }
        if (name == "AXTitle") {
            GErrorHolder error;
            std::string text = takeString(atspi_accessible_get_name(node, &error));
            if (error.failed()) return std::nullopt;
            return AXValue(text);
        }
        if (name == "AXDescription") {
            GErrorHolder error;
            std::string text = takeString(atspi_accessible_get_description(node, &error));
            if (error.failed()) return std::nullopt;
            return AXValue(text);
        }
        if (name == "AXValue") {
            if (GObjectRef<AtspiText> textIface(atspi_accessible_get_text_iface(node)); textIface) {
                GErrorHolder error;
                std::string text = takeString(atspi_text_get_text(textIface.get(), 0, -1, &error));
                if (error.failed()) return std::nullopt;
                return AXValue(text);
            }
            if (GObjectRef<AtspiValue> valueIface(atspi_accessible_get_value_iface(node)); valueIface) {
                GErrorHolder error;
                double value = atspi_value_get_current_value(valueIface.get(), &error);
                if (error.failed()) return std::nullopt;
                return AXValue(value);
            }
            return std::nullopt;
        }
        if (name == "AXPlaceholderValue") {
            // Toolkits put a placeholder on text entries only; other elements are not asked (saves a call each).
            GObjectRef<AtspiText> textIface(atspi_accessible_get_text_iface(node));
            if (!textIface) return std::nullopt;
            GErrorHolder error;
            GHashTable* attributes = atspi_accessible_get_attributes(node, &error);
            if (!attributes) return std::nullopt;
            std::optional<AXValue> result;
            if (auto* text = static_cast<const char*>(g_hash_table_lookup(attributes, "placeholder-text"))) {
                result = AXValue(std::string(text));
            }
            g_hash_table_unref(attributes);
            return result;
        }
        if (name == "AXIdentifier") {
            if (identifierUnsupported_.count(ref.pid)) return std::nullopt;
            GErrorHolder error;
            std::string id = takeString(atspi_accessible_get_accessible_id(node, &error));
            if (error.failed()) {
                // An application without the property says so for every element: ask it no more.
                std::string message = error.error && error.error->message ? error.error->message : "";
                if (message.find("Unknown property") != std::string::npos ||
                    message.find("UnknownProperty") != std::string::npos ||
                    message.find("No such property") != std::string::npos) {
                    identifierUnsupported_.insert(ref.pid);
                }
                return std::nullopt;
            }
            return AXValue(id);
        }
        if (name == "AXPosition" || name == "AXSize") {
            if (ref.window) {
                Session& s = Session::shared();
                Lock guard(s.lock());
                auto t = s.topLevelForClient(ref.window);
                if (!t) return std::nullopt;
                if (name == "AXPosition") return AXValue(s.toPoints(t->frameX(), t->frameY()));
                return AXValue(Size{s.toPoints(t->frameWidth()), s.toPoints(t->frameHeight())});
            }
            GObjectRef<AtspiComponent> component(atspi_accessible_get_component_iface(node));
            if (!component) return std::nullopt;
            GErrorHolder error;
            AtspiRect* rect = atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, &error);
            if (!rect || error.failed()) {
                if (rect) g_free(rect);
                return std::nullopt;
            }
            Session& s = Session::shared();
            std::optional<AXValue> result;
            if (name == "AXPosition") {
                result = AXValue(s.toPoints(rect->x, rect->y));
            } else {
                result = AXValue(Size{s.toPoints(rect->width), s.toPoints(rect->height)});
            }
            g_free(rect);
            return result;
        }
        if (name == "AXFullScreen") {
            if (!ref.window) return std::nullopt;
            Session& s = Session::shared();
            Lock guard(s.lock());
            auto states = s.cardinals(ref.window, "_NET_WM_STATE", XA_ATOM);
            if (!states) return AXValue(false);
            Atom full = s.atom("_NET_WM_STATE_FULLSCREEN");
            return AXValue(std::find(states->begin(), states->end(), static_cast<long>(full)) != states->end());
        }
        if (name == "AXRole") {
            return AXValue(takeString(atspi_accessible_get_role_name(node, nullptr)));
        }
        return std::nullopt;
    }

    // ---- Windows ----

    static bool waitForFrame(Session& s, Window client, const std::optional<Point>& origin,
                             const std::optional<Size>& size) {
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

    static bool moveWindow(Session& s, Window client, Point origin) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto t = s.topLevelForClient(client);
            if (!t) return false;
            int x = s.toPixelX(origin.x) + t->extentLeft, y = s.toPixelY(origin.y) + t->extentTop;
            if (s.windowManagerRunning()) {
                s.sendRootMessage(client, "_NET_MOVERESIZE_WINDOW", 10 | (1 << 8) | (1 << 9) | (2 << 12), x, y, 0, 0);
            } else {
                XMoveWindow(s.display(), client, x, y);
            }
            s.synced();
            if (waitForFrame(s, client, origin, std::nullopt)) return true;
        }
        return true;
    }

    static bool sizeWindow(Session& s, Window client, Size size) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto t = s.topLevelForClient(client);
            if (!t) return false;
            int width = std::max(1, s.toPixels(size.width) - t->extentLeft - t->extentRight);
            int height = std::max(1, s.toPixels(size.height) - t->extentTop - t->extentBottom);
            if (s.windowManagerRunning()) {
                s.sendRootMessage(client, "_NET_MOVERESIZE_WINDOW", 10 | (1 << 10) | (1 << 11) | (2 << 12), 0, 0, width,
                                  height);
            } else {
                XResizeWindow(s.display(), client, static_cast<unsigned>(width), static_cast<unsigned>(height));
            }
            s.synced();
            if (waitForFrame(s, client, std::nullopt, size)) return true;
        }
        return true;
    }

    static bool setFullScreen(Session& s, Window client, bool on) {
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

    // ---- Menu bar extras: the tray icons docked in the desktop's menu bar strip ----

    static std::optional<Window> menuBarStrip() {
        Session& s = Session::shared();
        Lock guard(s.lock());
        for (const TopLevel& t : s.topLevels(false)) {
            if (t.layer == 24) return t.client;
        }
        return std::nullopt;
    }

    static std::optional<AXValue> trayItems(std::int32_t pid) {
        Session& s = Session::shared();
        Lock guard(s.lock());
        auto strip = menuBarStrip();
        Display* dpy = s.display();
        if (!strip || !dpy) return std::nullopt;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, *strip, &rootReturn, &parent, &children, &count)) return std::nullopt;
        std::vector<std::pair<int, Window>> icons;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(dpy, children[i], &attributes) || attributes.map_state != IsViewable) continue;
            if (s.pidOf(children[i]) != pid) continue;
            icons.emplace_back(attributes.x, children[i]);
        }
        if (children) XFree(children);
        std::sort(icons.begin(), icons.end());
        std::vector<AXElement> items;
        for (const auto& [x, window] : icons) {
            auto ref = makeRef(Kind::trayItem, pid);
            ref->window = window;
            items.push_back(ref);
        }
        return AXValue(items);
    }

    static std::optional<AXValue> trayAttribute(const Ref& ref, const std::string& name) {
        Session& s = Session::shared();
        Lock guard(s.lock());
        Display* dpy = s.display();
        if (!dpy) return std::nullopt;
        XWindowAttributes attributes{};
        s.clearErrors();
        if (!XGetWindowAttributes(dpy, ref.window, &attributes)) return std::nullopt;
        Window child = 0;
        int rx = 0, ry = 0;
        XTranslateCoordinates(dpy, ref.window, s.root(), 0, 0, &rx, &ry, &child);
        if (!s.synced()) return std::nullopt;
        if (name == "AXPosition") return AXValue(s.toPoints(rx, ry));
        if (name == "AXSize") return AXValue(Size{s.toPoints(attributes.width), s.toPoints(attributes.height)});
        return std::nullopt;
    }

    static bool pressTrayItem(Window icon) {
        Session& s = Session::shared();
        Lock guard(s.lock());
        Display* dpy = s.display();
        if (!dpy) return false;
        XWindowAttributes attributes{};
        s.clearErrors();
        if (!XGetWindowAttributes(dpy, icon, &attributes)) return false;
        Window child = 0;
        int rx = 0, ry = 0;
        XTranslateCoordinates(dpy, icon, s.root(), attributes.width / 2, attributes.height / 2, &rx, &ry, &child);
        if (!s.synced()) return false;
        XTestFakeMotionEvent(dpy, -1, rx, ry, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XSync(dpy, False);
        sleepMilliseconds(30);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        return s.synced();
    }

    bool triedInit_ = false;
    bool initialised_ = false;
    std::set<std::int32_t> identifierUnsupported_;
};

}  // namespace

std::shared_ptr<Accessibility> makeAccessibility() { return std::make_shared<AtspiAccessibility>(); }

}  // namespace fremo::plat::x11
