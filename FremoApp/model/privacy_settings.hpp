// The addresses of the other platform's privacy-settings panes, which the permission requests hand to the
// workspace. The workspace alone knows what the desktop can open: this desktop has no such panes, and its workspace
// opens nothing for them.
#pragma once

#include <QString>
#include <QUrl>

namespace fremo::app {

// The address of a pane: "Accessibility", "ScreenCapture" or "Automation".
inline QUrl privacySettingsPane(const QString& pane) {
    return QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_") + pane);
}

}  // namespace fremo::app
