#include "FremoApp/visual/visual_editors.hpp"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPointer>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/setup_editor.hpp"
#include "FremoApp/visual/shot_editor.hpp"

namespace fremo::app::visual {

namespace {
// Starts the model's pick launches without the pick panels: labels are offered in a menu, a window size is read
// once; an area needs the overlay, so nothing is taken without it.
class ModelPickTools final : public PickTools {
public:
    void pickLabel(AppModel& model, std::function<void(const QString&)> use) override {
        QPointer<AppModel> guarded(&model);
        model.pickElement(false, [guarded, use](PickedLabels picked) {
            if (!guarded) return;
            if (picked.failure || picked.labels.empty()) {
                guarded->endPickElement();
                return;
            }
            auto* menu = new QMenu;
            menu->setAttribute(Qt::WA_DeleteOnClose);
            for (const auto& label : picked.labels) {
                const QString text = QString::fromStdString(label);
                QAction* action = menu->addAction(text);
                QObject::connect(action, &QAction::triggered, menu, [use, text] { use(text); });
            }
            QObject::connect(menu, &QMenu::aboutToHide, menu, [guarded] {
                if (guarded) guarded->endPickElement();
            });
            menu->popup(QCursor::pos());
        });
    }

    void pickSize(AppModel& model, std::function<void(Size2)> use) override {
        QPointer<AppModel> guarded(&model);
        model.pickElement(true, [guarded, use](PickedLabels picked) {
            if (!guarded) return;
            if (picked.failure) {
                guarded->endPickElement();
                return;
            }
            guarded->pickedWindowSize([guarded, use](std::optional<Size2> size) {
                if (size) use(*size);
                if (guarded) guarded->endPickElement();
            });
        });
    }

    void pickArea(AppModel& model, const QString&, AreaMode, Frame, std::function<void(Frame)>) override {
        model.endPickElement();
    }
};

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

std::shared_ptr<PickTools> modelPickTools() { return std::make_shared<ModelPickTools>(); }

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
