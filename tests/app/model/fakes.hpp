// Fakes of the model's services: scripted answers, recorded calls.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FremoApp/model/path_watcher.hpp"
#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

class FakeClock final : public AppClock {
public:
    QDateTime wall = QDateTime(QDate(2026, 1, 2), QTime(9, 30, 0));
    std::chrono::steady_clock::time_point monotonic{};
    QDateTime now() const override { return wall; }
    // True: the monotonic time is the real one, for tests where another program takes real time.
    bool followsRealTime = false;
    std::chrono::steady_clock::time_point monotonicNow() const override {
        return followsRealTime ? std::chrono::steady_clock::now() : monotonic;
    }
    void advance(std::chrono::milliseconds by) {
        monotonic += by;
        wall = wall.addMSecs(by.count());
    }
};

class FakeAlerts final : public Alerts {
public:
    struct Shown {
        QString title, message, continueTitle, suppressTitle;
    };
    std::deque<Answer> answers;  // taken in order; an empty queue answers "go on"
    std::vector<Shown> shown;
    std::vector<std::pair<QString, QString>> errors;
    int beeps = 0;

    Answer warn(const QString& title, const QString& message, const QString& continueTitle,
                const QString& suppressTitle) override {
        shown.push_back({title, message, continueTitle, suppressTitle});
        if (answers.empty()) return {true, false};
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::function<void()> whileShowingError;  // runs while an error is up, as the loop turns under its alert
    void showError(const QString& message, const QString& detail) override {
        errors.emplace_back(message, detail);
        if (whileShowingError) whileShowingError();
    }
    bool confirm(const QString& title, const QString& message, const QString& continueTitle) override {
        return warn(title, message, continueTitle, QString()).proceed;
    }
    struct Asked {
        QString title, message;
        QStringList answers;
    };
    // Answers to questions, taken in order; an empty queue gives the last answer (the one that changes nothing).
    std::deque<int> choices;
    std::vector<Asked> asked;
    std::function<void()> whileAsking;  // runs while a question is up, before it is answered
    int choose(const QString& title, const QString& message, const QStringList& answers) override {
        asked.push_back({title, message, answers});
        if (whileAsking) whileAsking();
        if (choices.empty()) return int(answers.size()) - 1;
        const int choice = choices.front();
        choices.pop_front();
        return choice;
    }
    void beep() override { ++beeps; }
};

class FakePermissionProbe final : public PermissionProbe {
public:
    bool trusted = true, capture = true;
    std::deque<Automation> automationAnswers;  // taken in order; the last one repeats
    Automation lastAutomation = Automation::granted;
    int launches = 0, prompts = 0, captureRequests = 0;

    bool accessibilityTrusted(bool prompt) override {
        if (prompt) ++prompts;
        return trusted;
    }
    bool screenCaptureAllowed() override { return capture; }
    bool requestScreenCapture() override {
        ++captureRequests;
        return capture;
    }
    Automation automation(bool) override {
        if (!automationAnswers.empty()) {
            lastAutomation = automationAnswers.front();
            automationAnswers.pop_front();
        }
        return lastAutomation;
    }
    bool launchAppearanceService() override {
        ++launches;
        return true;
    }
};

class FakeWorkspace final : public Workspace {
public:
    std::vector<QUrl> opened;
    std::vector<QString> revealed, trashed;
    std::function<std::optional<QString>(const QString&)> trashAnswer;  // empty: moves the file away

    bool open(const QUrl& url) override {
        opened.push_back(url);
        return true;
    }
    void reveal(const QString& path) override { revealed.push_back(path); }
    std::optional<QString> moveToTrash(const QString& path) override {
        trashed.push_back(path);
        if (trashAnswer) return trashAnswer(path);
        QFile::remove(path);
        return std::nullopt;
    }
};

class FakeDoNotDisturb final : public DoNotDisturbSwitch {
public:
    std::vector<bool> calls;
    std::optional<QString> onAnswer, offAnswer;
    std::optional<QString> set(bool on) override {
        calls.push_back(on);
        return on ? onAnswer : offAnswer;
    }
};

class FakeFileExisting final : public FileExisting {
public:
    bool exists(const std::string& path) const override { return QFileInfo::exists(QString::fromStdString(path)); }
    bool isFile(const std::string& path) const override {
        const QFileInfo info(QString::fromStdString(path));
        return info.exists() && !info.isDir();
    }
};

// Runs work at once on the calling thread.
class InlineExecutor final : public Executor {
public:
    void run(std::function<void()> work) override { work(); }
};

// What an earlier Fremo left behind, as the tests set it; counts how often each part was asked for.
class FakeLeftovers final : public Leftovers {
public:
    PutRight appearance;
    PutRight launches;
    int appearanceCalls = 0;
    int launchCalls = 0;
    PutRight putBackAppearance() override {
        ++appearanceCalls;
        return appearance;
    }
    PutRight endLaunches() override {
        ++launchCalls;
        return launches;
    }
};

struct FakeServices {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakeAlerts> alerts = std::make_shared<FakeAlerts>();
    std::shared_ptr<FakePermissionProbe> permissions = std::make_shared<FakePermissionProbe>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<FakeDoNotDisturb> doNotDisturb = std::make_shared<FakeDoNotDisturb>();
    std::shared_ptr<Executor> executor = std::make_shared<InlineExecutor>();
    // Set by the tests that run or pick.
    std::shared_ptr<PortsFactory> ports;
    std::shared_ptr<RunEngine> engine;
    std::shared_ptr<Leftovers> leftovers;
    // None: each save is made at once, on the thread that asks for it.
    std::shared_ptr<ScriptWriter> scriptWriter;
    // None: the disk as it is.
    std::shared_ptr<FileExisting> fileExisting;
    // None: the system's inotify instances.
    std::shared_ptr<WatchInstances> watchInstances;

