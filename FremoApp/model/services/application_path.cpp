#include "FremoApp/model/services/application_path.hpp"

#include <QFile>

namespace fremo::app {

namespace {

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

std::optional<ApplicationKind> applicationKind(const QFileInfo& item) {
    const plat::ItemType type = item.isDir()    ? plat::ItemType::folder
                                : item.isFile() ? plat::ItemType::regularFile
                                                : plat::ItemType::other;
    return plat::applicationKindOf(nativePath(item.absoluteFilePath()), type);
}

std::optional<ApplicationPath> applicationAt(const QString& path) {
    const auto display = plat::applicationDisplay(nativePath(path));
    if (!display) return std::nullopt;
    return ApplicationPath{display->kind, QString::fromStdString(display->name), QString::fromStdString(display->icon)};
}

}  // namespace fremo::app
