#include "FremoApp/visual/editor_support.hpp"

#include <QFileInfo>

#include <algorithm>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/pick/pick_tools.hpp"
#include "FremoApp/visual/step_kind.hpp"

namespace fremo::app::visual {

std::optional<ShotBlock> BlockTarget::find(const QString& text) const {
    const std::string script = text.toStdString();
    if (shot) return ShotBlock::find(shot->toStdString(), script);
    return ShotBlock::find(stage, script);
}

std::optional<QString> scriptFolder(const AppModel& model) {
    if (model.fileURL().isEmpty() || !model.fileURL().isLocalFile()) return std::nullopt;
    return QFileInfo(model.fileURL().toLocalFile()).absolutePath();
}

VisualHooks resolved(VisualHooks hooks) {
    // Without the shell's path chooser, Choose buttons choose nothing.
    if (!hooks.choosePath)
        hooks.choosePath = [](PathKind, const std::optional<QString>&) { return std::optional<QString>(); };
    if (!hooks.pickTools) hooks.pickTools = pick::panelPickTools();
    return hooks;
}

bool editBlock(AppModel* model, const BlockTarget& target, const std::function<bool(ShotBlock&)>& edit) {
    if (!model) return false;
    auto block = target.find(model->text());
    if (!block || !edit(*block)) return false;
    model->apply(*block);
    return true;
}

namespace {
// The line's offset among the steps, from the block as it is now.
std::optional<std::size_t> stepOffset(const ShotBlock& block, std::size_t position) {
    const auto steps = block.stepIndices();
    const auto it = std::find(steps.begin(), steps.end(), position);
    if (it == steps.end()) return std::nullopt;
    return static_cast<std::size_t>(it - steps.begin());
}
}  // namespace

CardActions lineActions(AppModel* model, const BlockTarget& target, std::size_t i, bool canMoveUp, bool canMoveDown) {
    CardActions actions;
    actions.change = [model, target, i](ShotLine line) {
        editBlock(model, target, [&](ShotBlock& block) {
            if (i >= block.lines.size()) return false;
            block.lines[i] = std::move(line);
            return true;
        });
    };
    actions.remove = [model, target, i] {
        editBlock(model, target, [&](ShotBlock& block) {
            if (i >= block.lines.size()) return false;
            block.lines.erase(block.lines.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        });
    };
    actions.showInSource = [model, target, i] {
        if (auto block = target.find(model->text())) {
            model->showInSource(static_cast<int>(block->range.lowerBound + i + 2));
        }
    };
    if (canMoveUp) {
        actions.moveUp = [model, target, i] {
            editBlock(model, target, [&](ShotBlock& block) {
                const auto p = stepOffset(block, i);
                if (!p || *p == 0) return false;
                return moveLine(block.lines, i, block.stepIndices()[*p - 1]);
            });
        };
    }
    if (canMoveDown) {
        actions.moveDown = [model, target, i] {
            editBlock(model, target, [&](ShotBlock& block) {
                const auto p = stepOffset(block, i);
                const auto steps = block.stepIndices();
                if (!p || *p + 1 >= steps.size()) return false;
                return moveLine(block.lines, i, steps[*p + 1] + 1);
            });
        };
    }
    // A pick panel may hand its value back long after this card was drawn: the value goes to the line only while
    // that line still holds a step of the same kind, so a stale pick never overwrites another line.
    QPointer<AppModel> guarded(model);
    actions.pickChange = [guarded, target, i](EditableStep step) {
        editBlock(guarded.data(), target, [&](ShotBlock& block) {
            if (i >= block.lines.size()) return false;
            auto* line = std::get_if<ShotLine::Step>(&block.lines[i].value);
            if (!line || kindOf(line->step) != kindOf(step)) return false;
            line->step = std::move(step);
            return true;
        });
    };
    return actions;
}

}  // namespace fremo::app::visual
