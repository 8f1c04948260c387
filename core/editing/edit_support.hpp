#pragma once
// Helpers shared by the structured edits: the text as a list of lines that remembers each line's own line end,
// and the note at the end of a line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/language/model.hpp"

namespace fremo::editing {

// A script text as lines. Lines end at a line feed; a carriage return right before it belongs to the line end, so
// the line numbering agrees with the tokenizer's and the section splitter's. Every line keeps its own line end:
// lines that are not touched come back byte for byte, and lines that an edit adds get the file's line end.
class TextLines {
public:
    explicit TextLines(std::string_view text);

    std::size_t size() const { return lines_.size(); }
    const std::string& operator[](std::size_t index) const { return lines_[index].content; }
    // "\r\n" when the text's first line end is a carriage return and a line feed, else "\n".
    const std::string& lineEnd() const;

    // Replaces the lines from..<to (bounds checked by the caller). The new lines take the line ends of the lines
    // they replace, one by one, and the file's line end beyond those.
    void replace(std::size_t from, std::size_t to, const std::vector<std::string>& lines);
    void insert(std::size_t at, const std::vector<std::string>& lines) { replace(at, at, lines); }
    void erase(std::size_t from, std::size_t to) { replace(from, to, {}); }

    // The lines from..<to, without their line ends.
    std::vector<std::string> slice(std::size_t from, std::size_t to) const;

    std::string joined() const;

    // False when joining would not give back these lines: a line holds a line feed. (A line that ends in a carriage
    // return is joined with a CR LF line end, so that the carriage return stays part of the line.)
    bool wellFormed() const;

private:
    struct Line {
        std::string content;
        std::string end;  // as read: "\n", "\r\n", or empty for the last line and for new lines
    };
    std::vector<Line> lines_;
    bool crlf_ = false;
};

// True when the line is empty after trimming spaces and tabs (and the other space separators).
bool isBlank(std::string_view line);

// The byte offset of the "#" that starts the line's note ("#" outside double quotes, as the tokenizer reads the
// line), or none when the line has no note.
std::optional<std::size_t> noteHash(std::string_view line);

// The line's note with the white space run before it ("  # for dark"), or empty. Applies to a trimmed line.
std::string_view trailingNote(std::string_view line);

// The line without its note and without the white space before it.
std::string_view withoutNote(std::string_view line);

}  // namespace fremo::editing

namespace fremo::editing {

// A text in double quotes that the tokenizer reads back as the text: every double quote inside is written as a
// backslash and a double quote, and backslashes at the end stand after the closing quote (a quoted part cannot
// end in a backslash).
std::string quoted(std::string_view text);

// The text as one word: unchanged when it is not empty and holds no white space, double quote or "#"; quoted
// otherwise.
std::string word(std::string_view text);

// A number as the script writes it: no trailing zeros, no exponent.
inline std::string number(double value) { return WindowSize::fremoNumber(value); }

// True when the line holds a line feed: such a line would not stay one line.
bool breaksLine(std::string_view line);

}  // namespace fremo::editing

namespace fremo::editing {

// The settings that a shot shares with the setup, as both editors write them.
std::string appearanceLine(const std::vector<Appearance>& appearances);  // one appearance, else light and dark
std::string backgroundLine(const std::optional<std::string>& path, bool quoteIfNeeded);  // none: "background none"
std::string shadowLine(bool enabled);
std::string restartLine(bool enabled);

// The appearance list as the script can say it: "light and dark" stands for every list that is not one appearance.
std::vector<Appearance> sayable(const std::vector<Appearance>& appearances);

// A setting or step with its appearance list as the script can say it, to compare a value with what its line
// reads back as. `Value` is a setup setting or an editable step: a variant `value` with an `Appearance` case.
template <class Value>
Value sayable(Value value) {
    if (auto* appearance = std::get_if<typename Value::Appearance>(&value.value)) {
        appearance->appearances = sayable(appearance->appearances);
    }
    return value;
}

// The plain rendering when it reads back as the value, else the one with the words quoted that need it; none when
// neither does. `render(quote)` makes a rendering, `readsBack(line)` says whether it reads back as the value.
template <class Render, class ReadsBack>
std::optional<std::string> faithfulLine(const Render& render, const ReadsBack& readsBack) {
    for (const bool quote : {false, true}) {
        std::string line = render(quote);
        if (readsBack(line)) return line;
    }
    return std::nullopt;
}

}  // namespace fremo::editing
