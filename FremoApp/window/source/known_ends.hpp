// What each block separator of the source editor's document stands for, known for certain through every change.
//
// The document keeps no such thing: a line feed, a carriage return, their pair, a paragraph separator and the join
// of two pieces of a long line are all one block separator in it, and it tells of a change only as a span, which
// may be wider than what changed (a drop takes text out in one place and puts it in another as one change). So the
// separators that stand for anything but the file's own line end (the plain end) are followed one by one, each by
// a cursor that selects it: a cursor follows every insertion and removal as it happens, and one whose separator
// goes is left selecting nothing. A separator that no cursor selects stands for the plain end, whoever put it in:
// the document's own editing puts in only line breaks the user typed, which take the file's own end, and the editor
// tells of every other separator it puts in.
#pragma once

#include <QTextCursor>

#include <vector>

#include "FremoApp/window/source/source_bridge.hpp"

class QTextDocument;

namespace fremo::app {

class KnownEnds {
public:
    using LineEnd = SourceBridge::LineEnd;

    // The ends of a document the bridge describes, which is `document`'s whole text.
    void reset(QTextDocument* document, const SourceBridge& bridge);

    // A separator has just been put in at `position` of the document, standing for `end`; called inside the change
    // that puts it in.
    void add(QTextDocument* document, int position, LineEnd end);

    // What ends each block from `first` to `last`, the document's last block none. Called once the document has
    // told of a change, with the blocks it touched: the cursors of separators the change took out are let go.
    std::vector<LineEnd> endsOf(const QTextDocument& document, int first, int last);

    // The plain end a separator followed by no cursor stands for.
    LineEnd plain() const { return plain_; }
    // Once the file's own line end is another, the bridge's ends are followed anew against it; called while the
    // document tells of a change.
    void follow(QTextDocument* document, const SourceBridge& bridge);

    // For tests: how many separators are followed.
    std::size_t followed() const { return marks_.size(); }

private:
    struct Mark {
        QTextCursor cursor;  // selects the separator, from its position
        LineEnd end;
    };
    // The marks whose separator starts at or after `position`, in order: the cursors keep their order through every
    // change.
    std::vector<Mark>::iterator from(int position);
    void mark(QTextDocument* document, const SourceBridge& bridge);
    static QTextCursor select(QTextDocument* document, int position);

    std::vector<Mark> marks_;
    LineEnd plain_ = LineEnd::lineFeed;
};

}  // namespace fremo::app
