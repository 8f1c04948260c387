// Launches of the target application: planning one from the script, starting it, waiting for its first window,
// deciding whether a running one may serve the next shot, and quitting it.
#include "core/runner/runner_internal.hpp"

namespace fremo::runner {

namespace {

constexpr std::string_view tmpToken = "{tmp}";

std::string replacingTmp(std::string_view text, const std::string& tempDir) {
    std::string out;
    std::size_t start = 0;
    while (true) {
        std::size_t found = text.find(tmpToken, start);
        if (found == std::string_view::npos) break;
        out.append(text.substr(start, found - start));
        out += tempDir;
        start = found + tmpToken.size();
    }
    out.append(text.substr(start));
    return out;
}

bool beginsWithSlash(const std::string& text) { return !text.empty() && text.front() == '/'; }

// Whether `path` is `folder` or lies inside it (both standardised).
bool isSameOrInside(const std::string& path, const std::string& folder) {
    if (path == folder) return true;
    if (folder == "/") return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// Why a copy to this destination must not run: it would replace one of the folders the run depends on, or a
// "{tmp}" destination would leave the launch's temporary folder. None when the copy may run.
std::optional<std::string> destinationProblem(const std::string& to, const std::string& destination,
                                              const FremoFile& file, const std::string& tempDir) {
    const std::string standardised = resolvePath(destination, file.baseDirectory);
    if (to.find(tmpToken) != std::string::npos) {
        const std::string temp = resolvePath(tempDir, "/");
        if (!isSameOrInside(standardised, temp))
            return std::string("the destination must stay inside the launch's temporary folder");
    }
    const std::pair<std::string, const char*> folders[] = {
        {"/", "the root folder"},
        {resolvePath("~", file.baseDirectory), "the home folder"},
        {resolvePath(file.baseDirectory, "/"), "the script's folder"},
        {saveFolder(file), "the save folder"},
    };
    for (const auto& [folder, name] : folders)
        if (isSameOrInside(folder, standardised)) return "the destination would replace " + std::string(name);
    return std::nullopt;
}

std::string copyMessage(const std::string& from, const std::string& to, const std::string& reason) {
    return "could not copy \"" + escapeControls(from) + "\" to \"" + escapeControls(to) + "\": " + reason;
}

void removeQuietly(const RunnerPorts& ports, const std::string& path) {
    try {
        ports.temp->removeItem(path);
    } catch (...) {
    }
}

// What the launcher has to say about the launch (what the system could not do for it).
void logNotices(const RunnerPorts& ports, RunnerLog& log) {
    try {
        for (const std::string& notice : ports.launcher->takeNotices()) logLine(log, notice);
    } catch (...) {
    }
}

}  // namespace

LaunchPlan::LaunchPlan(const FremoFile& file, const Shot* shot) {
    for (const auto& copy : file.settings.copies) copies.emplace_back(copy.from, copy.to);
    arguments = file.settings.arguments;
    for (const auto& variable : file.settings.environment) environment[variable.key] = variable.value;
    if (!shot) return;
    for (const auto& step : shot->steps) {
        if (const auto* copy = step.as<Step::Copy>()) copies.emplace_back(copy->from, copy->to);
        if (const auto* argument = step.as<Step::Argument>()) arguments.push_back(argument->argument);
        if (const auto* variable = step.as<Step::Environment>())
            environment[variable->variable.key] = variable->variable.value;
    }
}

std::shared_ptr<Launch> startLaunch(const LaunchPlan& plan, const FremoFile& file, Appearance appearance,
                                    const RunnerPorts& ports, RunnerLog& log) {
    if (!file.settings.app) throw FremoRunError("no \"app\" line");

    std::string tempDir;
    try {
        tempDir = ports.temp->makeTemporaryDirectory();
    } catch (...) {
        throw FremoRunError("could not make a temporary folder: " + currentErrorText());
    }

    // Every destination is checked before the first copy replaces anything.
    std::vector<std::pair<std::string, std::string>> copies;
    for (const auto& [from, to] : plan.copies) {
        std::string destination = replacingTmp(to, tempDir);
        if (!beginsWithSlash(destination)) destination = resolvePath(destination, file.baseDirectory);
        if (auto problem = destinationProblem(to, destination, file, tempDir)) {
            removeQuietly(ports, tempDir);
            throw FremoRunError(copyMessage(from, to, *problem));
        }
        copies.emplace_back(resolvePath(from, file.baseDirectory), std::move(destination));
    }
    for (std::size_t i = 0; i < copies.size(); ++i) {
        try {
            ports.files->copyItem(copies[i].first, copies[i].second);
        } catch (...) {
            std::string reason = currentErrorText();
            removeQuietly(ports, tempDir);
            throw FremoRunError(copyMessage(plan.copies[i].first, plan.copies[i].second, reason));
        }
    }

    std::vector<std::string> arguments;
    for (const auto& argument : plan.arguments) {
        arguments.push_back(argument.key);
        for (const auto& value : argument.values) arguments.push_back(replacingTmp(value, tempDir));
    }

    std::map<std::string, std::string> environment;
    for (const auto& [name, value] : plan.environment) {
        std::string resolved = replacingTmp(value, tempDir);
        if (!beginsWithSlash(resolved)) resolved = resolvePath(resolved, file.baseDirectory);
        environment[name] = std::move(resolved);
    }

    logLine(log, "launching the app");
    LaunchedProcess process;
    try {
        process = ports.launcher->launch(resolvePath(*file.settings.app, file.baseDirectory), arguments, environment,
                                         appearance, tempDir);
    } catch (...) {
        std::string reason = currentErrorText();
        logNotices(ports, log);
        removeQuietly(ports, tempDir);
        throw FremoRunError("could not launch: " + reason);
    }
    logNotices(ports, log);

    auto launch = std::make_shared<Launch>();
    launch->process = process;
    launch->tempDir = std::move(tempDir);
    return launch;
}

void quit(std::shared_ptr<Launch>& launch, const RunnerPorts& ports, RunnerLog& log) {
    if (!launch) return;
    logLine(log, "quitting the app");
    try {
        ports.launcher->terminate(launch->process);
    } catch (...) {
    }
    removeQuietly(ports, launch->tempDir);
    launch.reset();
}

bool reusable(const Launch& launch, const Shot& shot, const FremoFile& file, const RunnerPorts& ports) {
    if (shot.restarts(file.settings) || shot.needsFreshLaunch()) return false;
    try {
        return ports.launcher->isRunning(launch.process);
    } catch (...) {
        return false;
    }
}

void noteWindow(Launch& launch, const WindowInfo& window, const RunnerPorts& ports) {
    ports.ui->movePointer(window.frame);
    launch.referenceOrigin = window.frame.origin;
    launch.hasWindow = true;
}

WindowWait awaitWindow(const Launch& launch, const RunnerPorts& ports, std::optional<double> limit,
                       const std::function<bool()>& running) {
    constexpr double pollInterval = 0.2;
    Clock& clock = *ports.clock;
    const Instant start = clock.now();
    WindowWait wait;
    wait.window = ports.windows->window(launch.process.pid, std::nullopt);
    while (!wait.window) {
        if (!running()) {
            wait.processEnded = true;
            break;
        }
        if (isStopped(ports)) break;
        if (limit && secondsBetween(start, clock.now()) >= *limit) break;
        clock.sleep(pollInterval);
        wait.window = ports.windows->window(launch.process.pid, std::nullopt);
    }
    return wait;
}

std::string quitBeforeWindowMessage(const Launch& launch, const RunnerPorts& ports) {
    std::string message = "the app quit before it showed a window";
    try {
        if (auto lines = ports.launcher->lastErrorLines(launch.process))
            message += "; it said on standard error: \"" + escapeControls(*lines) + "\"";
    } catch (...) {
    }
    return message;
}

}  // namespace fremo::runner
