// Small building blocks the gallery's views share: text colours by rank, dividers, symbol buttons and the
// placeholder shown where there is nothing to show.
#pragma once

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include "FremoApp/look/typography.hpp"

namespace fremo::app {

void setLabelColour(QWidget* widget, const QColor& colour);
// A label for plain text (never read as markup) in a style and colour.
QLabel* plainLabel(const QString& text, look::TextStyle style, const QColor& colour, QWidget* parent);
QFrame* divider(QWidget* parent);
// A button showing a symbol and, when given, a text; its object name is `key` for lookups.
QToolButton* symbolButton(const QString& key, const QString& text, const QString& symbol, QWidget* parent);
// A help text shown as plain text.
void setHelp(QWidget* widget, const QString& help);

// The placeholder of a view with nothing to show: a large symbol, a title and a description.
class EmptyState final : public QWidget {
    Q_OBJECT
public:
    EmptyState(const QString& symbol, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& description);
    QString title() const { return title_->text(); }
    QString description() const { return description_->text(); }

private:
    QLabel* icon_;
    QLabel* title_;
    QLabel* description_;
};

}  // namespace fremo::app
