// The gallery room's views as the main view hosts them: the gallery of the gallery mode, and the preview panel
// beside the editors.
#pragma once

class QWidget;

namespace fremo::app {

class AppModel;

QWidget* makeGalleryView(AppModel& model, QWidget* parent);
QWidget* makePreviewPanel(AppModel& model, QWidget* parent);

}  // namespace fremo::app
