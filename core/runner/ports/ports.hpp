// The runner's ports: the interfaces through which a run reaches the operating system, the run log, the stop
// signal and the runner's error type, gathered in one `RunnerPorts` value.
//
// Every operation is synchronous and may block the calling thread. An operation that "throws" reports failure
// by throwing an exception derived from std::exception; the runner embeds its text (`what()`) in its own
// messages and never lets it escape. Operations described as never failing have no way to report failure; the
// runner checks their effect afterwards where it matters.
//
// A run or pick operation makes every port call on its own thread, one at a time. The only state shared with
// other threads is the StopSignal.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/language/model.hpp"
#include "core/runner/ports/values.hpp"

namespace fremo {

// The runner's own error: its text is the message itself. Runner operations throw it internally; the live
// system appearance throws it too.
class FremoRunError : public std::runtime_error {
public:
    explicit FremoRunError(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// Shared between the application and a run (or a pick session). `stop()` sets the flag under the lock;
// `isStopped()` reads it under the lock. It is never reset: every run gets a new signal.
class StopSignal {
public:
    StopSignal() = default;
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    void stop() {
        std::lock_guard<std::mutex> guard(lock_);
        stopped_ = true;
    }
    bool isStopped() const {
        std::lock_guard<std::mutex> guard(lock_);
        return stopped_;
    }

private:
    mutable std::mutex lock_;
    bool stopped_ = false;
};

// Starts, watches and ends the target application.
class AppLauncher {
public:
    virtual ~AppLauncher() = default;
    // Starts a new instance of the application with exactly these arguments and environment, shown in that
    // appearance; returns once the process exists (the runner waits for windows itself). `tempDir` is the launch's
    // temporary folder, where the launcher may keep what it records of the launch. Throws.
    virtual LaunchedProcess launch(const std::string& bundlePath, const std::vector<std::string>& arguments,
                                   const std::map<std::string, std::string>& environment, Appearance appearance,
                                   const std::string& tempDir) = 0;
    // Whether the process still runs.
    virtual bool isRunning(const LaunchedProcess& process) = 0;
    // Ends the process and undoes whatever the launch changed for it; returns when that is done. Never fails.
    virtual void terminate(const LaunchedProcess& process) = 0;
    // What the system could not do for the launches so far, as lines for the run log: each line is handed out once
    // in the launcher's life, however many launches it concerns. The runner asks after every launch.
    virtual std::vector<std::string> takeNotices() { return {}; }
    // What the run log says once per run about how this desktop runs the application (a line of its own); none when
    // there is nothing to say. Never fails.
    virtual std::optional<std::string> runNote() { return std::nullopt; }
    // Asked when the process still runs but showed no window in time: why, when the launcher can tell, as the end of
    // the failure's sentence; none otherwise. Never fails.
    virtual std::optional<std::string> noWindowCause(const LaunchedProcess&) { return std::nullopt; }
    // Asked when the process has ended before it showed a window: what the launcher can tell about why, beyond that
    // it quit (it handed its window over to another process), as a sentence for the run log; none when it can tell
    // nothing more. May wait a moment for that other process's window. Never fails.
    virtual std::optional<std::string> endedEarlyNote(const LaunchedProcess& process) = 0;
    // Asked when the process has ended before it showed a window: the last lines it wrote on its standard error (a
    // few, joined by "\n"); none when it wrote nothing or the launcher keeps nothing of it. May wait a moment for
    // the last of it. Never fails.
    virtual std::optional<std::string> lastErrorLines(const LaunchedProcess&) { return std::nullopt; }
};

// Finds the windows of a process. Called every 0.2 seconds while the runner waits, so it must be cheap.
class WindowLocator {
public:
    virtual ~WindowLocator() = default;
    // With a title: the process's on-screen window with exactly that title. Without: the window the
    // implementation picks as the process's main one. None while the process shows no such window.
    virtual std::optional<WindowInfo> window(std::int32_t pid, const std::optional<std::string>& title) = 0;
};

// Reads the application's interface and posts input. Only the operations that return a value report anything;
// none of them throws.
class UIDriver {
public:
    virtual ~UIDriver() = default;
    // 1. Sizes the process's window; the runner reads the window again afterwards.
    virtual void resizeWindow(std::int32_t pid, const WindowSize& size) = 0;
    // 2. The first element of the application that carries exactly this label; none if there is none now.
    virtual std::optional<ElementFrame> locateElement(std::int32_t pid, const std::string& label) = 0;
    // 3. Every label the application shows now, in any order, possibly with repeats.
    virtual std::vector<std::string> allLabels(std::int32_t pid) = 0;
    // 4. One left click at that screen point.
    virtual void click(const Point2& at) = 0;
    // 5. Parks the pointer outside the frame, so that it neither shows in pictures nor hovers over the app.
    virtual void movePointer(const Frame& awayFrom) = 0;
    // 6. The pointer's current position.
    virtual Point2 pointerPosition() = 0;
    // 7. Moves the pointer there without clicking.
    virtual void movePointer(const Point2& to) = 0;
    // 8. One double click at that screen point.
    virtual void doubleClick(const Point2& at) = 0;
    // 9. Types the text into whatever has keyboard focus.
    virtual void typeText(const std::string& text) = 0;
    // 10. Whether the application's focused element takes typed text.
    virtual bool focusedElementAcceptsText(std::int32_t pid) = 0;
    // 11. Presses the combination (held keys, modifiers and key) and releases it.
    virtual void press(const KeyCombo& combo) = 0;
    // 12. Whether the element under that screen point belongs to the process.
    virtual bool ownsPoint(const Point2& point, std::int32_t pid) = 0;
    // 13. Whether the process is the application that receives key events now.
    virtual bool receivesKeys(std::int32_t pid) = 0;
    // 14. Presses the application's own menu bar icon and returns the icon's position (its top-left corner);
    // none when the application has no such icon.
    virtual std::optional<Point2> clickMenuBarItem(std::int32_t pid) = 0;
    // 15. Why the last click or double click cannot be confirmed as taken by the application, when the driver can
    // tell it was not (its window stopped drawing, say); none otherwise.
    virtual std::optional<std::string> unconfirmedClick() { return std::nullopt; }
};

// Takes pictures of the screen. Every operation throws.
class Capturer {
public:
    virtual ~Capturer() = default;
    // The window alone, at the display's pixel scale.
    virtual CapturedImage captureWindow(std::int64_t id) = 0;
    // That rectangle of the screen as displayed, with the target application; for a clean desktop, other
    // applications' windows are left out.
    virtual CapturedImage captureScreenRect(const Frame& rect, std::int32_t target, Desktop desktop) = 0;
    // The whole display that contains the point.
    virtual CapturedImage captureFullScreen(const Point2& containing, std::int32_t target, Desktop desktop) = 0;
    // What a picture of the screen leaves out on this desktop, as a note for the shot; none when it shows all of it.
    // Never fails.
    virtual std::optional<std::string> screenNote() { return std::nullopt; }
    // What the run log says once per run about the pictures on this desktop (a line of its own); none when there is
    // nothing to say. Never fails.
    virtual std::optional<std::string> runNote() { return std::nullopt; }
};

// Reads, changes and writes pictures.
class ImageWriter {
public:
    virtual ~ImageWriter() = default;
    // Encodes the picture in that format and writes it to the path, replacing an existing file. Throws.
    virtual void write(const CapturedImage& image, const std::string& path, OutputFormat format) = 0;
    // The screen picture cut to the shape of the window picture.
    virtual CapturedImage mask(const CapturedImage& window, const CapturedImage& screen) = 0;
    // That part of the picture; the frame is in points from the picture's top-left corner.
    virtual CapturedImage crop(const CapturedImage& image, const Frame& toPoints) = 0;
    // The picture read from the file. Throws.
    virtual CapturedImage load(const std::string& path) = 0;
    // The capture placed on the background; the result has the background's size.
    virtual CapturedImage compose(const CapturedImage& capture, const CapturedImage& onto,
                                  const Placement& placement, bool shadow) = 0;
};

// Copies files and makes folders.
class FileCopying {
public:
    virtual ~FileCopying() = default;
    // Copies a file or folder, replacing what is at the destination. Throws.
    virtual void copyItem(const std::string& atPath, const std::string& toPath) = 0;
    // Whether something exists at the path. (The runner does not ask.)
    virtual bool fileExists(const std::string& path) = 0;
    // Creates the folder and any missing parents; an existing folder is no failure. Throws.
    virtual void createDirectory(const std::string& path) = 0;
};

// Makes and removes the launches' temporary folders.
class TempDirectoryProviding {
public:
    virtual ~TempDirectoryProviding() = default;
    // The absolute path of a new, empty folder. Throws.
    virtual std::string makeTemporaryDirectory() = 0;
    // Removes the folder with its contents. Throws; the runner ignores its errors.
    virtual void removeItem(const std::string& path) = 0;
};

// Time. The runner measures elapsed time as the difference of two `now()` values, so a test clock can advance
// its time in `sleep`.
class Clock {
public:
    virtual ~Clock() = default;
    // Blocks the calling thread for that many seconds.
    virtual void sleep(double seconds) = 0;
    // The current point in time, on a clock that never jumps.
    virtual Instant now() = 0;
};

// The appearance of the whole desktop.
class SystemAppearance {
public:
    virtual ~SystemAppearance() = default;
    // The appearance the Mac shows now.
    virtual Appearance current() = 0;
    // The Mac's appearance setting.
    virtual SystemAppearanceSetting setting() = 0;
    // Switches the whole desktop to that appearance. Throws.
    virtual void set(Appearance appearance) = 0;
    // Puts a remembered setting back. Throws.
    virtual void restore(const SystemAppearanceSetting& setting) = 0;
    // What the switches and restores so far changed besides the Mac's own setting (the desktop's own settings), as
    // lines for the run log, each handed out once. The runner asks after every switch and restore.
    virtual std::vector<std::string> takeNotices() { return {}; }
};

// The run log. The runner calls it on its own thread, in the order of events, and expects it to return
// promptly; decoration (time stamp, line prefix) belongs to the implementation.
class RunnerLog {
public:
    virtual ~RunnerLog() = default;
    // One line of the run log, with the script line it concerns, if any.
    virtual void log(const std::string& message, std::optional<LineNumber> line) = 0;
};

// A log that discards every line; the pick sessions run with it.
class SilentRunnerLog final : public RunnerLog {
public:
    void log(const std::string&, std::optional<LineNumber>) override {}
};

// The ports of one run or pick session. Copying the value shares the port objects.
struct RunnerPorts {
    std::shared_ptr<AppLauncher> launcher;
    std::shared_ptr<WindowLocator> windows;
    std::shared_ptr<UIDriver> ui;
    std::shared_ptr<Capturer> capturer;
    std::shared_ptr<ImageWriter> images;
    std::shared_ptr<FileCopying> files;
    std::shared_ptr<TempDirectoryProviding> temp;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<SystemAppearance> systemAppearance;
    std::shared_ptr<StopSignal> stop;
};

}  // namespace fremo
