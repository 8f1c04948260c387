// What an application path names, as the application shows and chooses it. A script's `app` may name an
// application bundle (a folder Name.app), a desktop entry (a file Name.desktop, as a desktop's menus start a
// program) or an executable file (the program itself); the launcher starts all three alike. Here is what the views
// need of them: which of the three a path is, and the name and icon a user knows it by.
#pragma once

#include <QFileInfo>
#include <QString>

#include <optional>

namespace fremo::app {

enum class ApplicationKind { bundle, desktopEntry, executable };

struct ApplicationPath {
    ApplicationKind kind;
    // A bundle's folder name without ".app", a desktop entry's Name (in the user's language where it has one),
    // an executable's file name.
    QString name;
    // A desktop entry's Icon: a theme icon's name or a picture's path; empty for the other kinds, and where the
    // entry names none.
    QString icon;
};

// The kind of application at the path, from the item alone without reading it (fit for listing a folder): a folder
// named *.app, a file named *.desktop, a file this user may execute; none for anything else.
std::optional<ApplicationKind> applicationKind(const QFileInfo& item);

// The application at the path, its desktop entry read; none when the path names none of the three kinds.
std::optional<ApplicationPath> applicationAt(const QString& path);

// The value of a desktop entry's key in its [Desktop Entry] group, the entry's text given: the form for the
// language `locale` (such as "de_DE") where the entry has one (Name[de_DE], then Name[de]), else the plain key's;
// escapes (\s, \n, \t, \r, \\) read back. None when the key is missing.
std::optional<QString> desktopEntryValue(const QString& entry, const QString& key, const QString& locale);

}  // namespace fremo::app
