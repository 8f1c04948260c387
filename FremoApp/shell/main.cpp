// The program Fremo: one instance per user, the model with its live services, the delegate, the event loop.
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QTimer>

#include <memory>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/shell/app_delegate.hpp"
#include "FremoApp/shell/crash_reporting.hpp"
#include "FremoApp/shell/dialogs.hpp"
#include "FremoApp/model/emergency_break.hpp"
#include "FremoApp/shell/menu_bar_item.hpp"
#include "FremoApp/shell/single_instance.hpp"
#include "core/editing/launch_options.hpp"

using namespace fremo;
using fremo::shell::CrashReportClient;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fremo"));
    QApplication::setQuitOnLastWindowClosed(true);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    app::AppServices services = app::AppServices::live(arguments);

    // No reporting client ships with the program; an endpoint in the bundle is the only way to start one.
    CrashReportClient* client = nullptr;
    shell::startCrashReportingIfConfigured(services.bundle.crashReportEndpoint, client, [] { return QDir::homePath(); });

    std::vector<std::string> raw;
    for (const QString& argument : arguments) raw.push_back(argument.toStdString());
    const LaunchOptions options = LaunchOptions::parse(raw, QDir::currentPath().toStdString());

    shell::SingleInstance instance(shell::SingleInstance::defaultSocketPath());
    if (!options.separate) {
        QList<QUrl> files;
        if (options.file) files << QUrl::fromLocalFile(QString::fromStdString(*options.file));
        if (instance.handOver(files, 1000)) return 0;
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
    if (!options.separate) {
        instance.listen([d = delegate.get()](const QList<QUrl>& files) {
            d->showMainWindow();
            d->openHandedOverFiles(files);
        });
    }
    delegate->applicationWillFinishLaunching();
    QTimer::singleShot(0, delegate.get(), [d = delegate.get()] { d->applicationDidFinishLaunching(); });
    const int status = QApplication::exec();
    delegate.reset();
    return status;
}
