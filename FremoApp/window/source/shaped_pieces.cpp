#include "FremoApp/window/source/shaped_pieces.hpp"

#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

namespace fremo::app {

namespace {

// A layout that keeps no glyphs drops them once it has drawn: drawing none of its rows drops them at once, and paints
// nothing.
void dropGlyphs(QTextLayout* layout) {
    layout->setCacheEnabled(false);
    if (layout->lineCount() == 0) return;
    QPainter nowhere;
    const QRectF above(0, 0, 1, 1);
    const QPointF below(0, layout->boundingRect().height() + 2);
    layout->draw(&nowhere, below, {}, above);
}

}  // namespace

void ShapedPieces::keep(const QTextBlock& block) {
    QTextLayout* layout = block.layout();
    if (layout->cacheEnabled()) return;
    layout->setCacheEnabled(true);
    positions_.push_back(block.position());
    while (positions_.size() > static_cast<std::size_t>(kept)) {
        const QTextBlock oldest = document_->findBlock(positions_.front());
        positions_.pop_front();
        if (oldest.isValid() && oldest.layout()->cacheEnabled()) dropGlyphs(oldest.layout());
    }
}

void ShapedPieces::follow(int from, int removed, int added) {
    for (int& position : positions_) {
        if (position >= from + removed) position += added - removed;
        else if (position > from) position = from;
    }
}

int ShapedPieces::keeping() const {
    int pieces = 0;
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
        pieces += block.layout()->cacheEnabled() ? 1 : 0;
    return pieces;
}

}  // namespace fremo::app
