// The program Fremo: one instance per user, the model with its live services, the delegate, the event loop.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QImageReader>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/page_wheel.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/shell/app_delegate.hpp"
#include "FremoApp/shell/crash_reporting.hpp"
#include "FremoApp/shell/dialogs.hpp"
#include "FremoApp/model/emergency_break.hpp"
#include "FremoApp/model/services/desktop_appearance.hpp"
#include "FremoApp/model/services/live_services.hpp"
#include "FremoApp/model/services/permissions_ahead.hpp"
#include "FremoApp/shell/menu_bar_item.hpp"
#include "FremoApp/shell/quit_signals.hpp"
#include "FremoApp/shell/single_instance.hpp"
#include "core/editing/launch_options.hpp"
#include "platform/system/memory.hpp"
#include "platform/system/processes.hpp"
#include "platform/system/wayland_session.hpp"

using namespace fremo;
using fremo::shell::CrashReportClient;

namespace {

// A measuring aid for the start-up benchmark (bench/shell/startup.cpp), off unless FREMO_REPORT_FIRST_FRAME is
// set: prints "fremo-first-frame <microseconds>" on the monotonic clock, which every process shares, once the
// main window's first frame is on screen.
class FirstFrameReport final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed()) {
            window->removeEventFilter(this);
            // The window paints its widgets into the backing store and puts them on screen while it handles
            // its first expose, right after this; the frame is shown on the next turn of the loop, before the
            // work that waits for it.
            QTimer::singleShot(0, this, [this] {
                const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::steady_clock::now().time_since_epoch());
                std::fprintf(stderr, "fremo-first-frame %lld\n", static_cast<long long>(now.count()));
                std::fflush(stderr);
                deleteLater();
            });
        }
        return false;
    }
};

// How long the first frame waits for the desktop's appearance, asked since the start, beyond the time the settings
// portal is given to answer: then the desktop's own setting is read instead. The first frame is in the appearance the
// window keeps, even at the first start of a session, when the portal starts first and takes a few hundred
// milliseconds to answer; otherwise the answer comes within tens of milliseconds.
constexpr std::chrono::milliseconds desktopSettingLimit{500};

}  // namespace

