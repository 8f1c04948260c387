// Applications as a script names them, in the three forms Linux has: an application bundle (a folder Name.app with
// Contents/Info.plist, see bundle.hpp), a desktop entry (a file Name.desktop, see desktop_entry.hpp) or an executable
// file (the program itself). Each comes to the same thing: a program to start with the arguments it starts with, a
// name to show, and an identifier for the application's own preferences.
//
//   bundle:        the program Contents/MacOS/<CFBundleExecutable>; name: the folder's name without ".app";
//                  identifier: CFBundleIdentifier when it is a valid one.
//   desktop entry: the program and arguments of its Exec line (field codes removed; a program without a "/" is found
//                  in PATH), started in the folder of its Path key when it has one; name: its Name; identifier: the
//                  file's name without ".desktop". A hidden entry (Hidden=true), one without Exec, and one whose
//                  TryExec program is not installed are refused.
//   executable:    the file itself, with no arguments of its own; name and identifier: its file name.
//
// An identifier that is not a valid bundle identifier ([A-Za-z0-9.-]+ without "..") is made one: each run of other
// characters becomes "-", runs of dots one dot, and dots at the ends go; what is left empty gives none.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fremo::plat {

enum class ApplicationKind { bundle, desktopEntry, executable };

struct Application {
    ApplicationKind kind = ApplicationKind::executable;
    std::string path;  // as given, without trailing slashes
    std::string name;  // for people
    std::optional<std::string> identifier;
    std::string program;                 // the program to start (an absolute path)
    std::vector<std::string> arguments;  // what the program is started with, before the launch's own arguments
    std::string workingFolder;           // empty: the launch's default
    // The program as the reasons for a failed start name it ("the bundle's program Contents/MacOS/run").
    std::string programDescription;
};

// Why a path is no application that can be started, or the application.
struct ApplicationReading {
    std::optional<Application> application;
    std::string problem;  // set when application is none
};

// Reads the application at `path` (links followed). Desktop entries and Info.plist files are read bounded.
ApplicationReading readApplication(const std::string& path);

// What the application side asks of a path before it takes it as the app: which of the three forms it has, judged
// from the file system alone (cheap: nothing is parsed): a folder holding Contents/Info.plist, a regular file whose
// name ends in ".desktop", or another regular file this user may execute. None for anything else or nothing.
std::optional<ApplicationKind> applicationKindAt(const std::string& path);

// The name to show for the application at `path`, as readApplication gives it; none when the path holds no
// application that can be started.
std::optional<std::string> applicationDisplayName(const std::string& path);

// The sentence for a path that is none of the three forms.
std::string notAnApplicationProblem();

// `name` made a valid bundle identifier as described above; none when nothing is left.
std::optional<std::string> safeIdentifier(const std::string& name);

}  // namespace fremo::plat
