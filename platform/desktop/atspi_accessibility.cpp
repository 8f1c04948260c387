// Accessibility through the AT-SPI 2 D-Bus interfaces, completed by X11 where AT-SPI has no answer: window
// stacking, window frames with their title bars, moving and sizing windows, full screen, the focused
// application, hit testing and the menu bar's tray icons.
//
// The accessibility bus is spoken to directly (GDBus) rather than through libatspi: one adapter operation
// walks hundreds of elements, and each element needs several values. Asked one after the other, every value
// costs a round trip to the application; here the values of all the children of an element are asked for at
// once (pipelined) when its children are listed, and kept for the rest of that operation. Each operation
// starts from `application(pid)`, which begins a fresh snapshot, so nothing stale is ever answered.
#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>

#include "platform/desktop/atspi_bus.hpp"
#include "platform/desktop/live.hpp"
#include "platform/desktop/menu_bar_extras.hpp"
#include "platform/desktop/window_frames.hpp"
#include "platform/desktop/window_ties.hpp"
#include "platform/desktop/x11_session.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat::x11 {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;
using atspi::Batch;
using atspi::NodeKey;
using atspi::readReferences;

// No element's children are read past this many: a spreadsheet's sheet alone reports two thousand million cells.
constexpr std::int32_t kMaxChildren = 10000;
// At most this many children of an element that manages its descendants are listed as its visible ones.
constexpr std::int32_t kMaxManagedChildren = 1000;
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";

// A value asked for: not yet asked, or asked with its answer (none when the call failed).
template <typename T>
struct Fetched {
    bool done = false;
    std::optional<T> value;
    void set(std::optional<T> v) {
        done = true;
        value = std::move(v);
    }
};

struct NodeData {
    Fetched<std::string> name, description, text, role, identifier;
    Fetched<std::map<std::string, std::string>> attributes;
    Fetched<std::vector<NodeKey>> children;
    Fetched<std::vector<std::string>> interfaces;
    Fetched<std::uint64_t> states;
    Fetched<std::int32_t> childCount;
    Fetched<double> value;
    bool hasInterface(const char* name) const {
        if (!interfaces.value) return false;
        return std::find(interfaces.value->begin(), interfaces.value->end(), name) != interfaces.value->end();
    }
};

// `window`: a top-level client that accessibility does not show, known by its X window alone.
enum class Kind { application, systemWide, node, extras, trayItem, hit, window };

// One adapter operation's view of an application: the values read so far.
struct Snapshot {
    GDBusConnection* bus = nullptr;  // owned reference
    std::int32_t pid = 0;
    std::optional<NodeKey> root;
    std::map<NodeKey, NodeData> nodes;
    // Root pixels per unit of the application's own extents. A toolkit that scales its interface (Qt with a scale
    // factor, GTK with GDK_SCALE) reports extents in its unscaled units; its windows tell the ratio.
    double pixelsPerUnit = 1;
    // A toolkit that cannot tell screen positions (GTK 4 on X11) answers relative to each element's window: its
    // positions are asked for as such and offset by the window's place on screen.
    bool windowRelative = false;
    // The top-level client each element was reached from (windows, and their descendants as they are listed).
    std::map<NodeKey, Window> windowOf;
    // Whether the application reports the showing state (on its windows on screen, at least).
    bool reportsShowing = true;
    ~Snapshot() {
        if (bus) g_object_unref(bus);
    }
};

struct Ref final : AXElementRef {
    Kind kind = Kind::node;
    std::int32_t pid = 0;
    std::shared_ptr<Snapshot> snapshot;  // applications and nodes
    NodeKey node;
    Window window = 0;  // a top-level client (windows) or a tray icon
};

std::shared_ptr<Ref> makeRef(Kind kind, std::int32_t pid = 0) {
    auto ref = std::make_shared<Ref>();
    ref->kind = kind;
    ref->pid = pid;
    return ref;
}

const Ref* asRef(const AXElement& element) { return dynamic_cast<const Ref*>(element.get()); }

bool hasState(std::uint64_t states, AtspiStateType state) { return (states >> static_cast<int>(state)) & 1U; }

class AtspiAccessibility final : public Accessibility {
public:
    bool isTrusted() override {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        return connection() != nullptr;
    }

    AXElement application(std::int32_t pid) override {
        auto ref = makeRef(Kind::application, pid);
        ref->snapshot = std::make_shared<Snapshot>();
        ref->snapshot->pid = pid;
        return ref;
    }
    AXElement systemWide() override { return makeRef(Kind::systemWide); }

