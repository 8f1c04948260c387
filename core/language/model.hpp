// The parsed script: one plain value holding the project settings, the blocks of steps that run around the
// shots, and the shots themselves. Every value here is copied on assignment and compares member by member.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace fremo {

using LineNumber = std::int64_t;

struct Size2 {
    double width = 0;
    double height = 0;
    bool operator==(const Size2&) const = default;
};

struct Point2 {
    double x = 0;
    double y = 0;
    bool operator==(const Point2&) const = default;
};

// A window size as "resize window" names it.
struct WindowSize {
    struct Points {
        Size2 size;
        bool operator==(const Points&) const = default;
    };
    struct Maximized {
        bool operator==(const Maximized&) const = default;
    };
    struct FullScreen {
        bool operator==(const FullScreen&) const = default;
    };
    std::variant<Points, Maximized, FullScreen> value;

    static WindowSize points(Size2 size) { return {Points{size}}; }
    static WindowSize maximized() { return {Maximized{}}; }
    static WindowSize fullScreen() { return {FullScreen{}}; }

    // The words that follow "resize window": "1280 x 800", "maximized", "full screen".
    std::string fremoWords() const;
    // A number as the script writes it: whole numbers within the 64-bit range without a fraction ("10"),
    // any other number as the shortest text that reads back as the same double ("1.5", "1e-05", "inf").
    static std::string fremoNumber(double number);

    bool operator==(const WindowSize&) const = default;
};

enum class Appearance { light, dark };
enum class Desktop { asIs, clean };
enum class OutputFormat { png, jpeg, webp };

const std::vector<Appearance>& allAppearances();
std::string_view rawValue(Appearance appearance);  // "light", "dark"
std::optional<Appearance> appearanceFromRawValue(std::string_view text);

std::string_view fremoLine(Desktop desktop);  // "desktop as is", "desktop clean"

const std::vector<OutputFormat>& allOutputFormats();
std::string_view rawValue(OutputFormat format);       // "png", "jpeg", "webp"
std::string_view fileExtension(OutputFormat format);  // "png", "jpg", "webp"
std::optional<OutputFormat> outputFormatFromRawValue(std::string_view text);

struct Placement {
    struct At {
        Point2 point;
        bool operator==(const At&) const = default;
    };
    struct Center {
        bool operator==(const Center&) const = default;
    };
    std::variant<At, Center> value = Center{};

    static Placement at(Point2 point) { return {At{point}}; }
    static Placement center() { return {Center{}}; }
    const Point2* point() const { return std::get_if<At>(&value) ? &std::get_if<At>(&value)->point : nullptr; }

    // "place center", "place at 40 60"
    std::string fremoLine() const;

    bool operator==(const Placement&) const = default;
};

struct KeyCombo {
    enum class Modifier { command, shift, option, control };

    std::set<Modifier> modifiers;
    std::string key;                // lower case: one character or a key name
    std::vector<std::string> held;  // lower case, in the order written
    bool withoutFocus = false;

    static const std::vector<Modifier>& allModifiers();

    bool operator==(const KeyCombo&) const = default;
};

std::string_view rawValue(KeyCombo::Modifier modifier);  // "cmd", "shift", "option", "control"
std::optional<KeyCombo::Modifier> modifierFromRawValue(std::string_view text);

struct ClickTarget {
    struct Label {
        std::string text;
        bool operator==(const Label&) const = default;
    };
    struct Point {
        Point2 point;
        bool operator==(const Point&) const = default;
    };
    std::variant<Label, Point> value;

    static ClickTarget label(std::string text) { return {Label{std::move(text)}}; }
    static ClickTarget point(Point2 point) { return {Point{point}}; }

    bool operator==(const ClickTarget&) const = default;
};

