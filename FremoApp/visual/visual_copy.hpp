// The editors' way to the text catalogue: every text the user sees is looked up by its key here.
#pragma once

#include <QString>

#include <cstdint>

#include "core/language/model.hpp"

namespace fremo::app::visual {

QString text(const char* key);

QString stepCount(std::int64_t count);
QString deleteShotTitle(const QString& shotName);

struct BlockTexts {
    QString title, detail, emptyDetail, symbol;
};
BlockTexts blockTexts(Stage stage);

}  // namespace fremo::app::visual
