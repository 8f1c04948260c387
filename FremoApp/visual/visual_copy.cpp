#include "FremoApp/visual/visual_copy.hpp"

#include "FremoApp/model/app_copy.hpp"

namespace fremo::app::visual {

QString text(const char* key) { return AppCopy::text(key); }

QString stepCount(std::int64_t count) { return AppCopy::Editors::stepCount(count); }

QString deleteShotTitle(const QString& shotName) { return AppCopy::Editors::deleteShotTitle(shotName); }

BlockTexts blockTexts(Stage stage) {
    const auto copy = AppCopy::Editors::block(stage);
    return {copy.title, copy.detail, copy.emptyDetail, copy.systemImage};
}

}  // namespace fremo::app::visual