struct Capture {
    // A rectangle of a window, measured from the window's top-left corner.
    struct Rectangle {
        Size2 size;
        Point2 at;
        bool operator==(const Rectangle&) const = default;
    };
    struct Window {
        std::optional<std::string> title;  // none: the window the runner picks
        std::optional<Rectangle> area;
        bool withOverlay = false;
        bool operator==(const Window&) const = default;
    };
    // A rectangle of the screen, measured from the launch's reference point.
    struct Screen {
        Size2 size;
        Point2 at;
        bool operator==(const Screen&) const = default;
    };
    struct FullScreen {
        bool operator==(const FullScreen&) const = default;
    };
    using Subject = std::variant<Window, Screen, FullScreen>;

    Subject subject;
    LineNumber line = 0;

    bool operator==(const Capture&) const = default;
};

struct Argument {
    std::string key;                  // as written, such as "-AppleLanguages"
    std::vector<std::string> values;  // one per word after the key
    bool operator==(const Argument&) const = default;
};

struct KeyValue {
    std::string key;
    std::string value;
    bool operator==(const KeyValue&) const = default;
};

// One "copy" of the project settings or of a shot: a source path and a destination, as written.
struct CopyEntry {
    std::string from;
    std::string to;
    LineNumber line = 0;
    bool operator==(const CopyEntry&) const = default;
};

struct Step {
    struct Wait {
        double seconds = 0;
        LineNumber line = 0;
        bool operator==(const Wait&) const = default;
    };
    struct WaitFor {
        std::string label;
        double upTo = 0;
        LineNumber line = 0;
        bool operator==(const WaitFor&) const = default;
    };
    struct Click {
        ClickTarget target;
        LineNumber line = 0;
        bool operator==(const Click&) const = default;
    };
    struct DoubleClick {
        ClickTarget target;
        LineNumber line = 0;
        bool operator==(const DoubleClick&) const = default;
    };
    struct Press {
        KeyCombo combo;
        LineNumber line = 0;
        bool operator==(const Press&) const = default;
    };
    struct Type {
        std::string text;
        LineNumber line = 0;
        bool operator==(const Type&) const = default;
    };
    struct ClickMenuBarItem {
        LineNumber line = 0;
        bool operator==(const ClickMenuBarItem&) const = default;
    };
    struct ResizeWindow {
        WindowSize size;
        LineNumber line = 0;
        bool operator==(const ResizeWindow&) const = default;
    };
    struct Capture {
        fremo::Capture capture;  // holds its own line
        bool operator==(const Capture&) const = default;
    };
    // The setting steps: they may stand in the project settings or in a shot.
    struct Appearance {
        std::vector<fremo::Appearance> appearances;
        LineNumber line = 0;
        bool operator==(const Appearance&) const = default;
    };
    struct Desktop {
        fremo::Desktop desktop = fremo::Desktop::asIs;
        LineNumber line = 0;
        bool operator==(const Desktop&) const = default;
    };
    struct Background {
        std::optional<std::string> path;  // none for "background none"
        LineNumber line = 0;
        bool operator==(const Background&) const = default;
    };
    struct Place {
        Placement placement;
        LineNumber line = 0;
        bool operator==(const Place&) const = default;
    };
    struct Shadow {
        bool enabled = true;
        LineNumber line = 0;
        bool operator==(const Shadow&) const = default;
    };
    struct Restart {
        bool enabled = true;
        LineNumber line = 0;
        bool operator==(const Restart&) const = default;
    };
    struct Argument {
        fremo::Argument argument;
        LineNumber line = 0;
        bool operator==(const Argument&) const = default;
    };
    struct Environment {
        KeyValue variable;
        LineNumber line = 0;
        bool operator==(const Environment&) const = default;
    };
    struct Copy {
        std::string from;
        std::string to;
        LineNumber line = 0;
        bool operator==(const Copy&) const = default;
    };

    // The cases in their declared order; the last nine are the settings.
    using Case = std::variant<Wait, WaitFor, Click, DoubleClick, Press, Type, ClickMenuBarItem, ResizeWindow,
                              Capture, Appearance, Desktop, Background, Place, Shadow, Restart, Argument,
                              Environment, Copy>;
    Case value;

    Step() : value(Wait{}) {}
    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&> &&
                                               !std::is_same_v<std::decay_t<C>, Step>>>
    Step(C&& c) : value(std::forward<C>(c)) {}