    std::optional<AXValue> copyAttribute(const AXElement& element, const std::string& name) override {
        const Ref* ref = asRef(element);
        if (!ref) return std::nullopt;
        std::lock_guard<std::recursive_mutex> guard(lock_);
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
            return trayAttribute(ref->window, name);
        case Kind::hit:
            return std::nullopt;
        case Kind::window:
            return windowAttribute(ref->window, name);
        case Kind::node:
            return nodeAttribute(*ref, name);
        }
        return std::nullopt;
    }

    std::optional<bool> isAttributeSettable(const AXElement& element, const std::string& name) override {
        const Ref* ref = asRef(element);
        if (!ref || (ref->kind != Kind::node && ref->kind != Kind::window)) return std::nullopt;
        std::lock_guard<std::recursive_mutex> guard(lock_);
        if (ref->window && (name == "AXPosition" || name == "AXSize" || name == "AXFullScreen")) return true;
        if (name != "AXValue" || ref->kind == Kind::window) return false;
        NodeData& data = ensure(*ref->snapshot, ref->node, {Need::interfaces, Need::states});
        if (!data.interfaces.value || !data.states.value) return std::nullopt;
        // Typed text arrives as key presses, so an editable element that shows its text is enough: Chromium's
        // fields offer the text interface without the editable-text one.
        return (data.hasInterface("org.a11y.atspi.EditableText") || data.hasInterface("org.a11y.atspi.Text")) &&
               hasState(*data.states.value, ATSPI_STATE_EDITABLE);
    }

    bool setAttribute(const AXElement& element, const std::string& name, const AXValue& value) override {
        const Ref* ref = asRef(element);
        if (!ref || (ref->kind != Kind::node && ref->kind != Kind::window) || !ref->window) return false;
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
        std::lock_guard<std::recursive_mutex> guard(lock_);
        Snapshot& snapshot = *ref->snapshot;
        std::optional<int> index;
        Batch list(snapshot.bus);
        list.add(ref->node, "org.a11y.atspi.Action", "GetActions", nullptr, [&](GVariant* result) {
            if (!result) return;
            GVariantIter* iter = nullptr;
            g_variant_get(result, "(a(sss))", &iter);
            const gchar *actionName = nullptr, *description = nullptr, *keys = nullptr;
            int i = 0;
            while (g_variant_iter_next(iter, "(&s&s&s)", &actionName, &description, &keys)) {
                std::string n = actionName;
                if (!index && (n == "Press" || n == "press" || n == "click" || n == "Click")) index = i;
                ++i;
            }
            g_variant_iter_free(iter);
        });
        list.run();
        if (!index) return false;
        bool done = false;
        Batch perform(snapshot.bus);
        perform.add(ref->node, "org.a11y.atspi.Action", "DoAction", g_variant_new("(i)", *index),
                    [&](GVariant* result) {
                        gboolean ok = FALSE;
                        if (result) g_variant_get(result, "(b)", &ok);
                        done = ok;
                    });
        perform.run();
        return done;
    }

    std::optional<AXElement> elementAtPosition(const AXElement& element, float x, float y) override {
        const Ref* ref = asRef(element);
        if (!ref || ref->kind != Kind::systemWide) return std::nullopt;
        Session& s = Session::shared();
        Lock guard(s.lock());
        if (!s.display()) return std::nullopt;
        auto t = s.topLevelAt(s.toPixelX(x), s.toPixelY(y));
        if (!t || !t->pid) return std::nullopt;
        return AXElement(makeRef(Kind::hit, *t->pid));
    }

    std::optional<AXElement> windowElement(std::int64_t windowNumber) override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        const Window client = static_cast<Window>(windowNumber);
        if (windowNumber <= 0 || !s.display() || !s.topLevelForClient(client)) return std::nullopt;
        auto ref = makeRef(Kind::window, s.pidOf(client).value_or(0));
        ref->window = client;
        return AXElement(ref);
    }

    std::uint64_t unansweredCalls() override { return atspi::unansweredCalls(); }

    std::optional<std::int32_t> pid(const AXElement& element) override {
        const Ref* ref = asRef(element);
        if (!ref || ref->kind == Kind::systemWide) return std::nullopt;
        return ref->pid;
    }

