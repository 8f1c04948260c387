// The plain values that cross the runner's ports: processes, frames, windows, pictures, the Mac's appearance
// setting and points in time.
//
// Coordinates: every Point2, Size2, Frame and ElementFrame that crosses a port is in points, in global screen
// coordinates whose origin is the top-left corner of the main display, with y growing downward. Window frames
// include the title bar.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "core/language/model.hpp"

namespace fremo {

// A process started by the launcher.
struct LaunchedProcess {
    std::int32_t pid = 0;
    bool operator==(const LaunchedProcess&) const = default;
};

// A rectangle on the screen: its top-left corner and its size, in points.
struct Frame {
    Point2 origin;
    Size2 size;
    bool operator==(const Frame&) const = default;
};

// The rectangle of an accessibility element, in points.
struct ElementFrame {
    Point2 origin;
    Size2 size;

    Point2 center() const { return {origin.x + size.width * 0.5, origin.y + size.height * 0.5}; }

    bool operator==(const ElementFrame&) const = default;
};

// An on-screen window: the window server's number for it and its frame (title bar included).
struct WindowInfo {
    std::int64_t id = 0;
    Frame frame;
    bool operator==(const WindowInfo&) const = default;
};

// A picture in memory: 8-bit RGBA, premultiplied alpha, rows top to bottom without padding
// (rgba.size() == width * height * 4). Test doubles may leave the pixels empty; the runner reads only the
// width and the height.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// A picture taken or loaded by a port. The bitmap is shared by reference and never changed once made;
// `scale` is the number of pixels per point of the captured area (1.0 for a loaded file).
struct CapturedImage {
    std::shared_ptr<const Bitmap> bitmap;
    double scale = 1.0;

    int pixelWidth() const { return bitmap ? bitmap->width : 0; }
    int pixelHeight() const { return bitmap ? bitmap->height : 0; }
};

// The Mac's appearance setting: always one appearance, or switching by the time of day (showing one now).
struct SystemAppearanceSetting {
    struct Fixed {
        Appearance appearance = Appearance::light;
        bool operator==(const Fixed&) const = default;
    };
    struct Automatic {
        Appearance showing = Appearance::light;
        bool operator==(const Automatic&) const = default;
    };
    std::variant<Fixed, Automatic> value;

    static SystemAppearanceSetting fixed(Appearance appearance) { return {Fixed{appearance}}; }
    static SystemAppearanceSetting automatic(Appearance showing) { return {Automatic{showing}}; }

    bool isAutomatic() const { return std::holds_alternative<Automatic>(value); }
    // The appearance the Mac shows under this setting.
    Appearance appearance() const {
        if (const auto* fixedValue = std::get_if<Fixed>(&value)) return fixedValue->appearance;
        return std::get<Automatic>(value).showing;
    }

    bool operator==(const SystemAppearanceSetting&) const = default;
};

// A point in time on a monotonic clock, in nanoseconds from an arbitrary start. Only the difference of two
// instants means anything.
struct Instant {
    std::int64_t nanoseconds = 0;
    bool operator==(const Instant&) const = default;
};

// The seconds from `earlier` to `later`.
inline double secondsBetween(Instant earlier, Instant later) {
    return static_cast<double>(later.nanoseconds - earlier.nanoseconds) / 1e9;
}

}  // namespace fremo
