// Cutting a script into its setup, blocks and shots, and the two layout rules of the cut: a section is preceded by
// an empty line, and an empty line ends it.

#include "core/language/section.hpp"

#include "core/language/text.hpp"
#include "core/language/tokenizer.hpp"

namespace fremo {
namespace {

struct Line {
    std::string_view text;  // begins where the trimmed line begins; its end may still hold spaces or tabs
    bool blank = false;
    bool comment = false;

    std::string_view trimmed() const { return text::trimHorizontal(text); }
};

// Classifies one line of the list. A line that begins with an ASCII character other than a space or a tab is
// neither blank nor indented, and only its first character can make it a comment line.
Line classified(std::string_view line) {
    if (!line.empty()) {
        const auto first = static_cast<unsigned char>(line[0]);
        if (first < 0x80 && first != ' ' && first != '\t') {
            return Line{line, false, first == '#' && text::beginsWithCharacter(line, '#')};
        }
    }
    const std::string_view trimmed = text::trimHorizontal(line);
    return Line{trimmed, trimmed.empty(), !trimmed.empty() && text::beginsWithCharacter(trimmed, '#')};
}

// Whether the line might be a section header. Every header's first word, lower-cased, is "shot", "startup", "before"
// or "after". When the trimmed line begins with a run of ASCII letters that ends at a space, a tab or the line's end,
// that run is exactly the tokenizer's first word, and it decides at once; any other line goes to the tokenizer.
bool mayBeHeader(std::string_view trimmed) {
    switch (trimmed[0]) {
    case 'c': case 'C': case 'd': case 'D': case 'p': case 'P': case 'r': case 'R': case 't': case 'T':
    case 'w': case 'W':
        return false;  // the first letters of the other instructions
    default:
        break;
    }
    std::size_t end = 0;
    while (end < trimmed.size()) {
        const char c = trimmed[end];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            ++end;
        } else if (c == ' ' || c == '\t') {
            break;
        } else {
            return true;  // quotes, notes, other characters: the tokenizer decides
        }
    }
    if (end < 4 || end > 7) return false;
    char word[8] = {};
    for (std::size_t i = 0; i < end; ++i) word[i] = static_cast<char>(trimmed[i] | 0x20);  // ASCII lower case
    const std::string_view first(word, end);
    return first == "shot" || first == "startup" || first == "before" || first == "after";
}

// Whether a line whose first word is known to be "shot" (an ASCII run of letters of length 4 that ends at a space,
// a tab or the line's end) has a second word. Some ASCII characters decide at once; anything else (a note, white
// space other than spaces and tabs, characters beyond ASCII) goes to the tokenizer.
bool hasSecondWord(std::string_view line) {
    std::size_t at = 4;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) return false;
    const auto c = static_cast<unsigned char>(line[at]);
    if (c < 0x80 && c > ' ' && c != '#' && c != 0x7F) return true;
    return Tokenizer(line).words.size() >= 2;
}

// True when the line's first word is "shot" by the quick test of `mayBeHeader`: four ASCII letters, then a space,
// a tab or the end of the line.
bool beginsWithShotWord(std::string_view line) {
    if (line.size() < 4 || (line.size() > 4 && line[4] != ' ' && line[4] != '\t')) return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if ((line[i] | 0x20) != "shot"[i]) return false;
    }
    return true;
}

// A line that starts a section: a shot header, or the first header of a block's stage.
struct Header {
    bool isShot = false;
    Stage stage = Stage::afterLaunch;  // a block's stage
};

