#include "FremoApp/window/source/text_change_map.hpp"

#include <QHash>

#include <algorithm>
#include <optional>

#include "FremoApp/window/source/common_ends.hpp"
#include "FremoApp/window/source/kept_lines.hpp"

namespace fremo::app {

namespace {

// What a comparison may spend: whatever a change of a few tens of thousands of units needs, however many places it
// changed, and in a longer change a few hundred steps a unit more (a step is a place tried, or an item found alike).
// So a change of small and middling texts is always compared in full, and only a long text changed widely falls back.
constexpr long long everyChangeSteps = 400'000'000;
constexpr long long stepsPerUnit = 200;

KeptBudget budgetFor(qsizetype units) { return {everyChangeSteps + stepsPerUnit * units}; }

bool endsLine(QChar c) { return c == u'\n' || c == u'\r' || c == u'\u2029'; }

// The starts of the lines of `text`, and its length last; a line keeps its end.
std::vector<int> lineStarts(QStringView text) {
    std::vector<int> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i)
        if (endsLine(text[i])) starts.push_back(static_cast<int>(i + 1));
    if (starts.back() != text.size()) starts.push_back(static_cast<int>(text.size()));
    return starts;
}

// The characters two texts share in a row, from a place in each on or up to one.
struct SameCharacters {
    QStringView before, after;
    int from(int x, int y, int xEnd, int yEnd) const {
        if (before[x] != after[y]) return 0;
        return static_cast<int>(commonStart(before.sliced(x, xEnd - x), after.sliced(y, yEnd - y)));
    }
    int to(int x, int y, int xStart, int yStart) const {
        if (before[x - 1] != after[y - 1]) return 0;
        return static_cast<int>(commonEnd(before.sliced(xStart, x - xStart), after.sliced(yStart, y - yStart)));
    }
};

// The lines two texts share in a row, each line known by a number that equal lines share.
struct SameLines {
    std::vector<int> before, after;
    int from(int x, int y, int xEnd, int yEnd) const {
        int run = 0;
        while (x + run < xEnd && y + run < yEnd && before[static_cast<std::size_t>(x + run)] ==
                                                         after[static_cast<std::size_t>(y + run)])
            ++run;
        return run;
    }
    int to(int x, int y, int xStart, int yStart) const {
        int run = 0;
        while (x - run > xStart && y - run > yStart && before[static_cast<std::size_t>(x - run - 1)] ==
                                                               after[static_cast<std::size_t>(y - run - 1)])
            ++run;
        return run;
    }
};

// The runs of characters that two texts keep, counted from their starts; nothing when the budget runs out.
std::optional<std::vector<KeptRun>> keptCharacters(QStringView before, QStringView after, KeptBudget& budget) {
    return keptRuns(static_cast<int>(before.size()), static_cast<int>(after.size()), SameCharacters{before, after},
                    budget);
}

}  // namespace

TextChangeMap::TextChangeMap(QStringView before, QStringView after)
    : beforeLength_(static_cast<int>(before.size())), afterLength_(static_cast<int>(after.size())) {
    const auto [prefix, suffix] = commonEnds(before, after);
    const int start = static_cast<int>(prefix);
    keep(0, 0, start);
    compare(before.mid(prefix, before.size() - suffix - prefix), after.mid(prefix, after.size() - suffix - prefix),
            start, start);
    keep(static_cast<int>(before.size() - suffix), static_cast<int>(after.size() - suffix), static_cast<int>(suffix));
}

void TextChangeMap::keep(int before, int after, int length) {
    if (length <= 0) return;
    if (!same_.empty() && same_.back().before + same_.back().length == before &&
        same_.back().after + same_.back().length == after) {
        same_.back().length += length;
    } else {
        same_.push_back({before, after, length});
    }
}

