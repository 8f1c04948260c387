// The rules behind the main menu: which commands are enabled and checked in a given state, and the thumbnail
// zoom steps. Pure functions, so the tables can be checked without a window.
#pragma once

#include <optional>

namespace fremo::shell {

enum class Command {
    about, checkForUpdates, settings, hide, hideOthers, showAll, quit,
    newDocument, openDocument, openSample, copyAgentInstructions, markAllUpToDate, closeFile,
    undo, redo, cut, copy, paste, selectAll,
    modeVisual, modeSource, modeGallery, nextPicture, previousPicture, zoomIn, zoomOut, actualSize,
    minimize, zoomWindow, keyboardShortcuts,
};

struct MenuInputs {
    bool fileOpen = false;
    bool running = false;
    bool modelCanUndo = false;  // the model's undo history is not empty
    bool modelCanRedo = false;
    bool fieldCanUndo = false;  // a text field being edited can undo by itself
    bool fieldCanRedo = false;
    int mode = 0;               // 0 visual, 1 source, 2 gallery
    bool previewShown = true;   // the preference "showPreviewPanel" is not false
    int previewPictures = 0;    // of the selected shot
    bool hasChangedShots = false;
    // The permissions onboarding fills the main window: its Grant buttons take Ctrl+1 to Ctrl+3.
    bool onboardingShowing = false;
};

struct CommandState {
    bool enabled = true;
    std::optional<bool> checked;  // only for the mode items
};

CommandState commandState(Command command, const MenuInputs& in);

namespace Zoom {
constexpr double defaultHeight = 220, minimum = 120, maximum = 600, factor = 1.25;
double in(double current);
double out(double current);
}  // namespace Zoom

}  // namespace fremo::shell
