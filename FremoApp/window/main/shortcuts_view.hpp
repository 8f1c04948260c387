// The sheet that lists the application's keyboard shortcuts in six groups, drawn as key caps.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

namespace fremo::app {

struct ShortcutRow {
    QStringList keys;  // one text per key cap, as the combination is written in the table
    QString label;
};
struct ShortcutGroup {
    QString title;
    std::vector<ShortcutRow> rows;
};

class ShortcutsView final : public QDialog {
    Q_OBJECT
public:
    // `emergencyBreak` gives the stored emergency-break combination's text when the sheet is built.
    ShortcutsView(std::function<QString()> emergencyBreak, QWidget* parent = nullptr);

    // The groups with their texts looked up now.
    static std::vector<ShortcutGroup> groups(const QString& emergencyBreak);
    // A key cap as this desktop names its keys: the command key is Control, option Alt, control Super.
    static QString shownCap(const QString& cap);
};

}  // namespace fremo::app
