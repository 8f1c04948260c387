// Keeps the script text byte for byte while it is shown in a text document.
//
// The document divides its text into blocks and forgets what ended each line: a line feed, a carriage return and
// the pair of them all become one block separator (U+2029 in the document's raw text), and so do a paragraph
// separator and the two frame marks. The bridge remembers each line's own end, so the script text it gives back
// is the text it was given, changed only where the user changed the document; a new line break takes the line
// end that most of the file uses. No-break spaces and line separators stay as they are.
//
// A line longer than LinePieces::longest goes into the document as several blocks, its pieces (line_pieces.hpp),
// joined by separators that stand for no script text (a join). Everything else is one block per line.
//
// Positions and lines are looked up in tables of the blocks' starts, made again once per change of the document,
// so that each look-up costs the logarithm of the number of blocks.
#pragma once

#include <QString>
#include <QStringView>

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

    // A block separator that the editor put into the document itself, and what it stands for: its position in the
    // document's new raw text.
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

    SourceBridge();

    // Takes a script text; documentText() is then what the document should hold.
    void load(const QString& scriptText);

    const QString& scriptText() const { return script_; }
    // The document's raw text: block separators are U+2029.
    const QString& documentText() const { return document_; }
    // One end per block; the last block's is none.
    const std::vector<LineEnd>& lineEnds() const { return ends_; }
    LineEnd newLineEnd() const { return newLineEnd_; }

    // The document form of a script text that goes into the document. Its line ends keep what they are with
    // `ownEnds`; otherwise each becomes the new line end, as a text typed or pasted takes the file's own (a carriage
    // return and a line feed together are one line end).
    Form formOf(QStringView scriptText, bool ownEnds) const;

    // The document's raw text is now `raw`: the script text follows, keeping the line ends of every line the
    // change left alone. The change as the document told of it places the edit where the texts alone would leave
    // it in doubt; a separator the editor put in stands for what `given` says, any other new one for the new line
    // end (or, where a span rewritten whole holds a block it had before, for that block's own end). Returns whether
    // the script text changed: joins put in or taken out change nothing.
    bool documentChanged(const QString& raw, std::optional<Change> change = std::nullopt,
                         const std::vector<GivenEnd>& given = {});

    // Positions: a document position and the script text's offset (UTF-16 units) of the same place. The end of a
    // piece and the start of the next one are the same place of the script; its offset goes to the next piece.
    int scriptOffset(int documentPosition) const;
    int documentPosition(int scriptOffset) const;

    // Lines as the script language counts them (a line ends at a line feed), against the document's blocks:
    // the first block of a line (the block count for a line beyond the last), and the line a block starts, or -1
    // for a block that continues a line (after a join, a lone carriage return or a paragraph separator).
    int blockOfLine(int line) const;
    int lineOfBlock(int block) const;
    // The number of lines as the script language counts them.
    int lineCount() const;
    int blockCount() const { return static_cast<int>(ends_.size()); }

    // Whether the block ends in a join (the next block is the next piece of its line), and whether it is itself a
    // piece after the first.
    bool endsInJoin(int block) const;
    bool followsJoin(int block) const { return block > 0 && endsInJoin(block - 1); }

    static QString endText(LineEnd end);

private:
    void index();
    int blockAt(int documentPosition) const;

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
