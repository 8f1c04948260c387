#include "FremoApp/window/source/colouring_layout.hpp"

#include <QScopedValueRollback>
#include <QTextDocument>

#include <algorithm>

namespace fremo::app {

namespace {

// A block's user state marks its colours as those of its present text; a new block starts without (-1).
constexpr int colouredState = 1;
constexpr int uncolouredState = -1;

}  // namespace

ColouringLayout::ColouringLayout(QTextDocument* document, const look::Palette& palette)
    : QPlainTextDocumentLayout(document) {
    takeColours(palette);
    // The document tells of a change before it has its layout follow the change, so a changed block has lost its
    // colours before anything lays it out again.
    connect(document, &QTextDocument::contentsChange, this, &ColouringLayout::forget);
}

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

bool ColouringLayout::isColoured(const QTextBlock& block) { return block.userState() == colouredState; }

QRectF ColouringLayout::blockBoundingRect(const QTextBlock& block) const {
    // The colours go in before the layout, which then lays the block out with them once.
    if (block.isValid() && !isColoured(block)) colour(block);
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

// A block may still hold line ends the document keeps inside it (a line separator, a next-line character): the
// block is coloured as the lines they make. The ranges go in position order.
void ColouringLayout::colour(const QTextBlock& block) const {
    ranges_.clear();
    appendColours(block.text(), 0, ranges_);
    std::sort(ranges_.begin(), ranges_.end(),
              [](const ColourRange& a, const ColourRange& b) { return a.start < b.start; });
    QTextLayout* layout = block.layout();
    if (!ranges_.empty() || !layout->formats().isEmpty()) {
        QList<QTextLayout::FormatRange> formats;
        formats.reserve(static_cast<qsizetype>(ranges_.size()));
        for (const ColourRange& range : ranges_)
            formats.append({range.start, range.length, formats_[static_cast<int>(range.role)]});
        // New formats drop the block's lines: it is laid out again when next asked for. They also mark the block
        // as changed in the document; outside a change of the text that mark would wait for the next one, which
        // would then seem to span every block coloured since. It is handed on at once, to this layout alone.
        layout->setFormats(formats);
        if (!changing_) {
            handing_ = std::pair(block.position(), block.length());
            document()->markContentsDirty(block.position(), block.length());
            handing_.reset();
        }
    }
    QTextBlock(block).setUserState(colouredState);
}

void ColouringLayout::documentChanged(int from, int removed, int added) {
    // A block's own new colours need no more than the layout that is about to follow them.
    if (handing_) {
        if (from == handing_->first && removed == handing_->second && added == handing_->second) return;
        // A change of the text was waiting with it (an edit block still open): its blocks lose their colours here,
        // since the document will not tell of it again.
        forget(from, removed, added);
    }
    const QScopedValueRollback<bool> changing(changing_, true);
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
}

void ColouringLayout::forget(int from, int /*removed*/, int added) {
    const QTextDocument* text = document();
    const QTextBlock last = text->findBlock(from + added);
    for (QTextBlock block = text->findBlock(from); block.isValid(); block = block.next()) {
        block.setUserState(uncolouredState);
        if (block == last) break;
    }
}

}  // namespace fremo::app
