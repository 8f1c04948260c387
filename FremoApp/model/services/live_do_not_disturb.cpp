#include "FremoApp/model/services/live_do_not_disturb.hpp"

#include <QFileInfo>
#include <QProcess>

#include <signal.h>
#include <unistd.h>

#include "FremoApp/model/app_copy.hpp"
#include "platform/system/helper_programs.hpp"

namespace fremo::app {

namespace {
constexpr const char* toolName = "fremo-shortcuts";
}  // namespace

DoNotDisturb::DoNotDisturb() : DoNotDisturb(defaultTool(), std::chrono::seconds(30)) {}

DoNotDisturb::DoNotDisturb(QString tool, std::chrono::milliseconds limit) : tool_(std::move(tool)), limit_(limit) {}

QString DoNotDisturb::defaultTool() { return QString::fromStdString(plat::helperProgram(toolName)); }

QString sanitizedToolMessage(const QString& message) {
    QString out;
    out.reserve(message.size());
    for (QChar c : message) {
        const char16_t u = c.unicode();
        if (u == u'\n') out += QStringLiteral("\\n");
        else if (u == u'\t') out += QStringLiteral("\\t");
        else if (u == u'\r') out += QStringLiteral("\\r");
        else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0))
            out += QStringLiteral("\\x%1").arg(int(u), 2, 16, QLatin1Char('0'));
        else out += c;
    }
    // A run-log line holding "failed:" counts as a failed shot; the tool's words are not one.
    out.replace(QStringLiteral("failed:"), QStringLiteral("failed -"));
    return out;
}

std::optional<QString> DoNotDisturb::set(bool on) {
    const QString name = on ? onShortcut : offShortcut;
    // Not found: the run log says which tool and where it was looked for.
    if (tool_.isEmpty())
        return AppCopy::DoNotDisturb::couldNotRunShortcuts(QString::fromStdString(plat::helperNotFound(toolName)));
    QProcess process;
    process.setProgram(tool_);
    process.setArguments({QStringLiteral("run"), name});
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    // The shortcut leads a process group of its own, so that one signal ends it with whatever it started.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(-1)) {
        if (!QFileInfo(tool_).isExecutable())
            return AppCopy::DoNotDisturb::couldNotRunShortcuts(
                QString::fromStdString(plat::helperNotFound(toolName, tool_.toStdString())));
        return AppCopy::DoNotDisturb::couldNotRunShortcuts(process.errorString());
    }

    const auto deadline = std::chrono::steady_clock::now() + limit_;
    bool timedOut = false;
    QByteArray errorOutput;
    while (!process.waitForFinished(50)) {
        errorOutput += process.readAllStandardError();
        if (process.state() == QProcess::NotRunning) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            timedOut = true;
            const qint64 pid = process.processId();
            if (pid > 1) ::kill(-static_cast<pid_t>(pid), SIGKILL);
            process.kill();
            process.waitForFinished(-1);
            break;
        }
    }
    errorOutput += process.readAllStandardError();
    if (!timedOut && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return std::nullopt;

    QString message = QString::fromUtf8(errorOutput).trimmed();
    if (timedOut) {
        const QString note = QStringLiteral("did not finish within %1 seconds and was stopped")
                                 .arg(QString::number(limit_.count() / 1000.0, 'g', 3));
        message = message.isEmpty() ? note : message + QStringLiteral(" (") + note + QLatin1Char(')');
    }
    const QString setUp = AppCopy::DoNotDisturb::setUp(onShortcut, offShortcut);
    return AppCopy::DoNotDisturb::couldNotRunShortcut(name, sanitizedToolMessage(message), setUp);
}

}  // namespace fremo::app
