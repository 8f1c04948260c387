// The pick sessions: launches that stay up for the pick tools (labels, window size), and the area pick.
#include <algorithm>
#include <atomic>

#include "core/language/text.hpp"
#include "core/runner/runner.hpp"
#include "core/runner/runner_internal.hpp"

namespace fremo {

using namespace runner;

namespace {

constexpr double settle = 0.3;

// A pick launch and what its session's closures need. Ending it is done once; afterwards the session reports
// the application as gone without asking the ports about a process that no longer belongs to it.
struct PickLaunch {
    RunnerPorts ports;
    std::shared_ptr<Launch> launch;
    std::atomic<bool> ended{false};

    void end() {
        if (ended.exchange(true)) return;
        try {
            ports.launcher->terminate(launch->process);
        } catch (...) {
        }
        try {
            ports.temp->removeItem(launch->tempDir);
        } catch (...) {
        }
    }

    bool running() {
        if (ended) return false;
        try {
            return ports.launcher->isRunning(launch->process);
        } catch (...) {
            return false;
        }
    }

    PickedLabels refresh() {
        if (!running()) return {{}, std::string("the app has quit")};
        std::vector<std::string> labels;
        try {
            labels = ports.ui->allLabels(launch->process.pid);
        } catch (...) {
        }
        labels = sortedLabels(std::move(labels));
        std::vector<std::string> unique;
        std::string previousKey;
        for (auto& label : labels) {
            std::string key = text::isAscii(label) ? label : text::nfc(label);
            if (!unique.empty() && key == previousKey) continue;
            previousKey = std::move(key);
            unique.push_back(std::move(label));
        }
        if (unique.empty()) return {{}, std::string("no labels found")};
        return {std::move(unique), std::nullopt};
    }

