// A program seen from outside, as a user meets it on the test desktop: its windows as they come on screen and their
// pixels, read back through another connection to the X server (X damage tells when they are drawn into), keys and
// clicks through XTest, and how busy its main thread is, read from the kernel. The journeys and the benchmarks that
// watch Fremo and the programs it is compared with look at them this way.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace fremo::journeys {

using Clock = std::chrono::steady_clock;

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

// How a copy of a part of the screen differs from another: how many pixels, and the box around them (within the
// part, from its top left corner).
struct Difference {
    int pixels = 0;
    Box box;
};

// A copy of a part of the screen.
struct Pixels {
    Box box;
    std::vector<std::uint32_t> data;
    // How the pixels differ from another copy of the same part (every pixel, when the parts differ in size).
    Difference difference(const Pixels& other) const;
    // How many pixels differ from another copy of the same part.
    int differences(const Pixels& other) const { return difference(other).pixels; }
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
    // Waits until a top-level window is viewable and whole in its frame (the window manager has framed it: the frame
    // holds it where _NET_FRAME_EXTENTS says), then copies it from the screen. Where it is and its pixels are read
    // with the server grabbed, so that nothing moves it in between. Every event the server sent before the copy has
    // been handled when it returns. None when it was not so within `limit`.
    std::optional<Pixels> copyWhole(unsigned long window, std::chrono::milliseconds limit);
    // Waits until the window is drawn into after `since` (as the events handled after it tell); false when it was not
    // within `limit`.
    bool waitUntilDrawn(unsigned long window, Clock::time_point since, std::chrono::milliseconds limit);
    // When a window was last drawn into, as far as the events handled so far tell.
    std::optional<Clock::time_point> lastDrawn(unsigned long window) const;

    // The pixels on screen in the box, cut to the screen.
    Pixels grab(const Box& box);

    // Presses and releases a key, with modifiers held ("ctrl", "shift", "alt"), as a user does.
    void key(const std::string& keysym, const std::vector<std::string>& modifiers = {});
    void click(int x, int y);
    // Presses the mouse button at one point, moves the pointer to another a little at a time, and lets go there, as a
    // user drags.
    void drag(int fromX, int fromY, int toX, int toY);
    // Sends a scroll of the mouse wheel at a point, `steps` notches down (negative: up).
    void scroll(int x, int y, int steps);
    // Asks a window to close, as its close button does.
    void close(unsigned long window);
    // The window a dialog is over (its transient-for), or none.
    std::optional<unsigned long> ownerOf(unsigned long window);

    // The file descriptor of the connection, for waiting on it beside others.
    int descriptor() const;
    // Handles the events that arrived; `onDamage` hears of each part of a window that was drawn into, with the
    // time it arrived.
    void handleEvents(const std::function<void(unsigned long window, Clock::time_point at)>& onDamage = {});

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fremo::journeys
