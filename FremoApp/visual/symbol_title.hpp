// A title led by its symbol, as the headers of the editors' cards show them: the look kit's drawing of the symbol
// at the height of the title's text and in the title's colour, then the title.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace fremo::app::visual {

class SymbolTitle : public QWidget {
public:
    // Takes `title` into its row; the symbol is drawn before it.
    SymbolTitle(QLabel* title, const QString& symbol, QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    // The drawn symbol (object name "symbol", the symbol's name as "symbol").
    QWidget* mark() const { return mark_; }

private:
    QLabel* title_;
    QWidget* mark_;
};

}  // namespace fremo::app::visual
