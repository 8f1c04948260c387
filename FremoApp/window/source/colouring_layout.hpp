// The source editor's document layout, which colours each block of the script just before the block is laid out.
//
// A block is laid out only when it is shown or measured, so a script of tens of thousands of lines goes into the
// editor without being coloured whole: the lines on screen are coloured as they are drawn, the others when they
// first come into view. A block keeps its colours until its text changes; a changed block is coloured again before
// its next layout. The colours are exactly the display scanner's (colouring.hpp), in the role's colour.
//
// A long line shown as several pieces (line_pieces.hpp) is coloured as the one line it is: the first of its pieces
// laid out after a change scans the whole line, and every piece laid out until the next change takes its own part of
// that scan's colours, so that laying out a few pieces of a line of a million units reads the line once. A piece laid
// out before whose colours the scan changes (a quote opened in an earlier piece closes in a later one) is coloured
// again when it is next drawn.
//
// A piece is also laid out in its line's direction, as the line in one block would be: that of the line's first strong
// letter, not the piece's own. An edit that changes the line's first strong letter has each of its other pieces laid
// out again, in the new direction, when it is next drawn.
#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextLayout>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "FremoApp/look/palette.hpp"
#include "FremoApp/window/source/colouring.hpp"
#include "FremoApp/window/source/shaped_pieces.hpp"

namespace fremo::app {

class SourceBridge;

class ColouringLayout final : public QPlainTextDocumentLayout {
public:
    ColouringLayout(QTextDocument* document, const look::Palette& palette);

    // The bridge that tells which blocks are pieces of one line; none (every block its own line) until set. It must
    // describe the document whenever a block is laid out.
    void setLinePieces(const SourceBridge* bridge);

    // Every layout of a block by the editor, its painting included, asks for the block's rectangle first.
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // A block about to be drawn keeps its glyphs for the drawings after, if it is a piece of a long line (see
    // shaped_pieces.hpp).
    void keepGlyphs(const QTextBlock& block);

    // Colours every block again in the palette's colours, each as it is next laid out; nothing when they are the
    // colours it has.
    void setPalette(const look::Palette& palette);

    // The block carries the colours of its present text.
    static bool isColoured(const QTextBlock& block);

    // For tests: how many characters the layout has laid out, blocks counted whole.
    long long laidOutCharacters() const { return laidOut_; }
    // For tests: how many units the layout has scanned for colours.
    long long unitsColoured() const { return coloured_; }
    // For tests: how many pieces of long lines the layout has read the text of, to colour their lines.
    long long piecesRead() const { return piecesRead_; }
    // For tests: the pieces of long lines that keep their glyphs from one drawing to the next.
    const ShapedPieces& shapedPieces() const { return shaped_; }

protected:
    void documentChanged(int from, int removed, int added) override;

private:
    void takeColours(const look::Palette& palette);
    void colour(const QTextBlock& block) const;
    // The colours of the blocks a change touched no longer stand.
    void forget(int from, int removed, int added);

    // The colours of a line in pieces, from a scan of its text at a revision of the document: where each piece starts
    // in the line (the line's length last), and the line's colour ranges in position order.
    struct LineColours {
        int revision = -1;
        std::vector<int> starts;
        std::vector<ColourRange> ranges;
    };
    void colourPiece(const QTextBlock& block) const;
    QStringView lineText(const QTextBlock& first, int firstNumber, std::size_t count, const QTextBlock& piece,
                         std::size_t at, std::vector<int>& starts) const;

    void apply(const QTextBlock& block, const QList<QTextLayout::FormatRange>& formats) const;
    QList<QTextLayout::FormatRange> formatsOf(const std::vector<ColourRange>& ranges, int start, int length) const;

    // The direction a piece of a long line is laid out in: its line's; none for a block that is a line of its own.
    std::optional<Qt::LayoutDirection> directionOf(const QTextBlock& block) const;
    // Lays a block the plain text layout laid out again as it does, in the direction given.
    void layOut(const QTextBlock& block, Qt::LayoutDirection direction) const;
    void hangWhiteSpace(const QTextBlock& block, Qt::LayoutDirection direction) const;
    // The pieces of the line of each block at the ends of a change that are laid out in another direction than their
    // line's are laid out again when next asked for.
    void followDirection(int from, int added);

    QTextCharFormat formats_[3];
    mutable std::vector<ColourRange> ranges_;
    // The lines in pieces scanned since the document last told of a change, by the number of their first block.
    mutable std::unordered_map<int, LineColours> lines_;
    mutable QString lineText_;  // the text of the line last scanned
    mutable long long piecesRead_ = 0;
    mutable long long coloured_ = 0;
    const SourceBridge* pieces_ = nullptr;
    bool changing_ = false;  // the document has this layout follow a change
    mutable std::optional<std::pair<int, int>> handing_;  // the block whose new colours are being handed on
    mutable long long laidOut_ = 0;
    ShapedPieces shaped_;
    int blockCount_ = 1;     // the document's blocks as the last change left them
    int revision_ = 0;       // the document's revision as the last change left it, told of or empty
};

}  // namespace fremo::app
