#include "FremoApp/window/source/colouring_layout.hpp"

#include <QScopedValueRollback>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

#include "FremoApp/window/source/line_direction.hpp"
#include "FremoApp/window/source/source_bridge.hpp"

namespace fremo::app {

namespace {

// A block's user state marks its colours as those of its present text; a new block starts without (-1).
constexpr int colouredState = 1;
constexpr int uncolouredState = -1;

}  // namespace

ColouringLayout::ColouringLayout(QTextDocument* document, const look::Palette& palette)
    : QPlainTextDocumentLayout(document), shaped_(document), revision_(document->revision()) {
    takeColours(palette);
    // The document tells of a change before it has its layout follow the change, so a changed block has lost its
    // colours before anything lays it out again.
    connect(document, &QTextDocument::contentsChange, this, &ColouringLayout::forget);
    // Every change ends here, one that changed nothing too: a change opened and closed empty moves the document's
    // revision on, but tells of nothing, and no change is left open. Were the revision not taken here, the colours of
    // every block laid out until the next change would wait for it, and join it.
    connect(document, &QTextDocument::contentsChanged, this, [this] { revision_ = this->document()->revision(); });
}

void ColouringLayout::setLinePieces(const SourceBridge* bridge) { pieces_ = bridge; }

void ColouringLayout::takeColours(const look::Palette& palette) {
    for (ColourRole role : {ColourRole::firstWord, ColourRole::quoted, ColourRole::note}) {
        formats_[static_cast<int>(role)].setForeground(colourOf(role, palette));
    }
}

void ColouringLayout::setPalette(const look::Palette& palette) {
    bool same = true;
    for (ColourRole role : {ColourRole::firstWord, ColourRole::quoted, ColourRole::note})
        same &= formats_[static_cast<int>(role)].foreground().color() == colourOf(role, palette);
    if (same) return;
    takeColours(palette);
    // Every block loses its colours and its lines; those on screen are coloured and laid out again at once.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        block.setUserState(uncolouredState);
    document()->markContentsDirty(0, document()->characterCount());
}

void ColouringLayout::keepGlyphs(const QTextBlock& block) {
    const int number = block.blockNumber();
    if (pieces_ && (pieces_->followsJoin(number) || pieces_->endsInJoin(number))) shaped_.keep(block);
}

bool ColouringLayout::isColoured(const QTextBlock& block) { return block.userState() == colouredState; }

QRectF ColouringLayout::blockBoundingRect(const QTextBlock& block) const {
    // The colours go in before the layout, which then lays the block out with them once.
    if (block.isValid() && !isColoured(block)) {
        if (changing_ && block.layout()->lineCount() > 0) {
            // A change of the block's text asks for its old rectangle before it lays the block out again: the old
            // rectangle, and the colours for the layout that follows.
            const QRectF old = QPlainTextDocumentLayout::blockBoundingRect(block);
            colour(block);
            return old;
        }
        colour(block);
    }
    if (block.isValid() && block.layout()->lineCount() == 0) laidOut_ += block.length();
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    // A block the plain layout laid out, in the direction of its own text, keeps its rows where that is its line's
    // direction; otherwise its rows are laid out again in its line's.
    if (!block.isValid() || block.layout()->lineCount() == 0 ||
        block.layout()->textOption().textDirection() != Qt::LayoutDirectionAuto)
        return rect;
    const std::optional<Qt::LayoutDirection> direction = directionOf(block);
    if (!direction) return rect;
    if ((block.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight) == *direction) {
        QTextOption option = block.layout()->textOption();
        option.setTextDirection(*direction);
        block.layout()->setTextOption(option);
    } else {
        laidOut_ += block.length();
        layOut(block, *direction);
    }
    hangWhiteSpace(block, *direction);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

// A piece's last row is a wrapped row of its line, and the white space at its end sits where it sits in the line whole,
// not where it would at the end of a block: there it goes to the end of the line's direction and takes room, where in
// the line whole it hangs past a right-to-left row's end, or joins the right-to-left letters around it in a row left to
// right. The row moves by that white space's width, so that its characters are where the line whole has them.
void ColouringLayout::hangWhiteSpace(const QTextBlock& block, Qt::LayoutDirection direction) const {
    const QString text = block.text();
    if (!pieces_->endsInJoin(block.blockNumber()) || text.isEmpty() || !text.back().isSpace()) return;
    qsizetype spaces = text.size();
    while (spaces > 0 && text[spaces - 1].isSpace()) --spaces;
    QTextLine last = block.layout()->lineAt(block.layout()->lineCount() - 1);
    if (spaces <= last.textStart()) return;
    const auto strong = [](QChar c) {
        const QChar::Direction d = c.direction();
        return d == QChar::DirL ? 1 : d == QChar::DirR || d == QChar::DirAL ? -1 : 0;
    };
    if (direction == Qt::LeftToRight) {
        // Left to right, the white space moves the row only between letters written right to left.
        int before = 0, after = 0;
        for (qsizetype at = spaces; at > 0 && !before; --at) before = strong(text[at - 1]);
        const QString next = block.next().text();
        for (qsizetype at = 0; at < next.size() && !after; ++at) after = strong(next[at]);
        if (before >= 0 || after >= 0) return;
    }
    const qreal width =
        std::abs(last.cursorToX(static_cast<int>(spaces)) - last.cursorToX(static_cast<int>(text.size())));
    last.setPosition(QPointF(last.x() + (direction == Qt::RightToLeft ? -width : width), last.y()));
}

std::optional<Qt::LayoutDirection> ColouringLayout::directionOf(const QTextBlock& block) const {
    const int number = block.blockNumber();
    if (!pieces_ || !(pieces_->followsJoin(number) || pieces_->endsInJoin(number))) return std::nullopt;
    if (document()->defaultTextOption().textDirection() != Qt::LayoutDirectionAuto) return std::nullopt;
    return LineDirection::of(block, *pieces_, LineDirection::Reading::layout);
}

void ColouringLayout::layOut(const QTextBlock& block, Qt::LayoutDirection direction) const {
    QTextLayout* layout = block.layout();
    // The rows as wide as the plain layout made them.
    const qreal width = layout->lineAt(0).width();
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(direction);
    // The order of the characters is worked out afresh in the new direction; a block's layout keeps the block's text.
    layout->setText({});
    layout->setTextOption(option);
    const qreal margin = document()->documentMargin();
    qreal height = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0) height += std::ceil(line.leading());
    }
    layout->endLayout();
    const int lines = block.isVisible() ? layout->lineCount() : 0;
    if (block.lineCount() != lines) {
        QTextBlock(block).setLineCount(lines);
        emit const_cast<ColouringLayout*>(this)->documentSizeChanged(documentSize());
    }
}

