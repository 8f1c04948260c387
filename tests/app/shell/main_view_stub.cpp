// The shell's tests host an empty main view: they check the shell's own start-up, menus and windows. The main
// view has tests of its own (tests/app/window) and the journeys see the two together; hosted here, it would
// build and lay out every room in each of these tests and tie them to its widgets. What the shell gives the view to
// call is kept, so that a test calls it as the view would.
#include <QWidget>

#include "FremoApp/window/main_view.hpp"
#include "tests/app/shell/shell_fixture.hpp"

namespace fremo::shell::testing {

window::ShellCommands& mainViewCommands() {
    static window::ShellCommands commands;
    return commands;
}

}  // namespace fremo::shell::testing

namespace fremo::window {

QWidget* makeMainView(app::AppModel&, const ShellCommands& commands, QWidget* parent) {
    shell::testing::mainViewCommands() = commands;
    return new QWidget(parent);
}

}  // namespace fremo::window
