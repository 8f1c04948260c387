#include "FremoApp/window/source/known_ends.hpp"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace fremo::app {

// A cursor put somewhere lays out the block it is in, to know where on the row it is, unless the document is in the
// middle of a change: the marks are made inside one, so that following a long line's joins lays out none of its
// pieces.
void KnownEnds::reset(QTextDocument* document, const SourceBridge& bridge) {
    QTextCursor change(document);
    change.beginEditBlock();
    mark(document, bridge);
    change.endEditBlock();
}

void KnownEnds::mark(QTextDocument* document, const SourceBridge& bridge) {
    marks_.clear();
    plain_ = bridge.newLineEnd();
    const std::vector<LineEnd>& ends = bridge.lineEnds();
    for (std::size_t block = 0; block < ends.size(); ++block) {
        if (ends[block] == plain_ || ends[block] == LineEnd::none) continue;
        marks_.push_back({select(document, bridge.endPosition(static_cast<int>(block))), ends[block]});
    }
}

QTextCursor KnownEnds::select(QTextDocument* document, int position) {
    QTextCursor cursor(document);
    cursor.setPosition(position);
    cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    return cursor;
}

std::vector<KnownEnds::Mark>::iterator KnownEnds::from(int position) {
    return std::lower_bound(marks_.begin(), marks_.end(), position,
                            [](const Mark& mark, int at) { return mark.cursor.anchor() < at; });
}

void KnownEnds::add(QTextDocument* document, int position, LineEnd end) {
    if (end == plain_ || end == LineEnd::none) return;
    marks_.insert(from(position), {select(document, position), end});
}

std::vector<KnownEnds::LineEnd> KnownEnds::endsOf(const QTextDocument& document, int first, int last) {
    const QTextBlock firstBlock = document.findBlockByNumber(first);
    const QTextBlock lastBlock = document.findBlockByNumber(last);
    const int low = firstBlock.position();
    const int high = lastBlock.position() + lastBlock.length() - 1;

    // The marks in the stretch, and the one of the separator just before it: a cursor that selects nothing any more
    // followed a separator the change took out; one that selects more than its separator (text put in just after it,
    // at the start of the stretch's first block) is narrowed to it again, before a later change could take the
    // separator out from under it.
    auto mark = from(low - 1);
    while (mark != marks_.end() && mark->cursor.anchor() <= high) {
        QTextCursor& cursor = mark->cursor;
        const bool gone = cursor.position() <= cursor.anchor() ||
                          document.characterAt(cursor.anchor()) != QChar::ParagraphSeparator;
        if (gone) {
            mark = marks_.erase(mark);
            continue;
        }
        if (cursor.position() != cursor.anchor() + 1) {
            const int at = cursor.anchor();
            cursor.setPosition(at);
            cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        }
        ++mark;
    }

    std::vector<LineEnd> ends;
    ends.reserve(static_cast<std::size_t>(last - first + 1));
    mark = from(low);
    for (QTextBlock block = firstBlock; block.isValid(); block = block.next()) {
        if (!block.next().isValid()) {
            ends.push_back(LineEnd::none);
        } else {
            const int separator = block.position() + block.length() - 1;
            while (mark != marks_.end() && mark->cursor.anchor() < separator) ++mark;
            ends.push_back(mark != marks_.end() && mark->cursor.anchor() == separator ? mark->end : plain_);
        }
        if (block == lastBlock) break;
    }
    return ends;
}

// Called while the document tells of a change, when no cursor lays anything out and a change of its own may not begin.
void KnownEnds::follow(QTextDocument* document, const SourceBridge& bridge) {
    if (bridge.newLineEnd() != plain_) mark(document, bridge);
}

}  // namespace fremo::app
