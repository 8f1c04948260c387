// The modal panels and alerts of the shell, behind one interface so that tests answer them without a window.
#pragma once

#include <QPointer>
#include <QString>

#include <optional>

#include "FremoApp/model/services/services.hpp"
#include "FremoApp/shell/path_chooser.hpp"

class QWidget;

namespace fremo::shell {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // An open panel for one script file; none when cancelled.
    virtual std::optional<QString> openScript() = 0;
    // A save panel for a new script, offering "screenshots.fremo"; none when cancelled.
    virtual std::optional<QString> saveNewScript(const QString& message) = 0;
    // An open panel set up for a path field; none when cancelled.
    virtual std::optional<QString> choosePath(const PathChooser::PanelSetup& setup, const QString& startFolder) = 0;
};

// Qt's own (not the desktop's) file dialogs, so that they behave the same everywhere.
class LiveFileDialogs final : public FileDialogs {
public:
    std::optional<QString> openScript() override;
    std::optional<QString> saveNewScript(const QString& message) override;
    std::optional<QString> choosePath(const PathChooser::PanelSetup& setup, const QString& startFolder) override;
};

// While one lives, the alerts shown are over `owner` (when it is on screen) rather than over the window that is
// active: an alert about what a window does is over that window, even before the desktop has made it active.
class AlertOwner {
public:
    explicit AlertOwner(QWidget* window);
    ~AlertOwner();
    AlertOwner(const AlertOwner&) = delete;
    AlertOwner& operator=(const AlertOwner&) = delete;
    // The window the alerts shown now are over; none while no owner lives (they come over the active window then).
    static QWidget* current();

private:
    QPointer<QWidget> before_;
};

// The alerts of the model shown as message boxes.
class DialogAlerts final : public app::Alerts {
public:
    Answer warn(const QString& title, const QString& message, const QString& continueTitle,
                const QString& suppressTitle) override;
    void showError(const QString& message, const QString& detail) override;
    bool confirm(const QString& title, const QString& message, const QString& continueTitle) override;
    int choose(const QString& title, const QString& message, const QStringList& answers) override;
    void beep() override;
};

}  // namespace fremo::shell
