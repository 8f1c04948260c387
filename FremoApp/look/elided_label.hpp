// A one-line label that shortens its text when it does not fit: at the end (a problem's message) or in the middle
// (a file name, whose beginning and end both matter). The text is always plain.
#pragma once

#include <QWidget>

namespace fremo::look {

class ElidedLabel final : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text, Qt::TextElideMode mode = Qt::ElideRight, QWidget* parent = nullptr);
    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The text as it shows at the label's current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Qt::TextElideMode mode_;
};

}  // namespace fremo::look
