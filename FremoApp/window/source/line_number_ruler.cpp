#include "FremoApp/window/source/line_number_ruler.hpp"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "FremoApp/look/palette.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"

namespace fremo::app {

LineNumberRuler::LineNumberRuler(FremoTextEditor* editor) : QWidget(editor), editor_(editor) {}

void LineNumberRuler::setProblemLines(const QSet<int>& lines) {
    if (lines == problemLines_) return;
    problemLines_ = lines;
    update();
}

QFont LineNumberRuler::labelFont() const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.85));
    return font;
}

int LineNumberRuler::thickness() const {
    const int digits = static_cast<int>(QString::number(std::max(1, editor_->bridge().lineCount())).size());
    if (digits <= 4) return baseThickness;
    // Past four digits the numbers would run out over the ruler's left edge: it grows by a digit's width each.
    const QFontMetricsF metrics(labelFont());
    return baseThickness + static_cast<int>(std::ceil((digits - 4) * metrics.horizontalAdvance(QLatin1Char('0'))));
}

std::vector<LineNumberRuler::Label> LineNumberRuler::labels() const {
    std::vector<Label> out;
    const QTextDocument* document = editor_->document();
    const int lastBlock = document->blockCount() - 1;
    const QFontMetricsF metrics(labelFont());
    const double right = thickness() - rightMargin;
    // The viewport's top, in the ruler's coordinates.
    const double viewportTop = editor_->viewport()->geometry().top() - geometry().top();
    const double bottom = editor_->viewport()->height();
    for (QTextBlock block = editor_->firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF geometry = editor_->blockBoundingGeometry(block).translated(editor_->contentOffset());
        if (geometry.top() > bottom) break;
        // No number beside the empty row after a final line end, nor beside a block that continues a line.
        if (block.blockNumber() == lastBlock && lastBlock > 0 && block.length() <= 1) continue;
        const int line = editor_->bridge().lineOfBlock(block.blockNumber());
        if (line < 0) continue;
        const QTextLayout* layout = block.layout();
        const double row = layout && layout->lineCount() > 0 ? layout->lineAt(0).height()
                                                             : QFontMetricsF(editor_->font()).height();
        const double rowTop = layout && layout->lineCount() > 0 ? layout->lineAt(0).y() : 0;
        const QString text = QString::number(line + 1);
        const double width = metrics.horizontalAdvance(text);
        const double height = metrics.height();
        const double y = viewportTop + geometry.top() + rowTop + (row - height) * 0.5;
        out.push_back({line + 1, QRectF(right - width, y, width, height), problemLines_.contains(line)});
    }
    return out;
}

void LineNumberRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const look::Palette colours = look::Palette::current();
    painter.fillRect(rect(), colours.textBackground);
    painter.setFont(labelFont());
    for (const Label& label : labels()) {
        painter.setPen(label.problem ? colours.red : colours.tertiaryLabel);
        painter.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, QString::number(label.number));
    }
}

}  // namespace fremo::app
