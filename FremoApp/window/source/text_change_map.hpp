// Where a place in a text is after the text was replaced by a changed version of itself: the caret and the
// selection of an editor whose text another program rewrote stay on the same characters.
//
// What the two texts share at their start and end keeps its place exactly; in between they are compared line by
// line, so that text between several changed places keeps its place too. A place inside a changed part moves to the same distance into its
// replacement, and no further than its end.
#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace fremo::app {

class TextChangeMap {
public:
    TextChangeMap(QStringView before, QStringView after);

    // The place in `after` of a place in `before` (both counted in UTF-16 units).
    int map(int position) const;

private:
    // A run of text that both versions hold: where it starts in each, and how long it is.
    struct Same {
        int before = 0;
        int after = 0;
        int length = 0;
    };
    std::vector<Same> same_;  // in order, not touching each other's ends
    int beforeLength_ = 0;
    int afterLength_ = 0;
};

}  // namespace fremo::app