// The section start a line makes, if any. `stageSeen` records the stages whose header has started a section (only the
// first header of a stage does). The shot's name is read into `shotName` when it is asked for; without it, the
// common header lines are decided without the tokenizer.
std::optional<Header> sectionHeader(std::string_view line, bool (&stageSeen)[3], std::string* shotName) {
    if (!mayBeHeader(line)) return std::nullopt;
    if (shotName == nullptr && beginsWithShotWord(line)) {
        if (!hasSecondWord(line)) return std::nullopt;
        return Header{true, Stage::afterLaunch};
    }
    const Tokenizer tokenizer(line);
    const std::vector<std::string>& words = tokenizer.words;
    if (words.size() >= 2 && text::lowercased(words[0]) == "shot") {
        if (shotName != nullptr) *shotName = text::joined(words, 1);
        return Header{true, Stage::afterLaunch};
    }
    const auto stage = Stages::block(words);
    if (!stage) return std::nullopt;
    bool& seen = stageSeen[*stage == Stage::afterLaunch ? 0 : *stage == Stage::beforeEachShot ? 1 : 2];
    if (seen) return std::nullopt;
    seen = true;
    return Header{false, *stage};
}

// The shot's name, or the block's header text.
std::string nameOf(const Header& header, std::string_view shotName) {
    return header.isShot ? std::string(shotName) : std::string(*blockHeader(header.stage));
}

// The two layout problems, on the header line and on the first stray line after a section's empty line.
Diagnostic emptyLineBefore(std::int64_t number, const Header& header, std::string_view shotName,
                           std::string_view trimmedLine) {
    return Diagnostic(number,
                      "leave an empty line before \"" + std::string(header.isShot ? "shot " : "") +
                          nameOf(header, shotName) + "\"",
                      std::string(trimmedLine));
}

Diagnostic emptyLineEnds(std::int64_t number, const Header& header, std::string_view shotName,
                         std::string_view trimmedLine) {
    return Diagnostic(number,
                      std::string("an empty line ends ") + (header.isShot ? "shot" : "block") + " \"" +
                          nameOf(header, shotName) + "\" above this line. Remove the empty line, or start a new shot.",
                      std::string(trimmedLine));
}

// One section start found in the first pass.
struct Start {
    Header kind;
    std::string name;        // a shot's name
    std::size_t header = 0;  // h
    std::size_t start = 0;   // s: the header moved up over the comment lines directly above it
};

}  // namespace

Section::Sections Section::of(std::string_view text) {
    std::vector<Line> lines;
    lines.reserve(text.size() / 24 + 16);  // about one line per 24 bytes in real scripts; more just grows
    forEachLine(text, [&](std::int64_t, std::string_view line) { lines.push_back(classified(line)); });

    Sections result;
    std::vector<Diagnostic> endings;

    // Pass 1: the section starts.
    std::vector<Start> starts;
    bool stageSeen[3] = {false, false, false};  // afterLaunch, beforeEachShot, afterEachShot
    for (std::size_t h = 0; h < lines.size(); ++h) {
        const Line& line = lines[h];
        if (line.blank || line.comment) continue;
        Start start;
        const auto header = sectionHeader(line.text, stageSeen, &start.name);
        if (!header) continue;
        start.kind = *header;
        start.header = h;
        start.start = h;
        while (start.start > 0 && lines[start.start - 1].comment) --start.start;
        if (start.start > 0 && !lines[start.start - 1].blank) {
            result.diagnostics.push_back(
                emptyLineBefore(static_cast<std::int64_t>(h) + 1, start.kind, start.name, line.trimmed()));
        }
        starts.push_back(std::move(start));
    }

    // The setup: the lines before the first start, without blank lines at either end.
    std::size_t setupEnd = starts.empty() ? lines.size() : starts.front().start;
    std::size_t setupBegin = 0;
    while (setupBegin < setupEnd && lines[setupBegin].blank) ++setupBegin;
    while (setupEnd > setupBegin && lines[setupEnd - 1].blank) --setupEnd;
    result.sections.reserve(starts.size() + 1);
    if (setupBegin < setupEnd) result.sections.push_back(Section{Kind::setup(), {setupBegin, setupEnd}, std::nullopt});

    // Pass 2: where each section ends.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        Start& start = starts[i];
        const std::size_t next = i + 1 < starts.size() ? starts[i + 1].start : lines.size();
        std::size_t end = next;
        for (std::size_t b = start.header + 1; b < next; ++b) {
            if (!lines[b].blank) continue;
            end = b;
            for (std::size_t k = b + 1; k < next; ++k) {
                if (lines[k].blank || lines[k].comment) continue;
                endings.push_back(
                    emptyLineEnds(static_cast<std::int64_t>(k) + 1, start.kind, start.name, lines[k].trimmed()));
                break;
            }
            break;
        }
        Kind kind = start.kind.isShot ? Kind::shot(std::move(start.name)) : Kind::block(start.kind.stage);
        result.sections.push_back(Section{std::move(kind), {start.start, end}, start.header});
    }
    result.diagnostics.insert(result.diagnostics.end(), std::make_move_iterator(endings.begin()),
                              std::make_move_iterator(endings.end()));
    return result;
}

