#include "FremoApp/shell/path_panel.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <QToolButton>

#include "FremoApp/model/services/application_path.hpp"

namespace fremo::shell {

namespace {

// Whether a file name matches one of the filter's patterns ("*.png *.jpg"); an empty filter matches all.
bool matches(const QString& filter, const QString& name) {
    if (filter.isEmpty()) return true;
    for (const QString& pattern : filter.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const auto expression = QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
        if (expression.match(name).hasMatch()) return true;
    }
    return false;
}

// Whether a file is an application a panel that takes applications may choose: a desktop entry or an executable.
bool isApplicationFile(const QFileInfo& item) {
    const auto kind = app::applicationKind(item);
    return kind == app::ApplicationKind::desktopEntry || kind == app::ApplicationKind::executable;
}

// The panel's list where only applications may be chosen: folders to go through, and the applications in them.
class ApplicationsOnly final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QFileInfo item = files->fileInfo(files->index(row, 0, parent));
        return item.isDir() || isApplicationFile(item);
    }
};

}  // namespace

PathPanel::PathPanel(const PathChooser::PanelSetup& setup, const QString& startFolder, QWidget* parent)
    : QFileDialog(parent), setup_(setup) {
    // Qt's own panel, the same everywhere, whose choosing this class decides.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    if (setup_.folders && !setup_.files && !setup_.bundles) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
    } else {
        setFileMode(QFileDialog::ExistingFile);
    }
    setOption(QFileDialog::ReadOnly, !setup_.mayCreateFolders);
    if (!setup_.nameFilter.isEmpty()) setNameFilter(setup_.nameFilter);
    if (setup_.applications) setProxyModel(new ApplicationsOnly(this));
    if (!startFolder.isEmpty()) setDirectory(startFolder);
    // Only where folders may be made is there a button to make one.
    if (auto* newFolder = findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->setVisible(setup_.mayCreateFolders);
    connect(this, &QFileDialog::directoryEntered, this, &PathPanel::entered);
}

void PathPanel::accept() {
    const QStringList selected = selectedFiles();
    if (selected.isEmpty()) return;
    const QString path = QDir::cleanPath(QFileInfo(selected.first()).absoluteFilePath());
    const QFileInfo item(path);
    if (!item.exists()) return;
    if (PathChooser::isBundle(path)) {
        if (setup_.bundles) choose(path);
        return;
    }
    if (item.isDir()) {
        // The folder shown, with nothing selected in it, or a selected folder that may be chosen.
        if (setup_.folders) choose(path);
        else setDirectory(path);
        return;
    }
    if (!setup_.files || !matches(setup_.nameFilter, item.fileName())) return;
    if (setup_.applications && !isApplicationFile(item)) return;
    choose(path);
}

void PathPanel::entered(const QString& folder) {
    if (!PathChooser::isBundle(folder)) return;
    // A bundle is an item, not a folder: back to the folder that holds it, and, where bundles may be chosen,
    // the double click that opened it chooses it.
    const QString bundle = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QTimer::singleShot(0, this, [this, bundle] {
        setDirectory(QFileInfo(bundle).absolutePath());
        if (setup_.bundles) choose(bundle);
    });
}

void PathPanel::choose(const QString& path) {
    chosen_ = path;
    QDialog::accept();
}

}  // namespace fremo::shell