int main(int argc, char** argv) {
    plat::keepWorkingMemory();
    // Fremo sees and shoots programs through X11: in a Wayland session it runs on XWayland itself, and without
    // XWayland it says so and what to do.
    const std::vector<std::string> environment = plat::currentEnvironment();
    if (auto problem = plat::missingXWaylandProblem(environment)) {
        std::fprintf(stderr, "Fremo: %s\n", problem->c_str());
        return 1;
    }
    if (plat::isWaylandSession(environment)) {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform.startsWith("wayland")) qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // The permissions the window shows are asked for ahead, on threads of their own, while the application is set
    // up: the desktop takes a good part of the start to answer them.
    app::PermissionsAhead permissionsAhead([] { return std::make_unique<app::LivePermissionProbe>(); });
    QApplication application(argc, argv);
    // The first image Qt reads by its file name (the menu bar's own icons, before the first frame) has it load every
    // image format plugin of the system: a thread loads them meanwhile, while the model and the window are made.
    const std::jthread imageFormats([] { QImageReader::supportedImageFormats(); });
    QApplication::setApplicationName(QStringLiteral("Fremo"));
    QApplication::setQuitOnLastWindowClosed(true);
    look::letTheWheelScrollPages(application);
    // Fremo's windows follow the desktop's light or dark appearance, from the first frame when the desktop answers
    // in time (asked off the main thread meanwhile), else as soon as it does, and on every change.
    const app::DesktopAppearance::Sources appearanceSources = app::DesktopAppearance::liveSources();
    const auto desktopAppearanceLimit = appearanceSources.portalLimit + desktopSettingLimit;
    app::DesktopAppearance desktopAppearance(appearanceSources);
    QObject::connect(&desktopAppearance, &app::DesktopAppearance::changed, [](Appearance appearance) {
        look::showAppearance(appearance == Appearance::dark ? look::Appearance::dark : look::Appearance::light);
    });
    desktopAppearance.start();

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    app::AppServices services = app::AppServices::live(arguments);
    services.permissions = permissionsAhead.answering(services.permissions);

    // No reporting client ships with the program; an endpoint in the bundle is the only way to start one.
    CrashReportClient* client = nullptr;
    shell::startCrashReportingIfConfigured(services.bundle.crashReportEndpoint, client, [] { return QDir::homePath(); });

    std::vector<std::string> raw;
    for (const QString& argument : arguments) raw.push_back(argument.toStdString());
    const LaunchOptions options = LaunchOptions::parse(raw, QDir::currentPath().toStdString());

    // Before any window: this launch becomes the one instance, or hands its file to it and ends. A separate launch
    // makes no meeting place at all.
    std::unique_ptr<shell::SingleInstance> instance;
    if (!options.separate) {
        instance = std::make_unique<shell::SingleInstance>(
            shell::InstancePlace::find(shell::InstancePlace::Inputs::live()));
        QList<QUrl> files;
        if (options.file) files << QUrl::fromLocalFile(QString::fromStdString(*options.file));
        const auto start = instance->start(files);
        if (start == shell::SingleInstance::Start::handedOver) return 0;
        // The running Fremo kept its script, at the user's choice, or could not open the file: the launch has said
        // that its file was not opened, and why.
        if (start == shell::SingleInstance::Start::kept || start == shell::SingleInstance::Start::notOpened) return 1;
        if (start == shell::SingleInstance::Start::noAnswer) {
            shell::DialogAlerts alerts;
            shell::SingleInstance::reportNotAnswering(alerts);
            return 1;
        }
        if (start == shell::SingleInstance::Start::unguarded) {
            shell::DialogAlerts alerts;
            shell::SingleInstance::reportUnguarded(alerts, instance->problem());
        }
    }

    services.alerts = std::make_shared<shell::DialogAlerts>();
    auto defaults = services.defaults;
    const QString resources = services.bundle.resourcesPath;
    if (!resources.isEmpty()) QApplication::setWindowIcon(QIcon(QDir(resources).filePath(QStringLiteral("Fremo.svg"))));

    shell::ShellServices shellServices;
    shellServices.dialogs = std::make_shared<shell::LiveFileDialogs>();
    shellServices.makeStatusItem = [] { return std::make_unique<shell::TrayStatusItem>(); };
    shellServices.makeEmergencyBreak = [defaults](std::function<void()> onTrigger) {
        return std::make_unique<app::EmergencyBreak>(std::move(onTrigger), defaults, app::makeX11HotKeyBackend());
    };
    shellServices.setClipboardText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    shellServices.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    shellServices.resourcesPath = resources;

    auto delegate = std::make_unique<shell::AppDelegate>(std::make_unique<app::AppModel>(std::move(services)),
                                                         std::move(shellServices));
    if (instance)
        instance->serve([d = delegate.get()](std::shared_ptr<shell::LaterLaunch> launch) {
            d->acceptLaterLaunch(std::move(launch));
        });
    // A logout, `kill` or the terminal's Ctrl+C ends Fremo the way Quit does.
    shell::QuitSignals quitSignals([d = delegate.get()] { d->requestQuit(); });
    delegate->applicationWillFinishLaunching();
    QTimer::singleShot(0, delegate.get(), [d = delegate.get(), &desktopAppearance, desktopAppearanceLimit] {
        desktopAppearance.waitForFirst(desktopAppearanceLimit);
        d->applicationDidFinishLaunching();
        if (qEnvironmentVariableIsSet("FREMO_REPORT_FIRST_FRAME") && d->window() && d->window()->windowHandle())
            d->window()->windowHandle()->installEventFilter(new FirstFrameReport(d));
    });
    const int status = QApplication::exec();
    delegate.reset();
    // The values stored last are on disk before the program ends.
    defaults->flush();
    return status;
}
