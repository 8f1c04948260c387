// The shell's tests host an empty main view: they check the shell's own start-up, menus and windows, and their
// model stand-ins (model_stubs.cpp) must not meet the real views, which call the whole model.
#include <QWidget>

#include "FremoApp/window/main_view.hpp"

namespace fremo::window {

QWidget* makeMainView(app::AppModel&, const ShellCommands&, QWidget* parent) { return new QWidget(parent); }

}  // namespace fremo::window
