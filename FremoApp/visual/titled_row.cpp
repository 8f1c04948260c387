#include "FremoApp/visual/titled_row.hpp"

#include <QLabel>
#include <QWidgetItem>

#include <algorithm>

#include "FremoApp/visual/layout_items.hpp"

namespace fremo::app::visual {

void TitleColumn::setWidths(int least, int natural) {
    least_ = least;
    natural_ = std::max(least, natural);
}

void TitleColumn::add(QWidget* controls) {
    std::erase_if(controls_, [](const QPointer<QWidget>& made) { return made.isNull(); });
    for (const QPointer<QWidget>& made : controls_)
        if (QWidget* row = made->parentWidget(); row && row->layout()) row->layout()->invalidate();
    controls_.emplace_back(controls);
}

int TitleColumn::widthIn(int rowWidth, int spacing) const {
    int widest = 0;
    for (const QPointer<QWidget>& controls : controls_)
        if (controls && !controls->isHidden()) widest = std::max(widest, controls->minimumSizeHint().width());
    return std::clamp(rowWidth - spacing - widest, least_, natural_);
}

TitledRow::TitledRow(std::shared_ptr<TitleColumn> column, QLabel* title, QWidget* controls, int spacing)
    : column_(std::move(column)) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
    addChildWidget(title);
    addChildWidget(controls);
    title_ = new QWidgetItem(title);
    controls_ = new QWidgetItem(controls);
    column_->add(controls);
}

TitledRow::~TitledRow() {
    delete title_;
    delete controls_;
}

// The row holds its title and its controls and nothing else.
void TitledRow::addItem(QLayoutItem* item) { delete item; }

int TitledRow::count() const { return (title_ ? 1 : 0) + (controls_ ? 1 : 0); }

QLayoutItem* TitledRow::itemAt(int index) const {
    if (index == 0) return title_ ? title_ : controls_;
    if (index == 1 && title_) return controls_;
    return nullptr;
}

QLayoutItem* TitledRow::takeAt(int index) {
    QLayoutItem* item = itemAt(index);
    if (item == title_) title_ = nullptr;
    if (item == controls_) controls_ = nullptr;
    return item;
}

// A row that has lost its title or its controls is being taken apart: it lays nothing out.
int TitledRow::heightForWidth(int width) const {
    if (!title_ || !controls_) return 0;
    const int title = column_->widthIn(width, spacing());
    return std::max(heightAt(*title_, title), heightAt(*controls_, std::max(0, width - title - spacing())));
}

QSize TitledRow::minimumSize() const {
    if (!title_ || !controls_) return {};
    const QSize controls = controls_->minimumSize();
    return {column_->least() + spacing() + controls.width(),
            std::max(title_->minimumSize().height(), controls.height())};
}

QSize TitledRow::sizeHint() const {
    if (!title_ || !controls_) return {};
    const QSize controls = controls_->sizeHint();
    return {column_->natural() + spacing() + controls.width(),
            std::max(title_->sizeHint().height(), controls.height())};
}

void TitledRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (!title_ || !controls_) return;
    // Both as high as the row, as a horizontal box lays them out: the title's text stands in its middle.
    const int title = column_->widthIn(rect.width(), spacing());
    title_->setGeometry(QRect(rect.left(), rect.top(), title, rect.height()));
    const int controls = std::max(0, rect.width() - title - spacing());
    controls_->setGeometry(QRect(rect.left() + title + spacing(), rect.top(), controls, rect.height()));
}

}  // namespace fremo::app::visual
