// Fremo seen from outside, as a user meets it on a desktop: the program started from its bundle with folders of
// its own, what its windows show through the accessibility tree, and clicks on what they show.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "adapters/live_ui_driver.hpp"

namespace fremo::journeys {

using Clock = std::chrono::steady_clock;

// Asks `done` every 100 ms until it answers true or `limit` passes; true when it did.
bool pollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// The program Fremo, started from its bundle with the given arguments and environment (added to this process's
// own); it is ended (SIGTERM, then SIGKILL) when the object goes, and its output is kept in a file.
class FremoProcess {
public:
    FremoProcess(const std::string& bundle, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::string& outputFile);
    // The same for a program that starts Fremo from outside a bundle, as the launcher of an installed one does
    // (it replaces itself with Fremo, so the pid stays Fremo's).
    static std::unique_ptr<FremoProcess> program(const std::string& path, const std::vector<std::string>& arguments,
                                                 const std::map<std::string, std::string>& environment,
                                                 const std::string& outputFile);
    ~FremoProcess();
    FremoProcess(const FremoProcess&) = delete;
    FremoProcess& operator=(const FremoProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the process to end by itself; its exit status, or none when it did not end in time.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    std::string output() const;

private:
    FremoProcess() = default;
    void start(const std::string& executable, const std::vector<std::string>& arguments,
               const std::map<std::string, std::string>& environment);

    pid_t pid_ = 0;
    std::optional<int> status_;
    std::string outputFile_;
};

// One element on screen: its labels and its frame (and its role, when asked for).
struct SeenElement {
    std::string role;
    std::vector<std::string> labels;
    std::optional<ElementFrame> frame;

    bool has(const std::string& label) const;
};

// Whether `inner` lies within `outer`, give or take a pixel.
bool inside(const ElementFrame& inner, const ElementFrame& outer);

// Reads a program's windows through accessibility and clicks on them. Reading never raises the program, so it can
// watch Fremo while a run drives another application; clicking goes through the live UI driver, which does.
class Desk {
public:
    // Every element on screen in the program's windows, breadth first; with `listRows`, also the rows of lists
    // and tables that make their rows on demand, as a screen reader reads them (the live UI driver's walk leaves
    // them out).
    std::vector<SeenElement> elements(pid_t pid, bool listRows = false);
    // The elements on screen in the program's window with this title (a panel), the rows of its lists included,
    // each with its role; none while no such window is open.
    std::vector<SeenElement> windowElements(pid_t pid, const std::string& title);
    // Whether an element on screen carries exactly this label.
    bool shows(pid_t pid, const std::string& label);
    // Whether an element on screen carries a label that contains this text.
    bool showsText(pid_t pid, const std::string& part);
    // All labels on screen that contain this text.
    std::vector<std::string> textsContaining(pid_t pid, const std::string& part);
    // The frame of the first element on screen with a label that contains this text.
    std::optional<ElementFrame> frameOfText(pid_t pid, const std::string& part);
    // Waits until an element with this exact label is on screen.
    bool waitFor(pid_t pid, const std::string& label, std::chrono::milliseconds limit);
    // Waits until no element with this exact label is on screen.
    bool waitForNo(pid_t pid, const std::string& label, std::chrono::milliseconds limit);
    // Which of the labels comes first on screen, waiting for one of them; empty when none came.
    std::string waitForAny(pid_t pid, const std::vector<std::string>& labels, std::chrono::milliseconds limit);
    // Finds the label (waiting for it) and clicks its middle, as a user would; false when it never showed.
    bool click(pid_t pid, const std::string& label, std::chrono::milliseconds limit);
    // Everything on screen, one label a line (for failure output).
    std::string describe(pid_t pid);

    LiveUIDriver& driver() { return ui_; }

private:
    LiveUIDriver ui_;
};

// The pids of running processes of this test desktop whose command line holds `part` (zombies do not count).
std::vector<pid_t> processesRunning(const std::string& part);

// The files in a folder whose names end in `suffix`, sorted (none when the folder is missing).
std::vector<std::string> filesIn(const std::string& folder, const std::string& suffix = "");

}  // namespace fremo::journeys
