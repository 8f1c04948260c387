// The live window list, screens, running applications and screen capture on X11.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/desktop/accessibility_bus.hpp"
#include "platform/desktop/live.hpp"
#include "platform/desktop/title_bars.hpp"
#include "platform/desktop/x11_session.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat::x11 {

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

Rect frameInPoints(Session& s, const TopLevel& t) {
    Point origin = s.toPoints(t.frameX(), t.frameY());
    return {origin.x, origin.y, s.toPoints(t.frameWidth()), s.toPoints(t.frameHeight())};
}

bool onScreen(const TopLevel& t) { return t.viewable && !t.hidden; }

class X11WindowList final : public WindowList {
public:
    std::optional<std::vector<WindowEntry>> copyWindowInfo(unsigned options) override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        if (!s.display()) return std::nullopt;
        std::vector<TopLevel> levels = s.topLevels(!(options & windowListOnScreenOnly));
        std::vector<WindowEntry> result;
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {  // front to back
            const TopLevel& t = *it;
            if ((options & windowListOnScreenOnly) && !onScreen(t)) continue;
            if ((options & windowListExcludeDesktopElements) && t.desktopType) continue;
            WindowEntry e;
            e.number = static_cast<std::int64_t>(t.client);
            e.ownerPid = t.pid;
            e.layer = t.layer;
            e.name = t.name;
            e.bounds = frameInPoints(s, t);
            result.push_back(std::move(e));
        }
        return result;
    }
};

class X11Screens final : public Screens {
public:
    std::vector<ScreenInfo> screens() override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        std::vector<ScreenInfo> result;
        if (!s.display()) return result;
        std::vector<Monitor> monitors = s.monitors();
        if (monitors.empty()) return result;
        // The work area: what the window manager leaves once docks (the menu bar strip) have their struts.
        std::optional<Rect> workArea;
        if (auto area = s.cardinals(s.root(), "_NET_WORKAREA", XA_CARDINAL); area && area->size() >= 4) {
            std::size_t desktop = 0;
            if (auto current = s.cardinals(s.root(), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
                current && !current->empty() && area->size() >= 4 * (static_cast<std::size_t>((*current)[0]) + 1)) {
                desktop = static_cast<std::size_t>((*current)[0]);
            }
            workArea = Rect{static_cast<double>((*area)[4 * desktop]), static_cast<double>((*area)[4 * desktop + 1]),
                            static_cast<double>((*area)[4 * desktop + 2]),
                            static_cast<double>((*area)[4 * desktop + 3])};
        }
        const double primaryHeight = s.toPoints(monitors.front().height);
        for (const Monitor& m : monitors) {
            Rect px{static_cast<double>(m.x), static_cast<double>(m.y), static_cast<double>(m.width),
                    static_cast<double>(m.height)};
            Rect visible = px;
            if (workArea) {
                double x0 = std::max(px.minX(), workArea->minX()), y0 = std::max(px.minY(), workArea->minY());
                double x1 = std::min(px.maxX(), workArea->maxX()), y1 = std::min(px.maxY(), workArea->maxY());
                if (x1 > x0 && y1 > y0) visible = {x0, y0, x1 - x0, y1 - y0};
            }
            result.push_back({bottomLeft(s, px, primaryHeight), bottomLeft(s, visible, primaryHeight), s.scale()});
        }
        return result;
    }

    std::optional<ScreenInfo> mainScreen() override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        std::vector<ScreenInfo> all = screens();
        if (all.empty()) return std::nullopt;
        if (auto active = s.cardinals(s.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW); active && !active->empty()) {
            if (auto t = s.topLevelForClient(static_cast<Window>((*active)[0]))) {
                Rect frame = frameInPoints(s, *t);
                double primaryHeight = all.front().frame.height;
                Point centre{frame.x + frame.width / 2, primaryHeight - (frame.y + frame.height / 2)};
                for (const ScreenInfo& screen : all) {
                    if (screen.frame.contains(centre)) return screen;
                }
            }
        }
        return all.front();
    }

    std::optional<Rect> mainDisplayBounds() override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        if (!s.display()) return std::nullopt;
        Monitor primary = s.primaryMonitor();
        return Rect{0, 0, s.toPoints(primary.width), s.toPoints(primary.height)};
    }

