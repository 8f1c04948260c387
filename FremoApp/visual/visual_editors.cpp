#include "FremoApp/visual/visual_editors.hpp"

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/setup_editor.hpp"
#include "FremoApp/visual/shot_editor.hpp"

namespace fremo::app::visual {

QWidget* makeSetupEditor(AppModel& model, QWidget* parent, VisualHooks hooks) {
    return new SetupEditorView(model, std::move(hooks), parent);
}

QWidget* makeShotEditor(AppModel& model, const QString& shotName, QWidget* parent, VisualHooks hooks) {
    return new ShotEditorView(model, shotName, std::move(hooks), parent);
}

}  // namespace fremo::app::visual
