// What the shot editor and the block cards share: finding their block again in the current text when an action
// runs, and the actions of a line's card.
#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "FremoApp/visual/step_card.hpp"
#include "FremoApp/visual/visual_editors.hpp"
#include "core/editing/shot_block.hpp"

namespace fremo::app::visual {

// A shot by its name, or a block by its stage.
struct BlockTarget {
    std::optional<QString> shot;
    Stage stage = Stage::shot;

    std::optional<ShotBlock> find(const QString& text) const;
};

// The script file's folder; none without a file.
std::optional<QString> scriptFolder(const AppModel& model);
VisualHooks resolved(VisualHooks hooks);

// Finds the block in the model's text as it is now, lets `edit` change it and applies it when `edit` says so.
// Nothing happens when the block is no longer in the text.
bool editBlock(AppModel* model, const BlockTarget& target, const std::function<bool(ShotBlock&)>& edit);

// The actions of the card of line `position`. `movable`: a numbered step that may move among the steps.
CardActions lineActions(AppModel* model, const BlockTarget& target, std::size_t position, bool canMoveUp,
                        bool canMoveDown);

}  // namespace fremo::app::visual
