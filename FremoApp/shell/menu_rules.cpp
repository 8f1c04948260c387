#include "FremoApp/shell/menu_rules.hpp"

#include <algorithm>

namespace fremo::shell {

CommandState commandState(Command command, const MenuInputs& in) {
    switch (command) {
    case Command::undo: return {in.fieldCanUndo || (!in.running && in.modelCanUndo), {}};
    case Command::redo: return {in.fieldCanRedo || (!in.running && in.modelCanRedo), {}};
    // The mode keys are the onboarding's while it shows; two live owners of one key would leave both dead.
    case Command::modeVisual: return {in.fileOpen && !in.onboardingShowing, in.mode == 0};
    case Command::modeSource: return {in.fileOpen && !in.onboardingShowing, in.mode == 1};
    case Command::modeGallery: return {in.fileOpen && !in.onboardingShowing, in.mode == 2};
    case Command::nextPicture:
    case Command::previousPicture:
        return {in.previewShown && in.fileOpen && in.mode != 2 && in.previewPictures >= 2, {}};
    case Command::markAllUpToDate: return {!in.running && in.hasChangedShots, {}};
    default: return {true, {}};
    }
}

namespace Zoom {
double in(double current) { return std::clamp(current * factor, minimum, maximum); }
double out(double current) { return std::clamp(current / factor, minimum, maximum); }
}  // namespace Zoom

}  // namespace fremo::shell