// Finds what the changed middles of the two texts keep; `beforeStart` and `afterStart` are where they begin.
void TextChangeMap::compare(QStringView before, QStringView after, int beforeStart, int afterStart) {
    if (before.isEmpty() || after.isEmpty()) return;
    const auto keepRuns = [&](const std::vector<KeptRun>& runs, int from, int to) {
        for (const KeptRun& run : runs) keep(beforeStart + from + run.a, afterStart + to + run.b, run.length);
    };
    KeptBudget characters = budgetFor(before.size() + after.size());
    if (const auto kept = keptCharacters(before, after, characters)) {
        keepRuns(*kept, 0, 0);
        return;
    }

    // Line by line: the lines both keep, and each run of changed lines between them character by character.
    const std::vector<int> oldLines = lineStarts(before);
    const std::vector<int> newLines = lineStarts(after);
    const auto at = [](const std::vector<int>& starts, int index) { return starts[static_cast<std::size_t>(index)]; };
    const auto part = [&](QStringView text, const std::vector<int>& starts, int from, int to) {
        return text.mid(at(starts, from), at(starts, to) - at(starts, from));
    };
    SameLines lines;
    QHash<QStringView, int> numbers;
    const auto number = [&](QStringView text, const std::vector<int>& starts, std::vector<int>& into) {
        for (int line = 0; line + 1 < static_cast<int>(starts.size()); ++line) {
            auto known = numbers.constFind(part(text, starts, line, line + 1));
            if (known == numbers.cend())
                known = numbers.insert(part(text, starts, line, line + 1), static_cast<int>(numbers.size()));
            into.push_back(*known);
        }
    };
    number(before, oldLines, lines.before);
    number(after, newLines, lines.after);
    KeptBudget lineSteps = budgetFor(static_cast<qsizetype>(lines.before.size() + lines.after.size()));
    const auto keptLines = keptRuns(static_cast<int>(lines.before.size()), static_cast<int>(lines.after.size()),
                                    lines, lineSteps);
    // No line kept: the middle is one run of changed lines, which was just found too different.
    if (!keptLines || keptLines->empty()) return;

    KeptBudget within = budgetFor(before.size() + after.size());
    const auto changed = [&](int oldFrom, int oldTo, int newFrom, int newTo) {
        const QStringView oldPart = part(before, oldLines, oldFrom, oldTo);
        const QStringView newPart = part(after, newLines, newFrom, newTo);
        if (oldPart.isEmpty() || newPart.isEmpty()) return;
        const int from = at(oldLines, oldFrom), to = at(newLines, newFrom);
        if (const auto runs = keptCharacters(oldPart, newPart, within)) {
            keepRuns(*runs, from, to);
            return;
        }
        // Too different to compare within the time: what the run's start and end share keeps its place.
        const auto [head, tail] = commonEnds(oldPart, newPart);
        keep(beforeStart + from, afterStart + to, static_cast<int>(head));
        keep(beforeStart + from + static_cast<int>(oldPart.size() - tail),
             afterStart + to + static_cast<int>(newPart.size() - tail), static_cast<int>(tail));
    };
    int oldLine = 0, newLine = 0;
    for (const KeptRun& run : *keptLines) {
        changed(oldLine, run.a, newLine, run.b);
        keep(beforeStart + at(oldLines, run.a), afterStart + at(newLines, run.b),
             at(oldLines, run.a + run.length) - at(oldLines, run.a));
        oldLine = run.a + run.length;
        newLine = run.b + run.length;
    }
    changed(oldLine, static_cast<int>(oldLines.size()) - 1, newLine, static_cast<int>(newLines.size()) - 1);
}

int TextChangeMap::map(int position) const { return map(position, With::next); }

std::pair<int, int> TextChangeMap::mapSelection(int anchor, int position) const {
    if (anchor == position) {
        const int caret = map(position, With::next);
        return {caret, caret};
    }
    const int first = map(std::min(anchor, position), With::next);
    const int last = std::max(first, map(std::max(anchor, position), With::previous));
    return anchor < position ? std::pair{first, last} : std::pair{last, first};
}

int TextChangeMap::map(int position, With with) const {
    position = std::clamp(position, 0, beforeLength_);
    // The character the place goes with; the end of the text goes with the last one, and where there is none the
    // place is the start.
    const int character = with == With::next && position < beforeLength_ ? position : position - 1;
    if (character < 0) return 0;
    // The first run that ends after the character: it holds the character, or it comes after what was taken out
    // around it.
    const auto next = std::partition_point(same_.begin(), same_.end(),
                                           [&](const Same& run) { return run.before + run.length <= character; });
    if (next != same_.end() && next->before <= character) return next->after + (position - next->before);
    // Taken out: the place moves to the same distance into what was put in between the runs around it; the end of
    // what was taken out is the end of what was put in.
    const Same previous = next == same_.begin() ? Same{} : *std::prev(next);
    const int gapStart = previous.before + previous.length, putStart = previous.after + previous.length;
    const int gapEnd = next == same_.end() ? beforeLength_ : next->before;
    const int putEnd = next == same_.end() ? afterLength_ : next->after;
    if (position >= gapEnd) return putEnd;
    return putStart + std::min(position - gapStart, putEnd - putStart);
}

}  // namespace fremo::app
