#pragma once

// The parser: a script text becomes a `FremoFile` and the list of its problems. It never fails and never stops
// early: every line that cannot be used gives one diagnostic and is otherwise left out.
//
// A script has three regions, in this order: the project settings, up to three blocks ("startup",
// "before each shot", "after each shot"), and the shots, each opened by a "shot" line.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/language/diagnostic.hpp"
#include "core/language/model.hpp"
#include "core/language/tokenizer.hpp"

namespace fremo {

struct FremoParser {
    FremoParser() = delete;

    // What one instruction line is.
    struct Outcome {
        // The line is malformed; report it.
        struct Diagnostic {
            fremo::Diagnostic diagnostic;
            bool operator==(const Diagnostic&) const = default;
        };
        // A setting only the project may have: "app", "save to", "switch mac appearance" or "output format";
        // its value is read from the line by `apply`.
        struct SettingOnly {
            std::string key;
            bool operator==(const SettingOnly&) const = default;
        };
        // "wait for window", a project-only setting.
        struct WaitForWindow {
            double seconds = 10;
            bool operator==(const WaitForWindow&) const = default;
        };
        // A step that is not a setting.
        struct Step {
            fremo::Step step;
            bool operator==(const Step&) const = default;
        };
        // One of the nine settings that may stand in the project or in a shot.
        struct SettingOrStep {
            fremo::Step step;
            bool operator==(const SettingOrStep&) const = default;
        };

        using Value = std::variant<Diagnostic, SettingOnly, WaitForWindow, Step, SettingOrStep>;
        Value value;

        Outcome() = default;
        // Made from its case, so that the parser can make an outcome in place (inside an optional) from it.
        template <class C, class = std::enable_if_t<std::is_constructible_v<Value, C&&> &&
                                                   !std::is_same_v<std::decay_t<C>, Outcome>>>
        Outcome(C&& c) : value(std::forward<C>(c)) {}

        template <class C>
        const C* as() const {
            return std::get_if<C>(&value);
        }

        bool operator==(const Outcome&) const = default;
    };

    struct Result {
        FremoFile file;
        std::vector<fremo::Diagnostic> diagnostics;  // the unclosed quotes first, then the parser's in line order
    };

    // Parses a whole script. `baseDirectory` (the script's folder) is stored in the file; no path is resolved.
    static Result parse(std::string_view text, const std::string& baseDirectory);

    // The same reading, but each shot is handed to `takeShot` as soon as it is complete, in file order, and then
    // let go: the file comes back without shots. A large script is read this way in little memory.
    static Result parse(std::string_view text, const std::string& baseDirectory,
                        const std::function<void(const Shot&)>& takeShot);

    // Either reading (shots handed to `*takeShot` when it is given, kept otherwise), calling `everyLine(number, line)`
    // with every line of the text as `forEachLine` gives them, in order, as the text is read: a caller that looks at
    // every line itself needs no second walk through the text.
    static Result parse(std::string_view text, const std::string& baseDirectory,
                        const std::function<void(const Shot&)>* takeShot,
                        const std::function<void(std::int64_t, std::string_view)>& everyLine);

    // Reads the text only up to its first shot's header line: no line after it changes the project settings or
    // the blocks, so the file's settings and blocks are those of `parse`, read in the time of the setup's lines
    // however many shots follow. Its shots and diagnostics are only those of the lines read.
    static Result parseSetup(std::string_view text, const std::string& baseDirectory);

    // The same reading for a text that arrives in pieces: `read` with each piece in order, each made of whole lines
    // that end with a line feed, then `finish` with the rest of the text after its last line feed (its last line,
    // often empty). A piece is read as it comes and not kept; shots go to `*takeShot` when it is given, and
    // `*everyLine`, when given, sees every line as in `parse`. The result is `parse`'s of the whole text.
    class Incremental {
    public:
        Incremental(const std::function<void(const Shot&)>* takeShot,
                    const std::function<void(std::int64_t, std::string_view)>* everyLine);
        Incremental(const Incremental&) = delete;
        Incremental& operator=(const Incremental&) = delete;
        ~Incremental();

        void read(std::string_view lines);
        Result finish(std::string_view rest, const std::string& baseDirectory);
        // A shot's header line has been read: the settings and the blocks are complete.
        bool pastSetup() const;

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

    // ---- One line -------------------------------------------------------------------------------------------

    // Reads one instruction line whose first word is not "shot" and that is not a block header. None when the
    // line is not an instruction at all (its first word is unknown, or its form is not readable: "save" without
    // "to", "resize" without "window", "double" without "click", a click target that cannot be read).
    static std::optional<Outcome> parseLine(const RawLine& raw, const std::vector<std::string>& knownFirstWords);

    // Reads the value of a project-only setting (the line of a `SettingOnly` outcome) into the settings, or
    // appends the diagnostic of a missing value.
    static void apply(const RawLine& raw, FremoSettings& settings, std::vector<fremo::Diagnostic>& diagnostics);

    // Applies a setting step to the project settings.
    static void applySettingOrStep(const RawLine& raw, const fremo::Step& step, FremoSettings& settings);

    // The stage whose header the line begins with; none when the line is not a block header.
    static std::optional<Stage> blockHeader(const std::vector<std::string>& words);

    // The diagnostic of an unrecognised line, with a suggestion for its first word when there is one.
    static fremo::Diagnostic unknownInstruction(const RawLine& raw);

    // True for a character a shot name may use: letters, marks and digits of any script, space, "-" and "_".
    static bool isShotNameCharacter(char32_t scalar);

    // ---- Values ---------------------------------------------------------------------------------------------

    // The keys that can be held down before the pressed key.
    static const std::vector<std::string>& heldKeys();
    // The keys that can be pressed by name.
    static const std::vector<std::string>& namedKeys();

    // "center", or "at" and a point.
    static std::optional<Placement> placement(const std::vector<std::string>& words);
    // A number and "second" or "seconds".
    static std::optional<double> duration(const std::vector<std::string>& words);
    // Two numbers: x, then y.
    static std::optional<Point2> point(const std::vector<std::string>& words);
    // A number, "x", a number.
    static std::optional<Size2> size(const std::vector<std::string>& words);
    // "{tmp}", or "{tmp}/" and a path with no further "{tmp}" and no ".." part.
    static bool isTempSubpath(std::string_view destination);
};

}  // namespace fremo
