// The application's commands as the main menu sends them. Views that offer the same command (the welcome screen's
// buttons, the more menu, the close button) send it by name and the application delegate carries it out, so a
// command behaves the same wherever it is given.
#pragma once

#include <QString>

namespace fremo::app {

namespace Command {
inline const QString openDocument = QStringLiteral("openDocument:");
inline const QString newDocument = QStringLiteral("newDocument:");
inline const QString openSample = QStringLiteral("openSample:");
inline const QString copyAgentInstructions = QStringLiteral("copyAgentInstructions:");
inline const QString markAllUpToDate = QStringLiteral("markAllUpToDate:");
inline const QString closeFile = QStringLiteral("closeFile:");
}  // namespace Command

class CommandSender {
public:
    virtual ~CommandSender() = default;
    // Carries out the named command; what it does belongs to the receiver.
    virtual void send(const QString& command) = 0;
};

}  // namespace fremo::app
