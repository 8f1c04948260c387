// The live screen capturer: one window, a rectangle of the screen or a whole display, as displayed ("as is",
// without this application's own windows) or with only the target's windows on the desktop ("clean").
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/runner/ports/ports.hpp"
#include "platform/desktop/desktop.hpp"

namespace fremo {

// A capture that could not be made; `what()` is its description.
class CapturerError : public std::runtime_error {
public:
    enum class Kind { noSuchWindow, noDisplay, cropFailed };

    static CapturerError noSuchWindow(std::int64_t id) {
        return CapturerError(Kind::noSuchWindow, "no window with id " + std::to_string(id));
    }
    static CapturerError noDisplay() { return CapturerError(Kind::noDisplay, "no display covers that point"); }
    static CapturerError cropFailed() { return CapturerError(Kind::cropFailed, "could not crop the captured image"); }

    Kind kind() const { return kind_; }

private:
    CapturerError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

class LiveCapturer final : public Capturer {
public:
    // This application's bundle identifier: windows of processes whose identifier begins with it are ours.
    static constexpr const char* ownBundleIdentifier = "com.fremo.Fremo";
    // The title of the window that shows this application's menu bar item.
    static constexpr const char* statusItemTitle = "FremoStatusItem";

    LiveCapturer();
    LiveCapturer(std::shared_ptr<plat::ScreenCapture> capture, std::shared_ptr<plat::Screens> screens,
                 std::int32_t ownPid);

    CapturedImage captureWindow(std::int64_t id) override;
    CapturedImage captureScreenRect(const Frame& rect, std::int32_t target, Desktop desktop) override;
    CapturedImage captureFullScreen(const Point2& containing, std::int32_t target, Desktop desktop) override;
    // On XWayland: that the picture shows only the windows on XWayland.
    std::optional<std::string> screenNote() override;
    // Where the window manager draws the frames outside X11: that the pictures show the windows without title bars.
    std::optional<std::string> runNote() override;
    static constexpr const char* framesElsewhereNote =
        "KWin draws the title bars outside X11, where pictures cannot take them, so the pictures show the windows "
        "without their title bars";

    // The pixel scale of the screen holding the point (2.0 without any screen).
    double scaleAt(const Point2& point);
    // The windows an "as is" capture leaves out, in content order.
    std::vector<plat::SCWindow> excluded(const plat::SCShareableContent& content, std::int32_t target) const;
    // The only windows a "clean" capture shows, in content order.
    std::vector<plat::SCWindow> clean(const plat::SCShareableContent& content, std::int32_t target) const;

    // The part of the bitmap inside the pixel rectangle, as Core Graphics crops: the rectangle is standardised,
    // made integral and clipped to the bitmap; none when nothing is left.
    static std::optional<Bitmap> crop(const Bitmap& bitmap, double x, double y, double width, double height);

private:
    struct DisplayImage {
        Bitmap bitmap;
        plat::SCDisplay display;
        double scale = 1;
    };
    DisplayImage fullDisplayImage(const Point2& containing, std::int32_t target, Desktop desktop);

    std::shared_ptr<plat::ScreenCapture> capture_;
    std::shared_ptr<plat::Screens> screens_;
    std::int32_t ownPid_;
};

}  // namespace fremo