    std::optional<Size2> windowSize() {
        if (!running()) return std::nullopt;
        try {
            if (auto window = ports.windows->window(launch->process.pid, std::nullopt)) return window->frame.size;
        } catch (...) {
        }
        return std::nullopt;
    }
};

Appearance pickAppearance(const FremoFile& file) {
    const auto& list = file.settings.appearances;
    if (list.empty() || contains(list, Appearance::light)) return Appearance::light;
    return list.front();
}

PickSession failedSession(std::string failure) { return PickSession{{{}, std::move(failure)}, {}, {}, {}}; }

// Starts the pick launch; the failure message when it could not start.
std::variant<std::shared_ptr<PickLaunch>, std::string> startPick(const FremoFile& file, const RunnerPorts& ports) {
    SilentRunnerLog silent;
    try {
        auto pick = std::make_shared<PickLaunch>();
        pick->ports = ports;
        pick->launch = startLaunch(LaunchPlan(file, nullptr), file, pickAppearance(file), ports, silent);
        return pick;
    } catch (...) {
        return currentErrorText();
    }
}

PickSession liveSession(const std::shared_ptr<PickLaunch>& pick, PickedLabels result, bool refreshes) {
    PickSession session;
    session.result = std::move(result);
    session.onEnd = [pick] { pick->end(); };
    if (refreshes) session.onRefresh = [pick] { return pick->refresh(); };
    session.onWindowSize = [pick] { return pick->windowSize(); };
    return session;
}

}  // namespace

PickSession Runner::pickLabels(const FremoFile& file, const RunnerPorts& ports) {
    auto started = startPick(file, ports);
    if (auto* failure = std::get_if<std::string>(&started)) return failedSession(*failure);
    auto pick = std::get<std::shared_ptr<PickLaunch>>(started);
    Launch& launch = *pick->launch;

    try {
        const WindowWait wait = awaitWindow(launch, ports, std::nullopt, [&] { return pick->running(); });
        if (!wait.window) {
            // What the app said is asked before the launch ends, which lets go of it.
            std::string message = isStopped(ports) ? "stopped" : quitBeforeWindowMessage(launch, ports);
            pick->end();
            return failedSession(std::move(message));
        }
        // The window counts as seen, so that the steps below leave the pointer where the user has it.
        launch.referenceOrigin = wait.window->frame.origin;
        launch.hasWindow = true;
    } catch (...) {
        std::string message = currentErrorText();
        pick->end();
        return failedSession(std::move(message));
    }

    SilentRunnerLog silent;
    StepContext context(ports, silent, launch);
    context.shotAppearances = file.settings.appearances;
    context.desktop = file.settings.desktop;
    context.appearance = pickAppearance(file);
    context.saveFolder = saveFolder(file);
    context.outputFormat = file.settings.outputFormat;
    for (Stage stage : {Stage::afterLaunch, Stage::beforeEachShot}) {
        for (const Step* step : actionSteps(file.steps(stage))) {
            try {
                runStep(*step, context);
            } catch (...) {
                std::string message = currentErrorText();
                pick->end();
                return failedSession(std::string(*blockHeader(stage)) + ", line " + std::to_string(step->line()) +
                                     ": " + message);
            }
        }
    }

    try {
        ports.clock->sleep(settle);
    } catch (...) {
    }
    return liveSession(pick, pick->refresh(), true);
}

PickSession Runner::launchForSizing(const FremoFile& file, const RunnerPorts& ports) {
    auto started = startPick(file, ports);
    if (auto* failure = std::get_if<std::string>(&started)) return failedSession(*failure);
    return liveSession(std::get<std::shared_ptr<PickLaunch>>(started), {}, false);
}

AreaPick Runner::pickArea(const FremoFile& file, const std::string& shotName, const RunnerPorts& ports) {
    AreaPick pick;
    const Shot* found = nullptr;
    for (const auto& shot : file.shots) {
        if (text::canonicallyEqual(shot.name, shotName)) {
            found = &shot;
            break;
        }
    }
    if (!found) {
        pick.failure = "no shot named \"" + escapeControls(shotName) + "\"";
        return pick;
    }

    std::optional<std::size_t> captureIndex;
    std::optional<std::string> title;
    for (std::size_t i = 0; i < found->steps.size(); ++i) {
        const auto* capture = found->steps[i].as<Step::Capture>();
        if (!capture) continue;
        if (const auto* window = std::get_if<Capture::Window>(&capture->capture.subject)) {
            captureIndex = i;
            title = window->title;
            break;
        }
    }

    Shot shortened;
    shortened.name = found->name;
    shortened.line = found->line;
    for (std::size_t i = 0; i < found->steps.size(); ++i)
        if (!captureIndex || i < *captureIndex || found->steps[i].isSetting())
            shortened.steps.push_back(found->steps[i]);

    const auto appearances = found->appearances(file.settings);
    const Appearance appearance = appearances.empty() ? Appearance::light : appearances.front();

    SilentRunnerLog silent;
    std::shared_ptr<Launch> launch;
    ShotResult result = runShot(shortened, appearance, file, ports, silent, launch, false);
    if (result.failure) {
        pick.failure = result.failureLine ? "line " + std::to_string(*result.failureLine) + ": " + *result.failure
                                          : *result.failure;
        quit(launch, ports, silent);
        return pick;
    }
    if (!launch) {
        pick.failure = "no window to pick an area of";
        return pick;
    }

    try {
        auto window = ports.windows->window(launch->process.pid, title);
        if (!window) {
            pick.failure = "no window to pick an area of";
        } else {
            ports.ui->movePointer(window->frame);
            ports.clock->sleep(settle);
            try {
                pick.screen = ports.capturer->captureFullScreen(launch->referenceOrigin, launch->process.pid,
                                                                found->desktop(file.settings));
                pick.referenceOrigin = launch->referenceOrigin;
                pick.windowFrame = window->frame;
            } catch (...) {
                pick.failure = "could not capture the screen: " + currentErrorText();
            }
        }
    } catch (...) {
        pick.failure = currentErrorText();
    }
    quit(launch, ports, silent);
    return pick;
}

}  // namespace fremo
