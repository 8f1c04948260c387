#pragma once

// The lexical level of the script language: the text's numbered lines, and each line's words.
//
// One instruction per line; words are separated by white space; a double quote groups text with spaces (or an
// empty text) into one word, with \" as its only escape; a "#" outside quotes starts a note that runs to the end
// of the line. A line that is empty, holds only spaces or begins with "#" carries nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/language/diagnostic.hpp"
#include "core/language/text.hpp"

namespace fremo {

// One line that carries an instruction.
struct RawLine {
    std::int64_t number = 0;         // counted from 1; blank and note lines count
    std::string text;                // trimmed of horizontal space at both ends, otherwise as written
    std::vector<std::string> words;  // never empty

    bool operator==(const RawLine&) const = default;
};

// The words of one line (given without its line end).
struct Tokenizer {
    std::vector<std::string> words;  // quotes removed, escapes resolved; may be empty
    bool unclosedQuote = false;      // the line ends inside a quoted part

    explicit Tokenizer(std::string_view line);
};

// The words of one line (given without its line end) as Tokenizer reads them, as views for a reader that is done
// with them before the next line: a word is a view into the line, or into `pieced` when it had to be put together
// (quoted parts joined to the text around them, escaped quotes). Both are written over, so that their storage is
// reused from line to line; returns whether the line ends inside a quoted part.
bool tokenizeViews(std::string_view line, std::vector<std::string_view>& words, std::string& pieced);

// Where the parts of one line (given without its line end) stand, in bytes from the line's start, found by the
// same rules as Tokenizer: the source editor colours a line from these, so its colours never disagree with how
// the line is read.
struct LineLexemes {
    struct Range {
        std::size_t start = 0;
        std::size_t end = 0;  // one past the last byte
        bool operator==(const Range&) const = default;
    };
    std::vector<Range> words;          // one per word of Tokenizer, quotes included
    std::vector<Range> quoted;         // the closed quoted parts, both quotes included, in the order they close
    std::optional<Range> note;         // from the "#" that starts a note to the end of the line
    std::optional<std::size_t> openQuote;  // where a quote opens that the line never closes

    // The first word up to its first quote (closed or not); empty when the line has no word or the first word
    // begins with a quote.
    Range leadingWord() const;
};

LineLexemes lineLexemes(std::string_view line);

struct RawLines {
    std::vector<RawLine> lines;           // in file order
    std::vector<Diagnostic> diagnostics;  // "quote is never closed", in file order
};

// The lines of a script text that carry an instruction. Lines end at a line feed; a carriage return directly
// before a line feed belongs to the line end.
RawLines rawLines(std::string_view text);

// One line that carries an instruction, as `forEachLineWords` hands it over: the same as a RawLine, but its text and
// words are views that hold only during the call.
struct LineWords {
    std::int64_t number = 0;
    std::string_view text;
    std::span<const std::string_view> words;  // never empty
};

template <class Visit>
void forEachLine(std::string_view text, Visit&& visit);

// Makes `LineWords` of lines given one at a time, as `forEachLineWords` hands them over: `visitLine(const LineWords&)`
// with each line that carries an instruction, `visitUnclosedQuote(Diagnostic)` with the diagnostic of each line
// whose quote is never closed. The words' storage is reused from line to line.
template <class VisitLine, class VisitUnclosedQuote>
class LineWordsReader {
public:
    LineWordsReader(VisitLine visitLine, VisitUnclosedQuote visitUnclosedQuote)
        : visitLine_(std::forward<VisitLine>(visitLine)),
          visitUnclosedQuote_(std::forward<VisitUnclosedQuote>(visitUnclosedQuote)) {}

    void line(std::int64_t number, std::string_view line) {
        // Most lines begin and end with a character that is neither a space nor a tab, nor any longer character:
        // they are their own trimmed text.
        const auto plainEnd = [](char c) { return c != ' ' && c != '\t' && static_cast<unsigned char>(c) < 0x80; };
        const std::string_view trimmed =
            !line.empty() && plainEnd(line.front()) && plainEnd(line.back()) ? line : text::trimHorizontal(line);
        if (trimmed.empty() || (trimmed[0] == '#' && text::beginsWithCharacter(trimmed, '#'))) return;
        if (tokenizeViews(line, words_, pieced_)) {
            visitUnclosedQuote_(Diagnostic(number, "quote is never closed", std::string(trimmed)));
            return;
        }
        if (words_.empty()) return;
        visitLine_(LineWords{number, trimmed, words_});
    }

private:
    VisitLine visitLine_;
    VisitUnclosedQuote visitUnclosedQuote_;
    std::vector<std::string_view> words_;
    std::string pieced_;
};

// The lines of `forEachRawLine` without copying their words: `visitLine(const LineWords&)` with each line that
// carries an instruction, `visitUnclosedQuote(Diagnostic)` with the diagnostic of each line whose quote is never
// closed. A template, so that the reader of a large script pays no call through a std::function per line.
template <class VisitLine, class VisitUnclosedQuote>
void forEachLineWords(std::string_view text, VisitLine&& visitLine, VisitUnclosedQuote&& visitUnclosedQuote) {
    LineWordsReader<VisitLine&, VisitUnclosedQuote&> reader(visitLine, visitUnclosedQuote);
    forEachLine(text, [&](std::int64_t number, std::string_view line) { reader.line(number, line); });
}

// Calls `visitLine` with each line that carries an instruction, in file order (the value given is reused from
// call to call), and `visitUnclosedQuote` with the diagnostic of each line whose quote is never closed.
void forEachRawLine(std::string_view text, const std::function<void(const RawLine&)>& visitLine,
                    const std::function<void(Diagnostic)>& visitUnclosedQuote);

// Where the text's whole lines end: just after its last line feed (0 when it has none). What follows is its last
// line, which has no line end.
inline std::size_t wholeLinesEnd(std::string_view text) {
    const std::size_t lastFeed = text.rfind('\n');
    return lastFeed == std::string_view::npos ? 0 : lastFeed + 1;
}

// Calls `visit(number, line)` for each line of `lines`, a text of whole lines that each end with a line feed,
// numbered from `number` on; a line is given without its line end (a line feed, or a carriage return and a line
// feed). Returns the number of the line after them. A text that arrives in pieces is read this way piece by piece.
template <class Visit>
std::int64_t forEachWholeLine(std::string_view lines, std::int64_t number, Visit&& visit) {
    std::size_t start = 0;
    while (start < lines.size()) {
        const std::size_t feed = lines.find('\n', start);
        if (feed == std::string_view::npos) break;  // no line end: not a whole line
        std::size_t end = feed;
        if (end > start && lines[end - 1] == '\r') --end;
        visit(number, lines.substr(start, end - start));
        start = feed + 1;
        ++number;
    }
    return number;
}

// Calls `visit(number, line)` for every line of the text, the line without its line end (a line feed, or a
// carriage return and a line feed). A text of n line ends has n + 1 lines.
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    const std::size_t restStart = wholeLinesEnd(text);
    const std::int64_t last = forEachWholeLine(text.substr(0, restStart), 1, visit);
    visit(last, text.substr(restStart));
}

}  // namespace fremo
