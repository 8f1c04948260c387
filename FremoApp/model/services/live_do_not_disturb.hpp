// Do Not Disturb around a run: two shortcuts of the user's, one that switches it on and one that switches it off,
// run through the shortcuts tool ("fremo-shortcuts run NAME", installed beside the application).
#pragma once

#include <QString>

#include <chrono>
#include <optional>

#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

class DoNotDisturb final : public DoNotDisturbSwitch {
public:
    static inline const QString onShortcut = QStringLiteral("Fremo Do Not Disturb On");
    static inline const QString offShortcut = QStringLiteral("Fremo Do Not Disturb Off");

    // The tool as plat::helperProgram finds it (none when it is found nowhere), waited for at most 30 seconds.
    DoNotDisturb();
    DoNotDisturb(QString tool, std::chrono::milliseconds limit);

    // Runs the shortcut and blocks until it ends; none on success, else a text that says what went wrong and
    // how to set the shortcuts up. A shortcut still running after the limit is killed with everything it
    // started, and counts as failed. Called off the main thread.
    std::optional<QString> set(bool on) override;

    static QString defaultTool();

private:
    QString tool_;
    std::chrono::milliseconds limit_;
};

// The tool's error output as one run-log-safe text: control characters escaped ("\n", "\t", "\x1b"), and
// "failed:" written so that the line does not count as a failed shot.
QString sanitizedToolMessage(const QString& message);

}  // namespace fremo::app