    template <class C>
    bool is() const { return std::holds_alternative<C>(value); }
    template <class C>
    const C* as() const { return std::get_if<C>(&value); }
    template <class C>
    C* as() { return std::get_if<C>(&value); }

    // True for the nine setting cases, from Appearance to Copy.
    bool isSetting() const { return value.index() >= firstSettingIndex; }
    LineNumber line() const;

    bool operator==(const Step&) const = default;

private:
    static constexpr std::size_t firstSettingIndex = 9;  // the index of Appearance in Case
};

enum class Stage { beforeLaunch, afterLaunch, beforeEachShot, shot, afterEachShot, afterQuit };

// The stages' lists and block headers.
struct Stages {
    // Every stage, in declared order.
    static const std::vector<Stage>& all();
    // The stages a script can give a block: afterLaunch, beforeEachShot, afterEachShot.
    static const std::vector<Stage>& blocks();
    // The stage whose block header these words are ("startup", "before each shot", "after each shot"),
    // compared lower-cased and joined by single spaces; none for any other words.
    static std::optional<Stage> block(const std::vector<std::string>& headerWords);
    static std::optional<Stage> block(std::span<const std::string_view> headerWords);
};

// "startup", "before each shot", "after each shot"; none for the stages that have no block.
std::optional<std::string_view> blockHeader(Stage stage);

struct StepBlock {
    std::vector<Step> steps;
    LineNumber line = 0;
    bool operator==(const StepBlock&) const = default;
};

struct FremoSettings {
    std::optional<std::string> app;
    std::optional<LineNumber> appLine;
    std::string saveTo = "screenshots";
    std::vector<Appearance> appearances{Appearance::light, Appearance::dark};
    Desktop desktop = Desktop::asIs;
    std::vector<Argument> arguments;
    std::vector<KeyValue> environment;
    std::vector<CopyEntry> copies;
    double waitForWindowUpTo = 10;
    bool waitsForWindow = false;
    bool switchMacAppearance = false;
    OutputFormat outputFormat = OutputFormat::png;
    std::optional<std::string> background;  // a path as written
    std::optional<LineNumber> backgroundLine;
    Placement placement = Placement::center();
    bool shadow = true;
    bool restart = true;

    bool operator==(const FremoSettings&) const = default;
};

struct Shot {
    std::string name;
    LineNumber line = 0;
    std::vector<Step> steps;

    // The value of each setting that holds for this shot: the shot's last step of that kind, wherever it
    // stands in the shot, else the project's setting.
    std::vector<Appearance> appearances(const FremoSettings& settings) const;
    Desktop desktop(const FremoSettings& settings) const;
    std::pair<std::optional<std::string>, std::optional<LineNumber>> background(const FremoSettings& settings) const;
    Placement placement(const FremoSettings& settings) const;
    bool restarts(const FremoSettings& settings) const;
    bool shadow(const FremoSettings& settings) const;

    // True when the shot has an argument, environment or copy step of its own.
    bool needsFreshLaunch() const;

    bool operator==(const Shot&) const = default;
};

struct FremoFile {
    FremoSettings settings;
    std::vector<Shot> shots;
    std::string baseDirectory;  // absolute path of the script's folder
    std::map<Stage, StepBlock> blocks;

    // The steps of the stage's block; empty when the file has none.
    const std::vector<Step>& steps(Stage stage) const;
    // The project's copies, then each shot's copy steps, in file order.
    std::vector<CopyEntry> allCopies() const;

    bool operator==(const FremoFile&) const = default;
};

// Expands a leading "~" or "~user", resolves a relative path against the script's folder and removes "." and
// ".." components (links are not resolved). The result is absolute and has no trailing "/".
std::string resolvePath(std::string_view path, std::string_view baseDirectory);

// True when the path resolves to a place outside the script's folder (the folder itself does not escape).
bool pathEscapesBaseDirectory(std::string_view path, std::string_view baseDirectory);

}  // namespace fremo
