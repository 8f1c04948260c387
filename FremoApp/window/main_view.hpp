// The main window's content, made by the main view for the shell. The shell's main window hosts whatever this
// factory returns; main_view.cpp in this folder implements it (until it exists, the shell builds a placeholder).
#pragma once

#include <QPointer>
#include <functional>

#include "FremoApp/visual/visual_editors.hpp"

class QAction;
class QWidget;

namespace fremo::app {
class AppModel;
}

namespace fremo::window {

// The application's commands the main view sends (welcome screen, more menu, close button, copy button).
struct ShellCommands {
    std::function<void()> newDocument;
    std::function<void()> openDocument;
    std::function<void()> openSample;
    std::function<void()> closeFile;
    std::function<void()> markAllUpToDate;
    std::function<void()> copyAgentInstructions;
    // The main menu's "mark all up to date" item: the more menu reuses it, so that its key has one owner and
    // its enabled state is the menu's.
    QPointer<QAction> markAllUpToDateAction;
    // Told whether the permissions onboarding fills the window, each time the screen changes: its Grant buttons
    // take Ctrl+1 to Ctrl+3, which are the main menu's mode keys otherwise.
    std::function<void(bool showing)> onboardingShown;
    // The shell's path chooser, which every path field of the visual editor uses.
    app::visual::ChoosePath choosePath;
};

// The view for the one model; `parent` is the main window.
QWidget* makeMainView(app::AppModel& model, const ShellCommands& commands, QWidget* parent);

}  // namespace fremo::window
