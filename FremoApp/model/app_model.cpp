// Construction, preferences and the members the views assign.
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/app_copy.hpp"

#include <QDir>
#include <QFileInfo>

#include "FremoApp/model/path_watcher.hpp"

namespace fremo::app {

namespace {
const QString editorModeKey = QStringLiteral("editorMode");
const QString recentFilesKey = QStringLiteral("recentFiles");
const QString showRunLogKey = QStringLiteral("showRunLog");
const QString doNotDisturbKey = QStringLiteral("doNotDisturb");
const QString switchMacAppearanceKey = QStringLiteral("switchMacAppearance");
const QString disableEscapingPathWarningsKey = QStringLiteral("disableEscapingPathWarnings");
}  // namespace

const std::vector<EditorMode>& EditorModes::all() {
    static const std::vector<EditorMode> modes{EditorMode::visual, EditorMode::source, EditorMode::gallery};
    return modes;
}

QString EditorModes::rawValue(EditorMode mode) {
    switch (mode) {
    case EditorMode::visual: return QStringLiteral("visual");
    case EditorMode::source: return QStringLiteral("source");
    case EditorMode::gallery: return QStringLiteral("gallery");
    }
    return QStringLiteral("visual");
}

std::optional<EditorMode> EditorModes::fromRaw(const QString& raw) {
    for (auto mode : all())
        if (rawValue(mode) == raw) return mode;
    return std::nullopt;
}

QString EditorModes::title(EditorMode mode) { return AppCopy::text(QStringLiteral("model.mode.") + rawValue(mode)); }

size_t qHash(const Selection& selection, size_t seed) {
    return selection.shotName ? ::qHash(*selection.shotName, seed) ^ 0x9e3779b9u : seed;
}

AppModel::AppModel(AppServices services, QObject* parent) : QObject(parent), services_(std::move(services)) {
    std::vector<std::string> arguments;
    for (const auto& argument : services_.arguments) arguments.push_back(argument.toStdString());
    launchOptions_ = LaunchOptions::parse(arguments, services_.currentFolder.toStdString());
    dataFolder_ = QDir(services_.applicationSupportFolder)
                      .filePath(services_.bundle.dataFolderName.value_or(QStringLiteral("Fremo")));

    auto& defaults = *services_.defaults;
    // 1-2: the permissions, asking nothing of the user.
    accessibilityGranted_ = services_.permissions->accessibilityTrusted(false);
    screenRecordingGranted_ = services_.permissions->screenCaptureAllowed();
    switch (services_.permissions->automation(false)) {
    case PermissionProbe::Automation::granted: automationGranted_ = true; break;
    case PermissionProbe::Automation::undetermined:
        automationGranted_ = defaults.boolValue(automationGrantedKey).value_or(false);
        break;
    case PermissionProbe::Automation::denied:
    case PermissionProbe::Automation::needsConsent: automationGranted_ = false; break;
    }
    // 4: the mode, matched exactly.
    if (auto stored = defaults.stringValue(editorModeKey))
        mode_ = EditorModes::fromRaw(*stored).value_or(EditorMode::visual);
    // 6: recent files whose file still exists, in stored order, at most ten like everywhere else.
    // An entry that is not a path text (a damaged or hand-edited file) is passed over; the others are kept.
    if (auto stored = defaults.value(recentFilesKey); stored && stored->asArray()) {
        for (const auto& item : *stored->asArray()) {
            if (!item.asString() || item.asString()->empty()) continue;
            const auto path = QString::fromStdString(*item.asString());
            if (QFileInfo::exists(path) && recentFiles_.size() < 10) recentFiles_.append(QUrl::fromLocalFile(path));
        }
    }
    // 7-8: the stored switches.
    switchMacAppearance_ = defaults.boolValue(switchMacAppearanceKey).value_or(false);
    disableEscapingPathWarnings_ = defaults.boolValue(disableEscapingPathWarningsKey).value_or(false);
    showRunLog_ = defaults.boolValue(showRunLogKey).value_or(true);
    doNotDisturb_ = defaults.boolValue(doNotDisturbKey).value_or(false);
    // 9: the only write of construction.
    saveRecent();
}

AppModel::~AppModel() = default;

QString AppModel::scriptFolder() const {
    return fileURL_.isEmpty() ? QString() : QFileInfo(fileURL_.toLocalFile()).absolutePath();
}

void AppModel::setMode(EditorMode mode) {
    if (!launchOptions_.separate) services_.defaults->setString(editorModeKey, EditorModes::rawValue(mode));
    assign(mode_, mode, &AppModel::modeChanged);
}

void AppModel::setShowingShortcuts(bool showing) { assign(showingShortcuts_, showing, &AppModel::showingShortcutsChanged); }

void AppModel::setSourceInsertion(const std::optional<SourceInsertion>& insertion) {
    assign(sourceInsertion_, insertion, &AppModel::sourceInsertionChanged);
}

void AppModel::setShowRunLog(bool show) {
    services_.defaults->setBool(showRunLogKey, show);
    if (show) assign(unseenFailures_, false, &AppModel::unseenFailuresChanged);
    assign(showRunLog_, show, &AppModel::showRunLogChanged);
}

void AppModel::setDoNotDisturb(bool on) {
    services_.defaults->setBool(doNotDisturbKey, on);
    assign(doNotDisturb_, on, &AppModel::doNotDisturbChanged);
}

void AppModel::setSwitchMacAppearance(bool on) {
    services_.defaults->setBool(switchMacAppearanceKey, on);
    assign(switchMacAppearance_, on, &AppModel::switchMacAppearanceChanged);
}

void AppModel::setDisableEscapingPathWarnings(bool on) {
    services_.defaults->setBool(disableEscapingPathWarningsKey, on);
    assign(disableEscapingPathWarnings_, on, &AppModel::disableEscapingPathWarningsChanged);
}

void AppModel::setRunAppearance(const std::optional<Appearance>& appearance) {
    assign(runAppearance_, appearance, &AppModel::runAppearanceChanged);
}

void AppModel::setPreviewVariant(const QString& variant) {
    assign(previewVariant_, variant, &AppModel::previewVariantChanged);
}

void AppModel::setRecentFiles(const QList<QUrl>& files) { assign(recentFiles_, files, &AppModel::recentFilesChanged); }

void AppModel::saveRecent() {
    if (launchOptions_.separate) return;
    QStringList paths;
    for (const auto& url : recentFiles_) paths.append(url.toLocalFile());
    services_.defaults->setStringList(recentFilesKey, paths);
}

}  // namespace fremo::app
