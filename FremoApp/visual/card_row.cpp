#include "FremoApp/visual/card_row.hpp"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

#include "FremoApp/visual/layout_items.hpp"

namespace fremo::app::visual {

CardRow::CardRow(int bodyWidth, QWidget* parent) : QLayout(parent), bodyWidth_(bodyWidth) {}

CardRow::~CardRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void CardRow::addLeading(QWidget* widget) {
    addChildWidget(widget);
    items_.append({new QWidgetItem(widget), Part::leading});
    invalidate();
}

void CardRow::setBody(QLayout* layout) {
    addChildLayout(layout);
    items_.append({layout, Part::body});
    invalidate();
}

void CardRow::addTrailing(QLayout* layout) {
    addChildLayout(layout);
    items_.append({layout, Part::trailing});
    invalidate();
}

void CardRow::addItem(QLayoutItem* item) {
    items_.append({item, Part::leading});
    invalidate();
}

QLayoutItem* CardRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index).item : nullptr;
}

QLayoutItem* CardRow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index).item;
    invalidate();
    return item;
}

QLayoutItem* CardRow::body() const {
    for (const Entry& entry : items_)
        if (entry.part == Part::body && !entry.item->isEmpty()) return entry.item;
    return nullptr;
}

int CardRow::besideWidth() const {
    int width = 0, shown = 0;
    for (const Entry& entry : items_) {
        if (entry.item->isEmpty()) continue;
        if (entry.part != Part::body) width += preferredWidth(*entry.item);
        ++shown;
    }
    return width + std::max(0, shown - 1) * spacing();
}

int CardRow::firstLineHeight() const {
    int height = 0;
    for (const Entry& entry : items_) {
        if (entry.part == Part::body || entry.item->isEmpty()) continue;
        height = std::max(height, entry.item->sizeHint().height());
    }
    return height;
}

bool CardRow::stacksAt(int width) const {
    const QMargins margins = contentsMargins();
    const QLayoutItem* content = body();
    return content && width - margins.left() - margins.right() - besideWidth() <
                          std::max(bodyWidth_, content->minimumSize().width());
}

int CardRow::arrange(const QRect& area, bool apply) const {
    const bool stacked = stacksAt(area.width());
    const QRect inner = area.marginsRemoved(contentsMargins());
    QLayoutItem* content = body();
    int height = 0;
    if (!stacked) {
        // One row: every item as high as the row, the body as wide as the others leave.
        const int bodyWidth = std::max(0, inner.width() - besideWidth());
        const auto widthOf = [&](const Entry& entry) {
            return entry.part == Part::body ? bodyWidth : preferredWidth(*entry.item);
        };
        for (const Entry& entry : items_) {
            if (entry.item->isEmpty()) continue;
            height = std::max(height, heightAt(*entry.item, widthOf(entry)));
        }
        if (apply) {
            int x = inner.left();
            for (const Entry& entry : items_) {
                if (entry.item->isEmpty()) continue;
                const int width = widthOf(entry);
                entry.item->setGeometry(QRect(x, inner.top(), width, std::max(height, inner.height())));
                x += width + spacing();
            }
        }
    } else {
        // The leading items from the left and the trailing ones from the right of the first line; the body below.
        const int line = firstLineHeight();
        const int below = heightAt(*content, inner.width());
        height = line + spacing() + below;
        if (apply) {
            int left = inner.left();
            for (const Entry& entry : items_) {
                if (entry.item->isEmpty() || entry.part != Part::leading) continue;
                entry.item->setGeometry(QRect(left, inner.top(), preferredWidth(*entry.item), line));
                left += preferredWidth(*entry.item) + spacing();
            }
            int right = inner.right() + 1;
            for (auto entry = items_.crbegin(); entry != items_.crend(); ++entry) {
                if (entry->item->isEmpty() || entry->part != Part::trailing) continue;
                right -= preferredWidth(*entry->item);
                entry->item->setGeometry(QRect(right, inner.top(), preferredWidth(*entry->item), line));
                right -= spacing();
            }
            content->setGeometry(QRect(inner.left(), inner.top() + line + spacing(), inner.width(),
                                       std::max(below, inner.height() - line - spacing())));
        }
    }
    const QMargins margins = contentsMargins();
    return height + margins.top() + margins.bottom();
}

int CardRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize CardRow::minimumSize() const {
    // The first line beside a body below it, or the body alone.
    int leading = 0, shown = 0, height = 0;
    for (const Entry& entry : items_) {
        if (entry.item->isEmpty() || entry.part == Part::body) continue;
        leading += preferredWidth(*entry.item);
        height = std::max(height, entry.item->minimumSize().height());
        ++shown;
    }
    int width = leading + std::max(0, shown - 1) * spacing();
    if (const QLayoutItem* content = body()) {
        width = std::max(width, content->minimumSize().width());
        height = std::max(height, content->minimumSize().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize CardRow::sizeHint() const {
    int width = besideWidth(), height = firstLineHeight();
    if (const QLayoutItem* content = body()) {
        width += content->sizeHint().width();
        height = std::max(height, content->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void CardRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

}  // namespace fremo::app::visual
