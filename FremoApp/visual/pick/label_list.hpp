// The list of the label pick: one row per label, each row a widget with the label and its "Use Label" button.
// A list view shows its rows' widgets, but tells screen readers only of its cells; this list tells them of its
// rows, each a list item named by its label and holding the row's text and button, so that the buttons can be
// found and pressed from outside like every other control.
#pragma once

#include <QListWidget>
#include <QString>
#include <QWidget>

namespace fremo::app::pick {

class LabelList final : public QListWidget {
    Q_OBJECT
public:
    explicit LabelList(QWidget* parent = nullptr);

    // The widgets of the rows, top to bottom.
    QList<QWidget*> rowWidgets() const;
};

// The widget of one row; `label` is the label it offers.
class LabelRow final : public QWidget {
    Q_OBJECT
public:
    LabelRow(QString label, LabelList* list);

    const QString& label() const { return label_; }
    LabelList* list() const { return list_; }
    bool isSelected() const;

private:
    QString label_;
    LabelList* list_;
};

}  // namespace fremo::app::pick
