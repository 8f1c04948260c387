// Where a long line of the script is cut into pieces for the source editor's document.
//
// The editor's text layout lays a block out whole whenever its text changes, and a run of text with no break
// opportunity in it costs time that grows with the square of the run's length: one block of a few hundred thousand
// characters takes seconds to show and again for every key typed into it. So a line longer than `longest` units goes
// into the document as several blocks, pieces of at most `target` units, joined by block separators that stand for
// no script text (SourceBridge::LineEnd::join). No block is laid out longer than `longest` units, whatever the line.
//
// A cut goes just after a space or a tab close before its place when there is one, so that the row that ends early
// there looks like a wrapped row, and never inside a surrogate pair or a grapheme cluster.
//
// The bounds: laying out `longest` units of one unbreakable run takes about 3 ms in a narrow editor, twice as many
// units about 12 to 30 ms; ordinary text of `longest` units takes a quarter of a millisecond. Pieces of `target`
// units are about twenty rows of a window of ordinary width, so a row ends early once in twenty rows at most.
#pragma once

#include <QStringView>

#include <vector>

namespace fremo::app {

struct LinePieces {
    // No block of the document is longer than this (UTF-16 units, its separator not counted).
    static constexpr int longest = 4096;
    // The length a long line's pieces are cut to, at most.
    static constexpr int target = 2048;
    // A piece an edit left shorter than this joins a neighbouring piece of its line.
    static constexpr int shortest = 512;
    // How far before its place a cut looks for white space to go after.
    static constexpr int reach = 128;

    // The offsets in `text` (a line, or a piece of one) at which its pieces after the first begin: none when it is
    // at most `longest` units long; otherwise pieces of nearly equal length, none longer than `target` but for a
    // grapheme cluster that would not fit.
    static std::vector<int> cuts(QStringView text);
};

}  // namespace fremo::app