void ColouringLayout::followDirection(int from, int added) {
    const QTextDocument* text = document();
    const auto laidOutIn = [](const QTextBlock& block) {
        QTextLayout* layout = block.layout();
        return layout->lineCount() > 0 ? layout->textOption().textDirection() : Qt::LayoutDirectionAuto;
    };
    bool redraw = false;
    for (const int at : {from, from + added}) {
        const QTextBlock changed = text->findBlock(at);
        if (!changed.isValid() || (at != from && changed == text->findBlock(from))) continue;
        const std::optional<Qt::LayoutDirection> direction = directionOf(changed);
        if (!direction) continue;
        // The line's other pieces laid out before share the direction the line had then: the nearest one tells
        // whether that still stands.
        std::optional<Qt::LayoutDirection> before;
        for (QTextBlock block = changed; !before && pieces_->endsInJoin(block.blockNumber());) {
            block = block.next();
            if (laidOutIn(block) != Qt::LayoutDirectionAuto) before = laidOutIn(block);
        }
        for (QTextBlock block = changed; !before && pieces_->followsJoin(block.blockNumber());) {
            block = block.previous();
            if (laidOutIn(block) != Qt::LayoutDirectionAuto) before = laidOutIn(block);
        }
        if (!before || *before == *direction) continue;
        QTextBlock block = changed;
        while (pieces_->followsJoin(block.blockNumber())) block = block.previous();
        for (; block.isValid(); block = block.next()) {
            const Qt::LayoutDirection laidOut = laidOutIn(block);
            if (laidOut != Qt::LayoutDirectionAuto && laidOut != *direction) {
                block.clearLayout();
                redraw = true;
            }
            if (!pieces_->endsInJoin(block.blockNumber())) break;
        }
    }
    if (redraw) requestUpdate();
}

