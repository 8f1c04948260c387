#include "FremoApp/visual/symbol_title.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <algorithm>

#include "FremoApp/look/symbols.hpp"

namespace fremo::app::visual {

namespace {
// The symbol, drawn afresh on every paint so that it follows the title's colour and the screen's pixel ratio.
class SymbolMark : public QWidget {
public:
    SymbolMark(QString name, const QLabel* title, QWidget* parent)
        : QWidget(parent), name_(std::move(name)), title_(title) {
        setObjectName(QStringLiteral("symbol"));
        setProperty("symbol", name_);
        // A little taller than the text, as a symbol beside a title is drawn.
        const int side = std::max(14, qRound(QFontMetrics(title->font()).height() * 1.25));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor colour = title_->palette().color(title_->foregroundRole());
        painter.drawPixmap(rect(), look::Symbols::pixmap(name_, size(), colour, devicePixelRatioF()));
    }

private:
    QString name_;
    const QLabel* title_;
};
}  // namespace

SymbolTitle::SymbolTitle(QLabel* title, const QString& symbol, QWidget* parent) : QWidget(parent), title_(title) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    mark_ = new SymbolMark(symbol, title, this);
    row->addWidget(mark_, 0, Qt::AlignVCenter);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

}  // namespace fremo::app::visual
