// Keeps the script text byte for byte while it is shown in a text document.
//
// The document divides its text into blocks and forgets what ended each line: a line feed, a carriage return and
// the pair of them all become one block separator (U+2029 in the document's raw text), and so do a paragraph
// separator and the two frame marks. The bridge remembers each line's own end, so the script text it gives back
// is the text it was given, changed only where the user changed the document; a new line break takes the line
// end that most of the file uses. No-break spaces and line separators stay as they are.
//
// A line longer than its pieces' bound (line_pieces.hpp) goes into the document as several blocks, its pieces,
// joined by separators that stand for no script text (a join). Everything else is one block per line.
//
// The bridge never guesses what a separator stands for from the text: whoever changes the document tells it the
// end of every block the change touched (the editor knows them: known_ends.hpp).
//
// Positions and lines are looked up in tables of the blocks' starts, made again once per change of the document,
// so that each look-up costs the logarithm of the number of blocks.
#pragma once

#include <QString>
#include <QStringView>

#include "FremoApp/window/source/line_pieces.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace fremo::app {

class SourceBridge {
public:
    // What ends a block in the script text. A join ends a piece of a long line: it stands for nothing.
    enum class LineEnd : std::uint8_t { none, lineFeed, carriageReturnLineFeed, carriageReturn, paragraph,
                                        frameStart, frameEnd, join };

    // A change of the document as the document tells of it: at `from`, `removed` units replaced by `added` units
    // (a span that may hold more than what changed, but no less).
    struct Change {
        int from = 0;
        int removed = 0;
        int added = 0;
    };

    // A block separator of a text in the document's form, and what it stands for: its position in that text.
    struct GivenEnd {
        int position = 0;
        LineEnd end = LineEnd::lineFeed;
        bool operator==(const GivenEnd&) const = default;
    };

    // A script text in the document's form, ready to go in: its line ends as block separators, its long lines cut
    // into pieces, and what each separator stands for (positions counted from the start of `text`).
    struct Form {
        QString text;
        std::vector<GivenEnd> ends;
    };

    // The blocks a change replaced: from `first`, `removed` blocks of the old document became `added` blocks of the
    // new one; the blocks before and after are the same text with the same ends.
    struct Stretch {
        int first = 0;
        int removed = 1;
        int added = 1;
    };

    explicit SourceBridge(LinePieces pieces = {});

    // Takes a script text; documentText() is then what the document should hold.
    void load(const QString& scriptText);

    const QString& scriptText() const { return script_; }
    // The document's raw text: block separators are U+2029.
    const QString& documentText() const { return document_; }
    // One end per block; the last block's is none.
    const std::vector<LineEnd>& lineEnds() const { return ends_; }
    LineEnd newLineEnd() const { return newLineEnd_; }

    // Which line ends of a text going into the document become the file's own line end (newLineEnd()): none of them
    // (the model's text keeps every end it has), all of them (text typed, inserted or from another program), or those
    // of one kind (Fremo's own text, from a script whose own end that kind was).
    struct Rewritten {
        bool all = false;
        LineEnd kind = LineEnd::none;
        bool takes(LineEnd end) const { return all || end == kind; }
    };

    // The document form of a script text that goes into the document, its line ends rewritten as `rewritten` says
    // (a carriage return and a line feed together are one line end).
    Form formOf(QStringView scriptText, Rewritten rewritten) const;

    // The blocks of the document that a change replaced, now that its raw text is `raw`: those from the one the
    // change starts in to the one it ends in, by the document's own account of the change where that account holds
    // (it may count the document's last separator, which its raw text does not hold), else by what the two texts
    // share at their start and end.
    Stretch stretchOf(const QString& raw, std::optional<Change> change) const;
    // The document's raw text is now `raw`, the stretch's blocks replaced by its blocks, each ending as `ends` says
    // (one end a block, the document's last block's none). The script text follows, keeping every block the change
    // left alone. Returns whether the script text changed: joins put in or taken out change nothing.
    bool replace(const QString& raw, const Stretch& stretch, const std::vector<LineEnd>& ends);

    // Positions: a document position and the script text's offset (UTF-16 units) of the same place. The end of a
    // piece and the start of the next one are the same place of the script; its offset goes to the next piece.
    int scriptOffset(int documentPosition) const;
    // Which of the two a script offset at a join maps to: the next piece's start, or the end of the piece before.
    enum class Side : std::uint8_t { after, before };
    int documentPosition(int scriptOffset, Side side = Side::after) const;

    // Lines as the script language counts them (a line ends at a line feed), against the document's blocks:
    // the first block of a line (the block count for a line beyond the last), and the line a block starts, or -1
    // for a block that continues a line (after a join, a lone carriage return or a paragraph separator).
    int blockOfLine(int line) const;
    int lineOfBlock(int block) const;
    // The number of lines as the script language counts them.
    int lineCount() const;
    int blockCount() const { return static_cast<int>(ends_.size()); }
    // Where the block's separator is in the document (for the last block, the end of the text).
    int endPosition(int block) const {
        return documentStarts_[static_cast<std::size_t>(block)] + lengths_[static_cast<std::size_t>(block)];
    }

    // Whether the block ends in a join (the next block is the next piece of its line), and whether it is itself a
    // piece after the first.
    bool endsInJoin(int block) const;
    bool followsJoin(int block) const { return block > 0 && endsInJoin(block - 1); }
    // The blocks of the line the block is a piece of: its first piece, its last, and both.
    int firstPiece(int block) const;
    int lastPiece(int block) const;
    std::pair<int, int> pieceRun(int block) const { return {firstPiece(block), lastPiece(block)}; }

    static QString endText(LineEnd end);
    const LinePieces& pieces() const { return pieces_; }

private:
    void index();
    int blockAt(int documentPosition) const;

    LinePieces pieces_;
    QString script_;
    QString document_;
    std::vector<LineEnd> ends_{LineEnd::none};
    std::vector<int> lengths_{0};           // each block's length in the document, its separator not counted
    // Made from the two above by index():
    LineEnd newLineEnd_ = LineEnd::lineFeed;
    std::vector<int> documentStarts_;       // where each block starts in the document
    std::vector<int> scriptStarts_;         // and in the script text
    std::vector<int> lineOfBlock_;          // the line each block starts, or -1
    std::vector<int> firstBlocks_;          // each line's first block
};

}  // namespace fremo::app
