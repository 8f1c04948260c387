// The visual script editors as the main window hosts them: the setup editor and the shot editor. Both read the
// model's text on every change and write every edit back through the model's structured edits.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "FremoApp/shell/path_chooser.hpp"
#include "core/language/model.hpp"
#include "core/runner/run_values.hpp"

namespace fremo::app {
class AppModel;
}

namespace fremo::app::visual {

// What the open panel offers for a path field: the shell's path chooser's kinds.
using PathKind = shell::PathChooser::Kind;

// The shell's path chooser: runs its open panel for one item starting in `folder` (none: the panel's own default)
// and answers the chosen path relative to that folder when inside it, else with the home folder written "~";
// none when cancelled.
using ChoosePath = std::function<std::optional<QString>(PathKind kind, const std::optional<QString>& folder)>;

// Which area a pick-area button asks for.
enum class AreaMode { screen, window };

// The pick tools the pick buttons open. Each hands the picked value to `use` at most once, on the main thread.
class PickTools {
public:
    virtual ~PickTools() = default;
    virtual void pickLabel(AppModel& model, std::function<void(const QString& label)> use) = 0;
    virtual void pickSize(AppModel& model, std::function<void(Size2 size)> use) = 0;
    virtual void pickArea(AppModel& model, const QString& shot, AreaMode mode, Frame current,
                          std::function<void(Frame frame)> use) = 0;
};

struct VisualHooks {
    ChoosePath choosePath;                 // the shell's path chooser; empty: the Choose buttons do nothing
    std::shared_ptr<PickTools> pickTools;  // empty: the floating pick panels
};

QWidget* makeSetupEditor(AppModel& model, QWidget* parent, VisualHooks hooks = {});
QWidget* makeShotEditor(AppModel& model, const QString& shotName, QWidget* parent, VisualHooks hooks = {});

}  // namespace fremo::app::visual
