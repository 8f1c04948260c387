// The language reference: every setting and every step of a script, with an example line, what it means and where
// it may stand. The grammar reference of the application shows these tables; the parser uses only the first words.

#include "core/language/grammar.hpp"

#include <set>

namespace fremo {

const std::vector<Grammar::Entry>& Grammar::settings() {
    static const std::vector<Entry> entries{
        {"app",
         "app build/My App.app",
         "The app to shoot. Required. Quotes are optional here; the rest of the line is the path.",
         Grammar::Scope::project},
        {"save to",
         "save to website/assets",
         "Folder for the images. Default: screenshots next to the fremo file.",
         Grammar::Scope::project},
        {"appearance",
         "appearance light and dark",
         "Which appearances to shoot: light, dark, or light and dark. Default: light and dark. Inside a shot it applies to that shot alone.",
         Grammar::Scope::projectAndShot},
        {"desktop",
         "desktop clean",
         "What a capture of the screen shows around the app. `desktop clean` keeps only the app being shot: no other programs, no panels, no icons on the desktop. `desktop as is` (the default) shows the screen as it is. Nothing on the real screen moves. A shot may set it for itself.",
         Grammar::Scope::projectAndShot},
        {"argument",
         "argument -Name value",
         "Launch argument, passed as written, split on spaces outside quotes. One line per argument and its value; a flag with no value, such as `--no-setup-warnings`, stands alone.",
         Grammar::Scope::projectAndShot},
        {"environment",
         "environment NAME value",
         "Environment variable for the launch.",
         Grammar::Scope::projectAndShot},
        {"copy",
         "copy some/folder to {tmp}/state",
         "Copy a file or folder before each launch. `{tmp}` is the launch's own temporary folder; it may only start the destination, with no `..` after it.",
         Grammar::Scope::projectAndShot},
        {"switch mac appearance",
         "switch mac appearance",
         "Switch the whole desktop to light, then dark, while shooting, and back afterwards. For apps that ignore Fremo's per-launch appearance: light and dark shots come out the same.",
         Grammar::Scope::project},
        {"wait for window",
         "wait for window up to 10 seconds",
         "Wait for the app's first window after launch, up to this long (10 seconds if `up to` is left out). Without this line a shot does not wait, for an app that shows no window until a shot opens it: start the shot with `press ... without focus`.",
         Grammar::Scope::project},
        {"output format",
         "output format webp",
         "File format for every picture: png (default), jpeg, or webp.",
         Grammar::Scope::project},
        {"background",
         "background design/wallpaper.png",
         "An image every picture is put on. Each picture is saved as big as the background, with the capture on top of it. Quotes are optional; the rest of the line is the path. `background none` means no background. A shot may set `background`, `place` and `shadow` once each for itself; where in the shot they sit does not matter.",
         Grammar::Scope::projectAndShot},
        {"place center",
         "place center",
         "With a background: put the capture in the exact centre of it. The default.",
         Grammar::Scope::projectAndShot},
        {"place at",
         "place at 200 120",
         "With a background: put the capture's top-left corner at X Y, in pixels from the background's top-left corner.",
         Grammar::Scope::projectAndShot},
        {"shadow",
         "shadow off",
         "With a background: `shadow on` (the default) draws a drop shadow under the capture, `shadow off` leaves it out.",
         Grammar::Scope::projectAndShot},
        {"restart",
         "restart no",
         "`restart yes` (the default) launches the app afresh for every shot. `restart no` leaves it open from one shot to the next, so a shot carries on from where the last one stopped and nothing waits for a relaunch. In a shot, `restart yes` gives that shot a fresh launch, `restart no` makes it carry on. A shot with its own `argument`, `environment` or `copy` lines always gets a fresh launch, and so does the shot after a failed one.",
         Grammar::Scope::projectAndShot},
    };
    return entries;
}

const std::vector<Grammar::Entry>& Grammar::steps() {
    static const std::vector<Entry> entries{
        {"shot",
         "shot 01-categories",
         "Starts a shot. The name is the image file name: letters, digits, spaces, `-` and `_` only.",
         Grammar::Scope::startsShot},
        {"startup",
         "startup",
         "Starts the startup block: steps that run once after every launch, before the first shot in it. For getting the app to where every shot begins, such as opening its window with a hotkey and setting its size with `resize window`.",
         Grammar::Scope::startsBlock},
        {"before each shot",
         "before each shot",
         "Starts a block of steps that run before every shot's own steps, once per picture. With `restart no`, for bringing the running app back to where every shot begins.",
         Grammar::Scope::startsBlock},
        {"after each shot",
         "after each shot",
         "Starts a block of steps that run after every shot's capture, such as `press escape` to close what the shot opened. Not after a shot that failed: the app is quit and the next shot starts afresh.",
         Grammar::Scope::startsBlock},
        {"wait",
         "wait 1.5 seconds",
         "Pause.",
         Grammar::Scope::shot},
        {"wait for",
         "wait for \"Label\"",
         "Wait until something with this label is on screen. Gives up after 10 seconds.",
         Grammar::Scope::shot},
        {"wait for … up to",
         "wait for \"Label\" up to 20 seconds",
         "Same, with a different limit.",
         Grammar::Scope::shot},
        {"click",
         "click \"Label\"",
         "Click the centre of the element with this label (title, description, value, placeholder or identifier).",
         Grammar::Scope::shot},
        {"click at",
         "click at 120 40",
         "Click a point in the window.",
         Grammar::Scope::shot},
        {"double click",
         "double click \"Label\"",
         "Double click, by label or at a point.",
         Grammar::Scope::shot},
        {"press",
         "press cmd+shift+k",
         "Key combination. Modifiers cmd (Ctrl), shift, option (Alt), control (Super). Keys: letters, digits, punctuation, return, escape, tab, space, delete (Backspace), up, down, left, right, f1-f20. f13-f20 and capslock can also be held down, before the key, like a modifier: press f18+return. Add \"without focus\" at the end to press when the app is not in front; this can bring its window to the front.",
         Grammar::Scope::shot},
        {"type",
         "type \"hello world\"",
         "Type text.",
         Grammar::Scope::shot},
        {"click menu bar item",
         "click menu bar item",
         "Click the app's own icon in the panel's system tray.",
         Grammar::Scope::shot},
        {"resize window",
         "resize window 600 x 400",
         "Window size in points, title bar included. On a screen scaled to 200 % the pictures have twice as many pixels. A size larger than the usable screen is cut down to fit. Waits up to 10 seconds for a window to resize. Without it the window keeps the app's own size.",
         Grammar::Scope::shot},
        {"resize window maximized",
         "resize window maximized",
         "Fill the screen the window is on, except the desktop's panels. The window stays an ordinary window, not full screen.",
         Grammar::Scope::shot},
        {"resize window full screen",
         "resize window full screen",
         "Put the window in full screen: it covers the whole screen, panels included, without its title bar. Any other `resize window` takes it out again.",
         Grammar::Scope::shot},
        {"capture window",
         "capture window",
         "Save the window, without its shadow.",
         Grammar::Scope::shot},
        {"capture window \"Title\"",
         "capture window \"Settings\"",
         "Save the window with this title, when the app has several. Otherwise the largest window.",
         Grammar::Scope::shot},
        {"capture window area",
         "capture window area 400 x 500 at 0 0",
         "Save part of the window: width x height at left top.",
         Grammar::Scope::shot},
        {"capture window with overlay",
         "capture window with overlay",
         "The window plus anything drawn over it (popover, sheet, menu), cut to the window's shape.",
         Grammar::Scope::shot},
        {"capture screen",
         "capture screen 560 x 380 at -180 0",
         "A screen rectangle, positioned from the window's top-left corner. For menus that open outside the window, such as a tray icon's menu.",
         Grammar::Scope::shot},
        {"capture full screen",
         "capture full screen",
         "The whole display the window is on, the desktop's panels included.",
         Grammar::Scope::shot},
    };
    return entries;
}

namespace {

// The first words of both tables, once each, ordered by byte value (code-point order for UTF-8).
[[gnu::noinline]] std::vector<std::string> firstWords() {
    std::set<std::string> distinct;
    for (const auto* table : {&Grammar::settings(), &Grammar::steps()}) {
        for (const Grammar::Entry& entry : *table) {
            std::string first = entry.word.substr(0, entry.word.find(' '));
            if (!first.empty()) distinct.insert(first);
        }
    }
    return std::vector<std::string>(distinct.begin(), distinct.end());
}

}  // namespace

// Called for every line the parser reads: the building stays out of this function.
const std::vector<std::string>& Grammar::knownFirstWords() {
    static const std::vector<std::string> words = firstWords();
    return words;
}

}  // namespace fremo