private:
    enum class Need { name, description, children, interfaces, states, role, childCount };

    // The accessibility bus (reconnected when it was lost); null when there is none.
    GDBusConnection* connection() {
        if (bus_ && g_dbus_connection_is_closed(bus_)) {
            g_object_unref(bus_);
            bus_ = nullptr;
        }
        if (bus_) return bus_;
        auto now = std::chrono::steady_clock::now();
        if (lastAttempt_ && now - *lastAttempt_ < std::chrono::seconds(1)) return nullptr;
        lastAttempt_ = now;
        bus_ = atspi::openBus();
        return bus_;
    }

    // The application's root for the snapshot (found once per snapshot).
    bool resolve(Snapshot& snapshot) {
        if (snapshot.root) return true;
        GDBusConnection* bus = connection();
        if (!bus) return false;
        if (!snapshot.bus) snapshot.bus = G_DBUS_CONNECTION(g_object_ref(bus));
        std::vector<NodeKey> apps;
        Batch list(bus);
        list.add({"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"}, kAccessible, "GetChildren", nullptr,
                 [&](GVariant* result) {
                     if (result) apps = readReferences(result);
                 });
        list.run();
        Batch pids(bus);
        for (const NodeKey& app : apps) {
            if (pidOfBus_.count(app.bus)) continue;
            pids.add({"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus",
                     "GetConnectionUnixProcessID", g_variant_new("(s)", app.bus.c_str()), [this, app](GVariant* result) {
                         guint32 pid = 0;
                         if (result) g_variant_get(result, "(u)", &pid);
                         if (result) pidOfBus_[app.bus] = static_cast<std::int32_t>(pid);
                     });
        }
        pids.run();
        for (const NodeKey& app : apps) {
            auto found = pidOfBus_.find(app.bus);
            // The launch's leader stands for every process of its group (a launcher script and its program).
            if (found != pidOfBus_.end() && ChildProcesses::applicationOf(found->second) == snapshot.pid) {
                snapshot.root = app;
                snapshot.windowRelative = answersRelativeToWindows(snapshot);
                // GTK 4 also sets the showing state only on widgets that were shown explicitly (most never are):
                // there the state tells nothing, and hidden widgets are known by their empty extents instead.
                if (snapshot.windowRelative) snapshot.reportsShowing = false;
                return true;
            }
        }
        return false;
    }

    // Whether the application's toolkit gives positions relative to their window only: GTK from version 4 on, which
    // has no screen coordinates on X11 (and says so on its standard error).
    bool answersRelativeToWindows(Snapshot& snapshot) {
        std::string toolkit, version;
        Batch batch(snapshot.bus);
        auto text = [](std::string& into) {
            return [&into](GVariant* result) {
                if (result && g_variant_is_of_type(result, G_VARIANT_TYPE_STRING)) into = g_variant_get_string(result, nullptr);
            };
        };
        batch.getProperty(*snapshot.root, "org.a11y.atspi.Application", "ToolkitName", text(toolkit));
        batch.getProperty(*snapshot.root, "org.a11y.atspi.Application", "Version", text(version));
        batch.run();
        return toolkit == "GTK" && !version.empty() && std::atoi(version.c_str()) >= 4;
    }

    void request(Batch& batch, Snapshot& snapshot, const NodeKey& key, Need need) {
        NodeData& data = snapshot.nodes[key];
        std::map<NodeKey, NodeData>* nodes = &snapshot.nodes;
        auto stringReply = [nodes, key](Fetched<std::string> NodeData::*field) {
            return [nodes, key, field](GVariant* result) {
                std::optional<std::string> text;
                if (result && g_variant_is_of_type(result, G_VARIANT_TYPE_STRING)) {
                    text = g_variant_get_string(result, nullptr);
                } else if (result && g_variant_is_of_type(result, G_VARIANT_TYPE("(s)"))) {
                    const gchar* s = nullptr;
                    g_variant_get(result, "(&s)", &s);
                    text = s ? s : "";
                }
                ((*nodes)[key].*field).set(text);
            };
        };
        switch (need) {
        case Need::name:
            if (!data.name.done) batch.getProperty(key, kAccessible, "Name", stringReply(&NodeData::name));
            break;
        case Need::description:
            if (!data.description.done) {
                batch.getProperty(key, kAccessible, "Description", stringReply(&NodeData::description));
            }
            break;
        case Need::role:
            if (!data.role.done) batch.add(key, kAccessible, "GetRoleName", nullptr, stringReply(&NodeData::role));
            break;
        case Need::children:
            if (!data.children.done) {
                batch.add(key, kAccessible, "GetChildren", nullptr, [nodes, key](GVariant* result) {
                    std::optional<std::vector<NodeKey>> children;
                    if (result) children = readReferences(result);
                    (*nodes)[key].children.set(children);
                });
            }
            break;
        case Need::childCount:
            if (!data.childCount.done) {
                batch.getProperty(key, kAccessible, "ChildCount", [nodes, key](GVariant* result) {
                    std::optional<std::int32_t> count;
                    if (result && g_variant_is_of_type(result, G_VARIANT_TYPE_INT32)) count = g_variant_get_int32(result);
                    (*nodes)[key].childCount.set(count);
                });
            }
            break;
        case Need::interfaces:
            if (!data.interfaces.done) {
                batch.add(key, kAccessible, "GetInterfaces", nullptr, [nodes, key](GVariant* result) {
                    std::optional<std::vector<std::string>> names;
                    if (result) {
                        names.emplace();
                        GVariantIter* iter = nullptr;
                        g_variant_get(result, "(as)", &iter);
                        const gchar* name = nullptr;
                        while (g_variant_iter_next(iter, "&s", &name)) names->push_back(name);
                        g_variant_iter_free(iter);
                    }
                    (*nodes)[key].interfaces.set(names);
                });
            }
            break;
        case Need::states:
            if (!data.states.done) {
                batch.add(key, kAccessible, "GetState", nullptr, [nodes, key](GVariant* result) {
                    std::optional<std::uint64_t> states;
                    if (result) {
                        GVariantIter* iter = nullptr;
                        g_variant_get(result, "(au)", &iter);
                        guint32 word = 0;
                        std::uint64_t bits = 0;
                        int index = 0;
                        while (g_variant_iter_next(iter, "u", &word)) {
                            if (index < 2) bits |= static_cast<std::uint64_t>(word) << (32 * index);
                            ++index;
                        }
                        g_variant_iter_free(iter);
                        states = bits;
                    }
                    (*nodes)[key].states.set(states);
                });
            }
            break;
        }
    }

    NodeData& ensure(Snapshot& snapshot, const NodeKey& key, std::initializer_list<Need> needs) {
        Batch batch(snapshot.bus);
        for (Need need : needs) request(batch, snapshot, key, need);
        batch.run();
        return snapshot.nodes[key];
    }

    // The values a walk reads of these elements, asked for all of them at once: their labels, their children
    // and what tells the labels apart (interfaces), then the texts of the text elements.
    void prefetch(Snapshot& snapshot, const std::vector<NodeKey>& keys) {
        Batch first(snapshot.bus);
        for (const NodeKey& key : keys) {
            for (Need need : {Need::name, Need::description, Need::interfaces, Need::states, Need::childCount}) {
                request(first, snapshot, key, need);
            }
        }
        first.run();
        std::map<NodeKey, NodeData>* nodes = &snapshot.nodes;
        Batch second(snapshot.bus);
        for (const NodeKey& key : keys) {
            NodeData& data = snapshot.nodes[key];
            // The children of what a walk will enter, asked for together; never those of an element that is not
            // shown or that manages its descendants (asking a sheet for all its cells stalls the application), nor
            // a list too long to ask for at once.
            if (shown(snapshot, data) && !managesDescendants(data) && data.childCount.value.value_or(0) <= kMaxChildren) {
                request(second, snapshot, key, Need::children);
            }
            if (data.hasInterface("org.a11y.atspi.Text")) {
                if (!data.text.done) {
                    second.add(key, "org.a11y.atspi.Text", "GetText", g_variant_new("(ii)", 0, -1),
                               [nodes, key](GVariant* result) {
                                   std::optional<std::string> text;
                                   if (result) {
                                       const gchar* s = nullptr;
                                       g_variant_get(result, "(&s)", &s);
                                       text = s ? s : "";
                                   }
                                   (*nodes)[key].text.set(text);
                               });
                }
                // Placeholders belong to entries: only elements with editable text are asked (a call saved for
                // every label).
                if (!data.attributes.done && data.hasInterface("org.a11y.atspi.EditableText")) {
                    requestAttributes(second, snapshot, key);
                }
            } else if (data.hasInterface("org.a11y.atspi.Value") && !data.value.done) {
                second.getProperty(key, "org.a11y.atspi.Value", "CurrentValue", [nodes, key](GVariant* result) {
                    std::optional<double> value;
                    if (result && g_variant_is_of_type(result, G_VARIANT_TYPE_DOUBLE)) value = g_variant_get_double(result);
                    (*nodes)[key].value.set(value);
                });
            }
        }
        second.run();
        if (!keys.empty() && !identifierUnsupported_.count(keys.front().bus)) {
            // Whether the application knows identifiers at all is learnt from one element first.
            if (!identifierSupported_.count(keys.front().bus)) {
                Batch probe(snapshot.bus);
                requestIdentifier(probe, snapshot, keys.front());
                probe.run();
                if (identifierUnsupported_.count(keys.front().bus)) return;
                if (snapshot.nodes[keys.front()].identifier.value) identifierSupported_.insert(keys.front().bus);
            }
            Batch ids(snapshot.bus);
            for (const NodeKey& key : keys) requestIdentifier(ids, snapshot, key);
            ids.run();
        }
    }

    // Whether the element is on screen, as far as the application tells: in one that reports the showing state on
    // none of its windows on screen, or that sets it only on some widgets (GTK 4), every element counts as shown.
    static bool shown(const Snapshot& snapshot, const NodeData& data) {
        return !snapshot.reportsShowing || !data.states.value || hasState(*data.states.value, ATSPI_STATE_SHOWING);
    }
    static bool managesDescendants(const NodeData& data) {
        return data.states.value && hasState(*data.states.value, ATSPI_STATE_MANAGES_DESCENDANTS);
    }

    // The element's children as a walk may enter them: none for an element that manages its descendants (they are
    // made on demand, possibly without end), and at most the first kMaxChildren of any other. Asked for `managed`
    // children, an element that manages its descendants gives its first kMaxManagedChildren (a list's rows, the
    // cells at the start of a sheet). They inherit the element's window.
    std::optional<std::vector<NodeKey>> listChildren(Snapshot& snapshot, const NodeKey& key, bool managed = false) {
        NodeData& data = ensure(snapshot, key, {Need::states, Need::childCount});
        std::optional<std::vector<NodeKey>> children;
        const bool manages = managesDescendants(data);
        const std::int32_t limit = manages ? kMaxManagedChildren : kMaxChildren;
        if (manages && !managed) {
            children.emplace();
        } else if (manages || (data.childCount.value && *data.childCount.value > kMaxChildren)) {
            const std::int32_t count = std::min(limit, data.childCount.value.value_or(0));
            std::vector<std::optional<NodeKey>> found(static_cast<std::size_t>(std::max(count, 0)));
            Batch batch(snapshot.bus);
            for (std::int32_t i = 0; i < count; ++i) {
                batch.add(key, kAccessible, "GetChildAtIndex", g_variant_new("(i)", i), [&found, i](GVariant* result) {
                    if (!result) return;
                    const gchar* bus = nullptr;
                    const gchar* path = nullptr;
                    g_variant_get(result, "((&s&o))", &bus, &path);
                    if (std::string(path) != "/org/a11y/atspi/null") found[static_cast<std::size_t>(i)] = NodeKey{bus, path};
                });
            }
            batch.run();
            children.emplace();
            for (auto& child : found) {
                if (child) children->push_back(std::move(*child));
            }
        } else {
            NodeData& listed = ensure(snapshot, key, {Need::children});
            children = listed.children.value;
            if (children && children->size() > static_cast<std::size_t>(kMaxChildren)) children->resize(kMaxChildren);
        }
        if (children) {
            auto window = snapshot.windowOf.find(key);
            if (window != snapshot.windowOf.end()) {
                for (const NodeKey& child : *children) snapshot.windowOf.emplace(child, window->second);
            }
        }
        return children;
    }

    // The element's extents in root pixels (x, y, width, height); none when the application gives none, or a
    // negative size (an element that is not laid out).
    std::optional<std::array<double, 4>> pixelExtents(Snapshot& snapshot, const NodeKey& key) {
        std::optional<std::array<int, 4>> rect;
        Batch batch(snapshot.bus);
        const guint32 coordinates = snapshot.windowRelative ? 1u : 0u;
        batch.add(key, "org.a11y.atspi.Component", "GetExtents", g_variant_new("(u)", coordinates),
                  [&rect](GVariant* result) {
                      if (!result) return;
                      gint32 x = 0, y = 0, w = 0, h = 0;
                      g_variant_get(result, "((iiii))", &x, &y, &w, &h);
                      rect = std::array<int, 4>{x, y, w, h};
                  });
        batch.run();
        if (!rect || (*rect)[2] < 0 || (*rect)[3] < 0) return std::nullopt;
        const double k = snapshot.pixelsPerUnit;
        std::array<double, 4> px{(*rect)[0] * k, (*rect)[1] * k, (*rect)[2] * k, (*rect)[3] * k};
        if (snapshot.windowRelative) {
            auto window = snapshot.windowOf.find(key);
            if (window == snapshot.windowOf.end()) return std::nullopt;
            Session& s = Session::shared();
            Lock guard(s.lock());
            auto t = s.topLevelForClient(window->second);
            if (!t) return std::nullopt;
            // Relative to the window as drawn, which begins past the shadow margin of a window drawing its own.
            px[0] += t->clientX + t->shadowLeft();
            px[1] += t->clientY + t->shadowTop();
        }
        return px;
    }

    void requestAttributes(Batch& batch, Snapshot& snapshot, const NodeKey& key) {
        std::map<NodeKey, NodeData>* nodes = &snapshot.nodes;
        batch.add(key, kAccessible, "GetAttributes", nullptr, [nodes, key](GVariant* result) {
            std::optional<std::map<std::string, std::string>> attributes;
            if (result) {
                attributes.emplace();
                GVariantIter* iter = nullptr;
                g_variant_get(result, "(a{ss})", &iter);
                const gchar *k = nullptr, *v = nullptr;
                while (g_variant_iter_next(iter, "{&s&s}", &k, &v)) (*attributes)[k] = v;
                g_variant_iter_free(iter);
            }
            (*nodes)[key].attributes.set(attributes);
        });
    }

    void requestIdentifier(Batch& batch, Snapshot& snapshot, const NodeKey& key) {
        if (snapshot.nodes[key].identifier.done) return;
        std::map<NodeKey, NodeData>* nodes = &snapshot.nodes;
        batch.getProperty(
            key, kAccessible, "AccessibleId",
            [nodes, key](GVariant* result) {
                std::optional<std::string> id;
                if (result && g_variant_is_of_type(result, G_VARIANT_TYPE_STRING)) id = g_variant_get_string(result, nullptr);
                (*nodes)[key].identifier.set(id);
            },
            [this, key](const GError* error) {
                // An application without the property says so for every element: ask it no more.
                if (error && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE)) {
                    identifierUnsupported_.insert(key.bus);
                } else if (error && (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY) ||
                                     g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS))) {
                    identifierUnsupported_.insert(key.bus);
                }
            });
    }

    // The process's tray icons in the menu bar strip.
    static std::optional<AXValue> trayItems(std::int32_t pid) {
        auto icons = trayIcons(pid);
        if (!icons) return std::nullopt;
        std::vector<AXElement> items;
        for (Window window : *icons) {
            auto ref = makeRef(Kind::trayItem, pid);
            ref->window = window;
            items.push_back(ref);
        }
        return AXValue(items);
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
        if (!ref.snapshot) return std::nullopt;
        Snapshot& snapshot = *ref.snapshot;
        if (!resolve(snapshot)) return std::nullopt;
        std::vector<AXElement> windows = applicationWindows(ref.snapshot);
        if (name == "AXWindows") return AXValue(windows);
        if (windows.empty()) return std::nullopt;
        if (auto focused = findFocused(ref.snapshot, asRef(windows.front())->node)) return AXValue(*focused);
        return std::nullopt;
    }

    std::shared_ptr<Ref> nodeRef(const std::shared_ptr<Snapshot>& snapshot, const NodeKey& key) {
        auto ref = makeRef(Kind::node, snapshot->pid);
        ref->snapshot = snapshot;
        ref->node = key;
        return ref;
    }

    // The application's windows, front-most first (AT-SPI knows nothing of stacking: X11 tells it).
    std::vector<AXElement> applicationWindows(const std::shared_ptr<Snapshot>& snapshot) {
        std::vector<TopLevel> levels;
        {
            Session& s = Session::shared();
            Lock guard(s.lock());
            levels = s.clientsOf(snapshot->pid);
        }
        NodeData& app = ensure(*snapshot, *snapshot->root, {Need::children});
        std::vector<NodeKey> children = app.children.value.value_or(std::vector<NodeKey>{});
        prefetch(*snapshot, children);
        // Extents and states of the windows, to match them with the X windows.
        std::map<NodeKey, std::array<int, 4>> extents;
        Batch batch(snapshot->bus);
        for (const NodeKey& key : children) {
            request(batch, *snapshot, key, Need::states);
            batch.add(key, "org.a11y.atspi.Component", "GetExtents", g_variant_new("(u)", 0u),
                      [&extents, key](GVariant* result) {
                          if (!result) return;
                          gint32 x = 0, y = 0, w = 0, h = 0;
                          g_variant_get(result, "((iiii))", &x, &y, &w, &h);
                          extents[key] = {x, y, w, h};
                      });
        }
        batch.run();
        struct Candidate {
            std::shared_ptr<Ref> ref;
            int stacking;  // higher is further front; -1 when not on screen
        };
        std::vector<AccessibleWindow> accessible;
        for (const NodeKey& key : children) {
            const NodeData& data = snapshot->nodes[key];
            auto rect = extents.find(key);
            accessible.push_back({rect == extents.end() ? std::nullopt : std::optional(rect->second),
                                  data.name.value.value_or(""),
                                  data.states.value && hasState(*data.states.value, ATSPI_STATE_SHOWING)});
        }
        std::vector<ClientWindow> clients;
        for (const TopLevel& t : levels) clients.push_back({t.clientX, t.clientY, t.clientWidth, t.clientHeight, t.name});
        const WindowTies ties = tieWindows(accessible, clients);
        if (ties.pixelsPerUnit) snapshot->pixelsPerUnit = *ties.pixelsPerUnit;
        std::vector<Candidate> candidates;
        for (std::size_t i = 0; i < children.size(); ++i) {
            auto ref = nodeRef(snapshot, children[i]);
            const auto tie = ties.clientOf[i];
            if (tie) {
                ref->window = levels[*tie].client;
                snapshot->windowOf[children[i]] = ref->window;
            } else if (!accessible[i].showing) {
                continue;  // neither on screen nor shown: not a window the user can see
            }
            candidates.push_back({ref, tie ? static_cast<int>(*tie) : -1});
        }
        bool anyShowing = false, anyOnScreen = false;
        for (const Candidate& c : candidates) {
            if (c.stacking < 0) continue;
            anyOnScreen = true;
            const NodeData& data = snapshot->nodes[c.ref->node];
            if (data.states.value && hasState(*data.states.value, ATSPI_STATE_SHOWING)) anyShowing = true;
        }
        if (anyOnScreen && !anyShowing) snapshot->reportsShowing = false;
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) { return a.stacking > b.stacking; });
        std::vector<AXElement> result;
        for (auto& c : candidates) result.push_back(c.ref);
        return result;
    }

    // The element with the focused state under the window, level by level. Web engines leave the focused state on
    // their page documents while the keyboard is in a field of their own (Chromium's address bar): a focused
    // element that takes text wins over focused ones that do not, wherever it lies; without one, the first focused
    // element is the answer.
    std::optional<AXElement> findFocused(const std::shared_ptr<Snapshot>& snapshot, const NodeKey& window) {
        std::vector<NodeKey> level = {window};
        std::size_t seen = 0;
        std::optional<NodeKey> first;
        while (!level.empty() && seen < 20000) {
            Batch batch(snapshot->bus);
            for (const NodeKey& key : level) {
                request(batch, *snapshot, key, Need::states);
                request(batch, *snapshot, key, Need::childCount);
            }
            batch.run();
            for (const NodeKey& key : level) {
                const NodeData& data = snapshot->nodes[key];
                if (!data.states.value || !hasState(*data.states.value, ATSPI_STATE_FOCUSED)) continue;
                if (hasState(*data.states.value, ATSPI_STATE_EDITABLE)) return AXElement(nodeRef(snapshot, key));
                if (!first) first = key;
            }
            Batch lists(snapshot->bus);
            for (const NodeKey& key : level) {
                const NodeData& data = snapshot->nodes[key];
                if (shown(*snapshot, data) && !managesDescendants(data) &&
                    data.childCount.value.value_or(0) <= kMaxChildren) {
                    request(lists, *snapshot, key, Need::children);
                }
            }
            lists.run();
            std::vector<NodeKey> next;
            for (const NodeKey& key : level) {
                if (key != window && !shown(*snapshot, snapshot->nodes[key])) continue;  // the window itself is on screen
                if (auto children = listChildren(*snapshot, key)) next.insert(next.end(), children->begin(), children->end());
            }
            seen += level.size();
            level = std::move(next);
        }
        if (first) return AXElement(nodeRef(snapshot, *first));
        return std::nullopt;
    }

    std::optional<AXValue> nodeAttribute(const Ref& ref, const std::string& name) {
        Snapshot& snapshot = *ref.snapshot;
        if (!snapshot.bus) return std::nullopt;
        const NodeKey& key = ref.node;
        if (name == "AXChildren" || name == "AXVisibleChildren") {
            const bool visible = name == "AXVisibleChildren";
            auto listed = listChildren(snapshot, key, visible);
            if (!listed) return std::nullopt;
            std::vector<NodeKey> children = std::move(*listed);
            prefetch(snapshot, children);
            std::vector<AXElement> result;
            result.reserve(children.size());
            for (const NodeKey& child : children) {
                if (visible && !shown(snapshot, ensure(snapshot, child, {Need::states}))) continue;
                result.push_back(nodeRef(ref.snapshot, child));
            }
            return AXValue(result);
        }
        if (name == "AXTitle") {
            NodeData& data = ensure(snapshot, key, {Need::name});
            if (!data.name.value) return std::nullopt;
            return AXValue(*data.name.value);
        }
        if (name == "AXDescription") {
            NodeData& data = ensure(snapshot, key, {Need::description});
            if (!data.description.value) return std::nullopt;
            return AXValue(*data.description.value);
        }
        if (name == "AXRole") {
            NodeData& data = ensure(snapshot, key, {Need::role});
            if (!data.role.value) return std::nullopt;
            return AXValue(*data.role.value);
        }
        if (name == "AXValue" || name == "AXPlaceholderValue") {
            NodeData& data = ensure(snapshot, key, {Need::interfaces});
            if (!data.text.done && !data.value.done) prefetch(snapshot, {key});
            if (name == "AXPlaceholderValue") {
                // Toolkits put a placeholder on text entries only.
                if (!data.hasInterface("org.a11y.atspi.EditableText")) return std::nullopt;
                if (!data.attributes.done) {
                    Batch batch(snapshot.bus);
                    requestAttributes(batch, snapshot, key);
                    batch.run();
                }
                if (!data.attributes.value) return std::nullopt;
                auto found = data.attributes.value->find("placeholder-text");
                if (found == data.attributes.value->end()) return std::nullopt;
                return AXValue(found->second);
            }
            if (data.text.value) return AXValue(*data.text.value);
            if (data.value.value) return AXValue(*data.value.value);
            return std::nullopt;
        }
        if (name == "AXIdentifier") {
            if (identifierUnsupported_.count(key.bus)) return std::nullopt;
            NodeData& data = snapshot.nodes[key];
            if (!data.identifier.done) {
                Batch batch(snapshot.bus);
                requestIdentifier(batch, snapshot, key);
                batch.run();
            }
            if (!snapshot.nodes[key].identifier.value) return std::nullopt;
            return AXValue(*snapshot.nodes[key].identifier.value);
        }
        if (ref.window && (name == "AXPosition" || name == "AXSize" || name == "AXFullScreen")) {
            return windowAttribute(ref.window, name);
        }
        if (name == "AXPosition" || name == "AXSize") {
            Session& s = Session::shared();
            auto rect = pixelExtents(snapshot, key);
            if (!rect) return std::nullopt;
            Lock guard(s.lock());
            if (name == "AXPosition") return AXValue(s.toPoints((*rect)[0], (*rect)[1]));
            return AXValue(Size{s.toPoints((*rect)[2]), s.toPoints((*rect)[3])});
        }
        if (name == "AXShowing" || name == "AXManagesDescendants") {
            if (ref.window && name == "AXShowing") return AXValue(true);  // a window on screen
            NodeData& data = ensure(snapshot, key, {Need::states});
            if (!data.states.value) return std::nullopt;
            return AXValue(name == "AXShowing" ? shown(snapshot, data) : managesDescendants(data));
        }
        return std::nullopt;
    }

    std::recursive_mutex lock_;
    GDBusConnection* bus_ = nullptr;
    std::optional<std::chrono::steady_clock::time_point> lastAttempt_;
    std::map<std::string, std::int32_t> pidOfBus_;
    std::set<std::string> identifierUnsupported_;
    std::set<std::string> identifierSupported_;
};

}  // namespace

std::shared_ptr<Accessibility> makeAccessibility() { return std::make_shared<AtspiAccessibility>(); }

}  // namespace fremo::plat::x11
