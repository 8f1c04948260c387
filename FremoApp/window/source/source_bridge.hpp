// Keeps the script text byte for byte while it is shown in a text document.
//
// The document divides its text into blocks and forgets what ended each line: a line feed, a carriage return and
// the pair of them all become one block separator (U+2029 in the document's raw text), and so do a paragraph
// separator and the two frame marks. The bridge remembers each line's own end, so the script text it gives back
// is the text it was given, changed only where the user changed the document; a new line break takes the line
// end that most of the file uses. No-break spaces and line separators stay as they are.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace fremo::app {

class SourceBridge {
public:
    // What ends a block in the script text.
    enum class LineEnd : std::uint8_t { none, lineFeed, carriageReturnLineFeed, carriageReturn, paragraph,
                                        frameStart, frameEnd };

    // Takes a script text; documentText() is then what the document should hold.
    void load(const QString& scriptText);

    const QString& scriptText() const { return script_; }
    // The document's raw text: block separators are U+2029.
    const QString& documentText() const { return document_; }
    // One end per block; the last block's is none.
    const std::vector<LineEnd>& lineEnds() const { return ends_; }
    LineEnd newLineEnd() const { return newLineEnd_; }

    // The document's raw text is now `raw`: the script text follows, keeping the line ends of every line the
    // change left alone. Returns whether the script text changed.
    bool documentChanged(const QString& raw);

    // Positions: a document position and the script text's offset (UTF-16 units) of the same place.
    int scriptOffset(int documentPosition) const;
    int documentPosition(int scriptOffset) const;

    // Lines as the script language counts them (a line ends at a line feed), against the document's blocks:
    // the first block of a line (the block count for a line beyond the last), and the line a block starts, or -1
    // for a block that continues a line (after a lone carriage return or a paragraph separator).
    int blockOfLine(int line) const;
    int lineOfBlock(int block) const;
    // The number of lines as the script language counts them.
    int lineCount() const;

    static QString endText(LineEnd end);

private:
    bool uniformLineFeeds() const { return extraUnits_ == 0 && continuations_ == 0; }
    void recount();

    QString script_;
    QString document_;
    std::vector<LineEnd> ends_{LineEnd::none};
    LineEnd newLineEnd_ = LineEnd::lineFeed;
    int extraUnits_ = 0;     // line ends longer than one unit (carriage return and line feed)
    int continuations_ = 0;  // line ends that do not end a line of the language
};

}  // namespace fremo::app
