// The gallery room's views as the main view hosts them: the gallery of the gallery mode, and the preview panel
// beside the editors.
#pragma once

#include <QSizeF>

class QWidget;

namespace fremo::app {

class AppModel;

QWidget* makeGalleryView(AppModel& model, QWidget* parent);
QWidget* makePreviewPanel(AppModel& model, QWidget* parent);
// The hint after a window size's fields: the size in pixels on the screen the window is on, or a warning that the
// screen is too small. Make a new one when the size changes.
QWidget* makeSizeHint(QSizeF size, QWidget* parent);

}  // namespace fremo::app
