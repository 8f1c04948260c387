#include "FremoApp/window/source/text_change_map.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "FremoApp/window/source/common_ends.hpp"
#include "FremoApp/window/source/kept_lines.hpp"

namespace fremo::app {

namespace {

// What one comparison of characters may spend: a few milliseconds, what a line of a few thousand units changed in
// hundreds of places needs, or tens of thousands of units put in beside another change.
constexpr long long characterBudget = 1'000'000;
// What comparing lines may spend beyond reading them: so much in all, and so much a line more.
constexpr long long lineBudget = 1'000'000;
constexpr long long lineStepsPerLine = 16;
// Around a place whose run of changed lines is too long to compare: its line and up to so many lines either side,
// of so many units in all at most, against the lines where the other version's counterparts can be.
constexpr int linesAround = 8;
constexpr int unitsAround = 4'096;
// Where those lines are in the other version is found from pieces of them that each version holds once: so many
// pieces of so many units at most (half a line's units where that is less, and no fewer than the least).
constexpr int piecesTried = 8;
constexpr qsizetype pieceUnits = 16;
constexpr int shortestPiece = 6;

bool endsLine(QChar c) { return c == u'\n' || c == u'\r' || c == u'\u2029'; }

// Whether a line ends at a unit of a text: a line end, but for a carriage return that a line feed follows.
bool endsLineAt(QStringView text, qsizetype at) {
    return endsLine(text[at]) && !(text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n');
}

// The start of the line that holds a place, and the first line start from a place on.
int lineStartUpTo(QStringView text, int place) {
    while (place > 0 && !endsLineAt(text, place - 1)) --place;
    return place;
}
int lineStartFrom(QStringView text, int place) {
    while (place > 0 && place < text.size() && !endsLineAt(text, place - 1)) ++place;
    return place;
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

}  // namespace

// The lines of a text, each with its end (a carriage return and line feed together).
struct TextChangeMap::Lines {
    std::vector<int> starts;  // of each line, then the text's length

    explicit Lines(QStringView text) {
        // Counted first, so that the starts are written once, into memory of their size: on some machines memory a
        // program has not used before costs more than the work done in it.
        const char16_t* const units = text.utf16();
        const auto size = static_cast<int>(text.size());
        const auto endsAt = [&](int i) { return (units[i] <= u'\r' || units[i] == u'\u2029') && endsLineAt(text, i); };
        int ends = 0;
        for (int i = 0; i < size; ++i) ends += endsAt(i) ? 1 : 0;
        starts.reserve(static_cast<std::size_t>(ends) + 2);
        starts.push_back(0);
        for (int i = 0; i < size; ++i)
            if (endsAt(i)) starts.push_back(i + 1);
        if (starts.back() != size) starts.push_back(size);
    }
    int count() const { return static_cast<int>(starts.size()) - 1; }
    int start(int line) const { return starts[static_cast<std::size_t>(line)]; }
    QStringView line(QStringView text, int line) const { return text.sliced(start(line), start(line + 1) - start(line)); }
    // The line that holds a place; the end of the text is in the last line.
    int at(int place) const {
        const auto next = std::upper_bound(starts.begin(), starts.end() - 1, place);
        return std::max(0, static_cast<int>(next - starts.begin()) - 1);
    }

    // Four units at a time, each four multiplied into the number and its high bits turned down, so that every unit
    // reaches every bit; the bits are mixed once more at the end, as splitmix64 mixes them.
    static std::uint64_t hashOf(const char16_t* units, int length) {
        constexpr std::uint64_t odd = 0x9E3779B97F4A7C15ULL;
        std::uint64_t hash = static_cast<std::uint64_t>(length) * odd;
        const auto mix = [&](std::uint64_t four) {
            hash = (hash ^ four) * odd;
            hash ^= hash >> 29;
        };
        int i = 0;
        for (; i + 4 <= length; i += 4) {
            std::uint64_t four = 0;
            std::memcpy(&four, units + i, sizeof four);
            mix(four);
        }
        std::uint64_t rest = 0;
        for (int shift = 0; i < length; ++i, shift += 16) rest |= static_cast<std::uint64_t>(units[i]) << shift;
        mix(rest);
        hash = (hash ^ (hash >> 30)) * 0xBF58476D1CE4E5B9ULL;
        hash = (hash ^ (hash >> 27)) * 0x94D049BB133111EBULL;
        return hash ^ (hash >> 31);
    }
};

// Numbers for the lines of two texts, equal lines the same number, from a table of the lines met so far.
struct TextChangeMap::LineNumbers {
    std::vector<int> before, after;
    int kinds = 0;

    LineNumbers(QStringView oldText, const Lines& oldLines, QStringView newText, const Lines& newLines) {
        const auto count = static_cast<std::size_t>(oldLines.count() + newLines.count());
        std::size_t size = 16;
        while (size < count + count / 2) size *= 2;
        // Each place: a kind plus one, or 0. Zeroed by the system as it is first used, so that the places of a table
        // that few kinds fill cost nothing.
        const std::unique_ptr<std::uint32_t[], void (*)(void*)> table(
            static_cast<std::uint32_t*>(std::calloc(size, sizeof(std::uint32_t))), &std::free);
        if (!table) throw std::bad_alloc();
        // Of each kind: the low half of its number, and the first line of it (the old lines first, then the new).
        struct Kind {
            std::uint32_t hash;
            int line;
        };
        std::vector<Kind> first;
        first.reserve(count);
        const auto lineOf = [&](int line) {
            return line < oldLines.count() ? oldLines.line(oldText, line)
                                           : newLines.line(newText, line - oldLines.count());
        };
        const auto numberAll = [&](QStringView text, const Lines& lines, int from, std::vector<int>& into) {
            into.reserve(static_cast<std::size_t>(lines.count()));
            for (int line = 0; line < lines.count(); ++line) {
                const QStringView units = lines.line(text, line);
                const std::uint64_t hash = Lines::hashOf(units.utf16(), static_cast<int>(units.size()));
                for (std::size_t at = hash & (size - 1);; at = (at + 1) & (size - 1)) {
                    if (table[at] == 0) {
                        first.push_back({static_cast<std::uint32_t>(hash), from + line});
                        table[at] = static_cast<std::uint32_t>(first.size());
                        into.push_back(static_cast<int>(first.size()) - 1);
                        break;
                    }
                    const Kind& kind = first[table[at] - 1];
                    if (kind.hash == static_cast<std::uint32_t>(hash) && lineOf(kind.line) == units) {
                        into.push_back(static_cast<int>(table[at]) - 1);
                        break;
                    }
                }
            }
        };
        numberAll(oldText, oldLines, 0, before);
        numberAll(newText, newLines, oldLines.count(), after);
        kinds = static_cast<int>(first.size());
    }
};

// The parts of the two texts between what they share at their start and end, where `start` is in both, and their
// lines.
struct TextChangeMap::Middle {
    QStringView before, after;
    int start = 0;
    Lines oldLines, newLines;

    Middle(QStringView oldText, QStringView newText, int from)
        : before(oldText), after(newText), start(from), oldLines(oldText), newLines(newText) {}

    // A line's text, without its line end.
    static QStringView textOf(QStringView text, const Lines& lines, int line) {
        int end = lines.start(line + 1);
        while (end > lines.start(line) && endsLine(text[end - 1])) --end;
        return text.sliced(lines.start(line), end - lines.start(line));
    }

    // The line of the new lines [newFrom, newTo) that took the place of old line `line` of [oldFrom, oldTo): found
    // from a piece of it, or of a line near it in [first, last), that each version holds once in those lines.
    // Pieces around `place` are tried first, then from the start and end of each line, nearest lines first; a few.
    std::optional<int> counterpart(int place, int line, int first, int last, int oldFrom, int oldTo, int newFrom,
                                   int newTo) const {
        const QStringView oldRun = before.sliced(oldLines.start(oldFrom), oldLines.start(oldTo) - oldLines.start(oldFrom));
        const QStringView newRun = after.sliced(newLines.start(newFrom), newLines.start(newTo) - newLines.start(newFrom));
        int tried = 0;
        for (int away = 0; away <= std::max(line - first, last - 1 - line) && tried < piecesTried; ++away) {
            for (const int side : {-1, 1}) {
                const int near = line + side * away;
                if (near < first || near >= last || (away == 0 && side == 1)) continue;
                const QStringView text = textOf(before, oldLines, near);
                const auto length = static_cast<int>(std::min<qsizetype>(pieceUnits, text.size() / 2));
                if (length < shortestPiece) continue;
                std::vector<int> offsets{0, static_cast<int>(text.size()) - length};
                if (near == line) {
                    const int around = place - oldLines.start(line) - length / 2;
                    offsets.insert(offsets.begin(), std::clamp(around, 0, static_cast<int>(text.size()) - length));
                }
                for (const int offset : offsets) {
                    if (tried++ == piecesTried) break;
                    const QStringView piece = text.sliced(offset, length);
                    const qsizetype found = onceIn(newRun, piece);
                    if (found < 0 || onceIn(oldRun, piece) < 0) continue;
                    const int newLine = newLines.at(newLines.start(newFrom) + static_cast<int>(found)) - (near - line);
                    return std::clamp(newLine, newFrom, newTo - 1);
                }
            }
        }
        return std::nullopt;
    }

    // Where a text holds a piece, when it holds it once; -1 when it holds it not or more than once.
    static qsizetype onceIn(QStringView text, QStringView piece) {
        const qsizetype found = text.indexOf(piece);
        if (found < 0 || text.indexOf(piece, found + 1) >= 0) return -1;
        return found;
    }
};

TextChangeMap::TextChangeMap(QStringView before, QStringView after, std::vector<int> places)
    : beforeLength_(static_cast<int>(before.size())), afterLength_(static_cast<int>(after.size())) {
    // What both start and end with, in whole lines: the changed middle is compared line by line.
    const auto [prefix, suffix] = commonEnds(before, after);
    tail_ = static_cast<int>(suffix);
    const int start = lineStartUpTo(before, static_cast<int>(prefix));
    const int end = lineStartFrom(before, static_cast<int>(before.size() - suffix));
    const int shared = beforeLength_ - end;
    keep(0, 0, start);
    const Middle middle(before.sliced(start, end - start), after.sliced(start, afterLength_ - shared - start), start);
    // The places followed, in the middle and counted from its start.
    std::vector<int> inMiddle;
    for (const int place : places)
        if (place >= start && place <= end) inMiddle.push_back(place - start);
    std::sort(inMiddle.begin(), inMiddle.end());
    inMiddle.erase(std::unique(inMiddle.begin(), inMiddle.end()), inMiddle.end());
    compare(middle, inMiddle);
    keep(end, afterLength_ - shared, shared);
}

// Runs are kept in order; a run of no length where the last ends, or one out of order, adds nothing.
void TextChangeMap::keep(int before, int after, int length) {
    if (length < 0) return;
    if (!same_.empty()) {
        Same& last = same_.back();
        const int beforeEnd = last.before + last.length, afterEnd = last.after + last.length;
        if (before < beforeEnd || after < afterEnd) return;
        if (before == beforeEnd && after == afterEnd) {
            last.length += length;  // a tie there becomes the run from it
            return;
        }
    } else if (length == 0 && before == 0 && after == 0) {
        return;
    }
    same_.push_back({before, after, length});
}

// The middles compared line by line; where that takes out the character of a place followed, and the middles are short
// enough to compare within the budget of one comparison, they are compared character by character whole as well, and
// that is kept where it finds such a character and puts every character the lines kept where they put it: a line kept
// in its place pulls no place away from the characters a shortest edit keeps it with.
void TextChangeMap::compare(const Middle& middle, const std::vector<int>& places) {
    if (middle.before.isEmpty() || middle.after.isEmpty()) return;
    const std::vector<Same> same = same_;
    const std::size_t moved = moved_.size();
    compareLines(middle, places);
    // A place on a line moved whole goes with its text, which no comparison of characters in order finds.
    if (moved_.size() != moved ||
        static_cast<long long>(middle.before.size()) * middle.after.size() > characterBudget)
        return;
    // Where the character of each place went, where it was kept.
    const auto wentTo = [&] {
        std::vector<std::optional<int>> went;
        for (const int place : places) {
            const int character = middle.start + place;
            const auto next = std::partition_point(same_.begin(), same_.end(), [&](const Same& run) {
                return run.before + run.length <= character;
            });
            if (place < middle.before.size() && next != same_.end() && next->before <= character)
                went.push_back(map(character, With::next));
            else
                went.emplace_back();
        }
        return went;
    };
    const std::vector<std::optional<int>> byLines = wentTo();
    if (std::all_of(byLines.begin(), byLines.end(), [](const std::optional<int>& to) { return to.has_value(); }))
        return;
    std::vector<Same> sameByLines = std::move(same_);
    same_ = same;
    if (compareCharacters(middle, 0, static_cast<int>(middle.before.size()), 0, static_cast<int>(middle.after.size()))) {
        const std::vector<std::optional<int>> whole = wentTo();
        bool more = false, agrees = true;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            more = more || (whole[i] && !byLines[i]);
            agrees = agrees && (!byLines[i] || whole[i] == byLines[i]);
        }
        if (more && agrees) return;
    }
    same_ = std::move(sameByLines);
}

// The lines the middles keep, and between them each run of changed lines that holds a place followed.
void TextChangeMap::compareLines(const Middle& middle, const std::vector<int>& places) {
    const LineNumbers numbers(middle.before, middle.oldLines, middle.after, middle.newLines);
    long long lineSteps = lineBudget + lineStepsPerLine * (middle.oldLines.count() + middle.newLines.count());
    const auto weight = [&](int line) { return middle.oldLines.start(line + 1) - middle.oldLines.start(line); };
    std::vector<KeptRun> lines = keptByUniqueItems(numbers.before, numbers.after, numbers.kinds, weight, lineSteps);
    // A line made of what both texts end with is no other line's: the characters of that end keep their place.
    const int oldTail = beforeLength_ - tail_ - middle.start, newTail = afterLength_ - tail_ - middle.start;
    for (KeptRun& run : lines) {
        for (int line = 0; line < run.length; ++line) {
            if (middle.newLines.start(run.b + line) >= newTail && middle.oldLines.start(run.a + line) < oldTail) {
                run.length = line;
                break;
            }
        }
    }
    std::erase_if(lines, [](const KeptRun& run) { return run.length == 0; });

    int oldLine = 0, newLine = 0;
    const auto changedUpTo = [&](int oldEnd, int newEnd) {
        const int from = middle.oldLines.start(oldLine), to = middle.oldLines.start(oldEnd);
        std::vector<int> within;
        for (auto place = std::lower_bound(places.begin(), places.end(), from);
             place != places.end() && *place <= to; ++place) {
            if (oldLine == oldEnd || !moved(middle, numbers, std::min(middle.oldLines.at(*place), oldEnd - 1)))
                within.push_back(*place);
        }
        if (!within.empty() && oldLine < oldEnd && newLine < newEnd)
            follow(middle, oldLine, oldEnd, newLine, newEnd, within);
    };
    for (const KeptRun& run : lines) {
        changedUpTo(run.a, run.b);
        const int from = middle.oldLines.start(run.a);
        keep(middle.start + from, middle.start + middle.newLines.start(run.b),
             middle.oldLines.start(run.a + run.length) - from);
        oldLine = run.a + run.length;
        newLine = run.b + run.length;
    }
    changedUpTo(middle.oldLines.count(), middle.newLines.count());
}

// Whether an old line that is not kept in its place is one that each version holds once: then it was moved, and a
// place in it goes with its text.
bool TextChangeMap::moved(const Middle& middle, const LineNumbers& numbers, int line) {
    const int kind = numbers.before[static_cast<std::size_t>(line)];
    if (std::count(numbers.before.begin(), numbers.before.end(), kind) != 1) return false;
    const auto to = std::find(numbers.after.begin(), numbers.after.end(), kind);
    if (to == numbers.after.end() || std::find(to + 1, numbers.after.end(), kind) != numbers.after.end()) return false;
    const int oldStart = middle.oldLines.start(line);
    moved_.push_back({middle.start + oldStart,
                      middle.start + middle.newLines.start(static_cast<int>(to - numbers.after.begin())),
                      middle.oldLines.start(line + 1) - oldStart});
    return true;
}

// Finds where the places of a run of changed lines go: the run compared whole, or else around each place.
void TextChangeMap::follow(const Middle& middle, int oldFrom, int oldTo, int newFrom, int newTo,
                           const std::vector<int>& places) {
    const Lines& oldLines = middle.oldLines;
    const Lines& newLines = middle.newLines;
    if (compareCharacters(middle, oldLines.start(oldFrom), oldLines.start(oldTo), newLines.start(newFrom),
                          newLines.start(newTo)))
        return;
    const auto units = [](const Lines& lines, int from, int to) { return lines.start(to) - lines.start(from); };
    // The lines compared so far, in each version.
    int oldDone = oldFrom, newDone = newFrom;
    for (const int place : places) {
        const int line = std::clamp(oldLines.at(place), oldFrom, oldTo - 1);
        if (line < oldDone || newDone == newTo) continue;
        // The place's line and lines around it, as many as fit.
        int around = linesAround;
        int first = 0, last = 0;
        for (;; --around) {
            first = std::max(oldDone, line - around);
            last = std::min(oldTo, line + around + 1);
            if (around == 0 || units(oldLines, first, last) <= unitsAround) break;
        }
        // The lines where its line's counterpart is, and around it as many as around its line.
        int newFirst = 0, newLast = 0, other = 0;
        const std::optional<int> found =
            newTo - newDone == 1 ? newDone : middle.counterpart(place, line, first, last, oldDone, oldTo, newDone, newTo);
        if (found) {
            other = *found;
            newFirst = std::max(newDone, other - (line - first));
            newLast = std::min(newTo, other + (last - line));
        } else {
            // Not found: as far from the run's start as its line is, or as far from its end, where the lines put in
            // or taken out are all on the other side of it; between the two where they are all on one side.
            const int fromStart = newFrom + (line - oldFrom), fromEnd = newTo - (oldTo - line);
            other = std::clamp(newFrom + static_cast<int>(static_cast<long long>(line - oldFrom) * (newTo - newFrom) /
                                                          (oldTo - oldFrom)),
                               newDone, newTo - 1);
            newFirst = std::max(newDone, std::min(fromStart, fromEnd) - around);
            newLast = std::min(newTo, std::max(fromStart, fromEnd) + around + 1);
            if (newFirst >= newLast || units(newLines, newFirst, newLast) > 4 * units(oldLines, first, last)) {
                newFirst = std::max(newDone, other - around);
                newLast = std::min(newTo, other + around + 1);
            }
        }
        // The lines around it compared, unless they are the whole run, which was just found too different.
        const bool whole = first == oldFrom && last == oldTo && newFirst == newFrom && newLast == newTo;
        if (!whole && compareCharacters(middle, oldLines.start(first), oldLines.start(last), newLines.start(newFirst),
                                        newLines.start(newLast))) {
            oldDone = last;
            newDone = newLast;
            continue;
        }
        // Its own line changed in too many places: the place keeps its distance from the start of the line that
        // took its line's place.
        keepDistance(middle, line, other);
        oldDone = line + 1;
        newDone = other + 1;
    }
}

// Compares [oldFrom, oldTo) of the old middle with [newFrom, newTo) of the new one character by character, and keeps
// what they share; false when that takes more than the budget of one comparison.
bool TextChangeMap::compareCharacters(const Middle& middle, int oldFrom, int oldTo, int newFrom, int newTo) {
    // What both start and end with stays where it is, so that text taken out or put in whole beside it takes none of
    // its characters, however alike some of them are to those it took.
    const QStringView oldRun = middle.before.sliced(oldFrom, oldTo - oldFrom);
    const QStringView newRun = middle.after.sliced(newFrom, newTo - newFrom);
    const auto [prefix, suffix] = commonEnds(oldRun, newRun);
    const auto head = static_cast<int>(prefix), tail = static_cast<int>(suffix);
    const QStringView before = oldRun.sliced(head, oldRun.size() - head - tail);
    const QStringView after = newRun.sliced(head, newRun.size() - head - tail);
    std::vector<KeptRun> runs;
    if (!before.isEmpty() && !after.isEmpty()) {
        KeptBudget budget{characterBudget};
        std::optional<std::vector<KeptRun>> found = keptRuns(static_cast<int>(before.size()),
                                                             static_cast<int>(after.size()),
                                                             SameCharacters{before, after}, budget);
        characterSteps_ += characterBudget - budget.steps;
        if (!found) return false;
        runs = std::move(*found);
    }
    keep(middle.start + oldFrom, middle.start + newFrom, head);
    for (const KeptRun& run : runs)
        keep(middle.start + oldFrom + head + run.a, middle.start + newFrom + head + run.b, run.length);
    keep(middle.start + oldTo - tail, middle.start + newTo - tail, tail);
    return true;
}

// The places of an old line go to the same distance from the start of a new one, and no further than its text's end;
// what both lines start and end with keeps its place.
void TextChangeMap::keepDistance(const Middle& middle, int oldLine, int newLine) {
    const QStringView before = Middle::textOf(middle.before, middle.oldLines, oldLine);
    const QStringView after = Middle::textOf(middle.after, middle.newLines, newLine);
    const int oldStart = middle.start + middle.oldLines.start(oldLine);
    const int newStart = middle.start + middle.newLines.start(newLine);
    const auto oldEnd = oldStart + static_cast<int>(before.size()), newEnd = newStart + static_cast<int>(after.size());
    const auto [head, tail] = commonEnds(before, after);
    keep(oldStart, newStart, static_cast<int>(head));
    keep(oldEnd - static_cast<int>(tail), newEnd - static_cast<int>(tail), static_cast<int>(tail));
    keep(oldEnd, newEnd, 0);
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
    for (const Same& line : moved_)
        if (line.before <= character && character < line.before + line.length) return line.after + position - line.before;
    // The first run that ends after the character: it holds the character, or it comes after what was taken out
    // around it. A tie of no length that the character is on or after is behind it.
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
