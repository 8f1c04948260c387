#include "FremoApp/shell/path_chooser.hpp"

#include <QDir>
#include <QFileInfo>

#include "FremoApp/model/services/application_path.hpp"
#include "FremoApp/shell/dialogs.hpp"

namespace fremo::shell::PathChooser {

PanelSetup setup(Kind kind) {
    PanelSetup panel;
    switch (kind) {
    case Kind::app:
        // Applications only: a bundle (a folder here), a desktop entry or an executable file.
        panel.bundles = true;
        panel.applications = true;
        break;
    case Kind::folder:
        panel.files = false;
        panel.folders = true;
        panel.mayCreateFolders = true;
        break;
    case Kind::image:
        panel.nameFilter = QStringLiteral("*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.heic");
        break;
    case Kind::fileOrFolder:
        panel.folders = true;
        panel.bundles = true;
        break;
    }
    return panel;
}

bool isBundle(const QString& path) { return app::applicationKind(QFileInfo(path)) == app::ApplicationKind::bundle; }

QString relative(const QString& path, const std::optional<QString>& base, const QString& home) {
    if (!base) return path;
    // Standardised without resolving links: "." and ".." folded away.
    const QString prefix = QDir::cleanPath(*base) + QLatin1Char('/');
    const QString standard = QDir::cleanPath(path);
    if (prefix != QLatin1String("//") && standard.startsWith(prefix)) return standard.mid(prefix.size());
    const QString homeClean = QDir::cleanPath(home);
    if (!homeClean.isEmpty() && homeClean != QLatin1String("/")) {
        if (standard == homeClean) return QStringLiteral("~");
        if (standard.startsWith(homeClean + QLatin1Char('/'))) return QLatin1Char('~') + standard.mid(homeClean.size());
    }
    return standard;
}

QString relative(const QString& path, const std::optional<QString>& base) {
    return relative(path, base, QDir::homePath());
}

std::optional<QString> choose(Kind kind, const std::optional<QString>& base, FileDialogs& dialogs) {
    const auto chosen = dialogs.choosePath(setup(kind), base.value_or(QString()));
    if (!chosen || chosen->isEmpty()) return std::nullopt;
    return relative(*chosen, base);
}

}  // namespace fremo::shell::PathChooser