private:
    static Rect bottomLeft(Session& s, const Rect& px, double primaryHeight) {
        Point origin = s.toPoints(px.x, px.y);
        double width = s.toPoints(px.width), height = s.toPoints(px.height);
        return {origin.x, primaryHeight - (origin.y + height), width, height};
    }
};

class X11RunningApplications final : public RunningApplications {
public:
    bool exists(std::int32_t pid) override { return frontWindow(pid).has_value(); }

    bool activate(std::int32_t pid) override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        auto window = frontWindow(pid);
        if (!window) return false;
        if (s.windowManagerRunning()) {
            s.sendRootMessage(*window, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0, 0, 0);
        } else {
            Display* dpy = s.display();
            if (!dpy) return false;
            XRaiseWindow(dpy, *window);
            XSetInputFocus(dpy, *window, RevertToParent, CurrentTime);
        }
        s.synced();
        return true;
    }

    std::optional<bool> connectedToDisplay(std::int32_t pid) override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        auto pids = s.clientPids();
        if (!pids) return std::nullopt;
        for (std::int32_t client : *pids)
            if (client == pid || ChildProcesses::applicationOf(client) == pid) return true;
        return false;
    }

    bool announceAccessibilityBus() override {
        const auto address = desktopAccessibilityBus();
        return address && nameAccessibilityBusOnRoot(Session::shared(), *address);
    }

private:
    std::optional<Window> frontWindow(std::int32_t pid) {
        Session& s = Session::shared();
        Lock guard(s.lock());
        std::vector<TopLevel> levels = s.clientsOf(pid);
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
            if (!it->overrideRedirect && it->layer == 0 && !it->hidden) return it->client;
        }
        return std::nullopt;
    }
};

// ---- Capture ------------------------------------------------------------------------------------------

int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int bitsOf(unsigned long mask) {
    int bits = 0;
    while (mask) {
        bits += static_cast<int>(mask & 1);
        mask >>= 1;
    }
    return bits;
}

// One colour channel of a pixel value: its mask, with the shift and width worked out once.
struct Channel {
    unsigned long mask = 0;
    int shift = 0;
    int bits = 0;
    explicit Channel(unsigned long m) : mask(m), shift(shiftOf(m)), bits(bitsOf(m)) {}
    std::uint8_t operator()(unsigned long pixel) const {
        if (!mask) return 0;
        unsigned long value = (pixel & mask) >> shift;
        if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
        unsigned long max = (1UL << bits) - 1;
        return static_cast<std::uint8_t>(value * 255 / max);
    }
};

// Puts one premultiplied pixel over the target's pixel.
inline void over(std::uint8_t* out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    if (a == 255) {
        out[0] = r;
        out[1] = g;
        out[2] = b;
        out[3] = 255;
        return;
    }
    // Source over (both premultiplied).
    const int inverse = 255 - a;
    out[0] = static_cast<std::uint8_t>(std::min(255, r + out[0] * inverse / 255));
    out[1] = static_cast<std::uint8_t>(std::min(255, g + out[1] * inverse / 255));
    out[2] = static_cast<std::uint8_t>(std::min(255, b + out[2] * inverse / 255));
    out[3] = static_cast<std::uint8_t>(std::min(255, a + out[3] * inverse / 255));
}

