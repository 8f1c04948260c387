// The glyphs of the pieces of long lines on screen, kept from one drawing to the next.
//
// A block's text layout throws its glyphs away once it has laid the block out or drawn it, so every paint shapes again
// every block it shows, and a key shapes the block it changed twice (laid out, then drawn). Shaping is slow for text
// whose characters the editor's font does not have: each character is looked for in the fallback fonts one after the
// other, in all of them where none has it (Hangul jamo, on a system without a Korean font, take some microseconds
// each). A key in a long line of such text then paid for shaping every piece on screen again. So a piece of a long line
// keeps its glyphs while it is among the last pieces laid out or drawn; one that falls out of them lets its glyphs go,
// and is shaped again should it be drawn again. Lines of their own are short and keep nothing.
#pragma once

#include <QTextBlock>

#include <deque>

class QTextDocument;

namespace fremo::app {

class ShapedPieces {
public:
    // How many pieces keep their glyphs at most: more than a tall window shows of a line of short pieces.
    static constexpr int kept = 96;

    explicit ShapedPieces(const QTextDocument* document) : document_(document) {}

    // The block, a piece of a long line about to be laid out or drawn, keeps its glyphs from then on; the piece that
    // kept them longest lets them go when more than `kept` pieces keep them.
    void keep(const QTextBlock& block);
    // The document's text changed: `removed` units from `from` made `added` units.
    void follow(int from, int removed, int added);

    // For tests: how many pieces keep their glyphs.
    int keeping() const;

private:
    const QTextDocument* document_;
    // Where the pieces that keep their glyphs begin, the one that kept them longest first.
    std::deque<int> positions_;
};

}  // namespace fremo::app
