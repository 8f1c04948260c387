#include "tests/desktop/furniture/frames.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include <unistd.h>

#include "tests/desktop/furniture/x_properties.hpp"

namespace furniture {

namespace {

// The system's openbox configuration: the first openbox/rc.xml in the configuration folders.
std::optional<std::string> systemConfig() {
    const char* folders = std::getenv("XDG_CONFIG_DIRS");
    std::string list = folders && *folders ? folders : "/etc/xdg";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        std::ifstream in(list.substr(start, end - start) + "/openbox/rc.xml", std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            return text.str();
        }
        start = end + 1;
    }
    return std::nullopt;
}

// The configuration with the theme (the first name inside <theme>, a folder's path) replaced; none when it names no
// theme section.
std::optional<std::string> withTheme(const std::string& config, const std::string& theme) {
    const std::size_t section = config.find("<theme>");
    if (section == std::string::npos) return std::nullopt;
    const std::size_t close = config.find("</theme>", section);
    const std::size_t open = config.find("<name>", section);
    std::string result = config;
    if (open != std::string::npos && open < close) {
        const std::size_t start = open + 6, end = config.find("</name>", start);
        if (end == std::string::npos) return std::nullopt;
        return result.replace(start, end - start, theme);
    }
    return result.insert(section + 7, "<name>" + theme + "</name>");
}

// Writes the file through a sibling, so that openbox never reads half of it.
bool writeFile(const std::string& path, const std::string& text) {
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!(out << text)) return false;
    }
    return std::rename(part.c_str(), path.c_str()) == 0;
}

class VariantFollower {
public:
    VariantFollower(Display* dpy, std::string config, std::string themes, std::string base)
        : dpy_(dpy), root_(DefaultRootWindow(dpy)), config_(std::move(config)), themes_(std::move(themes)),
          base_(std::move(base)), clientList_(atom(dpy, "_NET_CLIENT_LIST")),
          variant_(atom(dpy, "_GTK_THEME_VARIANT")), control_(atom(dpy, "_OB_CONTROL")),
          following_(atom(dpy, "_FREMO_FRAMES_FOLLOW_VARIANT")) {}

    int run(bool (*waitForEvents)(Display*)) {
        XSelectInput(dpy_, root_, PropertyChangeMask);
        announce("light");
        watchClients();
        XSync(dpy_, False);
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        while (waitForEvents(dpy_)) {
            XEvent ev;
            XNextEvent(dpy_, &ev);
            if (ev.type != PropertyNotify) continue;
            if (ev.xproperty.window == root_ && ev.xproperty.atom == clientList_) {
                watchClients();
            } else if (ev.xproperty.atom == variant_ && ev.xproperty.state == PropertyNewValue) {
                follow(variantOf(ev.xproperty.window).value_or(""));
            }
        }
        XDeleteProperty(dpy_, root_, following_);
        XSync(dpy_, False);
        return 0;
    }

private:
    // A managed window and where its frame was (its outer top-left corner, in root pixels).
    struct Placed {
        Window client;
        int x, y;
    };

    // Watches the variant of every window the manager lists; a new window that names one already is followed.
    void watchClients() {
        std::vector<Window> clients;
        for (long id : longValues(dpy_, root_, clientList_, XA_WINDOW, 65536).value_or(std::vector<long>{}))
            clients.push_back(static_cast<Window>(id));
        std::set<Window> listed(clients.begin(), clients.end());
        for (auto it = watched_.begin(); it != watched_.end();)
            it = listed.count(*it) ? std::next(it) : watched_.erase(it);
        for (Window client : clients) {
            if (!watched_.insert(client).second) continue;
            XSelectInput(dpy_, client, PropertyChangeMask);
            if (auto variant = variantOf(client)) follow(*variant);
        }
    }

    std::optional<std::string> variantOf(Window w) { return textValue(dpy_, w, variant_); }