// Paints an XImage into an RGBA bitmap at (dx, dy), with the colour masks of the visual (an image of a pixmap
// carries none). A depth-32 visual brings its own (premultiplied) alpha.
void paint(Bitmap& target, XImage* image, const Visual* visual, int depth, int dx, int dy) {
    unsigned long red = visual ? visual->red_mask : image->red_mask;
    unsigned long green = visual ? visual->green_mask : image->green_mask;
    unsigned long blue = visual ? visual->blue_mask : image->blue_mask;
    if (!red || !green || !blue) {
        red = 0xff0000;
        green = 0xff00;
        blue = 0xff;
    }
    unsigned long alphaMask = 0;
    if (depth == 32) alphaMask = ~(red | green | blue) & 0xffffffffUL;
    const int x0 = std::max(0, -dx), x1 = std::min(image->width, target.width - dx);
    if (x0 >= x1) return;
    // The usual 24- and 32-bit layouts, read byte by byte (blue, green, red, alpha) without a call per pixel.
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && red == 0xff0000UL &&
                        green == 0xff00UL && blue == 0xffUL && (!alphaMask || alphaMask == 0xff000000UL);
    const Channel r(red), g(green), b(blue), a(alphaMask);
    for (int y = 0; y < image->height; ++y) {
        int ty = dy + y;
        if (ty < 0 || ty >= target.height) continue;
        std::uint8_t* out = &target.rgba[(static_cast<std::size_t>(ty) * target.width + (dx + x0)) * 4];
        if (direct) {
            const auto* in = reinterpret_cast<const std::uint8_t*>(image->data) +
                             static_cast<std::size_t>(y) * image->bytes_per_line + static_cast<std::size_t>(x0) * 4;
            for (int x = x0; x < x1; ++x, in += 4, out += 4) over(out, in[2], in[1], in[0], alphaMask ? in[3] : 255);
        } else {
            for (int x = x0; x < x1; ++x, out += 4) {
                unsigned long pixel = XGetPixel(image, x, y);
                over(out, r(pixel), g(pixel), b(pixel), alphaMask ? a(pixel) : 255);
            }
        }
    }
}

// Scales a bitmap to the size asked for (nearest neighbour; the sizes agree at one pixel per point).
Bitmap resized(Bitmap source, int width, int height) {
    if (source.width == width && source.height == height) return source;
    Bitmap result;
    result.width = std::max(0, width);
    result.height = std::max(0, height);
    result.rgba.assign(static_cast<std::size_t>(result.width) * result.height * 4, 0);
    if (source.width == 0 || source.height == 0) return result;
    for (int y = 0; y < result.height; ++y) {
        int sy = std::min(source.height - 1, static_cast<int>(static_cast<long long>(y) * source.height / result.height));
        for (int x = 0; x < result.width; ++x) {
            int sx = std::min(source.width - 1, static_cast<int>(static_cast<long long>(x) * source.width / result.width));
            std::memcpy(&result.rgba[(static_cast<std::size_t>(y) * result.width + x) * 4],
                        &source.rgba[(static_cast<std::size_t>(sy) * source.width + sx) * 4], 4);
        }
    }
    return result;
}

class X11ScreenCapture final : public ScreenCapture {
public:
    SCShareableContent shareableContent(bool excludingDesktopWindows, bool onScreenWindowsOnly) override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        if (!s.display()) throw CaptureServiceError("the display is not available");
        SCShareableContent content;
        std::vector<TopLevel> levels = s.topLevels(!onScreenWindowsOnly);
        std::map<std::int32_t, std::string> bundles;
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
            const TopLevel& t = *it;
            if (excludingDesktopWindows && t.desktopType) continue;
            if (onScreenWindowsOnly && !onScreen(t)) continue;
            SCWindow w;
            w.windowID = static_cast<std::int64_t>(t.client);
            w.frame = frameInPoints(s, t);
            w.title = t.name;
            w.windowLayer = t.layer;
            w.isOnScreen = onScreen(t);
            if (t.pid) {
                auto found = bundles.find(*t.pid);
                if (found == bundles.end()) found = bundles.emplace(*t.pid, bundleIdentifierOfProcess(*t.pid)).first;
                w.owningApplication = SCApplication{*t.pid, found->second};
            }
            content.windows.push_back(std::move(w));
        }
        for (const auto& [pid, bundle] : bundles) content.applications.push_back({pid, bundle});
        std::uint32_t id = 1;
        for (const Monitor& m : s.monitors()) {
            Point origin = s.toPoints(m.x, m.y);
            content.displays.push_back({id++, {origin.x, origin.y, s.toPoints(m.width), s.toPoints(m.height)}});
        }
        return content;
    }

    bool seesWholeScreen() override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        int opcode = 0, eventBase = 0, errorBase = 0;
        Display* dpy = s.display();
        return !dpy || !XQueryExtension(dpy, "XWAYLAND", &opcode, &eventBase, &errorBase);
    }

    bool seesFrames() override {
        Session& s = Session::shared();
        Lock guard(s.lock());
        return !s.framesDrawnOutside();
    }

    Bitmap captureImage(const ContentFilter& filter, const StreamConfiguration& configuration) override {
        Session& s = Session::shared();
        // A picture of no window (the permission check's) is the background alone: no window is listed, told
        // anything or waited for.
        const auto* inc = std::get_if<ContentFilter::DisplayIncluding>(&filter.value);
        if (inc && inc->windows.empty()) {
            Lock guard(s.lock());
            if (!s.display()) throw CaptureServiceError("the display is not available");
            return resized(composeDisplay(s, inc->display.frame, {}, true), configuration.width,
                           configuration.height);
        }
        // The title bars in the picture first take the appearance of their launch.
        dressTitleBars(s, windowsPictured(s, filter));
        Lock guard(s.lock());
        if (!s.display()) throw CaptureServiceError("the display is not available");
        // Whatever is captured now, the windows keep their pixmaps from the first picture of a window on.
        s.keepOwnPixmaps();
        if (const auto* single = std::get_if<ContentFilter::DesktopIndependentWindow>(&filter.value)) {
            return resized(captureWindow(s, static_cast<Window>(single->window.windowID)), configuration.width,
                           configuration.height);
        }
        const SCDisplay* display = nullptr;
        std::vector<std::int64_t> ids;
        bool including = false;
        if (inc) {
            display = &inc->display;
            including = true;
            for (const SCWindow& w : inc->windows) ids.push_back(w.windowID);
        } else {
            const auto& exc = std::get<ContentFilter::DisplayExcluding>(filter.value);
            display = &exc.display;
            for (const SCWindow& w : exc.windows) ids.push_back(w.windowID);
        }
        return resized(composeDisplay(s, display->frame, ids, including), configuration.width, configuration.height);
    }

