#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/language/diagnostic.hpp"
#include "core/language/model.hpp"

namespace fremo {

// A half-open range of line indices, counted from 0.
struct LineRange {
    std::size_t lowerBound = 0;
    std::size_t upperBound = 0;

    bool isEmpty() const { return lowerBound >= upperBound; }
    std::size_t count() const { return isEmpty() ? 0 : upperBound - lowerBound; }
    bool contains(std::size_t index) const { return index >= lowerBound && index < upperBound; }

    bool operator==(const LineRange&) const = default;
};

// A stretch of script lines that forms the setup, a block or a shot, cut from the text alone (no parsing), so it
// also works on texts that do not parse.
//
// The line list is the text split at every line feed (a carriage return before a line feed belongs to the line
// end), the same lines `forEachLine` gives; an empty text is one empty line. A line is blank when it is empty once
// trimmed of tabs and spaces, and a comment line when its trimmed text begins with "#".
//
// A shot or block section is its header line, the comment lines directly above the header, and the lines that
// follow the header up to the first blank line or the next section's start. The setup is every line before the
// first section start, without blank lines at either end.
struct Section {
    struct Kind {
        struct Block {
            Stage stage = Stage::afterLaunch;
            bool operator==(const Block&) const = default;
        };
        struct Shot {
            std::string name;
            bool operator==(const Shot&) const = default;
        };
        struct Setup {
            bool operator==(const Setup&) const = default;
        };
        std::variant<Block, Shot, Setup> value = Setup{};

        static Kind block(Stage stage) { return {Block{stage}}; }
        static Kind shot(std::string name) { return {Shot{std::move(name)}}; }
        static Kind setup() { return {Setup{}}; }

        bool isSetup() const { return std::holds_alternative<Setup>(value); }
        // The shot's name, or null for a block or the setup.
        const std::string* shotName() const {
            const auto* shot = std::get_if<Shot>(&value);
            return shot ? &shot->name : nullptr;
        }
        // The block's stage, or none for a shot or the setup.
        std::optional<Stage> blockStage() const {
            const auto* block = std::get_if<Block>(&value);
            return block ? std::optional<Stage>(block->stage) : std::nullopt;
        }

        bool operator==(const Kind&) const = default;
    };

    Kind kind;
    LineRange lines;                       // the section's lines in the line list
    std::optional<std::size_t> shotLine;  // the header's index; none for the setup

    bool operator==(const Section&) const = default;

    struct Sections {
        std::vector<Section> sections;        // in file order, the setup first when there is one
        std::vector<Diagnostic> diagnostics;  // every "leave an empty line before", then every "an empty line ends"
    };

    // Cuts the whole script text into sections and reports the two layout problems. Never fails.
    static Sections of(std::string_view text);
    // The lines of the setup section that `of` finds, read only up to the first section's start; none when the
    // text has no setup.
    static std::optional<LineRange> setupLines(std::string_view text);

private:
    friend struct Checker;

    // The diagnostics of `of` alone, found line by line without building the sections: `line` with every line of
    // the text in order (as `forEachLine` gives them), then `finish`. The checker hands it the lines while the parser
    // reads them, so the text is walked once. Only what the rules look back at is kept: whether the line before the
    // run of comment lines above a header is blank, and, for the section being read, whether its empty line has come
    // and whether a stray line after it was reported. Shot names are read only for a message.
    class Layout {
    public:
        void line(std::int64_t number, std::string_view raw);
        std::vector<Diagnostic> finish();

    private:
        enum class LineKind { none, blank, comment, other };
        std::vector<Diagnostic> before;
        std::vector<Diagnostic> endings;
        LineKind previous = LineKind::none;         // the line above the current one
        LineKind aboveCommentRun = LineKind::none;  // the line above the run of comment lines ending at the previous
        bool stageSeen[3] = {false, false, false};
        // The section being read, if any: a shot, or a block's stage, and its header line.
        bool open = false;
        bool openIsShot = false;
        Stage openStage = Stage::afterLaunch;
        std::string openHeader;  // a copy: the text may arrive in pieces
        bool blankSeen = false;
        bool strayReported = false;
    };
};

}  // namespace fremo
