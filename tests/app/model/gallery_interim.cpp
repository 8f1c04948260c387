// Stands in for the gallery refresh until the gallery is part of the model library; the library's own definition
// replaces this weak one as soon as it exists.
#include "FremoApp/model/app_model.hpp"

namespace fremo::app {
__attribute__((weak)) void AppModel::refreshGallery() {}
}  // namespace fremo::app
