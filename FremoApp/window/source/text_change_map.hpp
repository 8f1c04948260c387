// Where a place in a text is after the text was replaced by a changed version of itself: the caret and the
// selection of an editor whose text another program rewrote stay on the same characters.
//
// What the two texts share at their start and end keeps its place exactly. The lines between are compared line by
// line first, as version control compares lines: each line is known by its text, and the lines that both versions
// hold once tie them together, the parts between ties compared again the same way. So reading the lines is all that
// a change of every line costs, and a line kept keeps its place, however many lines changed around it. Characters are
// compared only where it matters, for the places the map is made to follow (the caret, a selection's ends), each
// comparison within a small fixed number of steps: the whole run of changed lines that holds a place, or where that
// is too long or too different, the place's own line and a few lines around it against where they are in the other
// version (found from pieces of them that each version holds once, or else as far from the run's start or end). So a
// place on a line changed in a few places stays on its character. Where its own line changed in too many places, the
// place keeps its distance from the start of the line that took its line's place. A place in a line that was moved
// whole, that each version holds once, goes with the line. Any other place in a changed run moves to the same
// distance into what was put in there, and no further than its end.
#pragma once

#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

namespace fremo::app {

class TextChangeMap {
public:
    // `places`: the places in `before` whose characters the map follows.
    TextChangeMap(QStringView before, QStringView after, std::vector<int> places = {});

    // The place in `after` of the caret at a place in `before` (both counted in UTF-16 units): before the character
    // it was before, where that character is kept, so that text put in just before it stays behind it; at the end of
    // the text, after the last character.
    int map(int position) const;
    // The places in `after` of a selection's anchor and position in `before`. A selection's first end goes with the
    // character after it and its last end with the character before it, so that text put in beside the selection
    // stays out of it; an empty selection is the caret.
    std::pair<int, int> mapSelection(int anchor, int position) const;

    // The steps taken comparing characters (a place tried, or a character found alike): the work of following the
    // places, which the lines changed elsewhere never add to.
    long long characterSteps() const { return characterSteps_; }

private:
    // Which character a place goes with where it is kept: the one after the place, or the one before it.
    enum class With : unsigned char { next, previous };
    int map(int position, With with) const;

    // A run of text that both versions hold: where it starts in each, and how long it is. A run of no length ties a
    // place of the one text to a place of the other: what lies before it maps before it, what lies after it after.
    struct Same {
        int before = 0;
        int after = 0;
        int length = 0;
    };
    struct Lines;
    struct Middle;
    struct LineNumbers;
    void keep(int before, int after, int length);
    void compare(const Middle& middle, const std::vector<int>& places);
    void compareLines(const Middle& middle, const std::vector<int>& places);
    void follow(const Middle& middle, int oldFrom, int oldTo, int newFrom, int newTo, const std::vector<int>& places);
    bool compareCharacters(const Middle& middle, int oldFrom, int oldTo, int newFrom, int newTo);
    void keepDistance(const Middle& middle, int oldLine, int newLine);
    bool moved(const Middle& middle, const LineNumbers& numbers, int line);

    std::vector<Same> same_;   // in order in both texts
    std::vector<Same> moved_;  // lines moved whole, that the places followed are in
    int beforeLength_ = 0;
    int afterLength_ = 0;
    int tail_ = 0;  // the units both texts end with
    long long characterSteps_ = 0;
};

}  // namespace fremo::app
