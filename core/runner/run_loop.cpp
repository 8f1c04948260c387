// The run: appearance by appearance and shot by shot, with the pointer and the desktop's appearance put back at
// the end.
#include "core/runner/runner.hpp"
#include "core/runner/runner_internal.hpp"

namespace fremo {

using namespace runner;

namespace {

constexpr double settleAfterSwitch = 2;

std::string appearanceName(Appearance appearance) { return std::string(rawValue(appearance)); }

// What the last switch or restore of the desktop's appearance changed, for the run log.
void logAppearanceNotices(const RunnerPorts& ports, RunnerLog& log) {
    try {
        for (const std::string& notice : ports.systemAppearance->takeNotices()) logLine(log, notice);
    } catch (...) {
    }
}

// Logs the nothing-to-run line and returns true when the run has nothing to do.
bool nothingToRun(const RunOptions& options, const std::vector<const Shot*>& shots,
                  const std::vector<Appearance>& unionList, const std::vector<Appearance>& narrowed,
                  RunnerLog& log) {
    const bool onlyGiven = options.only && !options.only->empty();
    if (narrowed.empty() && options.appearance && !(onlyGiven && shots.empty())) {
        std::string names;
        for (std::size_t i = 0; i < unionList.size(); ++i)
            names += (i ? " and " : "") + appearanceName(unionList[i]);
        logLine(log, "nothing to run: the file shoots " + names + " only, and the run is set to " +
                         appearanceName(*options.appearance) + " only");
        return true;
    }
    if (onlyGiven && shots.empty()) {
        std::string names;
        for (std::size_t i = 0; i < options.only->size(); ++i)
            names += (i ? " or " : "") + escapeControls((*options.only)[i]);
        logLine(log, "nothing to run: no shot is called " + names);
        return true;
    }
    return false;
}

// Shoots the shots of one appearance, each with the launch it may share with the shots around it.
void runAppearance(const FremoFile& file, Appearance appearance, const std::vector<const Shot*>& shots,
                   const RunnerPorts& ports, RunnerLog& log, RunReport& report) {
    std::shared_ptr<Launch> launch;
    try {
        for (std::size_t i = 0; i < shots.size(); ++i) {
            const Shot& shot = *shots[i];
            if (isStopped(ports)) continue;
            if (launch && !reusable(*launch, shot, file, ports)) quit(launch, ports, log);

            ShotResult result = runShot(shot, appearance, file, ports, log, launch, true);
            if (result.failure) {
                std::string line = "failed: " + *result.failure;
                if (result.failureImagePath) {
                    const std::string& path = *result.failureImagePath;
                    line += " (what the app showed: " + path.substr(path.find_last_of('/') + 1) + ")";
                }
                logLine(log, line, result.failureLine);
            }
            const bool shotFailed = result.failure.has_value();
            report.results.push_back(std::move(result));

            if (launch && (shotFailed || i + 1 == shots.size() || !reusable(*launch, *shots[i + 1], file, ports)))
                quit(launch, ports, log);
        }
    } catch (...) {
        // Nothing the shots do may end the run without its launch being quit.
    }
    quit(launch, ports, log);
}

}  // namespace

RunReport Runner::run(const FremoFile& file, const RunOptions& options, const RunnerPorts& ports, RunnerLog& log) {
    RunReport report;
    try {
        const auto shots = selectedShots(file, options);
        const auto unionList = appearanceUnion(shots, file.settings);
        std::vector<Appearance> appearances;
        for (Appearance appearance : unionList)
            if (!options.appearance || *options.appearance == appearance) appearances.push_back(appearance);
        if (nothingToRun(options, shots, unionList, appearances, log)) return report;
        if (auto note = ports.launcher->runNote()) logLine(log, *note);
        if (auto note = ports.capturer->runNote()) logLine(log, *note);

        std::optional<Point2> pointer;
        try {
            pointer = ports.ui->pointerPosition();
        } catch (...) {
        }

        const bool switchesPerAppearance = options.switchSystemAppearance || file.settings.switchMacAppearance;
        std::optional<SystemAppearanceSetting> remembered;
        try {
            if (switchesPerAppearance) {
                remembered = ports.systemAppearance->setting();
            } else if (contains(appearances, Appearance::dark) &&
                       ports.systemAppearance->current() == Appearance::light) {
                remembered = ports.systemAppearance->setting();
                logLine(log, "switching the desktop to dark for this run, so the dark shots can be dark");
                bool darkened = false;
                try {
                    ports.systemAppearance->set(Appearance::dark);
                    darkened = true;
                } catch (...) {
                    logLine(log, "failed: could not switch the desktop to dark: " + currentErrorText() +
                                     "; dark shots will look light");
                }
                logAppearanceNotices(ports, log);
                if (darkened) ports.clock->sleep(settleAfterSwitch);
            }
        } catch (...) {
        }

        try {
            for (Appearance appearance : appearances) {
                if (isStopped(ports)) continue;
                std::vector<const Shot*> appearanceShots;
                for (const Shot* shot : shots)
                    if (contains(shot->appearances(file.settings), appearance)) appearanceShots.push_back(shot);

                if (switchesPerAppearance) {
                    const std::string name = appearanceName(appearance);
                    logLine(log, "switching the desktop to " + name);
                    try {
                        ports.systemAppearance->set(appearance);
                        logAppearanceNotices(ports, log);
                    } catch (...) {
                        const std::string message =
                            "could not switch the desktop to " + name + ": " + currentErrorText();
                        logLine(log, "failed: " + message);
                        logAppearanceNotices(ports, log);
                        for (const Shot* shot : appearanceShots) {
                            ShotResult result;
                            result.shotName = shot->name;
                            result.appearance = appearance;
                            result.failure = message;
                            report.results.push_back(std::move(result));
                        }
                        continue;
                    }
                    ports.clock->sleep(settleAfterSwitch);
                }
                runAppearance(file, appearance, appearanceShots, ports, log, report);
            }
        } catch (...) {
        }

        if (remembered) {
            logLine(log, "putting the desktop's appearance back");
            try {
                ports.systemAppearance->restore(*remembered);
            } catch (...) {
            }
            logAppearanceNotices(ports, log);
        }
        if (pointer) {
            try {
                ports.ui->movePointer(*pointer);
            } catch (...) {
            }
        }
    } catch (...) {
    }
    return report;
}

}  // namespace fremo
