// The runner's internal pieces, shared by its source files: planning and picture names, launches, shots,
// steps. Nothing here is part of the runner's public interface.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/language/model.hpp"
#include "core/runner/ports/ports.hpp"
#include "core/runner/run_values.hpp"

namespace fremo::runner {

// ---- Texts -----------------------------------------------------------------------------------------------------

// Control characters written visibly, so that an embedded text keeps a log line one line: "\n", "\r", "\t",
// any other as "\u{1B}".
std::string escapeControls(std::string_view text);

// The text of the exception being handled (call inside a catch block): its message, control characters
// escaped; "unknown error" for anything that is not a std::exception.
std::string currentErrorText();

// A double written as a whole number truncated toward zero; a value that is not finite or does not fit a
// 64-bit integer is written as the platform writes the truncated double ("inf", "nan", "1e+20").
std::string truncatedText(double value);

// The labels in ascending text order (code points after canonical composition), repeats kept.
std::vector<std::string> sortedLabels(std::vector<std::string> labels);

// ---- Planning and picture names --------------------------------------------------------------------------------

// Whether the options select the shot: no `only`, an empty `only`, or a name beginning with one entry.
bool selects(const RunOptions& options, const Shot& shot);
std::vector<const Shot*> selectedShots(const FremoFile& file, const RunOptions& options);

// The union of the shots' appearance lists, light before dark.
std::vector<Appearance> appearanceUnion(const std::vector<const Shot*>& shots, const FremoSettings& settings);

bool contains(const std::vector<Appearance>& list, Appearance appearance);

// Why a shot's name cannot name a picture file (empty, ".", "..", a "/", NUL or a control character); none
// when it can.
std::optional<std::string> fileNameProblem(const std::string& shotName);

// The picture of a capture of the shot in that appearance: "<name>[-light|-dark].<extension>", the suffix only
// when the shot's own appearance list has two or more entries.
std::string pictureFileName(const std::string& shotName, const std::vector<Appearance>& shotAppearances,
                            Appearance appearance, OutputFormat format);
// "<name>.failure.png".
std::string failurePictureName(const std::string& shotName);
// The project's save folder, resolved against the script's folder.
std::string saveFolder(const FremoFile& file);

// ---- Guarded port calls ----------------------------------------------------------------------------------------

// The stop signal of the ports; a run without one is never stopped.
bool isStopped(const RunnerPorts& ports);

// A log line; a log that throws loses the line, never the run.
void logLine(RunnerLog& log, const std::string& message, std::optional<LineNumber> line = std::nullopt);

// ---- Launches --------------------------------------------------------------------------------------------------

struct LaunchPlan {
    std::vector<std::pair<std::string, std::string>> copies;  // (from, to), as written
    std::vector<Argument> arguments;
    std::map<std::string, std::string> environment;

    LaunchPlan(const FremoFile& file, const Shot* shot);
};

struct Launch {
    LaunchedProcess process;
    std::string tempDir;
    Point2 referenceOrigin;
    bool hasWindow = false;
    std::optional<Size2> requestedSize;
};

// Starts a launch; throws FremoRunError with the message of the first thing that failed, leaving nothing
// behind (no process, no temporary folder).
std::shared_ptr<Launch> startLaunch(const LaunchPlan& plan, const FremoFile& file, Appearance appearance,
                                    const RunnerPorts& ports, RunnerLog& log);

// Ends the launch (if any): "quitting the app", terminate, temporary folder removed, variable emptied.
void quit(std::shared_ptr<Launch>& launch, const RunnerPorts& ports, RunnerLog& log);

// Whether the running launch may serve the shot.
bool reusable(const Launch& launch, const Shot& shot, const FremoFile& file, const RunnerPorts& ports);

// A window of the launch has been found: the pointer is parked away from it, its top-left corner becomes the
// reference origin and the launch has seen a window.
void noteWindow(Launch& launch, const WindowInfo& window, const RunnerPorts& ports);

// The end of a wait for the launch's first window: the window, or none with the reason the wait gave up.
struct WindowWait {
    std::optional<WindowInfo> window;
    bool processEnded = false;  // otherwise the stop signal was set or the limit passed
};

// Asks for the launch's window (without a title) until one shows, every 0.2 seconds; gives up when `running`
// says the process ended, when the stop signal is set, or once `limit` seconds have passed (never without one).
WindowWait awaitWindow(const Launch& launch, const RunnerPorts& ports, std::optional<double> limit,
                       const std::function<bool()>& running);

// The failure of a launch that ended before it showed a window: "the app quit before it showed a window", followed
// by the last lines it wrote on standard error when the launcher kept any.
std::string quitBeforeWindowMessage(const Launch& launch, const RunnerPorts& ports);

// ---- Shots and steps -------------------------------------------------------------------------------------------

struct Backdrop {
    CapturedImage image;
    Placement placement;
    bool shadow = true;
};

// What a step runs with: owned by the shot (or pick) that runs it.
struct StepContext {
    StepContext(const RunnerPorts& ports, RunnerLog& log, Launch& launch) : ports(ports), log(log), launch(launch) {}

    const RunnerPorts& ports;
    RunnerLog& log;
    Launch& launch;
    std::string shotName;
    std::vector<Appearance> shotAppearances;
    Desktop desktop = Desktop::asIs;
    Appearance appearance = Appearance::light;
    std::string saveFolder;
    OutputFormat outputFormat = OutputFormat::png;
    std::optional<Backdrop> backdrop;
    std::vector<std::string> notices;
    std::vector<std::string> savedFiles;

    std::int32_t pid() const { return launch.process.pid; }
};

// Runs one step; a failure throws (a FremoRunError with the step's message, or the port's own error).
void runStep(const Step& step, StepContext& context);

// The run-log line of a step.
std::string describe(const Step& step);

// Shoots one shot in one appearance with the caller's launch variable; never throws.
ShotResult runShot(const Shot& shot, Appearance appearance, const FremoFile& file, const RunnerPorts& ports,
                   RunnerLog& log, std::shared_ptr<Launch>& launch, bool runsAfterEachShot);

// The steps of a shot or block without its setting steps.
std::vector<const Step*> actionSteps(const std::vector<Step>& steps);

}  // namespace fremo::runner
