#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

#include "FremoApp/model/services/live_services.hpp"
#include "adapters/live_system_appearance.hpp"
#include "platform/desktop/desktop.hpp"
#include "platform/system/files.hpp"
#include "platform/system/preferences.hpp"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace fremo::app {

namespace {

// Whether the display takes synthetic input (the X test extension). A display's extensions stay as they are
// for its life, so one look per process is enough; the permissions are checked several times while starting.
bool hasTestExtension() {
    static const bool present = [] {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return false;
        int opcode = 0, event = 0, error = 0;
        const bool found = XQueryExtension(display, "XTEST", &opcode, &event, &error);
        XCloseDisplay(display);
        return found;
    }();
    return present;
}

}  // namespace

LivePermissionProbe::LivePermissionProbe(QString appearanceTool, QString globalPreferencesFolder)
    : appearanceTool_(std::move(appearanceTool)), preferencesFolder_(std::move(globalPreferencesFolder)) {
    if (appearanceTool_.isEmpty()) appearanceTool_ = QString::fromStdString(LiveSystemAppearance::defaultTool());
    if (preferencesFolder_.isEmpty()) preferencesFolder_ = QString::fromStdString(plat::preferencesFolder());
}

bool LivePermissionProbe::accessibilityTrusted(bool prompt) {
    if (prompt) {
        // Ask the accessibility bus to switch itself on; the answer shows at the next check.
        QProcess::startDetached(QStringLiteral("dbus-send"),
                                {QStringLiteral("--session"), QStringLiteral("--type=method_call"),
                                 QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                 QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                                 QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
                                 QStringLiteral("variant:boolean:true")});
    }
    const auto& desktop = plat::DesktopServices::live();
    return desktop.accessibility && desktop.accessibility->isTrusted() && hasTestExtension();
}

bool LivePermissionProbe::screenCaptureAllowed() {
    const auto& desktop = plat::DesktopServices::live();
    if (!desktop.capture) return false;
    try {
        // A picture of one point of the main display holding none of its windows: it goes through the capture
        // service as any capture does, without listing the windows and their programs or reading their pixels,
        // and without making a picture the size of the display (each of those takes a good part of a second or a
        // noticeable part of starting, and the permissions are checked several times while starting and each
        // time Fremo becomes active).
        const auto bounds = desktop.screens ? desktop.screens->mainDisplayBounds() : std::nullopt;
        if (!bounds) return false;
        const plat::Rect point{bounds->x, bounds->y, 1, 1};
        plat::ContentFilter filter{plat::ContentFilter::DisplayIncluding{plat::SCDisplay{1, point}, {}}};
        auto picture = desktop.capture->captureImage(filter, plat::StreamConfiguration{1, 1, false});
        (void)picture;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool LivePermissionProbe::requestScreenCapture() { return screenCaptureAllowed(); }

PermissionProbe::Automation LivePermissionProbe::automation(bool ask) {
    if (ask) launchAppearanceService();
    const QFileInfo tool(appearanceTool_);
    if (!tool.isFile() || !tool.isExecutable()) return Automation::denied;
    // The tool writes the global preferences file: its folder must be writable, or creatable in the first one
    // of its parents that exists. Nothing is created here.
    QFileInfo folder(preferencesFolder_);
    while (!folder.exists() && folder.absoluteFilePath() != QStringLiteral("/"))
        folder = QFileInfo(folder.absolutePath());
    if (!folder.isDir()) return Automation::denied;
    if (::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return Automation::denied;
    const QFileInfo global(QDir(preferencesFolder_).filePath(QStringLiteral(".GlobalPreferences.plist")));
    if (global.exists() && (!global.isFile() || !global.isReadable() || !global.isWritable()))
        return Automation::denied;
    return Automation::granted;
}

// The appearance tool is a program run for each switch; there is no service to start.
bool LivePermissionProbe::launchAppearanceService() { return true; }

}  // namespace fremo::app
