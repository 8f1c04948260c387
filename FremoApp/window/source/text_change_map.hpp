// Where a place in a text is after the text was replaced by a changed version of itself: the caret and the
// selection of an editor whose text another program rewrote stay on the same characters.
//
// What the two texts share at their start and end keeps its place exactly. The part between is compared character
// by character, so that every character both versions keep is found, however many places changed around it (in one
// line or in several, before and after the caret, inside the selection). Where that comparison would take too long
// (a part of a long script changed in very many places, or made of one short stretch over and over), the part is
// compared line by line instead, and each run of changed lines character by character within the time left; a run
// still too different keeps what its start and end share. A place inside what was taken out moves to the same
// distance into what was put in there, and no further than its end.
#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace fremo::app {

class TextChangeMap {
public:
    TextChangeMap(QStringView before, QStringView after);

    // The place in `after` of the caret at a place in `before` (both counted in UTF-16 units): before the character
    // it was before, where that character is kept, so that text put in just before it stays behind it; at the end of
    // the text, after the last character.
    int map(int position) const;
    // The places in `after` of a selection's anchor and position in `before`. A selection's first end goes with the
    // character after it and its last end with the character before it, so that text put in beside the selection
    // stays out of it; an empty selection is the caret.
    std::pair<int, int> mapSelection(int anchor, int position) const;

private:
    // Which character a place goes with where it is kept: the one after the place, or the one before it.
    enum class With : unsigned char { next, previous };
    int map(int position, With with) const;

    // A run of text that both versions hold: where it starts in each, and how long it is.
    struct Same {
        int before = 0;
        int after = 0;
        int length = 0;
    };
    void keep(int before, int after, int length);
    void compare(QStringView before, QStringView after, int beforeStart, int afterStart);

    std::vector<Same> same_;  // in order, not touching each other's ends in both texts
    int beforeLength_ = 0;
    int afterLength_ = 0;
};

}  // namespace fremo::app
