// Programs measured from outside, as a user meets them on the test desktop: keys pressed through XTest, the screen
// watched through X damage and read back, and how busy a program's main thread is (tests/journeys/outside_view.hpp),
// files on disk watched through inotify. Fremo and the programs it is compared with are measured the same way.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "bench/support/machine.hpp"
#include "tests/journeys/outside_view.hpp"

namespace fremo::journeys {
class JourneyUser;
}

namespace fremo::bench {

using Clock = std::chrono::steady_clock;
// The programs and the screen as another client sees them (tests/journeys/outside_view.hpp).
using journeys::Box;
using journeys::IdleWatcher;
using journeys::mainThreadTime;
using journeys::Pixels;
using journeys::Screen;
using journeys::Shown;
using journeys::waitUntilIdle;

double milliseconds(Clock::duration duration);

// Figures of one measure, in milliseconds.
struct Sample {
    std::vector<double> values;
    void add(double value) { values.push_back(value); }
    double median() const;
    double p95() const;
    double min() const;
    double max() const;
    bool empty() const { return values.empty(); }
};

// A program started with an environment of its own (added to this process's), ended (SIGTERM, then SIGKILL) when
// the object goes; its output goes to a file.
class Program {
public:
    Program(const std::string& executable, const std::vector<std::string>& arguments,
            const std::map<std::string, std::string>& environment = {}, const std::string& outputFile = "/dev/null");
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    pid_t pid() const { return pid_; }
    Clock::time_point started() const { return started_; }
    bool running();

private:
    pid_t pid_ = 0;
    Clock::time_point started_;
    bool ended_ = false;
};

// A fresh home for one start of a program: HOME and the XDG folders in a temporary folder of their own, removed
// when the object goes.
class FreshHome {
public:
    FreshHome();
    ~FreshHome();
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;
    const std::string& path() const { return path_; }
    std::map<std::string, std::string> environment() const;

private:
    std::string path_;
};

// Whether the benchmark cannot run here (the screen cannot be watched, or the test desktop is missing): then says
// why, as "<benchmark>: <why>. Skipped.", and the benchmark ends without a figure.
bool skippedHere(const char* benchmark);

// Watches a folder for a file of that name being written (closed after writing, or renamed into place).
class FileWrites {
public:
    FileWrites(const std::string& folder, const std::string& name);
    ~FileWrites();
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;
    int descriptor() const { return descriptor_; }
    // Reads what arrived; the time of the first write of the file among it, or none.
    std::optional<Clock::time_point> handle();

private:
    int descriptor_ = -1;
    std::string name_;
};

// Waits on the screen and on file writes together until `done` holds or the deadline passes; each arrival is
// handed to the callbacks first. False when the deadline passed.
bool waitFor(Screen& screen, FileWrites* writes, const std::function<void(unsigned long, Clock::time_point)>& onDamage,
             const std::function<void(Clock::time_point)>& onWrite, const std::function<bool()>& done,
             Clock::time_point deadline);

// ---- Starts ------------------------------------------------------------------------------------------------------

// How a start is watched once its window is drawn: how long its main thread is given to go idle, and whether a start
// that did not go idle within that time fails the measurement (the figure measured cannot be taken) or is counted
// as not idle (some programs keep working long after they are drawn, or animate while shown). A start that need not
// go idle may also end its watch once its window has not changed for `calm`.
struct IdleWatch {
    std::chrono::seconds limit;
    bool required = false;
    std::optional<std::chrono::seconds> calm = std::nullopt;
};

// The starts of one program, each from its start to:
// - content: its main window first showed its content (24 or more distinct colours);
// - settled: the last change of the window larger than 400 pixels, until the main thread went idle (or the watch
//   ended);
// - idle: its main thread idle; a start not idle within the watch has no idle figure, it is counted.
// Beside them, from its first frame on screen (its window become viewable) to its content (none when that frame had
// it) and to the window settled (0 when that frame was the settled window); a start whose first frame had no
// content yet (a flat fill, a bare frame) is counted too.
struct Starts {
    Sample content, settled, idle, frameToContent, frameToSettled;
    std::size_t notIdle = 0, blankFirstFrames = 0;
    // The idle figures, with each start not idle within the watch counted as the watch's length: the median of
    // these is at most the true one.
    Sample idleAtLeast(const IdleWatch& watch) const;
};

// Measures the start of a process begun at `started`: waits up to 120 s for its window to come on screen, looks at
// it at once (its first frame), then after each drawing into it while the main thread is watched. False, saying
// why, when no window came or it showed no content, or when the watch requires an idle figure and the main thread
// did not go idle within it.
bool measureStart(Screen& screen, const std::string& name, pid_t pid, Clock::time_point started,
                  const IdleWatch& watch, Starts& starts);

// Starts Fremo as the user, whose project is prepared, with `extra` in its environment, and measures the start; when
// it fails, Fremo's output is shown.
bool startFremo(journeys::JourneyUser& user, const IdleWatch& watch, Starts& starts,
                const std::map<std::string, std::string>& extra = {});

// Starts a program with a fresh home of its own, as it starts for a new user, and measures the start; when it
// fails, the program's output is shown.
bool startProgram(const std::string& name, const std::string& executable, const std::vector<std::string>& arguments,
                  const IdleWatch& watch, Starts& starts);

// Prints the figure lines of the starts: content (with its range), the first frame to content, settled and idle (with
// how many starts were not idle within the watch), and how many first frames had no content.
void reportStarts(const std::string& name, const Starts& starts, const IdleWatch& watch);

// Prints one round's figures of Fremo and of the programs it is compared with (the last figure of each), with
// Fremo's divided by each of theirs: "round 3, settled: Fremo 812 ms, gnome-text-editor 790 ms (1.03)".
void reportRound(int round, const std::string& measure, const Sample& fremo,
                 const std::vector<std::pair<std::string, const Sample*>>& peers);

// Prints Fremo's median divided by a peer's.
void reportRatio(const std::string& measure, const Sample& fremo, const std::string& peer, const Sample& theirs);

// Prints a figure line: its name, median and 95th percentile in ms, and the target when there is one.
void report(const std::string& name, const Sample& sample, std::optional<double> medianTarget = std::nullopt,
            std::optional<double> p95Target = std::nullopt);

}  // namespace fremo::bench
