// Where a long line of the script is cut into pieces for the source editor's document.
//
// The editor's text layout lays a block out whole whenever its text changes, and a run of text with no break
// opportunity in it costs time that grows with the square of the run's length: one block of a few hundred thousand
// characters takes seconds to show and again for every key typed into it. So a line longer than `longest` units goes
// into the document as several blocks, pieces of at most `target` units, joined by block separators that stand for
// no script text (SourceBridge::LineEnd::join). No block is laid out longer than `longest` units, whatever the line.
//
// A cut goes just after a space or a tab close before its place when there is one, so that the row that ends early
// there looks like a wrapped row, and never inside a surrogate pair or a grapheme cluster of at most `cluster` units:
// clusters are found as the text layout finds them in the whole line, so that the caret steps over a join as it steps
// over any cluster. A cluster may grow without bound (a letter with ever more accents, consonants joined by viramas,
// emoji joined by joiners, Hangul jamo): past its first `cluster` units a piece may begin anywhere in it. The piece
// then shows that part of it as a cluster of its own, and what shows may differ from the cluster drawn whole; the
// script's text does not change. The text layout shapes a letter with many marks after it in a time that grows with
// the square of their number, and draws a piece that is one cluster as one row however long it is: so a line, however
// short, that holds more than twice `cluster` units of a cluster past its first `cluster` units is cut there into
// pieces of `cluster` units, the first ending within `cluster` units of the cluster's start. Such pieces are short on
// purpose, and join no neighbour inside their cluster.
//
// Finding clusters never reads more than `lookBack()` units before a place, nor more than a few after it. The text
// layout reads a line's clusters by the grapheme rules, which look at little more than the code point before each
// place, and reads the runs of a few scripts (Thai, the Indic scripts, Tibetan, Myanmar, Khmer) by rules of their own,
// syllable after syllable from the run's start; for Thai it also looks up the run's words in a dictionary, in a time
// that grows faster than the run's length. So each place is read from a code point before it where the rules begin
// afresh: one that no rule joins to what comes before it and, in a script read by syllables, a letter that begins a
// syllable. A character of no script of its own (a space, a digit, a box-drawing character, an emoji) belongs to the
// run of the script before it, and is read with the code point that decides that script, when that lies within reach.
// Between two code points that stand alone (in no script read by syllables, neither one joining nor held by its
// neighbour) nothing is read at all. Where no reading may begin within reach (deep in a run of marks, of joiners or of
// regional indicators), a piece may begin anywhere but inside a surrogate pair: such a run is taken for one long
// cluster. So a run of flags longer than that is cut between any two regional indicators: each piece pairs them from
// its own start, and a line is cut where the pieces pair them as the whole line does. An edit that changes the pairs
// after it (Backspace after the first flag) moves none of the joins beyond reach of it: a piece it leaves with an odd
// number of indicators shows its last one alone, and the pieces after show their flags as before. Marks on the last
// regional indicator of such a run are no part of the long cluster: their cluster begins at most a flag before them,
// however the run pairs, and no piece begins among them within `cluster` units of that regional indicator.
//
// The bounds: laying out `longest` units of one unbreakable run takes about 3 ms in a narrow editor, twice as many
// units about 12 to 30 ms; ordinary text of `longest` units takes a quarter of a millisecond. Pieces of `target`
// units are about twenty rows of a window of ordinary width, so a row ends early once in twenty rows at most. A letter
// with 256 marks takes a tenth of a millisecond to lay out, with 2,048 marks about 8 ms.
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
    // A grapheme cluster longer than this may be cut inside, past its first `cluster` units.
    int cluster = 256;

    // Where the pieces after the first of the part of `text` from `from` to `to` (its end when -1) begin, as offsets
    // in `text`: none when that part is at most `longest` units long and holds no long cluster to cut; otherwise
    // pieces of nearly equal length, none longer than `target` but for a grapheme cluster that would not fit, and
    // pieces of `cluster` units in a long cluster (of `target` units where that is shorter). `text` is its whole line,
    // so that clusters are found as in the whole line (what decides the script of a run may lie before a place, and
    // at the line's start after it).
    std::vector<int> cuts(QStringView text, int from = 0, int to = -1) const;

    // What a place is to the pieces: inside a grapheme cluster (or a surrogate pair), between two clusters, or inside
    // a cluster past its first `cluster` units (or where no reading reaches), where a piece may begin too.
    enum class Place { inside, between, past };
    // What `offset` of `text` is, as the text layout finds the clusters of the whole line. `text` is its whole line.
    Place placeAt(QStringView text, int offset) const;
    // Whether a piece may begin at `offset` of `text`: not inside a surrogate pair, nor inside a grapheme cluster as
    // the text layout finds it in the whole line, unless that cluster began more than `cluster` units before it or no
    // reading reaches it. `text` is its whole line.
    bool between(QStringView text, int offset) const { return placeAt(text, offset) != Place::inside; }
    // The first offset from `from` to `to` where a piece may begin, or `to` when there is none before it.
    int nextBetween(QStringView text, int from, int to) const;

    // How far before a place finding clusters reads at most: an edit changes where pieces may begin only from a few
    // units before it to this far after it, and this far from the line's start (whose first letters decide the script
    // of what comes before them).
    int lookBack() const { return 2 * cluster; }

    // How far from a place the letters that decide how a piece begun there reads its first characters of no script of
    // their own are first looked for (UTF-16 units on either side): where there is none as near, the piece is taken to
    // read them as the line does.
    static constexpr int letterNear = 8;

    // For tests: how many units finding clusters has read so far, on every thread.
    static long long unitsRead();
};

}  // namespace fremo::app
