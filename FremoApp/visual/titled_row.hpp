// A row of a setup card: its title in the card's column of titles, then its controls. The column is as wide as its
// widest title on one line wherever the rows have the room, so the controls of every row line up; where the card is
// too narrow for that beside the widest controls of the page, the column narrows for every row alike, down to its
// longest word, and the titles wrap.
#pragma once

#include <QLayout>
#include <QPointer>

#include <memory>
#include <vector>

class QLabel;

namespace fremo::app::visual {

// The column of titles the rows of one page share.
class TitleColumn {
public:
    // `least`: the longest word of any title; `natural`: the widest title on one line.
    void setWidths(int least, int natural);
    int least() const { return least_; }
    int natural() const { return natural_; }
    // A row's controls; the rows made before it are laid out again, as the widest controls may have changed.
    void add(QWidget* controls);
    // The column's width in rows `rowWidth` wide, with `spacing` between a title and its controls.
    int widthIn(int rowWidth, int spacing) const;

private:
    int least_ = 0;
    int natural_ = 0;
    std::vector<QPointer<QWidget>> controls_;
};

class TitledRow final : public QLayout {
public:
    TitledRow(std::shared_ptr<TitleColumn> column, QLabel* title, QWidget* controls, int spacing);
    ~TitledRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::shared_ptr<TitleColumn> column_;
    QLayoutItem* title_;
    QLayoutItem* controls_;
};

}  // namespace fremo::app::visual
