// A label that shortens its text when it does not fit: at the end (a problem's message) or in the middle (a file
// name or a path, whose beginning and end both matter). It shows one line, or wraps onto a few lines and shortens
// only what still does not fit in them. Where told, a shortened text shows whole in the label's tooltip. The text
// is always plain.
#pragma once

#include <QWidget>

namespace fremo::look {

class ElidedLabel final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit ElidedLabel(const QString& text, Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    // How many lines the text may take before it is shortened; one unless told. The text wraps between words,
    // and inside a word (a path) too long for a line.
    void setMaximumLines(int lines);
    // Where the lines stand across the label; on the leading edge unless told.
    void setAlignment(Qt::Alignment alignment);
    // Whether the tooltip holds the whole text while it is shortened; not unless told, so that a label in a view
    // with a tooltip of its own leaves that one to show.
    void setWholeTextTip(bool shown);
    // The text as it shows at the label's current width, its lines joined by line feeds.
    QString shownText() const;
    // The text has been shortened to fit.
    bool isCut() const;
    // The whole text fits in the label's lines at `width`.
    bool fits(int width) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maximumLines_ > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The lines the text shows at `width`.
    QStringList linesAt(int width) const;
    void followWidth();

    QString text_;
    Qt::TextElideMode mode_;
    int maximumLines_ = 1;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool wholeTextTip_ = false;
};

}  // namespace fremo::look