private:
    // The windows a picture through the filter shows: the window alone with the other windows of its application,
    // the windows it names, or every window on the screen.
    static std::vector<TopLevel> windowsPictured(Session& s, const ContentFilter& filter) {
        Lock guard(s.lock());
        if (!s.display()) return {};
        if (const auto* single = std::get_if<ContentFilter::DesktopIndependentWindow>(&filter.value)) {
            auto t = s.topLevelForClient(static_cast<Window>(single->window.windowID));
            if (!t || !t->pid) return {};
            return s.clientsOf(*t->pid);
        }
        std::vector<TopLevel> windows = s.topLevels(false);
        if (const auto* inc = std::get_if<ContentFilter::DisplayIncluding>(&filter.value)) {
            std::erase_if(windows, [inc](const TopLevel& t) {
                return std::none_of(inc->windows.begin(), inc->windows.end(), [&t](const SCWindow& w) {
                    return w.windowID == static_cast<std::int64_t>(t.client);
                });
            });
        }
        return windows;
    }

    // The window's top-level frame as its own pixmap holds it, cut to the window's frame (title bar included).
    static Bitmap captureWindow(Session& s, Window client) {
        auto t = s.topLevelForClient(client);
        if (!t || !t->viewable) throw CaptureServiceError("the window is not on screen");
        Bitmap bitmap;
        bitmap.width = t->frameWidth();
        bitmap.height = t->frameHeight();
        bitmap.rgba.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height * 4, 0);
        // Where the frame (client grown by the extents) lies within the top-level frame window.
        Display* dpy = s.display();
        if (!dpy) throw CaptureServiceError("the window could not be captured");
        Window child = 0;
        int fx = 0, fy = 0;
        XTranslateCoordinates(dpy, t->frame, s.root(), 0, 0, &fx, &fy, &child);
        if (!paintTopLevel(s, t->frame, bitmap, fx - t->frameX(), fy - t->frameY())) {
            throw CaptureServiceError("the window could not be captured");
        }
        return bitmap;
    }

    // Paints a top-level frame window's pixmap into the bitmap at (dx, dy), only the part inside `part` (pixels of the
    // window) when one is given; false when it cannot be read.
    static bool paintTopLevel(Session& s, Window frame, Bitmap& target, int dx, int dy,
                              std::optional<XRectangle> part = std::nullopt) {
        Display* dpy = s.display();
        if (!dpy) return false;
        XWindowAttributes attributes{};
        s.clearErrors();
        if (!XGetWindowAttributes(dpy, frame, &attributes) || attributes.map_state != IsViewable) return false;
        int x = 0, y = 0;
        int width = attributes.width + 2 * attributes.border_width;
        int height = attributes.height + 2 * attributes.border_width;
        if (part) {
            x = std::max(0, static_cast<int>(part->x));
            y = std::max(0, static_cast<int>(part->y));
            width = std::min(width, part->x + part->width) - x;
            height = std::min(height, part->y + part->height) - y;
        }
        if (width <= 0 || height <= 0) return false;
        s.awaitOwnPixmaps();
        Pixmap pixmap = XCompositeNameWindowPixmap(dpy, frame);
        XImage* image = nullptr;
        if (s.synced() && pixmap) image = XGetImage(dpy, pixmap, x, y, static_cast<unsigned>(width),
                                                    static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image) {
            // Without a pixmap (no Composite), the window's visible pixels.
            s.clearErrors();
            image = XGetImage(dpy, frame, x, y, static_cast<unsigned>(std::min(width, attributes.width - x)),
                              static_cast<unsigned>(std::min(height, attributes.height - y)), AllPlanes, ZPixmap);
        }
        if (pixmap) XFreePixmap(dpy, pixmap);
        s.synced();
        if (!image) return false;
        paint(target, image, attributes.visual, attributes.depth, dx + x, dy + y);
        XDestroyImage(image);
        return true;
    }

    // Paints the kept top-levels bottom to top over a black background, clipped to the display.
    static Bitmap composeDisplay(Session& s, const Rect& displayPoints, const std::vector<std::int64_t>& ids,
                                 bool including) {
        int x0 = s.toPixelX(displayPoints.x), y0 = s.toPixelY(displayPoints.y);
        Bitmap bitmap;
        bitmap.width = s.toPixels(displayPoints.width);
        bitmap.height = s.toPixels(displayPoints.height);
        bitmap.rgba.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height * 4, 0);
        for (std::size_t i = 3; i < bitmap.rgba.size(); i += 4) bitmap.rgba[i] = 255;
        // A picture of no window is the background alone: the windows need not be listed.
        if (including && ids.empty()) return bitmap;
        // Frames drawn outside X11 are black bands in their windows' pixmaps: only the windows themselves are painted.
        const bool framesOutside = s.framesDrawnOutside();
        for (const TopLevel& t : s.topLevels(false)) {  // bottom to top
            bool listed = std::find(ids.begin(), ids.end(), static_cast<std::int64_t>(t.client)) != ids.end();
            if (including != listed) continue;
            Display* dpy = s.display();
            if (!dpy) break;
            Window child = 0;
            int fx = 0, fy = 0;
            XTranslateCoordinates(dpy, t.frame, s.root(), 0, 0, &fx, &fy, &child);
            std::optional<XRectangle> part;
            if (framesOutside && t.client != t.frame)
                part = XRectangle{static_cast<short>(t.frameX() - fx), static_cast<short>(t.frameY() - fy),
                                  static_cast<unsigned short>(t.frameWidth()),
                                  static_cast<unsigned short>(t.frameHeight())};
            paintTopLevel(s, t.frame, bitmap, fx - x0, fy - y0, part);
        }
        return bitmap;
    }
};

}  // namespace

std::shared_ptr<WindowList> makeWindowList() { return std::make_shared<X11WindowList>(); }
std::shared_ptr<Screens> makeScreens() { return std::make_shared<X11Screens>(); }
std::shared_ptr<RunningApplications> makeRunningApplications() { return std::make_shared<X11RunningApplications>(); }
std::shared_ptr<ScreenCapture> makeScreenCapture() { return std::make_shared<X11ScreenCapture>(); }

}  // namespace fremo::plat::x11

namespace fremo::plat {

const DesktopServices& DesktopServices::live() {
    static const DesktopServices services{x11::makeWindowList(),       x11::makeScreens(),
                                          x11::makeRunningApplications(), x11::makeEvents(),
                                          x11::makeAccessibility(),    x11::makeScreenCapture(),
                                          x11::makeDrawing()};
    return services;
}

}  // namespace fremo::plat