    // Has openbox draw every frame in the theme of the variant, when it is not drawing them in it already, and says
    // so once it has. Openbox takes a new theme by reading its whole configuration again, and that moves a window
    // placed by a request with static gravity whose own gravity is another (most toolkits' windows) down by its title
    // bar: such windows are put back where they were, with a request in the frame's terms that it keeps.
    void follow(const std::string& variant) {
        if (variant.empty()) return;
        const std::string look = variant == "dark" ? "dark" : "light";
        if (look == current_) return;
        auto text = withTheme(base_, themes_ + "/" + look);
        if (!text || !writeFile(config_, *text)) {
            std::fprintf(stderr, "furniture: could not write %s\n", config_.c_str());
            return;
        }
        const std::vector<Placed> before = placedClients();
        sendToRoot(root_, control_, 1);  // reconfigure
        awaitTheme();
        awaitStill(before);
        std::vector<Placed> moved;
        for (const Placed& was : before) {
            auto now = frameOrigin(was.client);
            if (!now || (now->first == was.x && now->second == was.y)) continue;
            const long northWest = 1, fromTool = 2L << 12, position = (1L << 8) | (1L << 9);
            sendToRoot(was.client, atom(dpy_, "_NET_MOVERESIZE_WINDOW"), northWest | fromTool | position, was.x, was.y);
            moved.push_back(was);
        }
        awaitPlaced(moved);
        awaitDrawn(look == "dark");
        announce(look);
        // Windows listed meanwhile are watched now (one of them may name another variant).
        if (std::exchange(clientsChanged_, false)) watchClients();
    }

