#pragma once
// A shot, or a block (startup, before each shot, after each shot), as the shot editor edits it: a list of step
// lines. Lines the editor understands are steps, written back in canonical form with their notes; every other
// line (a comment, a launch argument, environment or copy line, a line that does not parse, a step whose
// canonical form would not read back the same) is kept as written.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/editing/setting_values.hpp"
#include "core/language/model.hpp"
#include "core/language/section.hpp"

namespace fremo {

// One step or shot setting as the editor edits it; unlike a `Step` it carries no line number.
struct EditableStep {
    struct Wait {
        double seconds = 0;
        bool operator==(const Wait&) const = default;
    };
    struct WaitFor {
        std::string label;
        double upTo = 10;
        bool operator==(const WaitFor&) const = default;
    };
    struct Click {
        std::string label;
        bool operator==(const Click&) const = default;
    };
    struct ClickAt {
        Point2 point;
        bool operator==(const ClickAt&) const = default;
    };
    struct DoubleClick {
        std::string label;
        bool operator==(const DoubleClick&) const = default;
    };
    struct DoubleClickAt {
        Point2 point;
        bool operator==(const DoubleClickAt&) const = default;
    };
    struct Press {
        KeyCombo combo;
        bool operator==(const Press&) const = default;
    };
    struct Type {
        std::string text;
        bool operator==(const Type&) const = default;
    };
    struct ClickMenuBarItem {
        bool operator==(const ClickMenuBarItem&) const = default;
    };
    struct ResizeWindow {
        WindowSize size;
        bool operator==(const ResizeWindow&) const = default;
    };
    struct CaptureWindow {
        std::optional<std::string> title;
        std::optional<Capture::Rectangle> area;
        bool withOverlay = false;
        bool operator==(const CaptureWindow&) const = default;
    };
    struct CaptureScreen {
        Size2 size;
        Point2 at;
        bool operator==(const CaptureScreen&) const = default;
    };
    struct CaptureFullScreen {
        bool operator==(const CaptureFullScreen&) const = default;
    };
    using Appearance = setting::Appearance;
    using Desktop = setting::Desktop;
    using Background = setting::Background;
    using Place = setting::Place;
    using Shadow = setting::Shadow;
    using Restart = setting::Restart;

    // The nineteen cases in order; the last six are the shot settings.
    using Case = std::variant<Wait, WaitFor, Click, ClickAt, DoubleClick, DoubleClickAt, Press, Type,
                              ClickMenuBarItem, ResizeWindow, CaptureWindow, CaptureScreen, CaptureFullScreen,
                              Appearance, Desktop, Background, Place, Shadow, Restart>;
    Case value;

    // The "up to" limit of a wait for a label when the script gives none.
    static constexpr double defaultWaitForLimit = 10;

    template <class C, class = std::enable_if_t<std::is_constructible_v<Case, C&&> &&
                                               !std::is_same_v<std::decay_t<C>, EditableStep>>>
    EditableStep(C&& c) : value(std::forward<C>(c)) {}

    template <class C>
    bool is() const { return std::holds_alternative<C>(value); }
    template <class C>
    const C* as() const { return std::get_if<C>(&value); }

    // The editable form of a parsed step; none for launch arguments, environment entries and copies.
    static std::optional<EditableStep> from(const Step& step);

    // True for appearance, desktop, background, place, shadow and restart.
    bool isSetting() const { return value.index() >= firstSettingIndex; }

    // The step as one script line: labels, texts and titles always quoted, numbers in the script's number text.
    // Where that form would not read back as the step, the words that need it are quoted.
    std::string fremoLine() const;

    bool operator==(const EditableStep&) const = default;

private:
    static constexpr std::size_t firstSettingIndex = 13;  // Appearance
};

// One line of a shot or block after its header.
struct ShotLine {
    struct Step {
        EditableStep step;
        std::string note;  // the line's note with the white space before it ("  # main"), written after the step
        bool operator==(const Step&) const = default;
    };
    struct AsWritten {
        std::string text;  // the line's trimmed text
        bool operator==(const AsWritten&) const = default;
    };
    std::variant<Step, AsWritten> value;

    static ShotLine step(EditableStep step, std::string note = {}) { return {Step{std::move(step), std::move(note)}}; }
    static ShotLine asWritten(std::string text) { return {AsWritten{std::move(text)}}; }

    const EditableStep* editableStep() const {
        const auto* line = std::get_if<Step>(&value);
        return line ? &line->step : nullptr;
    }
    const std::string* writtenText() const {
        const auto* line = std::get_if<AsWritten>(&value);
        return line ? &line->text : nullptr;
    }

    // The text written back: the step's line and its note, or the text as written.
    std::string fremoLine() const;
    // True for setting steps, and for lines kept as written that are (or uncomment to) a shot setting, launch
    // argument, environment or copy line.
    bool isSetting() const;
    // The line commented out ("# " before it), or a comment line uncommented; none when the uncommented text
    // would not read as one step of a shot.
    std::optional<ShotLine> toggledComment() const;

    bool operator==(const ShotLine&) const = default;
};

struct ShotBlock {
    std::string name;            // the shot's name, or the block's header text
    std::vector<ShotLine> lines;  // the lines after the header
    std::string header;          // the header line exactly as found
    LineRange range;             // from the header line to the end of the section

    // The first shot of that name; none when there is none.
    static std::optional<ShotBlock> find(const std::string& name, std::string_view text);
    // The block of that stage; none when the text has none, and for stages that have no block.
    static std::optional<ShotBlock> find(Stage block, std::string_view text);

    std::vector<std::size_t> settingIndices() const;
    std::vector<std::size_t> stepIndices() const;
    // True when a step line holds a setting of the same case as `step`.
    bool hasSetting(const EditableStep& step) const;
    // Inserts the setting after the leading comments and settings, before the first step.
    void addSetting(const EditableStep& step);

    // The text with the header and the block's lines in place of the section. None when the text is not the one
    // the block was found in, or when a line would break into two.
    std::optional<std::string> replacing(std::string_view text) const;

    bool operator==(const ShotBlock& other) const {
        return name == other.name && lines == other.lines && header == other.header && range == other.range;
    }

private:
    static std::optional<ShotBlock> read(std::string name, LineNumber headerLine, const std::vector<Step>& steps,
                                         std::string_view text);
    std::vector<std::string> source_;  // the section's lines as found, to recognise the text again
};

}  // namespace fremo