    AppServices services(std::shared_ptr<plat::Preferences> preferences, const std::string& bundleId,
                         const QString& home, const QStringList& arguments) const {
        AppServices s;
        s.defaults = std::make_shared<UserDefaults>(std::move(preferences), bundleId);
        s.bundle.bundleIdentifier = QString::fromStdString(bundleId);
        s.clock = clock;
        s.alerts = alerts;
        s.permissions = permissions;
        s.workspace = workspace;
        s.ports = ports;
        s.engine = engine;
        s.doNotDisturb = doNotDisturb;
        s.fileExisting = fileExisting ? fileExisting : std::make_shared<FakeFileExisting>();
        s.executor = executor;
        s.leftovers = leftovers;
        s.scriptWriter = scriptWriter;
        s.watchInstances = watchInstances;
        s.applicationSupportFolder = QDir(home).filePath(QStringLiteral("share"));
        s.arguments = arguments;
        s.currentFolder = home;
        return s;
    }
};

}  // namespace fremo::app

// ---- Runs and picks --------------------------------------------------------------------------------------------

namespace fremo::app {

// Runs work on a thread of its own, as the live pool does; joins every thread when it goes away.
class ThreadExecutor final : public Executor {
public:
    ~ThreadExecutor() override {
        for (auto& thread : threads) thread.join();
    }
    void run(std::function<void()> work) override { threads.emplace_back(std::move(work)); }
    std::vector<std::thread> threads;
};

// A gate a fake engine waits at until the test opens it (or the run's stop signal is set).
class Latch {
public:
    void open() {
        std::lock_guard<std::mutex> guard(mutex_);
        opened_ = true;
        changed_.notify_all();
    }
    // Waits until opened or `stop` is set; true when opened.
    bool wait(const std::shared_ptr<StopSignal>& stop) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!opened_) {
            if (stop && stop->isStopped()) return false;
            changed_.wait_for(lock, std::chrono::milliseconds(5));
        }
        return true;
    }
    void reached() {
        std::lock_guard<std::mutex> guard(mutex_);
        reached_ = true;
        changed_.notify_all();
    }
    bool waitReached(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return reached_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool opened_ = false;
    bool reached_ = false;
};

// Builds ports that do nothing (the fake engine never calls them) and counts how often.
class FakePortsFactory final : public PortsFactory {
public:
    std::atomic<int> made{0};
    std::vector<std::shared_ptr<StopSignal>> stops;
    Appearance systemAppearance = Appearance::light;
    RunnerPorts make(std::shared_ptr<StopSignal> stop) override {
        ++made;
        stops.push_back(stop);
        RunnerPorts ports;
        ports.stop = std::move(stop);
        return ports;
    }
    Appearance currentSystemAppearance() override { return systemAppearance; }
};

// The runner's operations, scripted: log lines, a report, and optionally a latch held until the test opens it.
class FakeRunEngine final : public RunEngine {
public:
    struct Line {
        std::string message;
        std::optional<LineNumber> line;
    };
    std::vector<Line> lines;
    RunReport report;
    std::shared_ptr<Latch> latch;  // none: return at once
    std::atomic<int> runs{0};
    std::optional<RunOptions> lastOptions;
    std::optional<FremoFile> lastFile;
    std::function<void()> onRun;  // called on the run's thread, before logging

    PickSession session;
    AreaPick area;
    std::atomic<int> picks{0};
    std::atomic<int> ended{0};
    std::optional<std::string> lastShot;
    std::shared_ptr<Latch> refreshLatch;

    RunReport run(const FremoFile& file, const RunOptions& options, const RunnerPorts& ports,
                  RunnerLog& log) override {
        ++runs;
        lastOptions = options;
        lastFile = file;
        if (onRun) onRun();
        for (const auto& line : lines) log.log(line.message, line.line);
        if (latch) {
            latch->reached();
            if (!latch->wait(ports.stop)) {
                log.log("failed: stopped", std::nullopt);
                return {};
            }
        }
        return report;
    }
    PickSession pickLabels(const FremoFile& file, const RunnerPorts& ports) override {
        return pick(file, ports);
    }
    PickSession launchForSizing(const FremoFile& file, const RunnerPorts& ports) override {
        return pick(file, ports);
    }
    AreaPick pickArea(const FremoFile&, const std::string& shot, const RunnerPorts& ports) override {
        ++picks;
        lastShot = shot;
        if (latch) {
            latch->reached();
            latch->wait(ports.stop);
        }
        return area;
    }

private:
    PickSession pick(const FremoFile&, const RunnerPorts& ports) {
        ++picks;
        if (latch) {
            latch->reached();
            latch->wait(ports.stop);
        }
        PickSession made = session;
        made.onEnd = [this] { ++ended; };
        if (session.onRefresh) {
            auto refresh = session.onRefresh;
            auto gate = refreshLatch;
            made.onRefresh = [refresh, gate] {
                if (gate) {
                    gate->reached();
                    gate->wait(nullptr);
                }
                return refresh();
            };
        }
        return made;
    }
};

}  // namespace fremo::app
