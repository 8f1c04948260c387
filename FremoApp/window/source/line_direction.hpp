// The direction of a long line shown as pieces (line_pieces.hpp), as Qt takes the same line in one block: the text
// layout lays it out in the direction of its first letter of a strong direction that no isolate holds, and the text
// cursor moves through it by the first such letter of all. A piece's own letters decide it where they hold such a
// letter; the pieces after the first one that does are not read.
//
// What each piece's letters say is kept with the piece until its text changes (forget), so that a key in a line of a
// million characters of no direction (box drawing, digits, emoji) reads the piece it changed, not the line. So is each
// piece's first code point of a script of its own and its last that gives its script, which decide the script of the
// characters of no script of their own around them, however far those run.
#pragma once

#include <QTextBlock>

#include <optional>

namespace fremo::app {

class SourceBridge;

namespace LineDirection {

enum class Reading { layout, cursor };

// The direction of the line that the block is a piece of, read as the text layout or as the text cursor reads it;
// `pieces` tells which blocks are pieces of one line.
Qt::LayoutDirection of(const QTextBlock& block, const SourceBridge& pieces, Reading reading);

// The code point whose script the characters of no script of their own at the start of the block take, as the text
// layout reads its line whole (code_points.hpp): the line's last one before the block that gives its script, or where
// there is none, the line's first of a script of its own. `inBlock`: it is the block's own. None where the line
// holds none.
struct ScriptLetter {
    char32_t letter = 0;
    bool inBlock = false;
};
std::optional<ScriptLetter> scriptLetter(const QTextBlock& block, const SourceBridge& pieces);

// The block's text changed: what its letters said no longer stands.
void forget(QTextBlock block);

// For tests: how many units of pieces' text have been read so far.
long long unitsRead();

}  // namespace LineDirection

}  // namespace fremo::app
