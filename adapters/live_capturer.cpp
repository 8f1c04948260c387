#include "adapters/live_capturer.hpp"

#include <set>

#include <unistd.h>

#include "adapters/bitmap_crop.hpp"
#include "core/language/text.hpp"
#include "platform/system/wayland_session.hpp"

namespace fremo {

namespace {

int truncatedPixels(double points, double scale) {
    auto value = text::truncatedInt64(points * scale);
    if (!value || *value < 0) return 0;
    return *value > (1 << 20) ? (1 << 20) : static_cast<int>(*value);
}

bool beginsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

LiveCapturer::LiveCapturer()
    : LiveCapturer(plat::DesktopServices::live().capture, plat::DesktopServices::live().screens,
                   static_cast<std::int32_t>(getpid())) {}

LiveCapturer::LiveCapturer(std::shared_ptr<plat::ScreenCapture> capture, std::shared_ptr<plat::Screens> screens,
                           std::int32_t ownPid)
    : capture_(std::move(capture)), screens_(std::move(screens)), ownPid_(ownPid) {}

std::optional<std::string> LiveCapturer::screenNote() {
    if (!capture_ || capture_->seesWholeScreen()) return std::nullopt;
    return plat::xwaylandScreenNote();
}

std::optional<std::string> LiveCapturer::runNote() {
    if (!capture_ || capture_->seesFrames()) return std::nullopt;
    return std::string(framesElsewhereNote);
}

double LiveCapturer::scaleAt(const Point2& point) {
    std::vector<plat::ScreenInfo> screens = screens_ ? screens_->screens() : std::vector<plat::ScreenInfo>{};
    double primaryHeight = screens.empty() ? 0 : screens.front().frame.height;
    plat::Point test{point.x + 1, primaryHeight - point.y - 1};
    for (const plat::ScreenInfo& screen : screens) {
        if (screen.frame.contains(test)) return screen.backingScaleFactor;
    }
    if (screens_) {
        if (auto main = screens_->mainScreen()) return main->backingScaleFactor;
    }
    return 2.0;
}

CapturedImage LiveCapturer::captureWindow(std::int64_t id) {
    plat::SCShareableContent content = capture_->shareableContent(false, true);
    const plat::SCWindow* window = nullptr;
    for (const plat::SCWindow& candidate : content.windows) {
        if (candidate.windowID == id) {
            window = &candidate;
            break;
        }
    }
    if (!window) throw CapturerError::noSuchWindow(id);
    double scale = scaleAt({window->frame.x, window->frame.y});
    plat::StreamConfiguration configuration{truncatedPixels(window->frame.width, scale),
                                            truncatedPixels(window->frame.height, scale), false};
    Bitmap bitmap = capture_->captureImage({plat::ContentFilter::DesktopIndependentWindow{*window}}, configuration);
    return CapturedImage{std::make_shared<const Bitmap>(std::move(bitmap)), scale};
}

LiveCapturer::DisplayImage LiveCapturer::fullDisplayImage(const Point2& containing, std::int32_t target,
                                                          Desktop desktop) {
    plat::SCShareableContent content = capture_->shareableContent(false, false);
    const plat::SCDisplay* display = nullptr;
    for (const plat::SCDisplay& candidate : content.displays) {
        plat::Rect rect{candidate.frame.x, candidate.frame.y, candidate.width(), candidate.height()};
        if (rect.contains({containing.x, containing.y})) {
            display = &candidate;
            break;
        }
    }
    if (!display && !content.displays.empty()) display = &content.displays.front();
    if (!display) throw CapturerError::noDisplay();
    double scale = scaleAt({display->frame.x, display->frame.y});
    plat::ContentFilter filter;
    if (desktop == Desktop::clean) {
        filter.value = plat::ContentFilter::DisplayIncluding{*display, clean(content, target)};
    } else {
        filter.value = plat::ContentFilter::DisplayExcluding{*display, excluded(content, target)};
    }
    plat::StreamConfiguration configuration{truncatedPixels(display->width(), scale),
                                            truncatedPixels(display->height(), scale), false};
    return DisplayImage{capture_->captureImage(filter, configuration), *display, scale};
}

CapturedImage LiveCapturer::captureFullScreen(const Point2& containing, std::int32_t target, Desktop desktop) {
    DisplayImage image = fullDisplayImage(containing, target, desktop);
    return CapturedImage{std::make_shared<const Bitmap>(std::move(image.bitmap)), image.scale};
}

CapturedImage LiveCapturer::captureScreenRect(const Frame& rect, std::int32_t target, Desktop desktop) {
    DisplayImage image = fullDisplayImage(rect.origin, target, desktop);
    const double s = image.scale;
    auto cropped = crop(image.bitmap, (rect.origin.x - image.display.frame.minX()) * s,
                        (rect.origin.y - image.display.frame.minY()) * s, rect.size.width * s, rect.size.height * s);
    if (!cropped) throw CapturerError::cropFailed();
    return CapturedImage{std::make_shared<const Bitmap>(std::move(*cropped)), s};
}

std::optional<Bitmap> LiveCapturer::crop(const Bitmap& bitmap, double x, double y, double width, double height) {
    return cropBitmap(bitmap, x, y, width, height);
}

std::vector<plat::SCWindow> LiveCapturer::excluded(const plat::SCShareableContent& content,
                                                   std::int32_t target) const {
    const std::string own = ownBundleIdentifier;
    bool shootingItself = false;
    for (const plat::SCApplication& app : content.applications) {
        if (app.processID == target) {
            shootingItself = beginsWith(app.bundleIdentifier, own);
            break;
        }
    }
    std::vector<plat::SCWindow> result;
    for (const plat::SCWindow& window : content.windows) {
        if (!window.owningApplication || window.owningApplication->processID == target) continue;
        const plat::SCApplication& owner = *window.owningApplication;
        if (owner.processID == ownPid_) {
            result.push_back(window);
            continue;
        }
        if (shootingItself) continue;
        if (beginsWith(owner.bundleIdentifier, own)) {
            result.push_back(window);
        } else if (owner.bundleIdentifier == "com.apple.controlcenter" && window.title == std::string(statusItemTitle)) {
            result.push_back(window);
        }
    }
    return result;
}

std::vector<plat::SCWindow> LiveCapturer::clean(const plat::SCShareableContent& content, std::int32_t target) const {
    std::set<std::int64_t> out;
    for (const plat::SCWindow& window : excluded(content, target)) out.insert(window.windowID);
    std::vector<plat::SCWindow> result;
    for (const plat::SCWindow& window : content.windows) {
        if (out.count(window.windowID)) continue;
        const std::string title = window.title.value_or("");
        bool keep = false;
        if (window.owningApplication && window.owningApplication->processID == target) {
            keep = window.windowLayer >= 0;
        } else if (!window.owningApplication || window.owningApplication->bundleIdentifier.empty()) {
            keep = title == "Menubar" || endsWith(title, "Backstop");
        } else if (window.owningApplication->bundleIdentifier == "com.apple.dock") {
            keep = beginsWith(title, "Wallpaper");
        } else {
            keep = window.owningApplication->bundleIdentifier == "com.apple.controlcenter";
        }
        if (keep) result.push_back(window);
    }
    return result;
}

}  // namespace fremo
