// Where a word move of the text layout goes in a line, found from the line's characters alone.
//
// The text layout moves by words over white space and a few ASCII signs only: forward over the run of word
// characters (or of those signs) the place is at and the white space after it, back over the white space before the
// place and the run before that. Asking the layout itself means laying the line out, which reads the whole line's
// clusters and line breaks (and the words of a Thai run in a dictionary, in a time that grows faster than the run):
// seconds for a long line whose word runs on, where the move itself passes each character once.
#pragma once

#include <QStringView>

namespace fremo::app {

namespace WordSteps {

// Where a word move from `offset` of `line` ends, as the text layout of the whole line moves it.
int step(QStringView line, int offset, bool forward);

}  // namespace WordSteps

}  // namespace fremo::app
