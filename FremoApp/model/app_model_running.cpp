// Runs: the warnings before a run, the second check, the background run with its log, stopping.
#include <QDir>
#include <QEventLoop>
#include <QLocale>
#include <QRegularExpression>
#include <QTimer>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/emergency_break.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "core/language/checker.hpp"
#include "core/language/parser.hpp"
#include "core/runner/runner.hpp"

namespace fremo::app {

namespace {

const QString suppressHandsOffKey = QStringLiteral("suppressHandsOffWarning");
const QString suppressCleanDesktopKey = QStringLiteral("suppressCleanDesktopWarning");
const QString suppressDarkMacKey = QStringLiteral("suppressDarkMacWarning");

// The locale's standard time of day with seconds, without the date and the time zone.
QString timeOfDayFormat() {
    QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
    return format.trimmed().isEmpty() ? QStringLiteral("HH:mm:ss") : format.trimmed();
}

// Clears a flag when it goes out of scope, whatever way the scope is left.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

}  // namespace

// What a run took with it when it started: edits made during the run never reach it.
struct AppModel::RunStart {
    QUrl file;  // the script the run shoots
    QString text;
    QString folder;
    RunOptions options;
    std::shared_ptr<StopSignal> stop;
    bool allAppearances = true;
    bool scriptSwitchesMac = false;
    QString timeFormat;
};

int AppModel::failureCount() const {
    int count = 0;
    for (const auto& line : runLog_)
        if (line.contains(QStringLiteral("failed:"))) ++count;
    return count;
}

void AppModel::setRunning(bool running) {
    assign(isRunning_, running, &AppModel::isRunningChanged);
    if (!running) assign(hidesMenuBarIcon_, false, &AppModel::hidesMenuBarIconChanged);
}

QString AppModel::stampedLogLine(const QString& line) const {
    return QLatin1Char('[') + services_.clock->now().time().toString(timeOfDayFormat()) + QStringLiteral("] ") + line;
}

void AppModel::appendRunLog(const QString& line) {
    runLog_.append(line);
    emit runLogChanged();
}

bool AppModel::warningAgreed(const QString& key, const QString& title, const QString& message) {
    if (services_.defaults->boolValue(key).value_or(false)) return true;
    const auto answer = services_.alerts->warn(title, message, AppCopy::text("model.start"),
                                               AppCopy::text("model.dontWarnAboutThisAgain"));
    if (answer.proceed && answer.suppress) services_.defaults->setBool(key, true);
    return answer.proceed;
}

bool AppModel::darkMacAgreed() {
    return warningAgreed(suppressDarkMacKey, AppCopy::text("model.darkMac.title"),
                         AppCopy::text("model.darkMac.message"));
}

bool AppModel::handsOffAgreed() {
    const QString shortcut = GlobalShortcut::emergencyBreak(*services_.defaults).shownText();
    return warningAgreed(suppressHandsOffKey, AppCopy::text("model.handsOff.title"),
                         AppCopy::Model::handsOffMessage(shortcut));
}

bool AppModel::escapingPathsAgreed(const QStringList& paths) {
    QStringList bulleted;
    for (const auto& path : paths) bulleted.append(QStringLiteral("\u2022 ") + path);
    const auto answer =
        services_.alerts->warn(AppCopy::text("model.outsideAccess.title"),
                               AppCopy::Model::outsideAccessMessage(bulleted.join(QLatin1Char('\n'))),
                               AppCopy::text("model.continue"),
                               AppCopy::text("model.dontWarnAgain"));
    if (answer.proceed && answer.suppress) setDisableEscapingPathWarnings(true);
    return answer.proceed;
}

void AppModel::run(const std::optional<QString>& only) {
    // A run or pick whose warnings are showing counts as starting: a second one waits for nothing and starts not.
    if (fileURL_.isEmpty() || isRunning_ || confirming_) return;

    auto start = std::make_shared<RunStart>();
    start->file = fileURL_;
    start->text = text_;
    start->folder = scriptFolder();
    if (only) start->options.only = std::vector<std::string>{only->toStdString()};
    start->options.appearance = runAppearance_;
    start->options.switchSystemAppearance = switchMacAppearance_;
    start->allAppearances = !runAppearance_.has_value();

    const FremoFile file = FremoParser::parse(start->text.toStdString(), start->folder.toStdString()).file;
    start->scriptSwitchesMac = file.settings.switchMacAppearance;
    const bool cleanDesktop = Runner::usesCleanDesktop(file, start->options);
    const bool darkens =
        Runner::darkensMac(file, start->options, services_.ports->currentSystemAppearance());
    QStringList outside;
    for (const auto& path : Checker::escapingPaths(file, start->folder.toStdString()))
        outside.append(QString::fromStdString(path));

    {
        FlagGuard confirming(confirming_);
        const QString shortcut = GlobalShortcut::emergencyBreak(*services_.defaults).shownText();
        if (!handsOffAgreed()) return;
        if (cleanDesktop &&
            !warningAgreed(suppressCleanDesktopKey, AppCopy::text("model.cleanDesktop.title"),
                           AppCopy::Model::cleanDesktopMessage(shortcut)))
            return;
        if (darkens && !darkMacAgreed()) return;
        if (!disableEscapingPathWarnings_ && !outside.isEmpty() && !escapingPathsAgreed(outside)) return;
    }
    // The model may have changed while the warnings showed (a file closed or another one opened).
    if (fileURL_.isEmpty() || isRunning_) return;

    start->stop = std::make_shared<StopSignal>();
    start->timeFormat = timeOfDayFormat();
    stopSignal_ = start->stop;
    emit stopSignalChanged();
    setRunning(true);
    assign(hidesMenuBarIcon_, cleanDesktop, &AppModel::hidesMenuBarIconChanged);
    assign(runLog_, QStringList{}, &AppModel::runLogChanged);
    mainQueue_.queue()->post([this, start] { startRun(start); });
}

void AppModel::startRun(const std::shared_ptr<RunStart>& start) {
    auto checked = Checker::check(start->text.toStdString(), start->folder.toStdString(), *services_.fileExisting);
    if (!checked.diagnostics.empty()) {
        assign(diagnostics_, checked.diagnostics, &AppModel::diagnosticsChanged);
        setRunning(false);
        return;
    }

    // Each line is stamped when it is logged, on the runner's thread, and appended on the main thread.
    auto queue = mainQueue_.queue();
    auto clock = services_.clock;
    auto log = std::make_shared<CollectingRunnerLog>([this, queue, clock, format = start->timeFormat](
                                                         const QString& line) {
        const QString stamped = QLatin1Char('[') + clock->now().time().toString(format) + QStringLiteral("] ") + line;
        queue->post([this, stamped] { appendRunLog(stamped); });
    });
    const RunnerPorts ports = services_.ports->make(start->stop);
    const bool doNotDisturb = doNotDisturb_;
    auto engine = services_.engine;
    auto dndSwitch = services_.doNotDisturb;
    auto file = std::make_shared<FremoFile>(std::move(checked.file));

    services_.executor->run([this, queue, log, ports, doNotDisturb, engine, dndSwitch, file, start] {
        bool switchedOn = false;
        if (doNotDisturb) {
            if (auto problem = dndSwitch->set(true)) {
                log->log(AppCopy::Model::doNotDisturbProblem(*problem)
                             .toStdString(),
                         std::nullopt);
            } else {
                switchedOn = true;
                log->log(AppCopy::text("model.run.doNotDisturbOn").toStdString(), std::nullopt);
            }
        }
        RunReport report = engine->run(*file, start->options, ports, *log);
        if (switchedOn) {
            dndSwitch->set(false);
            log->log(AppCopy::text("model.run.doNotDisturbOff").toStdString(), std::nullopt);
        }
        queue->post([this, report = std::move(report), start] {
            // Another script opened during the run (or none left open) must not take on this run's failures,
            // fingerprints and new pictures: they belong to the script that was shot.
            if (fileURL_ != start->file) {
                refreshGallery();
                setRunning(false);
                return;
            }
            recordRunEnd(report, start->text, start->allAppearances,
                         start->options.switchSystemAppearance || start->scriptSwitchesMac);
        });
    });
}

void AppModel::stop() {
    if (stopSignal_) stopSignal_->stop();
    appendRunLog(AppCopy::text("model.run.stopping"));
}

void AppModel::emergencyStop() {
    if (isRunning_) stop();
    if (isPickingElement_ || pickSession_) endPickElement();
}

bool AppModel::stopAndWait(std::chrono::milliseconds limit) {
    if (!isRunning_) return true;
    stop();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto connection = QObject::connect(this, &AppModel::isRunningChanged, &loop, [this, &loop] {
        if (!isRunning_) loop.quit();
    });
    timer.start(limit);
    if (isRunning_) loop.exec();
    QObject::disconnect(connection);
    return !isRunning_;
}

}  // namespace fremo::app