// The formats of the colour ranges over `length` units from `start`, counted from `start`. The ranges are in position
// order and do not overlap, so their ends are in order too.
QList<QTextLayout::FormatRange> ColouringLayout::formatsOf(const std::vector<ColourRange>& ranges, int start,
                                                           int length) const {
    QList<QTextLayout::FormatRange> formats;
    auto range = std::partition_point(ranges.begin(), ranges.end(),
                                      [start](const ColourRange& r) { return r.start + r.length <= start; });
    for (; range != ranges.end() && range->start < start + length; ++range) {
        const int from = std::max(range->start, start);
        const int to = std::min(range->start + range->length, start + length);
        if (from < to) formats.append({from - start, to - from, formats_[static_cast<int>(range->role)]});
    }
    return formats;
}

void ColouringLayout::apply(const QTextBlock& block, const QList<QTextLayout::FormatRange>& formats) const {
    QTextLayout* layout = block.layout();
    if (!formats.isEmpty() || !layout->formats().isEmpty()) {
        // New formats drop the block's lines: it is laid out again when next asked for. They also mark the block
        // as changed in the document; outside a change of the text that mark would wait for the next one, which
        // would then seem to span every block coloured since. It is handed on at once, to this layout alone.
        layout->setFormats(formats);
        // Inside a change of the text not told of yet (an edit block still open) the mark joins that change, and
        // goes with it: handing it on now would hand on the change's span too, which the document would then never
        // tell of.
        if (!changing_ && document()->revision() == revision_) {
            handing_ = std::pair(block.position(), block.length());
            document()->markContentsDirty(block.position(), block.length());
            handing_.reset();
        }
    }
    QTextBlock(block).setUserState(colouredState);
}

// A block may still hold line ends the document keeps inside it (a line separator, a next-line character): the
// block is coloured as the lines they make. The ranges go in position order.
void ColouringLayout::colour(const QTextBlock& block) const {
    const int number = block.blockNumber();
    if (pieces_ && (pieces_->followsJoin(number) || pieces_->endsInJoin(number))) {
        colourPiece(block);
        return;
    }
    ranges_.clear();
    appendColours(block.text(), 0, ranges_);
    coloured_ += block.length() - 1;
    std::sort(ranges_.begin(), ranges_.end(), [](const ColourRange& a, const ColourRange& b) {
        return a.start < b.start;
    });
    apply(block, formatsOf(ranges_, 0, block.length() - 1));
}

// The text of a line in pieces, from its first piece on, and where each of its `count` pieces starts in it (the line's
// length last). It is read from the bridge's copy of the script where the bridge describes the document as it is now,
// as it does once the document has told of a change, and holds the text of the line's piece `at`, `piece`: the line's
// pieces, thousands of them in a long cluster cut short, are then not read one by one. Otherwise (a change not told of
// yet) they are, into a buffer kept from one scan to the next, whose memory is in use already.
QStringView ColouringLayout::lineText(const QTextBlock& first, int firstNumber, std::size_t count,
                                      const QTextBlock& piece, std::size_t at, std::vector<int>& starts) const {
    const int lastNumber = firstNumber + static_cast<int>(count) - 1;
    const auto startOf = [this](int number) { return number == 0 ? 0 : pieces_->endPosition(number - 1) + 1; };
    const QTextBlock last = count > 0 ? document()->findBlockByNumber(lastNumber) : QTextBlock();
    if (last.isValid() && pieces_->blockCount() == document()->blockCount() &&
        pieces_->documentText().size() == document()->characterCount() - 1 &&
        startOf(firstNumber) == first.position() &&
        pieces_->endPosition(lastNumber) == last.position() + last.length() - 1) {
        const int from = pieces_->scriptOffset(first.position());
        int length = 0;
        for (int number = firstNumber; number <= lastNumber; ++number) {
            starts.push_back(length);
            length += pieces_->endPosition(number) - startOf(number);
        }
        starts.push_back(length);
        const QStringView line = QStringView(pieces_->scriptText()).mid(from, length);
        ++piecesRead_;
        if (line.size() == length && line.mid(starts[at], starts[at + 1] - starts[at]) == piece.text()) return line;
        starts.clear();
    }
    QString& text = lineText_;
    text.resize(0);
    for (QTextBlock b = first; b.isValid() && starts.size() < count; b = b.next()) {
        starts.push_back(static_cast<int>(text.size()));
        text += b.text();
        ++piecesRead_;
    }
    starts.push_back(static_cast<int>(text.size()));
    return text;
}

