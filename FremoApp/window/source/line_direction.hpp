// The direction of a long line shown as pieces (line_pieces.hpp), as Qt takes the same line in one block: the text
// layout lays it out in the direction of its first letter of a strong direction that no isolate holds, and the text
// cursor moves through it by the first such letter of all. A piece's own letters decide it where they hold such a
// letter; the pieces after the first one that does are not read.
//
// What each piece's letters say is kept with the piece until its text changes (forget), so that a key in a line of a
// million characters of no direction (box drawing, digits, emoji) reads the piece it changed, not the line.
#pragma once

#include <QTextBlock>

namespace fremo::app {

class SourceBridge;

namespace LineDirection {

enum class Reading { layout, cursor };

// The direction of the line that the block is a piece of, read as the text layout or as the text cursor reads it;
// `pieces` tells which blocks are pieces of one line.
Qt::LayoutDirection of(const QTextBlock& block, const SourceBridge& pieces, Reading reading);

// The block's text changed: what its letters said no longer stands.
void forget(QTextBlock block);

// For tests: how many units of pieces' text have been read so far.
long long unitsRead();

}  // namespace LineDirection

}  // namespace fremo::app
