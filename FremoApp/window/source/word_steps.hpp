// Where a word move of the text layout goes in a line, found from the line's characters alone.
//
// The text layout moves by words over white space and a few ASCII signs only: forward over the run of word
// characters (or of those signs) the place is at and the white space after it, back over the white space before the
// place and the run before that. Asking the layout itself means laying the line out, which reads the whole line's
// clusters and line breaks (and the words of a Thai run in a dictionary, in a time that grows faster than the run):
// seconds for a long line whose word runs on, where the move itself passes each character once.
//
// A double click selects the word under the mouse the way the text cursor selects it: back to the word's start as a
// word move goes, then on to its end over its word characters (or its signs) alone, without the white space after.
#pragma once

#include <QStringView>

#include <optional>
#include <utility>

namespace fremo::app {

namespace WordSteps {

// Where a word move from `offset` of `line` ends, as the text layout of the whole line moves it.
int step(QStringView line, int offset, bool forward);

// Where the text cursor's moves to the start and to the end of the word at `offset` of `line` go, in the whole line as
// one block; none where the cursor does not move.
std::optional<int> startOfWord(QStringView line, int offset);
std::optional<int> endOfWord(QStringView line, int offset);

// The word the text cursor selects at `offset` of `line`, as a double click selects it: its start and its end.
std::pair<int, int> wordAt(QStringView line, int offset);

}  // namespace WordSteps

}  // namespace fremo::app
