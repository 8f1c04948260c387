// Cutting a script into its setup, blocks and shots, and the two layout rules of the cut: a section is preceded by
// an empty line, and an empty line ends it.

#include "core/language/section.hpp"

#include "core/language/text.hpp"
#include "core/language/tokenizer.hpp"

namespace fremo {
namespace {

struct Line {
    std::string_view trimmed;
    bool blank = false;
    bool comment = false;
};

struct Start {
    Section::Kind kind;
    std::string name;  // the shot's name, or the block's header text
    bool isShot = false;
    std::size_t header = 0;  // h
    std::size_t start = 0;   // s: the header moved up over the comment lines directly above it
};

// Whether the line might be a section header, judged by its first byte: every header's first word, lower-cased,
// is "shot", "startup", "before" or "after", so it begins with one of "sSbBaA" or with a quote. A line that begins
// with another ASCII character that is not white space is not a header; anything else goes to the tokenizer.
bool mayBeHeader(std::string_view trimmed) {
    const auto first = static_cast<unsigned char>(trimmed[0]);
    if (first >= 0x80) return true;
    switch (first) {
    case 's': case 'S': case 'b': case 'B': case 'a': case 'A': case '"':
    case ' ': case '\t': case '\n': case '\v': case '\f': case '\r':
        return true;
    default:
        return false;
    }
}

}  // namespace

Section::Sections Section::of(std::string_view text) {
    std::vector<Line> lines;
    forEachLine(text, [&](std::int64_t, std::string_view line) {
        const std::string_view trimmed = text::trimHorizontal(line);
        lines.push_back(Line{trimmed, trimmed.empty(), !trimmed.empty() && text::beginsWithCharacter(trimmed, '#')});
    });

    Sections result;

    // Pass 1: the section starts.
    std::vector<Start> starts;
    bool stageSeen[3] = {false, false, false};  // afterLaunch, beforeEachShot, afterEachShot
    for (std::size_t h = 0; h < lines.size(); ++h) {
        const Line& line = lines[h];
        if (line.blank || line.comment || !mayBeHeader(line.trimmed)) continue;
        const Tokenizer tokenizer(line.trimmed);
        const std::vector<std::string>& words = tokenizer.words;
        if (words.empty()) continue;

        Start start;
        if (words.size() >= 2 && text::lowercased(words[0]) == "shot") {
            start.isShot = true;
            start.name = text::joined(words, 1);
            start.kind = Kind::shot(start.name);
        } else if (const auto stage = Stages::block(words)) {
            const std::size_t slot = *stage == Stage::afterLaunch ? 0 : *stage == Stage::beforeEachShot ? 1 : 2;
            if (stageSeen[slot]) continue;  // only the first header of a stage starts a section
            stageSeen[slot] = true;
            start.name = std::string(*blockHeader(*stage));
            start.kind = Kind::block(*stage);
        } else {
            continue;
        }
        start.header = h;
        start.start = h;
        while (start.start > 0 && lines[start.start - 1].comment) --start.start;
        if (start.start > 0 && !lines[start.start - 1].blank) {
            const std::string label = start.isShot ? "shot " + start.name : start.name;
            result.diagnostics.emplace_back(static_cast<std::int64_t>(h) + 1,
                                            "leave an empty line before \"" + label + "\"", std::string(line.trimmed));
        }
        starts.push_back(std::move(start));
    }

    // The setup: the lines before the first start, without blank lines at either end.
    std::size_t setupEnd = starts.empty() ? lines.size() : starts.front().start;
    std::size_t setupBegin = 0;
    while (setupBegin < setupEnd && lines[setupBegin].blank) ++setupBegin;
    while (setupEnd > setupBegin && lines[setupEnd - 1].blank) --setupEnd;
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
                result.diagnostics.emplace_back(static_cast<std::int64_t>(k) + 1,
                                                std::string("an empty line ends ") + (start.isShot ? "shot" : "block") +
                                                    " \"" + start.name +
                                                    "\" above this line. Remove the empty line, or start a new shot.",
                                                std::string(lines[k].trimmed));
                break;
            }
            break;
        }
        result.sections.push_back(Section{std::move(start.kind), {start.start, end}, start.header});
    }
    return result;
}

}  // namespace fremo
