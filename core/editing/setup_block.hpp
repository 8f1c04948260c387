#pragma once
// The setup section of a script as the setup editor edits it: one line per line of the section, each remembering
// the text it was read from and the setting it held then. Lines the user did not change are written back with
// their own words, changed and new lines in the canonical form, and a setting line keeps its note.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/editing/setting_values.hpp"
#include "core/language/model.hpp"
#include "core/language/section.hpp"

namespace fremo {

// One project setting.
struct SetupSetting {
    struct App {
        std::string path;  // as written
        bool operator==(const App&) const = default;
    };
    struct SaveTo {
        std::string path;  // as written
        bool operator==(const SaveTo&) const = default;
    };
    using Appearance = setting::Appearance;
    using Desktop = setting::Desktop;
    struct SwitchMacAppearance {
        bool operator==(const SwitchMacAppearance&) const = default;
    };
    struct WaitForWindow {
        double seconds = 10;  // the "up to" limit
        bool operator==(const WaitForWindow&) const = default;
    };
    struct Argument {
        fremo::Argument argument;
        bool operator==(const Argument&) const = default;
    };
    struct Environment {
        KeyValue variable;
        bool operator==(const Environment&) const = default;
    };
    struct Copy {
        std::string from;  // as written
        std::string to;
        bool operator==(const Copy&) const = default;
    };
    struct OutputFormat {
        fremo::OutputFormat format = fremo::OutputFormat::png;
        bool operator==(const OutputFormat&) const = default;
    };
    using Background = setting::Background;
    using Place = setting::Place;
    using Shadow = setting::Shadow;
    using Restart = setting::Restart;

    // The fourteen kinds, in the setup editor's order (the order of `Case`).
    enum class Kind {
        app, saveTo, appearance, desktop, switchMacAppearance, waitForWindow, argument, environment, copy,
        outputFormat, background, place, shadow, restart
    };

    using Case = std::variant<App, SaveTo, Appearance, Desktop, SwitchMacAppearance, WaitForWindow, Argument,
                              Environment, Copy, OutputFormat, Background, Place, Shadow, Restart>;
    Case value;

    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&> &&
                                               !std::is_same_v<std::decay_t<C>, SetupSetting>>>
    SetupSetting(C&& c) : value(std::forward<C>(c)) {}

    template <class C>
    const C* as() const { return std::get_if<C>(&value); }

    Kind kind() const { return static_cast<Kind>(value.index()); }

    // The setting one setup line holds (its note left aside), or none: the line must read as a project setting
    // without any problem.
    static std::optional<SetupSetting> fromLine(std::string_view line);

    // The setting as one script line, in canonical form; words that need quotes get them.
    std::string fremoLine() const;

    bool operator==(const SetupSetting&) const = default;
};

// Every kind, in order, and each kind's name ("app", "saveTo", ...).
const std::vector<SetupSetting::Kind>& allSetupSettingKinds();
std::string_view name(SetupSetting::Kind kind);

// One line of the setup section.
struct SetupLine {
    std::string written;                  // the line as read, trimmed; empty for an added line
    std::optional<SetupSetting> original;  // the setting `written` held when read
    std::optional<SetupSetting> setting;   // the setting the line holds now

    // A line read from the text.
    explicit SetupLine(std::string written);
    // A new line holding a setting.
    explicit SetupLine(SetupSetting setting);

    // The text to write back: `written` unless the setting changed, else the setting's line with the note of
    // `written` after it. A changed setting whose line would not read back as that setting keeps `written`,
    // unless its value holds a line break: that line is written as it is, and the block refuses it.
    std::string fremoLine() const;

    bool operator==(const SetupLine&) const = default;
};

struct SetupBlock {
    std::vector<SetupLine> lines;
    LineRange range;  // where the setup lies in the text's lines; empty (0 ..< 0) when there is none

    // The setup of a script text; an empty block when the text has none.
    static SetupBlock find(std::string_view text);

    // The current setting of the first line holding a setting of that kind.
    std::optional<SetupSetting> first(SetupSetting::Kind kind) const;
    // Changes or removes the first line of that kind; adds the setting when there is none.
    void set(SetupSetting::Kind kind, const std::optional<SetupSetting>& setting);
    // Adds a line after the last line of the same kind, else after the last setting or text line, else at the end.
    void add(const SetupSetting& setting);

    // The text with the block's lines in place of the setup. None when the text is not the one the block was
    // found in, or when a line would break into two.
    std::optional<std::string> replacing(std::string_view text) const;

    bool operator==(const SetupBlock& other) const { return lines == other.lines && range == other.range; }

private:
    std::vector<std::string> source_;  // the section's lines as found, to recognise the text again
};

}  // namespace fremo
