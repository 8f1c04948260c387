// What every journey shares: a user of their own (home, settings, caches and runtime folder in one temporary
// folder), a copy of the example project beside the demo application, and Fremo started the way a user starts it.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/journeys/fremo_desk.hpp"

namespace fremo::journeys {

// The example project's texts as a user reads them on screen.
namespace Seen {
inline const std::string onboardingTitle = "Welcome to Fremo";
inline const std::string getStarted = "Get Started";
inline const std::string openFile = "Open File…";
inline const std::string newFile = "New File…";
inline const std::string openSample = "Open Sample";
inline const std::string runAll = "Run All";
inline const std::string stop = "Stop";
inline const std::string running = "Running…";
inline const std::string ready = "Ready";
inline const std::string handsOffTitle = "Hands off the keyboard and mouse";
inline const std::string darkDesktopTitle = "Switch the desktop to dark?";
inline const std::string sourceMode = "Source";
inline const std::string dontWarnAgain = "Don't warn me about this again";
inline const std::string start = "Start";
inline const std::string fixProblemsFirst = "Fix the problems in the script first.";
inline const std::string keepFremoVersion = "Keep Fremo's Version";
inline const std::string useFileOnDisk = "Use the File on Disk";
inline const std::string trySavingAgain = "Try Saving Again";
inline const std::string discardChanges = "Discard Changes";
inline const std::string cancel = "Cancel";
// The toolbar's modes.
inline const std::string visualMode = "Visual";
inline const std::string galleryMode = "Gallery";
// The shot editor.
inline const std::string removeShot = "Remove";
inline const std::string removeShotHelp = "Delete this shot";
inline const std::string addStep = "Add Step";
inline const std::string kindWait = "Wait";
// What a screen reader reads of the shot editor's controls that show no text of their own.
inline const std::string shotNameField = "Name";
inline const std::string widthField = "Width";
inline const std::string heightField = "Height";
inline const std::string disableStep = "Disable Step";
inline const std::string removeStep = "Remove Step";
inline const std::string moveStepUp = "Move Step Up";
inline const std::string moveStepDown = "Move Step Down";
// The setup editor, and the open panel of its path fields.
inline const std::string projectRow = "Project";
inline const std::string copyBeforeLaunch = "Copy before launch";
inline const std::string from = "From";
inline const std::string choose = "Choose…";
inline const std::string add = "Add";
inline const std::string open = "Open";
// A shot's card in the gallery, and its caption.
inline const std::string runOnCard = "Run";
inline const std::string editOnCard = "Edit";
inline const std::string newBadge = "New";
inline const std::string notShotYet = "Not shot yet";
// A shot's status in the sidebar.
inline const std::string statusUpToDate = "Up to date";
inline const std::string statusChanged = "Changed";
inline const std::string statusNotShot = "Not shot";
inline const std::string statusFailed = "Failed";
// The status bar's run-log toggle: its text, and its help while the log shows.
inline const std::string runLog = "Run Log";
inline const std::string copyLog = "Copy Log";
inline const std::string hideRunLog = "Hide Run Log";
// The help of the status bar's count of pictures, a text that does nothing when clicked.
inline const std::string picturesSummaryHelp = "Pictures the script makes";
}  // namespace Seen

// The pick tools' texts as a user reads them.
namespace Picks {
inline const std::string pickLabel = "Pick Label…";
inline const std::string pickSize = "Pick Size…";
inline const std::string elementTitle = "Pick an Element";
inline const std::string sizeTitle = "Pick a Window Size";
inline const std::string sizeInstruction = "Resize the app's window, then come back and use its size.";
inline const std::string done = "Done";
inline const std::string useLabel = "Use Label";
inline std::string useSize(int width, int height) {
    return "Use " + std::to_string(width) + " × " + std::to_string(height);
}
}  // namespace Picks

// The shots of the example script, in order.
inline const std::vector<std::string> exampleShots = {"main-window", "hello", "name-typed"};

class JourneyUser {
public:
    JourneyUser();
    ~JourneyUser();
    JourneyUser(const JourneyUser&) = delete;
    JourneyUser& operator=(const JourneyUser&) = delete;

    const std::string& root() const { return root_; }
    std::string project() const { return root_ + "/project"; }
    std::string script() const { return project() + "/screenshots.fremo"; }
    std::string picturesFolder() const { return project() + "/screenshots"; }
    // What stands for the machine's shared temporary folder (/tmp) for this user's starts of Fremo: where they meet.
    std::string sharedTemporary() const { return root_ + "/shared"; }
    std::string readScript() const;
    void writeScript(const std::string& text) const;

    // Stores what the last session left in this user's settings: the editor mode it was in, this user's script as
    // the first of the recent files and, with `scriptOpen`, as the file open then, which a start without a script
    // reopens.
    void rememberSession(const std::string& mode, bool scriptOpen = true) const;

    // What Fremo's environment holds for this user: home, settings, caches, runtime folder, shared temporary folder,
    // accessibility on.
    std::map<std::string, std::string> environment() const;
    // Where the next start's output goes.
    std::string nextOutputFile();

    // Starts Fremo as this user (with `extra` added to the environment); a second start hands its file over
    // to the first and ends.
    std::unique_ptr<FremoProcess> launch(const std::vector<std::string>& arguments = {},
                                         const std::map<std::string, std::string>& extra = {});

private:
    std::string root_;
    int launches_ = 0;
};

// The identifier Fremo keeps its settings under.
inline const std::string fremoBundleId = "org.fremo.Fremo";

// The Fremo the journeys start: the one built beside them, or the bundle $FREMO_JOURNEYS_APP names.
std::string fremoBundle();

// Why journeys cannot run here, or none.
std::optional<std::string> desktopProblem();

// Gets past the permissions onboarding when it shows (its Start button works only when the desktop granted every
// permission) and waits for the welcome screen or an open script; false when neither came.
bool pastOnboarding(Desk& desk, pid_t pid, bool* onboardingShown = nullptr);

// Selects the shot in the sidebar as a user would with the keyboard: a click on its first row (the project), then the
// down arrow until the shot editor shows the shot; false when it never did.
bool editShot(Desk& desk, pid_t pid, const std::string& shot);

// A run seen from outside: it has started once the toolbar's Stop button or the log's running mark shows, and
// ended once they are gone and the log reads ready again.
bool waitForRunToStart(Desk& desk, pid_t pid, std::chrono::milliseconds limit);
bool waitForRunToEnd(Desk& desk, pid_t pid, std::chrono::milliseconds limit);

// What the file holds, byte for byte; empty when it cannot be read.
std::string readFile(const std::string& path);

// Writes a picture as a run leaves it: a PNG of one pixel.
void writePicture(const std::string& path);

// The text with its first `from` replaced by `to`; unchanged when it holds no `from`.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to);

// Turns the scroll wheel over a point, as a user scrolls a view: `notches` down (or up when negative).
void scrollWheel(LiveUIDriver& ui, Point2 at, int notches);

// Presses Run All as a user would and agrees to each warning before the run until the run shows it has started.
// False when it did not: `problem` then says why (a run short enough to end before it showed counts as not
// started; look at what it wrote).
bool pressRunAll(Desk& desk, pid_t pid, std::string* problem = nullptr);

}  // namespace fremo::journeys
