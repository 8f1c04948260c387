// The full-screen area overlay: a borderless window over the display that holds a pick's reference origin,
// showing the pick's still picture in an AreaSelectionView, and handing the accepted rectangle back measured
// from the target window's corner (window mode) or from the reference origin (screen mode).
#pragma once

#include <functional>
#include <optional>

#include "FremoApp/visual/pick/area_geometry.hpp"
#include "core/runner/run_values.hpp"

class QWidget;

namespace fremo::app::pick {

class AreaSelectionView;

class AreaOverlay {
public:
    AreaOverlay() = delete;

    // Shows the overlay for `pick`, replacing one already shown (whose `done` is then never called). `done` gets
    // the accepted rectangle, or nothing when the user cancels or when no overlay can be shown (at once).
    static void show(const AreaPick& pick, AreaMode mode, const Frame& current,
                     std::function<void(std::optional<Frame>)> done);

    // The overlay's window on screen, none when no overlay is shown.
    static QWidget* shownWindow();
    static AreaSelectionView* shownView();
    // Ends a shown overlay as Escape does.
    static void cancelShown();
};

}  // namespace fremo::app::pick
