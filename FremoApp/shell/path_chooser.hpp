// Picking a file or folder and turning it into the path text a script line holds: relative to the script's
// folder when the item lies inside it, else absolute with the home folder written as "~".
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace fremo::shell {

class FileDialogs;

namespace PathChooser {

enum class Kind { app, folder, image, fileOrFolder };

// The panel's set-up for a kind. Application bundles (folders named Name.app) are single items in every kind,
// never opened as folders; `bundles` says whether one may be chosen. With `applications`, the files shown and
// chosen are the other two kinds of application: desktop entries and executables.
struct PanelSetup {
    bool files = true;
    bool folders = false;
    bool bundles = false;
    bool applications = false;
    bool mayCreateFolders = false;
    QString nameFilter;  // empty: any
};
PanelSetup setup(Kind kind);

// Whether the path is an application bundle: a folder whose name ends in ".app".
bool isBundle(const QString& path);

// The path text for `path` (absolute); without a base folder the path itself.
QString relative(const QString& path, const std::optional<QString>& base, const QString& home);
QString relative(const QString& path, const std::optional<QString>& base);

// Runs the panel (starting in the base folder when there is one); none when the user cancels.
std::optional<QString> choose(Kind kind, const std::optional<QString>& base, FileDialogs& dialogs);

}  // namespace PathChooser

}  // namespace fremo::shell
