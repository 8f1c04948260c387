#include "FremoApp/visual/flow_row.hpp"

#include <QLabel>
#include <QWidget>
#include <QWidgetItem>

#include <algorithm>
#include <optional>

#include "FremoApp/visual/layout_items.hpp"

namespace fremo::app::visual {

namespace {
// The width of a label that wraps its words when its text stands on one line; none for any other item.
std::optional<int> wrappedTextWidth(QLayoutItem* item) {
    const auto* label = qobject_cast<const QLabel*>(item->widget());
    if (!label || !label->wordWrap()) return std::nullopt;
    const QMargins margins = label->contentsMargins();
    int widest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    int width = widest + margins.left() + margins.right() + 2 * label->margin() + std::max(0, label->indent());
    // The label lays its text out by its own rules: widen until it keeps to the lines it has at any width.
    const int fewest = label->heightForWidth(QWIDGETSIZE_MAX / 2);
    for (int tries = 0; tries < 16 && label->heightForWidth(width) > fewest; ++tries) width += 2;
    return width;
}
}  // namespace

FlowRow::FlowRow(int spacing) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowRow::~FlowRow() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRow::addWidget(QWidget* widget, int stretch) {
    addChildWidget(widget);
    items_.append({new QWidgetItem(widget), stretch});
    invalidate();
}

void FlowRow::addLayout(QLayout* layout) {
    addChildLayout(layout);
    items_.append({layout, 0});
    invalidate();
}

void FlowRow::addItem(QLayoutItem* item) {
    items_.append({item, 0});
    invalidate();
}

QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index).item : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index).item;
    invalidate();
    return item;
}

int FlowRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRow::minimumSize() const {
    // The widest single item; its line may hold nothing else.
    QSize size;
    for (const Entry& entry : items_) {
        if (entry.item->isEmpty()) continue;
        size = size.expandedTo(entry.item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowRow::sizeHint() const {
    // Everything on one line.
    int width = 0, height = 0, shown = 0;
    for (const Entry& entry : items_) {
        if (entry.item->isEmpty()) continue;
        const QSize hint = entry.item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    width += std::max(0, shown - 1) * spacing();
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRow::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int width = std::max(0, area.width());
    const int gap = spacing();

    struct Placed {
        const Entry* entry;
        int width;
    };
    // The width an item takes when it starts or joins a line: its preferred width within its bounds and the line.
    const auto preferred = [width](const Entry& entry) {
        QLayoutItem* item = entry.item;
        if (item->layout()) return width;
        return std::min(preferredWidth(*item), std::max(width, item->minimumSize().width()));
    };

    int y = area.top();
    QList<Placed> line;
    int used = 0;
    const auto finishLine = [&]() {
        if (line.isEmpty()) return;
        // What is left of the line goes to the items added with a stretch, up to their maximum widths.
        int left = width - used;
        int stretches = 0;
        for (const Placed& placed : line) stretches += placed.entry->stretch;
        if (left > 0 && stretches > 0) {
            for (Placed& placed : line) {
                if (placed.entry->stretch == 0) continue;
                const int share = left * placed.entry->stretch / stretches;
                const int grown = std::min(placed.width + share, placed.entry->item->maximumSize().width());
                placed.width = grown;
            }
        }
        int lineHeight = 0;
        for (const Placed& placed : line)
            lineHeight = std::max(lineHeight, heightAt(*placed.entry->item, placed.width));
        if (apply) {
            int x = area.left();
            for (const Placed& placed : line) {
                const int itemHeight = std::min(heightAt(*placed.entry->item, placed.width), lineHeight);
                placed.entry->item->setGeometry(
                    QRect(x, y + (lineHeight - itemHeight) / 2, placed.width, itemHeight));
                x += placed.width + gap;
            }
        }
        y += lineHeight + gap;
        line.clear();
        used = 0;
    };

    for (const Entry& entry : items_) {
        if (entry.item->isEmpty()) continue;
        int itemWidth = preferred(entry);
        const bool wholeLine = entry.item->layout() != nullptr;
        if (const auto natural = wrappedTextWidth(entry.item)) {
            // A text that wraps: whole on its line when it fits there, else in what is left of the line when that
            // is a fair part of it, else on a line of its own.
            const int whole = std::min(*natural, width);
            const int left = line.isEmpty() ? width : width - used - gap;
            const int least = std::max(entry.item->minimumSize().width(), width / 3);
            if (whole <= left) itemWidth = whole;
            else if (left >= least) itemWidth = left;
            else itemWidth = whole;
        }
        if (!line.isEmpty() && (wholeLine || used + gap + itemWidth > width)) finishLine();
        used += (line.isEmpty() ? 0 : gap) + itemWidth;
        line.append({&entry, itemWidth});
        if (wholeLine) finishLine();
    }
    finishLine();
    const int height = std::max(0, y - gap - area.top());
    const QMargins margins = contentsMargins();
    return height + margins.top() + margins.bottom();
}

}  // namespace fremo::app::visual
