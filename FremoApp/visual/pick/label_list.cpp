#include "FremoApp/visual/pick/label_list.hpp"

#include <QAccessible>
#include <QAccessibleWidget>

namespace fremo::app::pick {

namespace {

// The list as a list of its rows' widgets.
class LabelListAccessible final : public QAccessibleWidget {
public:
    explicit LabelListAccessible(LabelList* list) : QAccessibleWidget(list, QAccessible::List) {}

    int childCount() const override { return list()->rowWidgets().size(); }
    QAccessibleInterface* child(int index) const override {
        const auto rows = list()->rowWidgets();
        if (index < 0 || index >= rows.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(rows.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        return list()->rowWidgets().indexOf(qobject_cast<QWidget*>(child->object()));
    }

private:
    LabelList* list() const { return static_cast<LabelList*>(widget()); }
};

// A row: a list item named by its label, whose children are the row's text and its button.
class LabelRowAccessible final : public QAccessibleWidget {
public:
    explicit LabelRowAccessible(LabelRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) return row()->label();
        return QAccessibleWidget::text(kind);
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(row()->list()); }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = row()->isSelected();
        return state;
    }

private:
    LabelRow* row() const { return static_cast<LabelRow*>(widget()); }
};

QAccessibleInterface* labelListInterfaces(const QString&, QObject* object) {
    if (auto* list = qobject_cast<LabelList*>(object)) return new LabelListAccessible(list);
    if (auto* row = qobject_cast<LabelRow*>(object)) return new LabelRowAccessible(row);
    return nullptr;
}

}  // namespace

LabelList::LabelList(QWidget* parent) : QListWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(&labelListInterfaces);
        return true;
    }();
    (void)installed;
}

QList<QWidget*> LabelList::rowWidgets() const {
    QList<QWidget*> rows;
    for (int i = 0; i < count(); ++i)
        if (QWidget* row = itemWidget(item(i)); row && !isRowHidden(i)) rows.append(row);
    return rows;
}

LabelRow::LabelRow(QString label, LabelList* list) : label_(std::move(label)), list_(list) {
    setObjectName(QStringLiteral("labelRow"));
}

bool LabelRow::isSelected() const {
    for (int i = 0; i < list_->count(); ++i)
        if (list_->itemWidget(list_->item(i)) == this) return list_->item(i)->isSelected();
    return false;
}

}  // namespace fremo::app::pick
