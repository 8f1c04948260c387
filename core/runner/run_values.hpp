// The values that cross between the runner and the application: run options, per-shot results, the run
// report, the expected picture names and the pick-session handles.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/language/model.hpp"
#include "core/runner/ports/values.hpp"

namespace fremo {

struct RunOptions {
    // Shot-name prefixes: a shot runs when its name begins with one of them. None or an empty list selects
    // every shot.
    std::optional<std::vector<std::string>> only;
    // Run only this appearance; none runs what the script says.
    std::optional<Appearance> appearance;
    // Switch the whole desktop's appearance for each appearance of the run, in addition to the script's setting.
    bool switchSystemAppearance = false;
};

// The outcome of one shot in one appearance.
struct ShotResult {
    std::string shotName;
    Appearance appearance = Appearance::light;
    // Absolute paths of the pictures written for this shot, in the order written.
    std::vector<std::string> savedFiles;
    // The failure message; none means the shot succeeded.
    std::optional<std::string> failure;
    // Absolute path of the picture of what the application showed when the shot failed.
    std::optional<std::string> failureImagePath;
    // The script line the failure concerns.
    std::optional<LineNumber> failureLine;
    // Notes about a successful shot, such as a window that did not reach the size asked for.
    std::vector<std::string> notices;

    bool operator==(const ShotResult&) const = default;
};

struct RunReport {
    // In the order the shots ran: appearance by appearance, within each shot by shot in file order.
    std::vector<ShotResult> results;

    // True when no result has a failure (an empty report has succeeded).
    bool succeeded() const {
        for (const auto& result : results)
            if (result.failure) return false;
        return true;
    }

    bool operator==(const RunReport&) const = default;
};

// A picture a run writes, named without its folder.
struct ExpectedPicture {
    std::string shotName;
    Appearance appearance = Appearance::light;
    std::string fileName;
    bool operator==(const ExpectedPicture&) const = default;
};

struct PickedLabels {
    std::vector<std::string> labels;
    std::optional<std::string> failure;
    bool operator==(const PickedLabels&) const = default;
};

// A handle on a running pick launch. The closures own what they act on (ports and launch), may be called
// from any thread, but never concurrently with each other. `end()` must be called once when the tool closes;
// the runner's own sessions ignore any later call.
struct PickSession {
    // Replaced by the holder after a refresh.
    PickedLabels result;
    // Ends the pick launch; an empty function does nothing.
    std::function<void()> onEnd;
    // Takes the labels again; empty when the session cannot refresh.
    std::function<PickedLabels()> onRefresh;
    // The live size of the application's window; empty when the session cannot tell.
    std::function<std::optional<Size2>()> onWindowSize;

    bool canRefresh() const { return static_cast<bool>(onRefresh); }
    std::optional<PickedLabels> refresh() const {
        if (!onRefresh) return std::nullopt;
        return onRefresh();
    }
    std::optional<Size2> windowSize() const {
        if (!onWindowSize) return std::nullopt;
        return onWindowSize();
    }
    void end() const {
        if (onEnd) onEnd();
    }
};

// The outcome of an area pick: a picture of the whole display, the point the area is measured from (in the
// picture's coordinates) and the window's frame.
struct AreaPick {
    std::optional<std::string> failure;
    std::optional<CapturedImage> screen;
    Point2 referenceOrigin;
    std::optional<Frame> windowFrame;
};

}  // namespace fremo
