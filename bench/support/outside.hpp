// Programs measured from outside, as a user meets them on the test desktop: keys pressed through XTest, the screen
// watched through X damage and read back, files on disk watched through inotify, and how busy a program's main
// thread is read from the kernel. Fremo and the programs it is compared with are measured the same way.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "bench/support/machine.hpp"

namespace fremo::journeys {
class JourneyUser;
}

namespace fremo::bench {

using Clock = std::chrono::steady_clock;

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

// The time the main thread of a process has run, from the kernel's scheduler statistics; none once it is gone.
std::optional<std::chrono::nanoseconds> mainThreadTime(pid_t pid);

// Tells from readings taken every few milliseconds whether the main thread of a process is idle: it ran less than
// `busy` within `quiet`, and did no work (a reading 2 ms or more after the last one) for `quiet`.
class IdleWatcher {
public:
    explicit IdleWatcher(pid_t pid, std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                         std::chrono::milliseconds busy = std::chrono::milliseconds(10));
    // Takes a reading: when the thread is idle, when that quiet stretch began (when it last finished its work).
    std::optional<Clock::time_point> read();
    // Whether the process is gone (it can never become idle then).
    bool gone() const { return gone_; }

private:
    struct Reading {
        Clock::time_point at;
        std::chrono::nanoseconds ran;
    };
    pid_t pid_;
    std::chrono::milliseconds quiet_, busy_;
    // The readings of the last `quiet`, and the one just before it, which the stretch is counted from.
    std::deque<Reading> readings_;
    Clock::time_point lastWork_;
    bool gone_ = false;
};

// Waits until the main thread of the process is idle (see IdleWatcher). Returns when that quiet stretch began, or
// none when it never came before `limit` passed.
std::optional<Clock::time_point> waitUntilIdle(pid_t pid, std::chrono::milliseconds limit,
                                               std::chrono::milliseconds quiet = std::chrono::milliseconds(300),
                                               std::chrono::milliseconds busy = std::chrono::milliseconds(10));

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// A copy of a part of the screen.
struct Pixels {
    Box box;
    std::vector<std::uint32_t> data;
    // How many pixels differ from another copy of the same part (every pixel, when the parts differ in size).
    int differences(const Pixels& other) const;
    // How many distinct colours the pixels have, counted up to `atMost`.
    int colours(int atMost) const;
};

// A window as it first came on screen: when, and a copy of it taken at that moment.
struct Shown {
    unsigned long window = 0;
    Clock::time_point at;
    Pixels pixels;
};

// One connection to the X server of the test desktop. It sees windows as they are made, copies each from the screen
// the moment it becomes viewable (before the program has had a chance to draw into it after its map), remembers when
// each was last drawn into, and tells when the pixels of a part of the screen change.
class Screen {
public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Why the screen cannot be watched (no display, or an extension missing), or none.
    static std::optional<std::string> problem();

    // The top-level windows the process has made and mapped, largest first.
    std::vector<unsigned long> windowsOf(pid_t pid);
    // Where a window is on screen.
    std::optional<Box> frame(unsigned long window);
    // The first window of the process to come on screen, as it was then (it must have been made while this
    // connection was open); waits up to `limit` for it.
    std::optional<Shown> firstShown(pid_t pid, std::chrono::milliseconds limit);
    // When a window was last drawn into, as far as the events handled so far tell.
    std::optional<Clock::time_point> lastDrawn(unsigned long window) const;

    // The pixels on screen in the box, cut to the screen.
    Pixels grab(const Box& box);

    // Presses and releases a key, with modifiers held ("ctrl", "shift", "alt"), as a user does.
    void key(const std::string& keysym, const std::vector<std::string>& modifiers = {});
    void click(int x, int y);
    // Sends a scroll of the mouse wheel at a point, `steps` notches down (negative: up).
    void scroll(int x, int y, int steps);

    // The file descriptor of the connection, for waiting on it beside others.
    int descriptor() const;
    // Handles the events that arrived; `onDamage` hears of each part of a window that was drawn into, with the
    // time it arrived.
    void handleEvents(const std::function<void(unsigned long window, Clock::time_point at)>& onDamage = {});

private:
    struct State;
    std::unique_ptr<State> state_;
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
// it); a start whose first frame had no content yet (a flat fill, a bare frame) is counted too.
struct Starts {
    Sample content, settled, idle, frameToContent;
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

// Starts Fremo as the user, whose project is prepared, and measures the start; when it fails, Fremo's output is
// shown.
bool startFremo(journeys::JourneyUser& user, const IdleWatch& watch, Starts& starts);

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
