// The row of a step card: leading items (its number and icon), the body (its title and fields) and trailing items
// (its buttons). Where the others leave the body its least width, and at least `bodyWidth`, they lie in one row as a
// horizontal box lays them out, the body taking what the others leave. Where they do not, the leading and trailing
// items keep the first line, at its two ends, and the body takes the whole width below them, so a narrow card grows
// taller instead of wider than its column.
#pragma once

#include <QLayout>
#include <QList>

namespace fremo::app::visual {

class CardRow final : public QLayout {
public:
    CardRow(int bodyWidth, QWidget* parent);
    ~CardRow() override;

    void addLeading(QWidget* widget);
    void setBody(QLayout* layout);
    void addTrailing(QLayout* layout);

    // Items added without a part lead.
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

    // True when the body lies below the other items at this width.
    bool stacksAt(int width) const;

private:
    enum class Part { leading, body, trailing };
    struct Entry {
        QLayoutItem* item;
        Part part;
    };
    // The width of the items beside the body, with the spacing between all the items of the row.
    int besideWidth() const;
    // The height of the first line when the body lies below it.
    int firstLineHeight() const;
    // Lays the items out in `area` (only measures when `apply` is false); the height used.
    int arrange(const QRect& area, bool apply) const;
    QLayoutItem* body() const;

    int bodyWidth_;
    QList<Entry> items_;
};

}  // namespace fremo::app::visual
