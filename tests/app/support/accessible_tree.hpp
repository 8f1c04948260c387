// A window's controls as a screen reader finds them: the accessibility tree walked from the top, the way an
// assistive technology reads it (through each element's children, never through the widgets).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QWidget>

#include <vector>

namespace fremo::app {

struct AccessibleControl {
    QAccessible::Role role;
    QString name;
    QObject* object;
};

inline bool isControl(QAccessible::Role role) {
    switch (role) {
        case QAccessible::Button:
        case QAccessible::CheckBox:
        case QAccessible::RadioButton:
        case QAccessible::ComboBox:
        case QAccessible::EditableText:
        case QAccessible::SpinBox:
        case QAccessible::ButtonMenu:
        case QAccessible::ButtonDropDown:
        case QAccessible::Slider:
            return true;
        default:
            return false;
    }
}

// Every control shown under `root`, in the order of the tree.
inline std::vector<AccessibleControl> accessibleControls(QWidget* root) {
    std::vector<AccessibleControl> found;
    std::vector<QAccessibleInterface*> queue{QAccessible::queryAccessibleInterface(root)};
    QSet<QAccessibleInterface*> seen;
    while (!queue.empty()) {
        QAccessibleInterface* element = queue.front();
        queue.erase(queue.begin());
        if (!element || !element->isValid() || seen.contains(element)) continue;
        seen.insert(element);
        if (element->state().invisible) continue;
        if (isControl(element->role()))
            found.push_back({element->role(), element->text(QAccessible::Name), element->object()});
        for (int i = 0; i < element->childCount(); ++i) queue.push_back(element->child(i));
    }
    return found;
}

// The controls under `root` that a user can see (buttons, fields, pickers) and that the tree leaves out.
inline std::vector<QWidget*> controlsMissingFromTheTree(QWidget* root) {
    QSet<QObject*> inTree;
    for (const auto& control : accessibleControls(root)) inTree.insert(control.object);
    std::vector<QWidget*> missing;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
                             qobject_cast<QComboBox*>(widget);
        if (!control || !widget->isVisibleTo(root) || !widget->isVisible()) continue;
        // A combo box's own line edit is part of the box.
        if (qobject_cast<QComboBox*>(widget->parentWidget())) continue;
        if (!inTree.contains(widget)) missing.push_back(widget);
    }
    return missing;
}

// The name a screen reader reads for the widget.
inline QString accessibleName(QWidget* widget) {
    QAccessibleInterface* element = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
    return element ? element->text(QAccessible::Name) : QString();
}

// Every control under `root` is in the tree with a name; returns how many controls the tree holds.
inline std::size_t expectEveryControlNamedInTheTree(QWidget* root) {
    const auto controls = accessibleControls(root);
    for (const auto& control : controls)
        EXPECT_FALSE(control.name.trimmed().isEmpty())
            << "role " << control.role << ", " << control.object->metaObject()->className() << " "
            << control.object->objectName().toStdString();
    for (QWidget* missing : controlsMissingFromTheTree(root))
        ADD_FAILURE() << "not in the tree: " << missing->metaObject()->className() << " "
                      << missing->objectName().toStdString();
    return controls.size();
}

}  // namespace fremo::app
