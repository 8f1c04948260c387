#include "FremoApp/visual/visual_editors.hpp"

#include <QDir>
#include <QFileDialog>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/setup_editor.hpp"
#include "FremoApp/visual/shot_editor.hpp"

namespace fremo::app::visual {

namespace {
QString relativeOrAbbreviated(const QString& path, const std::optional<QString>& folder) {
    const QString clean = QDir::cleanPath(path);
    if (folder) {
        const QString base = QDir::cleanPath(*folder);
        if (clean.startsWith(base + QLatin1Char('/'))) return clean.mid(base.size() + 1);
        const QString home = QDir::homePath();
        if (clean == home) return QStringLiteral("~");
        if (clean.startsWith(home + QLatin1Char('/'))) return QStringLiteral("~") + clean.mid(home.size());
    }
    return clean;
}
}  // namespace

PathChooser dialogPathChooser() {
    return [](PathKind kind, const std::optional<QString>& folder) -> std::optional<QString> {
        QFileDialog dialog(nullptr, QString(), folder.value_or(QString()));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        switch (kind) {
            case PathKind::app: dialog.setFileMode(QFileDialog::Directory); break;
            case PathKind::folder: dialog.setFileMode(QFileDialog::Directory); break;
            case PathKind::image:
                dialog.setFileMode(QFileDialog::ExistingFile);
                dialog.setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.heic *.tiff *.gif)"));
                break;
            case PathKind::fileOrFolder: dialog.setFileMode(QFileDialog::AnyFile); break;
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return relativeOrAbbreviated(dialog.selectedFiles().front(), folder);
    };
}

QWidget* makeSetupEditor(AppModel& model, QWidget* parent, VisualHooks hooks) {
    return new SetupEditorView(model, std::move(hooks), parent);
}

QWidget* makeShotEditor(AppModel& model, const QString& shotName, QWidget* parent, VisualHooks hooks) {
    return new ShotEditorView(model, shotName, std::move(hooks), parent);
}

void setShotEditorName(QWidget* shotEditor, const QString& shotName) {
    if (auto* editor = qobject_cast<ShotEditorView*>(shotEditor)) editor->setName(shotName);
}

}  // namespace fremo::app::visual
