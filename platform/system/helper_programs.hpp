// The helper programs that ship with Fremo (fremo-launch-bus, fremo-osascript, fremo-shortcuts) are found relative to
// the running program, never at a path the build compiled in, so an installed tree works wherever it is moved:
//   1. beside the running program: Fremo.app/Contents/MacOS holds Fremo, the command-line tool and the helpers, in
//      an installed tree and in the build tree alike;
//   2. for a program of a build tree that lives elsewhere in it (a test, a benchmark), in that build tree: the
//      nearest folder above the program that holds CMakeCache.txt, where the helper is built (platform/system/) or
//      laid out in the bundle (Fremo.app/Contents/MacOS/).
#pragma once

#include <string>

namespace fremo::plat {

// The helper's path; empty when it is found nowhere.
std::string helperProgram(const std::string& name);

// The same for a given running program (its absolute path).
std::string helperProgramFor(const std::string& runningProgram, const std::string& name);

// Why a helper cannot be started, naming it and every place it was looked for: "fremo-osascript was not found at
// /opt/fremo/lib/fremo/Fremo.app/Contents/MacOS/fremo-osascript". With a path (a helper its caller named), that one.
std::string helperNotFound(const std::string& name, const std::string& path = {});

// The same for a given running program.
std::string helperNotFoundFor(const std::string& runningProgram, const std::string& name);

}  // namespace fremo::plat
