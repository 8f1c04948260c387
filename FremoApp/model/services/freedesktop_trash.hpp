// The freedesktop.org Trash, as file managers keep it. An item on the file system of the user's own Trash
// ($XDG_DATA_HOME/Trash) goes there; an item on another file system goes to the Trash at the top of that file system
// (its mount point): `.Trash/<uid>` when the administrator made `.Trash` (a real folder, not a link, with the sticky
// bit), else `.Trash-<uid>`, made for the user with mode 0700 when it is missing. Each move first claims its name
// with the information file (`info/<name>.trashinfo`: the item's path, relative to the mount point in a Trash at
// the top of a file system, and the time), then renames the item into `files/`. An item is never copied and never
// deleted: where no Trash can take it, it stays and the answer says why.
#pragma once

#include <QString>

#include <optional>
#include <string>

namespace fremo::app {

class FreedesktopTrash {
public:
    // `homeTrash`: the user's own Trash folder. `mountTable`: the mount table of this process (mountinfo form).
    explicit FreedesktopTrash(QString homeTrash, std::string mountTable = "/proc/self/mountinfo");

    // Moves the item at `path` to the Trash: none when it is there, else the reason it stays where it is.
    std::optional<QString> moveToTrash(const QString& path) const;

    // The mount point of the file system that holds `path` (an absolute path without links), read from a mount
    // table's text; "/" when the table names none.
    static std::string mountPointOf(const std::string& path, const std::string& mountTable);

private:
    QString homeTrash_;
    std::string mountTable_;
};

}  // namespace fremo::app
