// Where a long line of the script is cut into pieces for the source editor's document.
//
// The editor's text layout lays a block out whole whenever its text changes, and a run of text with no break
// opportunity in it costs time that grows with the square of the run's length: one block of a few hundred thousand
// characters takes seconds to show and again for every key typed into it. So a line longer than `longest` units goes
// into the document as several blocks, pieces of at most `target` units, joined by block separators that stand for
// no script text (SourceBridge::LineEnd::join). No block is laid out longer than `longest` units, whatever the line.
//
// A cut goes just after a space or a tab close before its place when there is one, so that the row that ends early
// there looks like a wrapped row, and never inside a surrogate pair or a grapheme cluster: clusters are found as the
// text layout finds them in the whole line, so that the caret steps over a join as it steps over any cluster.
//
// Finding them never reads the whole line. The text layout reads a line's clusters by the grapheme rules, which look
// at little more than the code point before each place, and reads the runs of a few scripts (Thai, the Indic scripts,
// Tibetan, Myanmar, Khmer) by rules of their own, syllable after syllable from the run's start; for Thai it also looks
// up the run's words in a dictionary, in a time that grows faster than the run's length. So each place is read from
// the nearest code point before it where the rules begin afresh, a few units away: one that no rule joins to what
// comes before it and, in a script read by syllables, a letter that begins a syllable. A character of no script of
// its own (a space, a digit, a box-drawing character, an emoji) belongs to the run of the script before it, and is
// read with the code point that decides that script. Between two code points that stand alone (in no script read by
// syllables, neither one joining nor held by its neighbour) nothing is read at all. Only a run of marks or joiners is
// read whole, from before its start; of a run of flags, its first and the last one or two before the place.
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
    int longest = 4096;
    // The length a long line's pieces are cut to, at most.
    int target = 2048;
    // A piece an edit left shorter than this joins a neighbouring piece of its line.
    int shortest = 512;
    // How far before its place a cut looks for white space to go after.
    int reach = 128;

    // Where the pieces after the first of the part of `text` from `from` to `to` (its end when -1) begin, as offsets
    // in `text`: none when that part is at most `longest` units long; otherwise pieces of nearly equal length, none
    // longer than `target` but for a grapheme cluster that would not fit. `text` is its whole line, so that clusters
    // are found as in the whole line (what decides the script of a run may lie anywhere before a place, and at the
    // line's start after it).
    std::vector<int> cuts(QStringView text, int from = 0, int to = -1) const;

    // Whether a piece may begin at `offset` of `text`, that is whether a join there sits between two grapheme
    // clusters, as the text layout finds them in the whole line, and not inside one (nor inside a surrogate pair).
    // `text` is its whole line.
    static bool between(QStringView text, int offset);

    // For tests: how many units finding clusters has read so far, on every thread.
    static long long unitsRead();
};

}  // namespace fremo::app
