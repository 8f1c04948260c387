// The shell's tests host an empty main view: they check the shell's own start-up, menus and windows. The main
// view has tests of its own (tests/app/window) and the journeys see the two together; hosted here, it would
// build and lay out every room in each of these tests and tie them to its widgets.
#include <QWidget>

#include "FremoApp/window/main_view.hpp"

namespace fremo::window {

QWidget* makeMainView(app::AppModel&, const ShellCommands&, QWidget* parent) { return new QWidget(parent); }

}  // namespace fremo::window
