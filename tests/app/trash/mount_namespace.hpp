// The Trash tests run in a mount namespace of their own (see trash_main.cpp), where they mount file systems that no
// other process sees.
#pragma once

#include <string>

namespace fremo::app::trash {

// Empty once the program is in a mount namespace of its own; else why it is not (the tests that need a second file
// system are then skipped with that reason).
extern std::string namespaceProblem;

}  // namespace fremo::app::trash
