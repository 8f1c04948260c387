// The toolbar's more menu (file commands and the two file-manager commands) and its close button.
#pragma once

#include <QPointer>
#include <QToolButton>

class QAction;

namespace fremo::app {

class AppModel;
class CommandSender;

class MoreMenu final : public QToolButton {
    Q_OBJECT
public:
    // `sharedMarkAllUpToDate`, when given, is the main menu's item for the same command: the more menu shows
    // that one action, so its key has one owner and its state is the menu's.
    MoreMenu(AppModel& model, CommandSender& commands, QAction* sharedMarkAllUpToDate = nullptr,
             QWidget* parent = nullptr);
    // Rebuilds the items from the model's current state.
    void refresh();

private:
    AppModel& model_;
    CommandSender& commands_;
    QAction* markAllUpToDate_ = nullptr;
    QPointer<QAction> shared_;
};

class CloseProjectButton final : public QToolButton {
    Q_OBJECT
public:
    CloseProjectButton(CommandSender& commands, QWidget* parent = nullptr);
};

}  // namespace fremo::app
