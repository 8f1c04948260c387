#include "FremoApp/model/services/live_services.hpp"

#include "FremoApp/model/services/live_do_not_disturb.hpp"
#include "FremoApp/model/services/live_leftovers.hpp"
#include "FremoApp/model/services/live_running.hpp"
#include "FremoApp/model/services/live_script_writer.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include "platform/system/files.hpp"
#include "platform/system/plist.hpp"

namespace fremo::app {

namespace {

std::optional<QString> textValue(const plat::PlistDict& info, const char* key) {
    auto found = info.find(key);
    if (found == info.end() || !found->second.asString()) return std::nullopt;
    return QString::fromStdString(*found->second.asString());
}

}  // namespace

BundleInfo readBundleInfo(const QString& programFolder) {
    BundleInfo info;
    const QDir macOS(QDir::cleanPath(programFolder));
    const QDir contents(QDir::cleanPath(macOS.filePath(QStringLiteral(".."))));
    const QString bundle = QDir::cleanPath(contents.filePath(QStringLiteral("..")));
    if (macOS.dirName() != QStringLiteral("MacOS") || contents.dirName() != QStringLiteral("Contents") ||
        !bundle.endsWith(QStringLiteral(".app")))
        return info;
    auto bytes = plat::readFileBounded(contents.filePath(QStringLiteral("Info.plist")).toStdString(), 1u << 20);
    if (!bytes) return info;
    auto root = plat::parsePlist(*bytes);
    if (!root || !root->asDict()) return info;
    const auto& dict = *root->asDict();
    info.bundlePath = bundle;
    info.resourcesPath = contents.filePath(QStringLiteral("Resources"));
    if (auto id = textValue(dict, "CFBundleIdentifier");
        id && plat::isValidBundleIdentifier(id->toStdString()))
        info.bundleIdentifier = *id;
    if (auto version = textValue(dict, "CFBundleShortVersionString")) info.version = *version;
    if (auto build = textValue(dict, "CFBundleVersion")) info.build = *build;
    info.dataFolderName = textValue(dict, "FremoDataFolder");
    info.updateFeed = textValue(dict, "SUFeedURL");
    info.crashReportEndpoint = textValue(dict, "CrashReportDSN");
    return info;
}

ThreadPoolExecutor::ThreadPoolExecutor() : pool_(std::make_unique<QThreadPool>()) {
    pool_->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
}

ThreadPoolExecutor::~ThreadPoolExecutor() { pool_->waitForDone(); }

void ThreadPoolExecutor::run(std::function<void()> work) { pool_->start(std::move(work)); }

void ThreadPoolExecutor::waitForDone() { pool_->waitForDone(); }

AppServices AppServices::live(const QStringList& arguments) {
    AppServices services;
    services.bundle = readBundleInfo(QCoreApplication::applicationDirPath());
    services.defaults = std::make_shared<UserDefaults>(std::make_shared<plat::FilePreferences>(),
                                                       services.bundle.bundleIdentifier.toStdString(),
                                                       UserDefaults::Writing::inBackground);
    services.clock = std::make_shared<LiveClock>();
    services.permissions = std::make_shared<LivePermissionProbe>();
    services.workspace = std::make_shared<LiveWorkspace>();
    services.fileExisting = std::make_shared<LiveFileExisting>();
    services.executor = std::make_shared<ThreadPoolExecutor>();
    services.ports = std::make_shared<LivePortsFactory>();
    services.engine = std::make_shared<LiveRunEngine>();
    services.doNotDisturb = std::make_shared<DoNotDisturb>();
    services.leftovers = std::make_shared<LiveLeftovers>();
    services.scriptWriter = std::make_shared<SerialScriptWriter>();
    services.applicationSupportFolder = QString::fromStdString(plat::dataHomeFolder());
    services.arguments = arguments;
    services.currentFolder = QDir::currentPath();
    return services;
}

}  // namespace fremo::app
