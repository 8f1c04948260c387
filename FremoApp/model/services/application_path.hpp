// What an application path names, as the application shows and chooses it: the platform's reading of applications
// (platform/system/application.hpp) in Qt's terms. A script's `app` may name an application bundle (a folder
// Name.app), a desktop entry (a file Name.desktop, as a desktop's menus start a program) or an executable file (the
// program itself); the launcher starts all three and tells them apart by the same rule as the views here.
#pragma once

#include <QFileInfo>
#include <QString>

#include <optional>

#include "platform/system/application.hpp"

namespace fremo::app {

using ApplicationKind = plat::ApplicationKind;

struct ApplicationPath {
    ApplicationKind kind;
    // A bundle's folder name without ".app", a desktop entry's Name (in the user's language where it has one),
    // an executable's file name.
    QString name;
    // A desktop entry's Icon: a theme icon's name or a picture's path; empty for the other kinds, and where the
    // entry names none.
    QString icon;
};

// The kind of application an item is, from what a folder listing already knows of it (its name and type) and, for a
// file, whether this user may execute it; none for anything else. Nothing is read.
std::optional<ApplicationKind> applicationKind(const QFileInfo& item);

// The application at the path, a desktop entry read for its name and icon; none when the path names none of the
// three kinds.
std::optional<ApplicationPath> applicationAt(const QString& path);

}  // namespace fremo::app
