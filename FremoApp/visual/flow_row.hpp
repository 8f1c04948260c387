// A row of controls that wraps: items stand left to right, centred on their line, and an item that no longer fits
// beside the others starts the next line, so a narrow card keeps every control whole instead of growing wider
// than its window. Where everything fits it lays out as a horizontal row would: items at their preferred widths,
// items added with a stretch sharing what is left of their line. A nested layout takes a whole line.
#pragma once

#include <QLayout>
#include <QList>

namespace fremo::app::visual {

class FlowRow final : public QLayout {
public:
    explicit FlowRow(int spacing = 8);
    ~FlowRow() override;

    // The row's spacing is both the gap between items and between lines.
    void addWidget(QWidget* widget, int stretch = 0);
    void addLayout(QLayout* layout);
    // Free space at the end of a line needs no item here; a stretch adds nothing.
    void addStretch(int) {}

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        int stretch;
    };
    // Places the items in `rect` (only measures when `apply` is false); the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<Entry> items_;
};

}  // namespace fremo::app::visual
