#include "FremoApp/gallery/gallery_views.hpp"

#include "FremoApp/gallery/gallery_view.hpp"
#include "FremoApp/gallery/image_info.hpp"
#include "FremoApp/gallery/preview_panel.hpp"

namespace fremo::app {

QWidget* makeGalleryView(AppModel& model, QWidget* parent) { return new GalleryView(model, parent); }

QWidget* makePreviewPanel(AppModel& model, QWidget* parent) { return new PreviewPanel(model, parent); }

QWidget* makeSizeHint(QSizeF size, QWidget* parent) { return new SizeHint(size, parent); }

}  // namespace fremo::app