// A piece of a long line is coloured with the colours of its whole line, scanned once after each change of the text.
// The scan finds the line's other pieces that were coloured otherwise: they lose their colours, to be coloured again
// when next drawn.
void ColouringLayout::colourPiece(const QTextBlock& block) const {
    // The line's pieces are found by their numbers, which the bridge's joins give: asking a block for its number, or
    // for the block before it, walks the document's tree, and a line of short pieces (a long cluster) has thousands.
    const int number = block.blockNumber();
    const int firstNumber = pieces_->firstPiece(number);
    const QTextBlock first = firstNumber == number ? block : document()->findBlockByNumber(firstNumber);
    const auto piece = static_cast<std::size_t>(number - firstNumber);
    LineColours& line = lines_[firstNumber];
    // A change forgets every scan once the document tells of it; until then (an edit block still open) the document's
    // revision has moved on, and the scan of the text before it stands no more. Inside an open edit block the
    // revision stays: a piece whose length the scan does not know is scanned again.
    const bool known = line.revision == document()->revision() && piece + 1 < line.starts.size() &&
                       line.starts[piece + 1] - line.starts[piece] == block.length() - 1;
    std::vector<QTextBlock> pieces;
    if (!known) {
        line = LineColours{document()->revision(), {}, {}};
        const int lastNumber = pieces_->lastPiece(number);
        for (auto [b, n] = std::pair(first, firstNumber); b.isValid() && n <= lastNumber; b = b.next(), ++n)
            pieces.push_back(b);
        const QStringView text = lineText(first, firstNumber, pieces.size(), block, piece, line.starts);
        appendColours(text, 0, line.ranges);
        coloured_ += text.size();
        std::sort(line.ranges.begin(), line.ranges.end(),
                  [](const ColourRange& a, const ColourRange& b) { return a.start < b.start; });
    }
    const auto formatsOfPiece = [&](std::size_t index) {
        return formatsOf(line.ranges, line.starts[index], line.starts[index + 1] - line.starts[index]);
    };
    const QList<QTextLayout::FormatRange> formats = formatsOfPiece(piece);
    bool recolour = false;
    for (std::size_t other = 0; other < pieces.size(); ++other) {
        const QTextBlock& b = pieces[other];
        if (other != piece && isColoured(b) && b.layout()->formats() != formatsOfPiece(other)) {
            QTextBlock(b).setUserState(uncolouredState);
            recolour = true;
        }
    }
    // Last: handing on the new colours may tell of a change waiting with them, which forgets the scan.
    apply(block, formats);
    // The pieces on screen are drawn again, and so coloured.
    if (recolour) const_cast<ColouringLayout*>(this)->requestUpdate();
}

void ColouringLayout::documentChanged(int from, int removed, int added) {
    // A block's own new colours need no more than the layout that is about to follow them.
    if (handing_) {
        if (from == handing_->first && removed == handing_->second && added == handing_->second) return;
        // A change of the text was waiting with it (an edit block still open): its blocks lose their colours here,
        // since the document will not tell of it again.
        forget(from, removed, added);
    }
    // Whatever the document told of, or did not (a change made while it told of another), the lines scanned before
    // may no longer be what it holds.
    lines_.clear();
    // A change within one block has the block laid out at once.
    const QTextBlock start = document()->findBlock(from);
    if (start.isValid() && start.length() > 0 && document()->blockCount() == blockCount_ &&
        start == document()->findBlock(std::max(0, from + removed + added - 1)))
        laidOut_ += start.length();
    blockCount_ = document()->blockCount();
    revision_ = document()->revision();
    {
        const QScopedValueRollback<bool> changing(changing_, true);
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }
    followDirection(from, added);
}

void ColouringLayout::forget(int from, int removed, int added) {
    lines_.clear();
    shaped_.follow(from, removed, added);
    const QTextDocument* text = document();
    const QTextBlock last = text->findBlock(from + added);
    for (QTextBlock block = text->findBlock(from); block.isValid(); block = block.next()) {
        block.setUserState(uncolouredState);
        LineDirection::forget(block);
        if (block == last) break;
    }
}

}  // namespace fremo::app
