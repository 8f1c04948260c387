// The kinds of line the visual editor creates and edits, with their titles, symbols and blank steps, and the
// pure arithmetic of moving lines and of reading a drop.
#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

#include "core/editing/shot_block.hpp"

namespace fremo::app::visual {

// In the order of `EditableStep::Case`, which is also the order of every menu.
enum class StepKind {
    wait, waitFor, click, clickAt, doubleClick, doubleClickAt, press, type, clickMenuBarItem, resizeWindow,
    captureWindow, captureScreen, captureFullScreen, appearance, desktop, background, place, shadow, restart
};

const std::vector<StepKind>& allStepKinds();
// The add-step menu of a shot: every kind but the six settings.
const std::vector<StepKind>& stepKinds();
// The add menu of a block: the steps without the three captures.
const std::vector<StepKind>& blockKinds();
// The settings a shot may hold, in the add-setting menu's order.
const std::vector<StepKind>& settingKinds();

StepKind kindOf(const EditableStep& step);
// "editors.kindWait", ...
const char* titleKey(StepKind kind);
QString title(StepKind kind);
QString symbol(StepKind kind);
EditableStep blank(StepKind kind);

// The symbol of an editable line's kind; none for a line kept as written.
std::optional<QString> lineSymbol(const ShotLine& line);

// The line at `from` taken out and put directly before the line that was at `toOffset`, or at the end when
// `toOffset` is the number of lines. False, with nothing changed, when either is out of range.
bool moveLine(std::vector<ShotLine>& lines, std::size_t from, std::size_t toOffset);

// A drop's payload: an optional sign and decimal digits only; none for anything else or out of range.
std::optional<long long> parseDropPayload(const QString& text);

// Where a dropped step goes: after the target when it came from above, before it when from below. None when the
// drop is refused (onto itself, or not a step line).
std::optional<std::size_t> dropOffset(long long dragged, std::size_t target, const std::vector<std::size_t>& steps);

}  // namespace fremo::app::visual