    void announce(const std::string& look) {
        current_ = look;
        XChangeProperty(dpy_, root_, following_, atom(dpy_, "UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(look.data()), static_cast<int>(look.size()));
        XFlush(dpy_);
    }

    void sendToRoot(Window window, Atom type, long d0, long d1 = 0, long d2 = 0) {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = window;
        ev.xclient.message_type = type;
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = d0;
        ev.xclient.data.l[1] = d1;
        ev.xclient.data.l[2] = d2;
        XSendEvent(dpy_, root_, False, SubstructureNotifyMask | SubstructureRedirectMask, &ev);
        XFlush(dpy_);
    }

    // Waits (at most two seconds) until openbox has loaded a theme: it names it on the root window (_OB_THEME) in the
    // middle of reading its configuration again, which it does once it has handled the events it had read already.
    void awaitTheme() {
        const Atom theme = atom(dpy_, "_OB_THEME");
        for (int i = 0; i < 400; ++i) {
            XEvent ev;
            while (XCheckTypedWindowEvent(dpy_, root_, PropertyNotify, &ev)) {
                if (ev.xproperty.atom == theme) return;
                clientsChanged_ = clientsChanged_ || ev.xproperty.atom == clientList_;
            }
            usleep(5000);
        }
    }

    // Waits until the windows have kept still for 50 ms (at most a second): openbox moves some as it takes a theme.
    void awaitStill(const std::vector<Placed>& windows) {
        std::vector<std::optional<std::pair<int, int>>> last;
        int still = 0;
        for (int i = 0; i < 200 && still < 10; ++i) {
            std::vector<std::optional<std::pair<int, int>>> now;
            for (const Placed& placed : windows) now.push_back(frameOrigin(placed.client));
            still = now == last ? still + 1 : 0;
            last = std::move(now);
            usleep(5000);
        }
    }

    // Waits until the windows are where they were placed (at most a second).
    void awaitPlaced(const std::vector<Placed>& windows) {
        for (int i = 0; i < 200; ++i) {
            bool placed = true;
            for (const Placed& was : windows) {
                auto now = frameOrigin(was.client);
                placed = placed && (!now || (now->first == was.x && now->second == was.y));
            }
            if (placed) return;
            usleep(5000);
        }
    }

    // Waits (at most two seconds) until the title bar of every framed window shows the theme: openbox names the
    // theme before it has drawn the frames in it, and on a busy machine it may draw them well after the windows
    // have settled.
    void awaitDrawn(bool dark) {
        for (int i = 0; i < 400; ++i) {
            bool drawn = true;
            for (Window client : watched_) {
                const auto light = titleBarLight(client);
                drawn = drawn && (!light || *light != dark);
            }
            if (drawn) return;
            usleep(5000);
        }
    }

    // Whether the title bar of the client's frame is light (its mean brightness over the middle of the bar); none
    // for a window without a title bar or one that cannot be read (unmapped, or gone).
    std::optional<bool> titleBarLight(Window client) {
        const auto extents = longValues(dpy_, client, atom(dpy_, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 4);
        if (!extents || extents->size() != 4 || (*extents)[2] < 6) return std::nullopt;
        Window frame = client, root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        for (;;) {
            if (!XQueryTree(dpy_, frame, &root, &parent, &children, &count)) return std::nullopt;
            if (children) XFree(children);
            if (parent == root || parent == 0) break;
            frame = parent;
        }
        XWindowAttributes attributes;
        if (frame == client || !XGetWindowAttributes(dpy_, frame, &attributes) ||
            attributes.map_state != IsViewable || attributes.width < 4)
            return std::nullopt;
        const int top = static_cast<int>((*extents)[2]);
        XImage* image = XGetImage(dpy_, frame, attributes.width / 4, 2, static_cast<unsigned>(attributes.width / 2),
                                  static_cast<unsigned>(top - 4), AllPlanes, ZPixmap);
        if (!image) return std::nullopt;
        const auto channel = [](unsigned long pixel, unsigned long mask) {
            if (!mask) return 0.0;
            while (!(mask & 1)) {
                mask >>= 1;
                pixel >>= 1;
            }
            return static_cast<double>(pixel & mask) * 255.0 / static_cast<double>(mask);
        };
        double sum = 0;
        for (int y = 0; y < image->height; ++y) {
            for (int x = 0; x < image->width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                sum += 0.299 * channel(pixel, image->red_mask) + 0.587 * channel(pixel, image->green_mask) +
                       0.114 * channel(pixel, image->blue_mask);
            }
        }
        const double mean = sum / (static_cast<double>(image->width) * image->height);
        XDestroyImage(image);
        return mean >= 128;
    }

    // Where the frame of a managed window is (its outer top-left corner, in root pixels).
    std::optional<std::pair<int, int>> frameOrigin(Window client) {
        Window child = 0;
        int x = 0, y = 0;
        if (!XTranslateCoordinates(dpy_, client, root_, 0, 0, &x, &y, &child)) return std::nullopt;
        if (const auto extents = longValues(dpy_, client, atom(dpy_, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 4);
            extents && extents->size() == 4) {
            x -= static_cast<int>((*extents)[0]);
            y -= static_cast<int>((*extents)[2]);
        }
        return std::make_pair(x, y);
    }
    std::vector<Placed> placedClients() {
        std::vector<Placed> placed;
        for (Window client : watched_) {
            if (auto origin = frameOrigin(client)) placed.push_back({client, origin->first, origin->second});
        }
        return placed;
    }

    Display* dpy_;
    Window root_;
    std::string config_, themes_, base_;
    Atom clientList_, variant_, control_, following_;
    std::set<Window> watched_;
    std::string current_;          // the look the frames are drawn in
    bool clientsChanged_ = false;  // the window list changed while the frames were being switched
};

}  // namespace

bool writeFramesConfig(const std::string& config, const std::string& themes, std::string& problem) {
    const auto base = systemConfig();
    if (!base) {
        problem = "no openbox/rc.xml in the configuration folders";
        return false;
    }
    const auto text = withTheme(*base, themes + "/light");
    if (!text) {
        problem = "the system's openbox/rc.xml has no <theme> section";
        return false;
    }
    if (!writeFile(config, *text)) {
        problem = "could not write " + config;
        return false;
    }
    return true;
}

int followVariants(Display* dpy, const std::string& config, const std::string& themes,
                   bool (*waitForEvents)(Display*)) {
    const auto base = systemConfig();
    if (!base) {
        std::fprintf(stderr, "furniture: no openbox/rc.xml in the configuration folders\n");
        return 1;
    }
    return VariantFollower(dpy, config, themes, *base).run(waitForEvents);
}

}  // namespace furniture
