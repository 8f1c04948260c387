// The shot runner: executes a parsed script against the ports, appearance by appearance and shot by shot, and
// serves the pick tools. Every operation runs on the caller's thread and blocks it; none of them throws.
#pragma once

#include <string>
#include <vector>

#include "core/language/model.hpp"
#include "core/runner/ports/ports.hpp"
#include "core/runner/run_values.hpp"

namespace fremo {

class Runner {
public:
    Runner() = delete;

    // Shoots the selected shots and returns one result per shot and appearance that ran. Remembers the pointer
    // and, when it switches the Mac's appearance, the Mac's setting, and puts both back at the end. When there
    // is nothing to run it logs one line and returns an empty report without touching any port.
    static RunReport run(const FremoFile& file, const RunOptions& options, const RunnerPorts& ports,
                         RunnerLog& log);

    // Launches the application the way a run would, waits for its first window without a limit, runs the
    // startup and before-each-shot blocks, and returns the labels the application shows, with a refresh and a
    // window-size query. The session keeps the application running until `end()`.
    static PickSession pickLabels(const FremoFile& file, const RunnerPorts& ports);

    // Launches the application and returns at once a session whose window-size query reports the live size
    // of its window.
    static PickSession launchForSizing(const FremoFile& file, const RunnerPorts& ports);

    // Runs the named shot up to its first window capture and returns a picture of the display with the point
    // the capture area is measured from. Leaves no application running.
    static AreaPick pickArea(const FremoFile& file, const std::string& shotName, const RunnerPorts& ports);

    // Whether the run will turn a light Mac dark for its dark shots (`current` is the Mac's appearance now).
    static bool darkensMac(const FremoFile& file, const RunOptions& options, Appearance current);

    // Whether a selected shot captures with a clean desktop.
    static bool usesCleanDesktop(const FremoFile& file, const RunOptions& options);

    // Every picture the script writes: shot by shot in file order, appearance by appearance of the shot's
    // list, one entry per capture step.
    static std::vector<ExpectedPicture> expectedPictures(const FremoFile& file);
};

}  // namespace fremo
