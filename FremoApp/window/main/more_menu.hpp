// The toolbar's more menu (file commands and the two file-manager commands) and its close button.
#pragma once

#include <QToolButton>

namespace fremo::app {

class AppModel;
class CommandSender;

class MoreMenu final : public QToolButton {
    Q_OBJECT
public:
    MoreMenu(AppModel& model, CommandSender& commands, QWidget* parent = nullptr);
    // Rebuilds the items from the model's current state.
    void refresh();

private:
    AppModel& model_;
    CommandSender& commands_;
    class QAction* markAllUpToDate_ = nullptr;
};

class CloseProjectButton final : public QToolButton {
    Q_OBJECT
public:
    CloseProjectButton(CommandSender& commands, QWidget* parent = nullptr);
};

}  // namespace fremo::app
