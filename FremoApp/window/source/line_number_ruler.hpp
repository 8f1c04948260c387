// The line numbers beside the source editor: one per line of the script, beside the line's first row, in red
// for a line with a problem. It is 38 pixels wide up to four digits and widens for longer scripts.
#pragma once

#include <QColor>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QWidget>

#include <vector>

namespace fremo::app {

class FremoTextEditor;

class LineNumberRuler final : public QWidget {
    Q_OBJECT

public:
    static constexpr int baseThickness = 38;
    static constexpr int rightMargin = 6;

    explicit LineNumberRuler(FremoTextEditor* editor);

    void setProblemLines(const QSet<int>& lines);
    const QSet<int>& problemLines() const { return problemLines_; }
    void redraw() { update(); }

    // The width the ruler needs for the script's highest line number.
    int thickness() const;

    // What a paint draws: each visible number, where (in ruler coordinates) and whether it is a problem line.
    struct Label {
        int number = 0;
        QRectF rect;
        bool problem = false;
    };
    std::vector<Label> labels() const;

    QSize sizeHint() const override { return {thickness(), 0}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    FremoTextEditor* editor_;
    QSet<int> problemLines_;
};

}  // namespace fremo::app
