// Applications as a script names them, in the three forms Linux has: an application bundle (a folder Name.app, see
// bundle.hpp), a desktop entry (a file Name.desktop, see desktop_entry.hpp) or an executable file (the program
// itself). Each comes to the same thing: a program to start with the arguments it starts with, a name to show, and
// an identifier for the application's own preferences.
//
// Which form a path has is told by its name and type alone, the same for the launcher and for the application's
// chooser and fields, and cheaply enough for listing a folder: a folder whose name ends in ".app", a regular file
// whose name ends in ".desktop" (either ending in any case, with a name before it), or another regular file this user
// may execute. Whether it can be started is for reading it to say.
//
//   bundle:        the program Contents/MacOS/<CFBundleExecutable>; name: the folder's name without ".app";
//                  identifier: CFBundleIdentifier when it is a valid one. A folder without Contents/Info.plist
//                  lacks what makes a bundle: it is refused with the sentence for a path of none of the forms.
//   desktop entry: the program and arguments of its Exec line (field codes removed; a program without a "/" is found
//                  in PATH), started in the folder of its Path key when it has one; name: its Name in the user's
//                  language (see messagesLocale in languages.hpp), else the file's name without ".desktop"; icon:
//                  its Icon (a theme icon's name or a picture's path); identifier: the file's name without
//                  ".desktop". A hidden entry (Hidden=true), one without Exec, and one whose TryExec program is not
//                  installed are refused.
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
    std::string icon;  // a desktop entry's Icon; empty for the other forms and where the entry names none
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

// What a folder listing knows of an item without reading it (links followed).
enum class ItemType { folder, regularFile, other };

// Which of the three forms an item has, from its path's last name and its type; for a file that is neither, whether
// this user may execute it. None for anything else.
std::optional<ApplicationKind> applicationKindOf(const std::string& path, ItemType type);

// The same for a path, its type looked up (links followed); none also when nothing is there.
std::optional<ApplicationKind> applicationKindAt(const std::string& path);

// An application as people know it: its form, name and icon, as readApplication gives them, but also for one that
// cannot be started (a hidden desktop entry is still shown by its Name). Only a desktop entry is read (bounded).
struct ApplicationDisplay {
    ApplicationKind kind = ApplicationKind::executable;
    std::string name;
    std::string icon;
};

// The display of the application at `path`; none when the path has none of the three forms.
std::optional<ApplicationDisplay> applicationDisplay(const std::string& path);

// The sentence for a path that is none of the three forms.
std::string notAnApplicationProblem();

// `name` made a valid bundle identifier as described above; none when nothing is left.
std::optional<std::string> safeIdentifier(const std::string& name);

}  // namespace fremo::plat
