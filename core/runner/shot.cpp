// One shot in one appearance: save folder, background, launch, first window, the blocks and the shot's steps,
// the failure picture, and the after-each-shot block.
#include "core/language/text.hpp"
#include "core/runner/runner_internal.hpp"

namespace fremo::runner {

namespace {

ShotResult failed(ShotResult result, std::string message, std::optional<LineNumber> line = std::nullopt) {
    result.failure = std::move(message);
    result.failureLine = line;
    return result;
}

// Waits for the launch's first window up to the limit; none when a window showed, else why the wait ended. When the
// app quit first, what the launcher can tell about it goes to the log as a note.
std::optional<std::string> awaitFirstWindow(Launch& launch, double limit, const RunnerPorts& ports, RunnerLog& log) {
    const WindowWait wait =
        awaitWindow(launch, ports, limit, [&] { return ports.launcher->isRunning(launch.process); });
    if (wait.window) {
        noteWindow(launch, *wait.window, ports);
        return std::nullopt;
    }
    if (isStopped(ports)) return std::string("stopped");
    if (!wait.processEnded) {
        std::string message = "no window appeared within " + text::doubleDescription(limit) + "s";
        if (auto cause = ports.launcher->noWindowCause(launch.process)) message += ": " + *cause;
        return message;
    }
    if (auto note = ports.launcher->endedEarlyNote(launch.process)) logLine(log, "note: " + escapeControls(*note));
    return quitBeforeWindowMessage(launch, ports);
}

// Keeps a picture of what the application showed; the path when all of it worked.
std::optional<std::string> failurePicture(const StepContext& context) {
    try {
        auto window = context.ports.windows->window(context.pid(), std::nullopt);
        if (!window) return std::nullopt;
        CapturedImage picture = context.ports.capturer->captureWindow(window->id);
        const std::string path =
            context.saveFolder + (context.saveFolder == "/" ? "" : "/") + failurePictureName(context.shotName);
        context.ports.images->write(picture, path, OutputFormat::png);
        return path;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace

ShotResult runShot(const Shot& shot, Appearance appearance, const FremoFile& file, const RunnerPorts& ports,
                   RunnerLog& log, std::shared_ptr<Launch>& launch, bool runsAfterEachShot) {
    ShotResult result;
    result.shotName = shot.name;
    result.appearance = appearance;

    logLine(log, escapeControls(shot.name) + " (" + std::string(rawValue(appearance)) + ")");
    if (auto problem = fileNameProblem(shot.name)) return failed(std::move(result), *problem);

    const std::string folder = saveFolder(file);
    try {
        ports.files->createDirectory(folder);
    } catch (...) {
    }

    if (!file.settings.app) return failed(std::move(result), "no \"app\" line");

    std::optional<Backdrop> backdrop;
    const auto [backgroundPath, backgroundLine] = shot.background(file.settings);
    if (backgroundPath) {
        try {
            backdrop = Backdrop{ports.images->load(resolvePath(*backgroundPath, file.baseDirectory)),
                                shot.placement(file.settings), shot.shadow(file.settings)};
        } catch (...) {
            return failed(std::move(result),
                          "could not read the background \"" + escapeControls(*backgroundPath) +
                              "\": " + currentErrorText(),
                          backgroundLine);
        }
    }

    bool startedHere = false;
    if (launch) {
        logLine(log, "carrying on in the running app");
    } else {
        try {
            launch = startLaunch(LaunchPlan(file, &shot), file, appearance, ports, log);
        } catch (...) {
            return failed(std::move(result), currentErrorText());
        }
        startedHere = true;
    }

    const std::shared_ptr<Launch> held = launch;  // the steps' launch, even after the block below quits it
    StepContext context(ports, log, *held);
    context.shotName = shot.name;
    context.shotAppearances = shot.appearances(file.settings);
    context.desktop = shot.desktop(file.settings);
    context.appearance = appearance;
    context.saveFolder = folder;
    context.outputFormat = file.settings.outputFormat;
    context.backdrop = std::move(backdrop);

    try {
        std::optional<WindowInfo> window;
        if (launch->hasWindow) window = ports.windows->window(launch->process.pid, std::nullopt);
        if (window) {
            noteWindow(*launch, *window, ports);
        } else {
            launch->hasWindow = false;
            if (file.settings.waitsForWindow) {
                if (auto problem = awaitFirstWindow(*launch, file.settings.waitForWindowUpTo, ports, log))
                    return failed(std::move(result), *problem);
            }
        }
    } catch (...) {
        return failed(std::move(result), currentErrorText());
    }

    struct Group {
        std::vector<const Step*> steps;
        std::optional<std::string_view> header;
        LineNumber headerLine = 0;
    };
    std::vector<Group> groups;
    auto addBlock = [&](Stage stage) {
        auto found = file.blocks.find(stage);
        if (found == file.blocks.end()) return;
        groups.push_back({actionSteps(found->second.steps), blockHeader(stage), found->second.line});
    };
    if (startedHere) addBlock(Stage::afterLaunch);
    addBlock(Stage::beforeEachShot);
    groups.push_back({actionSteps(shot.steps), std::nullopt, 0});

    for (const auto& group : groups) {
        if (group.steps.empty()) continue;
        if (group.header) logLine(log, std::string(*group.header), group.headerLine);
        for (const Step* step : group.steps) {
            if (isStopped(ports)) {
                result.savedFiles = context.savedFiles;
                return failed(std::move(result), "stopped");
            }
            try {
                runStep(*step, context);
            } catch (...) {
                std::string message = currentErrorText();
                result.savedFiles = context.savedFiles;
                if (isStopped(ports)) return failed(std::move(result), "stopped");
                result.failureImagePath = failurePicture(context);
                return failed(std::move(result), std::move(message), step->line());
            }
        }
    }

    if (runsAfterEachShot) {
        auto found = file.blocks.find(Stage::afterEachShot);
        auto steps = found == file.blocks.end() ? std::vector<const Step*>{} : actionSteps(found->second.steps);
        if (!steps.empty() && !isStopped(ports)) {
            logLine(log, std::string(*blockHeader(Stage::afterEachShot)), found->second.line);
            for (const Step* step : steps) {
                try {
                    runStep(*step, context);
                } catch (...) {
                    std::string message = currentErrorText();
                    if (!isStopped(ports)) {
                        std::string note =
                            "after each shot, line " + std::to_string(step->line()) + ": " + message;
                        context.notices.push_back(note);
                        logLine(log, "note: " + note, step->line());
                    }
                    quit(launch, ports, log);
                    break;
                }
            }
        }
    }

    result.savedFiles = std::move(context.savedFiles);
    result.notices = std::move(context.notices);
    return result;
}

}  // namespace fremo::runner