std::optional<LineRange> Section::setupLines(std::string_view text) {
    // The lines in the order `forEachLine` gives them, up to the first section header.
    std::vector<Line> lines;
    bool stageSeen[3] = {false, false, false};
    std::optional<std::size_t> firstHeader;
    const std::size_t wholeEnd = wholeLinesEnd(text);
    for (std::size_t start = 0;;) {
        const bool whole = start < wholeEnd;  // a line with its line end; the last line has none
        std::string_view line = text.substr(wholeEnd);
        if (whole) {
            const std::size_t feed = text.find('\n', start);
            const std::size_t end = feed > start && text[feed - 1] == '\r' ? feed - 1 : feed;
            line = text.substr(start, end - start);
            start = feed + 1;
        }
        lines.push_back(classified(line));
        const Line& last = lines.back();
        if (!last.blank && !last.comment && sectionHeader(last.text, stageSeen, nullptr)) {
            firstHeader = lines.size() - 1;
            break;
        }
        if (!whole) break;
    }
    // As in `of`: the setup ends where the first section starts, above the comment lines directly over its header.
    std::size_t setupEnd = lines.size();
    if (firstHeader) {
        setupEnd = *firstHeader;
        while (setupEnd > 0 && lines[setupEnd - 1].comment) --setupEnd;
    }
    std::size_t setupBegin = 0;
    while (setupBegin < setupEnd && lines[setupBegin].blank) ++setupBegin;
    while (setupEnd > setupBegin && lines[setupEnd - 1].blank) --setupEnd;
    if (setupBegin >= setupEnd) return std::nullopt;
    return LineRange{setupBegin, setupEnd};
}

void Section::Layout::line(std::int64_t number, std::string_view raw) {
    const Line line = classified(raw);
    const LineKind kind = line.blank ? LineKind::blank : line.comment ? LineKind::comment : LineKind::other;
    // The line above the start this line would have as a header.
    const LineKind aboveStart = previous == LineKind::comment ? aboveCommentRun : previous;
    if (kind == LineKind::comment && previous != LineKind::comment) aboveCommentRun = previous;
    previous = kind;

    if (kind == LineKind::blank) {
        if (open) blankSeen = true;
        return;
    }
    if (kind != LineKind::other) return;
    // A shot's name is read from its header line only for a message.
    const auto openShotName = [&]() -> std::string {
        return openIsShot ? text::joined(Tokenizer(openHeader).words, 1) : std::string();
    };
    if (const auto header = sectionHeader(line.text, stageSeen, nullptr)) {
        open = true;
        openIsShot = header->isShot;
        openStage = header->stage;
        openHeader.assign(line.text);
        blankSeen = strayReported = false;
        if (aboveStart != LineKind::none && aboveStart != LineKind::blank) {
            before.push_back(emptyLineBefore(number, *header, openShotName(), line.trimmed()));
        }
    } else if (open && blankSeen && !strayReported) {
        strayReported = true;
        endings.push_back(emptyLineEnds(number, Header{openIsShot, openStage}, openShotName(), line.trimmed()));
    }
}

std::vector<Diagnostic> Section::Layout::finish() {
    std::vector<Diagnostic> all = std::move(before);
    all.insert(all.end(), std::make_move_iterator(endings.begin()), std::make_move_iterator(endings.end()));
    return all;
}

}  // namespace fremo
