// A check box whose text wraps its words when the box is narrower than the text on one line, so that a long title
// takes more lines instead of more width. Where the text fits on one line it is the platform's check box as it is.
// The indicator stands beside the first line; the box never gets narrower than its longest word.
#pragma once

#include <QCheckBox>

namespace fremo::look {

class WrappingCheckBox final : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The height of the box with its text on one line.
    int lineHeight() const;
    // Where the text stands in a box of the given width: beside the indicator, from the first line's top down.
    QRect textArea(int width, int height) const;
    // The part of the text area the wrapped text covers.
    QRect textBounds(int width, int height) const;
};

}  // namespace fremo::look
