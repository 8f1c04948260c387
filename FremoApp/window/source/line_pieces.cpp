#include "FremoApp/window/source/line_pieces.hpp"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <atomic>
#include <optional>

#include "FremoApp/window/source/code_points.hpp"

namespace fremo::app {

namespace {

std::atomic<long long> unitsReadSoFar{0};

bool isWhiteSpace(QChar c) { return c == u' ' || c == u'\t'; }

// A sign prepended to what follows it, which the grapheme rules join to it: the signs prepended to a number, and the
// letters of Malayalam, Sharada, Dives Akuru, Zanabazar Square, Soyombo, Masaram Gondi and Kawi prepended to a
// syllable.
bool isPrepended(char32_t c) {
    return (c >= 0x0600 && c <= 0x0605) || c == 0x06DD || c == 0x070F || c == 0x0890 || c == 0x0891 || c == 0x08E2 ||
           c == 0x110BD || c == 0x110CD || c == 0x0D4E || c == 0x111C2 || c == 0x111C3 || c == 0x1193F ||
           c == 0x11941 || c == 0x11A3A || (c >= 0x11A84 && c <= 0x11A89) || c == 0x11D46 || c == 0x11F02;
}

// A regional indicator, half of a flag.
bool isIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

bool isMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// A control character to the grapheme rules, which join nothing to it: a control, a line or paragraph separator, or
// a format character but the joiners, the signs prepended to a number and the tags.
bool isControl(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    case QChar::Other_Format: return c != 0x200C && c != 0x200D && !isPrepended(c) && !(c >= 0xE0020 && c <= 0xE007F);
    default: return false;
    }
}

// Whether the grapheme rules join a code point to the one before it: a mark, a joiner, a skin tone, a tag, a sign the
// rules take for a mark, anything after a sign prepended to it, a regional indicator after another; never to or after
// a control character.
bool joinedToBefore(char32_t before, char32_t c) {
    if (isControl(before) || isControl(c)) return false;
    if (isMark(c) || c == 0x200C || c == 0x200D || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F))
        return true;
    return c == 0x0E33 || c == 0x0EB3 || c == 0xFF9E || c == 0xFF9F || isPrepended(before) ||
           (isIndicator(before) && isIndicator(c));
}

// The scripts whose clusters the text layout reads by rules of their own, syllable after syllable from the start of
// each run of the script, in place of the grapheme rules: the Indic scripts, Thai, Tibetan, Myanmar and Khmer. A run
// of a script takes in the characters of no script of their own after it, and a mark of any script.
bool readBySyllables(QChar::Script script) {
    switch (script) {
    case QChar::Script_Devanagari:
    case QChar::Script_Bengali:
    case QChar::Script_Gurmukhi:
    case QChar::Script_Gujarati:
    case QChar::Script_Oriya:
    case QChar::Script_Tamil:
    case QChar::Script_Telugu:
    case QChar::Script_Kannada:
    case QChar::Script_Malayalam:
    case QChar::Script_Sinhala:
    case QChar::Script_Thai:
    case QChar::Script_Tibetan:
    case QChar::Script_Myanmar:
    case QChar::Script_Khmer: return true;
    default: return false;
    }
}

// The scripts of those read by the Indic syllable rules, by which a virama joins the consonant after it to its
// syllable only where it follows a consonant (or a nukta on one): after a vowel sign, another sign or a mark of another
// script, it stands alone, and the consonant begins a syllable.
bool readByIndicRules(QChar::Script script) {
    return readBySyllables(script) && script != QChar::Script_Thai && script != QChar::Script_Tibetan &&
           script != QChar::Script_Myanmar && script != QChar::Script_Khmer;
}

// A code point the text layout may join to what comes before it, or that may carry something on to what follows: a
// mark, a joiner or another format character, a skin tone, a regional indicator, a sound mark or vowel that the
// rules join to the letter before, a letter the rules join to the one after, the dotted circle (a consonant to the
// Indic syllable rules), a lone surrogate or an unassigned code point.
bool joins(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned: return true;
    default: break;
    }
    switch (c) {
    case 0x0E33:  // Thai sara am
    case 0x0EB3:  // Lao sign am
    case 0x25CC:  // dotted circle
    case 0xFF9E:  // halfwidth katakana sound marks
    case 0xFF9F: return true;
    default: break;
    }
    return isPrepended(c) || isIndicator(c) || (c >= 0x1F3FB && c <= 0x1F3FF);
}

// A code point that stands alone whatever comes before or after it: no cluster holds it with its neighbour when
// neither of the two joins, unless the two are Hangul jamo or of a script read by syllables.
bool standsAlone(char32_t c) {
    if (c == u'\r' || c == u'\n' || joins(c)) return false;
    const QChar::Script script = QChar::script(c);
    return script != QChar::Script_Hangul && !readBySyllables(script);
}

// A mark that joins the letter after it to the syllable before it (a virama, or a sign that stacks consonants).
bool isVirama(char32_t c) { return QChar::combiningClass(c) == 9; }

// Hangul jamo, of which any number make one syllable, and the leading consonants among them, which also join a
// syllable after them.
bool isJamo(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF);
}
bool isLeadingJamo(char32_t c) { return (c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97F); }

// How reading clusters may begin at a code point: not at all (the rules may join it to what comes before); at once
// (a code point of a script of its own, that begins a syllable where its script is read by syllables); or in the
// script of the text before it (a code point of no script of its own, which a run of a script read by syllables
// takes in).
enum class Start { no, here, inContext };

// Whether the code point before `offset` is a pictograph: a joiner and an emoji after it make one cluster with it.
bool pictographBefore(QStringView text, qsizetype offset) {
    if (offset <= 0) return false;
    const qsizetype before = codePointBefore(text, offset);
    const QString probe =
        text.mid(before, offset - before).toString() + QChar(0x200D) + QString::fromUtf8("\xF0\x9F\x98\x80");
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, probe);
    finder.setPosition(offset - before + 1);
    return !finder.isAtBoundary();
}

Start startAt(QStringView text, qsizetype at) {
    const char32_t c = codePointAt(text, at);
    // A regional indicator begins a cluster, pairing those after it from itself, after anything but another one or a
    // sign prepended to it; after a pictograph the text layout pairs them from the next one.
    if (isIndicator(c) && at > 0) {
        const char32_t before = codePointAt(text, codePointBefore(text, at));
        if (isIndicator(before) || isPrepended(before) || pictographBefore(text, at)) return Start::no;
        return Start::inContext;
    }
    if (joins(c)) return Start::no;
    const QChar::Script script = QChar::script(c);
    if (script <= QChar::Script_Common) return Start::inContext;
    if (!readBySyllables(script)) return Start::here;
    // A syllable begins with a letter, unless a virama or a joiner before it joins it to the syllable before.
    if (QChar::category(c) != QChar::Letter_Other) return Start::no;
    if (at == 0) return Start::here;
    const qsizetype sign = codePointBefore(text, at);
    const char32_t before = codePointAt(text, sign);
    if (before == 0x200C || before == 0x200D) return Start::no;
    if (!isVirama(before)) return Start::here;
    // A virama joins it to the syllable before only where it follows a consonant (or the dotted circle that stands for
    // one) or a nukta (the Indic rules). Any letter of those scripts is taken for a consonant.
    if (!readByIndicRules(script) || sign == 0) return Start::no;
    const char32_t base = codePointAt(text, codePointBefore(text, sign));
    if (isMark(base)) return QChar::combiningClass(base) != 7 ? Start::here : Start::no;
    const bool consonant = base == 0x25CC || (QChar::isLetter(base) && readByIndicRules(QChar::script(base)));
    return consonant ? Start::no : Start::here;
}

using Place = LinePieces::Place;

// The grapheme cluster boundaries of a line, as the text layout reads them in the whole line, each read from a code
// point before it where reading may begin afresh, no further back than `reach` units, with the code point that decides
// the script of the run it begins in when that lies within reach too. A place is past its cluster's bound when its
// cluster began more than `bound` units before it, or when no reading may begin within reach. The cluster is taken to
// begin at the last boundary after the earliest place within reach where a reading may begin, or at that place, so
// that whether a piece may begin at a place depends only on the text from `reach` units before it to a few after it
// (and on the line's first letters within reach of its start).
class Clusters {
public:
    Clusters(QStringView text, qsizetype bound, qsizetype reach) : text_(text), bound_(bound), reach_(reach) {}

    // What a place is to the pieces: as it is in the line, but a place where a piece begun there would read its first
    // characters otherwise than the line does is inside.
    Place at(qsizetype offset) {
        std::optional<Letter> line;
        const Place place = inLine(offset, &line);
        return place != Place::inside && !readsAsLine(offset, line) ? Place::inside : place;
    }

    // The places from `from` to `to` (not included), read at once: what at() finds at each.
    std::vector<Place> over(qsizetype from, qsizetype to) {
        std::vector<std::optional<Letter>> lines;
        std::vector<Place> places = overLine(from, to, &lines);
        for (qsizetype p = from; p < to; ++p) {
            const auto i = static_cast<std::size_t>(p - from);
            if (places[i] != Place::inside && !readsAsLine(p, lines[i])) places[i] = Place::inside;
        }
        return places;
    }

    // The letter that decides how characters of no script of their own are read: whether one was looked for and
    // found, and its script (none at the line's start, whose first run takes the script of the first letter after the
    // place); after a place, whether every character up to it is a unit that joins none before it.
    struct Letter {
        bool found = false;
        std::optional<QChar::Script> script;
        bool plain = true;
        bool letter = false;  // after a place: whether a letter that is no mark was found after the characters
        bool mark = false;    // after a place: whether the script is a mark's, which its own rules may join to more
        bool bySyllables() const { return found && script && readBySyllables(*script); }
    };

    // Whether a piece that begins at `offset` reads its first characters as the line does. The characters of no script
    // of their own a block begins with take the script of the first letter after them in the block (a mark's too, and
    // so do those after the mark up to the next letter), while in the line they take that of the letter before them:
    // where one of the two scripts is read by syllables and the other by the grapheme rules (or two scripts by syllables
    // of their own), the first reads each of their units apart (an emoji's halves, a quote and the accents on it) and
    // the other keeps their clusters whole. So a piece may begin there only where each of those characters is a unit
    // that joins none before it (and none is a mark of a script of its own, which the rules of its script may join to
    // the letter after it), or the two scripts are read alike. The line's letter is `line` where a reading of the
    // place found it within reach before it. Otherwise the two letters are looked for within a few units of the place
    // first: where there is neither, the two are taken to read alike (so that a run of emoji or box drawing is cut
    // reading a few units); where there is one, the other is looked for within reach. A block with no letter within
    // reach is taken to be read by the grapheme rules.
    bool readsAsLine(qsizetype offset, std::optional<Letter> line = std::nullopt) {
        constexpr qsizetype near = LinePieces::letterNear;
        if (offset <= 0 || offset >= text_.size()) return true;
        Letter block = letterAfter(offset, near);
        if (block.plain && block.letter && !block.mark) return true;
        if (!line) {
            line = letterBefore(offset, near);
            if (!line->found && !block.found) return true;
            if (!line->found) line = letterBefore(offset, reach_);
        }
        // At the line's start, its first run takes the script of the block's letter.
        if (line->found && !line->script) return true;
        if (!block.letter) block = letterAfter(offset, reach_);
        return (block.plain && !block.mark) || readAlike(*line, block);
    }

    // Whether the characters of no script of their own are read alike in the runs of two letters: both by the
    // grapheme rules, or both by the syllables of one script.
    static bool readAlike(const Letter& one, const Letter& other) {
        if (!one.bySyllables() || !other.bySyllables()) return one.bySyllables() == other.bySyllables();
        return one.script == other.script;
    }

    // The first code point of a script of its own within `span` units from `offset` on: a mark too, which gives its
    // script to the characters before it and after it at a block's start, up to the first letter of a script of its
    // own that is no mark. Whether every character up to that letter is a unit and joins none before it. The code
    // points are looked at once for places read one after the other.
    Letter letterAfter(qsizetype offset, qsizetype span) {
        const qsizetype end = std::min(text_.size(), offset + span);
        if (ahead_.from > offset || ahead_.to < offset) {
            ahead_.from = ahead_.to = offset;
            ahead_.letter = -1;
            ahead_.joining.clear();
            ahead_.marks.clear();
            ahead_.wide.clear();
        }
        // What lies from the last letter looked at, or from the place, to the end, or to the next letter.
        while (ahead_.to < end && (ahead_.letter < 0 || ahead_.letter < offset)) {
            const qsizetype q = ahead_.to;
            const char32_t c = codePointAt(text_, q);
            unitsReadSoFar += 1;
            if (q > 0 && joinedToBefore(codePointAt(text_, codePointBefore(text_, q)), c)) ahead_.joining.push_back(q);
            if (hasScript(c) && isMark(c)) ahead_.marks.push_back(q);
            if (hasScript(c) && !isMark(c)) ahead_.letter = q;
            if (QChar::requiresSurrogates(c)) ahead_.wide.push_back(q);
            ahead_.to = q + (QChar::requiresSurrogates(c) ? 2 : 1);
        }
        const bool letter = ahead_.letter >= offset && ahead_.letter < end;
        const qsizetype stop = letter ? ahead_.letter : std::min(ahead_.to, end);
        const auto within = [&](const std::vector<qsizetype>& at, qsizetype from, qsizetype to) {
            const auto first = std::lower_bound(at.begin(), at.end(), from);
            return first != at.end() && *first < to;
        };
        Letter found;
        found.letter = letter;
        found.plain = !within(ahead_.joining, offset + 1, stop + (letter ? 1 : 0)) && !within(ahead_.wide, offset, stop);
        const auto mark = std::lower_bound(ahead_.marks.begin(), ahead_.marks.end(), offset);
        if (mark != ahead_.marks.end() && *mark < stop) {
            found.found = true;
            found.mark = true;
            found.script = QChar::script(codePointAt(text_, *mark));
        } else if (letter) {
            found.found = true;
            found.script = QChar::script(codePointAt(text_, ahead_.letter));
        }
        return found;
    }

    // The nearest code point before `offset` of a script of its own that is no mark, within `span` units; at the
    // line's start, the first of a script of its own, when it is a mark, or none.
    Letter letterBefore(qsizetype offset, qsizetype span) {
        std::optional<QChar::Script> mark;
        for (qsizetype q = offset; q > 0 && offset - q < span;) {
            q = codePointBefore(text_, q);
            unitsReadSoFar += 1;
            const char32_t c = codePointAt(text_, q);
            if (hasScript(c) && !isMark(c)) return {true, QChar::script(c)};
            if (hasScript(c)) mark = QChar::script(c);
            if (q == 0) return {true, mark};
        }
        return {};
    }

    // The line's letter before `offset` as a reading from `start` finds it: the nearest letter (no mark) from the
    // start to the place, else the reading's context; where there is none, at the line's start the line's first code
    // point of a script of its own before the place (a mark) or none, elsewhere not known. The reading has read those
    // units already.
    std::optional<Letter> letterRead(qsizetype offset, qsizetype start, std::optional<qsizetype> context,
                                     qsizetype limit) const {
        std::optional<QChar::Script> mark;
        for (qsizetype q = offset; q > start;) {
            q = codePointBefore(text_, q);
            const char32_t c = codePointAt(text_, q);
            if (hasScript(c) && !isMark(c)) return Letter{true, QChar::script(c)};
            if (hasScript(c)) mark = QChar::script(c);
        }
        if (context && *context >= 0 && *context < start)
            return Letter{true, QChar::script(codePointAt(text_, *context))};
        return limit == 0 ? std::optional(Letter{true, mark}) : std::nullopt;
    }

    // Whether a place where no reading may begin within reach lies among the code points joined to the last of a run
    // of regional indicators (marks, joiners, skin tones), with one of them after it, no more than `bound` units after
    // that regional indicator. Such a run is taken for one long cluster, but these code points join only the last
    // regional indicator, or the pair it ends where the run pairs it with the one before: a cluster that begins at most
    // a flag before them, and is short. How the run pairs is decided at its start, which may lie beyond reach; the
    // place is taken to be inside the cluster whichever way it pairs.
    bool onLastIndicator(qsizetype offset) const {
        if (offset <= 0 || offset >= text_.size()) return false;
        const char32_t after = codePointAt(text_, offset);
        if (isIndicator(after) || !joinedToBefore(codePointAt(text_, codePointBefore(text_, offset)), after))
            return false;
        for (qsizetype q = offset; q > 0;) {
            const qsizetype p = codePointBefore(text_, q);
            if (offset - p > bound_) return false;
            unitsReadSoFar += 1;
            const char32_t c = codePointAt(text_, p);
            if (isIndicator(c)) return true;
            if (p == 0 || !joinedToBefore(codePointAt(text_, codePointBefore(text_, p)), c)) return false;
            q = p;
        }
        return false;
    }

    // What a place is in the line; where it was read, the line's letter before it in `line`.
    Place inLine(qsizetype offset, std::optional<Letter>* line = nullptr) {
        if (const std::optional<Place> place = atOnce(offset)) return *place;
        const qsizetype limit = std::max<qsizetype>(0, offset - reach_);
        qsizetype start = startFrom(codePointBefore(text_, offset), limit);
        if (start < 0) return onLastIndicator(offset) ? Place::inside : Place::past;
        Reading reading = read(start, offset + 1, limit);
        if (line) *line = letterRead(offset, start, reading.context(), limit);
        if (reading.boundaryAt(offset)) return Place::between;
        qsizetype last = reading.boundaryBefore(offset);
        // No boundary between the start and the place: the cluster began there or before. The reading goes back to the
        // place before that where reading may begin (where a short cluster began, as a rule), then to one more than
        // `bound` units before the place, which decides, or to the earliest place within reach it may begin from.
        for (bool first = true; last < 0; first = false) {
            if (offset - start > bound_) return Place::past;
            // The start is the earliest within reach: the cluster is taken to begin there.
            if (start <= limit) return Place::inside;
            const qsizetype further = std::max(limit, first ? start - 1 : offset - bound_ - 1);
            qsizetype earlier = startFrom(splitsPair(further) ? further - 1 : further, limit);
            // None as far back: the earliest one after that, before the start.
            for (qsizetype q = further + 1; earlier < 0 && q < start; ++q) {
                unitsReadSoFar += 1;
                if (!splitsPair(q) && startAt(text_, q) != Start::no) earlier = q;
            }
            if (earlier < 0) return Place::inside;
            start = earlier;
            reading = read(start, offset + 1, limit);
            last = reading.boundaryBefore(offset);
            if (line) *line = letterRead(offset, start, reading.context(), limit);
        }
        return offset - last > bound_ ? Place::past : Place::inside;
    }

    // The places from `from` to `to` (not included), read at once: what inLine() finds at each, and the line's letter
    // before each it reads in `lines`.
    std::vector<Place> overLine(qsizetype from, qsizetype to, std::vector<std::optional<Letter>>* lines = nullptr) {
        std::vector<Place> places(static_cast<std::size_t>(std::max<qsizetype>(0, to - from)), Place::past);
        if (lines) lines->assign(places.size(), std::nullopt);
        if (to <= from) return places;
        const qsizetype limit = std::max<qsizetype>(0, from - reach_);
        std::vector<qsizetype> starts;
        std::vector<qsizetype> letters;  // where the code points of a script of their own that are no marks are
        // The places where no reading may begin that lie inside the cluster of the last of a run of regional
        // indicators, as onLastIndicator() finds them.
        std::vector<bool> onIndicator(places.size(), false);
        qsizetype indicator = -1;  // the last regional indicator with only code points joined to it after it
        qsizetype q = limit;
        if (q > 0 && q < text_.size() && text_[q].isLowSurrogate() && text_[q - 1].isHighSurrogate()) ++q;
        for (; q < to; q += QChar::requiresSurrogates(codePointAt(text_, q)) ? 2 : 1) {
            if (q == 0 || startAt(text_, q) != Start::no) starts.push_back(q);
            const char32_t c = codePointAt(text_, q);
            if (hasScript(c) && !isMark(c)) letters.push_back(q);
            if (isIndicator(c)) {
                indicator = q;
            } else if (indicator >= 0 && joinedToBefore(codePointAt(text_, codePointBefore(text_, q)), c)) {
                if (q >= from && q - indicator <= bound_) onIndicator[static_cast<std::size_t>(q - from)] = true;
            } else {
                indicator = -1;
            }
        }
        unitsReadSoFar += to - limit;
        const auto set = [&](qsizetype p, Place place) { places[static_cast<std::size_t>(p - from)] = place; };
        const auto unread = [&](qsizetype p) {
            return onIndicator[static_cast<std::size_t>(p - from)] ? Place::inside : Place::past;
        };
        if (starts.empty() || starts.front() >= to - 1) {
            for (qsizetype p = from; p < to; ++p) set(p, atOnce(p).value_or(unread(p)));
            return places;
        }
        // The line's letter before a place read, as inLine() finds it: the nearest within reach before it.
        auto letter = letters.begin();
        const auto letterOf = [&](qsizetype p) {
            while (letter != letters.end() && *letter < p) ++letter;
            if (letter != letters.begin() && *std::prev(letter) >= p - reach_)
                return std::optional(Letter{true, QChar::script(codePointAt(text_, *std::prev(letter)))});
            if (p - reach_ > 0) return std::optional<Letter>();
            // At the line's start, its first code point of a script of its own before the place, a mark, or none.
            const qsizetype first = firstScript();
            return std::optional(Letter{true, first >= 0 && first < p ? std::optional(QChar::script(codePointAt(text_, first)))
                                                                      : std::nullopt});
        };
        const qsizetype first = starts.front();
        Reading reading = read(first, to, limit);
        std::vector<bool> boundaries(static_cast<std::size_t>(to - first), false);
        for (qsizetype b = reading.next(); b >= 0 && b < to; b = reading.next()) {
            if (b > first) boundaries[static_cast<std::size_t>(b - first)] = true;
        }
        std::size_t earliest = 0;  // the earliest start within reach of the place
        qsizetype last = -1;       // the last boundary before the place
        for (qsizetype p = std::min(from, first + 1); p < to; ++p) {
            const bool boundary = p > first && boundaries[static_cast<std::size_t>(p - first)];
            if (p >= from) {
                std::optional<Place> place = atOnce(p);
                if (!place) {
                    while (earliest < starts.size() && starts[earliest] < p - reach_) ++earliest;
                    if (earliest == starts.size() || starts[earliest] >= p) {
                        place = unread(p);
                    } else {
                        if (lines) (*lines)[static_cast<std::size_t>(p - from)] = letterOf(p);
                        const qsizetype begun = std::max(last, starts[earliest]);
                        place = boundary ? Place::between : p - begun > bound_ ? Place::past : Place::inside;
                    }
                }
                set(p, *place);
            }
            if (boundary) last = p;
        }
        return places;
    }

    // A stretch of places past their cluster's bound, the places from `begin` to `end` (not included).
    struct Stretch {
        int begin = -1;
        int end = -1;
    };
    // The stretches of places past their cluster's bound longer than `span` from `from` to `to`. Only runs of places
    // that may lie inside a long cluster are read, which takes a look at each code point's kind.
    std::vector<Stretch> pastStretches(qsizetype from, qsizetype to, qsizetype span) {
        std::vector<Stretch> stretches;
        qsizetype run = -1;
        for (qsizetype p = from + 1; p <= to; ++p) {
            if (p < to && mayLieInsideLong(p)) {
                if (run < 0) run = p;
                continue;
            }
            if (run >= 0 && p - run > span) readStretches(run, p, span, stretches);
            run = -1;
        }
        return stretches;
    }

    // Whether two code points that stand alone meet at `offset`.
    bool certainlyBetween(qsizetype offset) const {
        if (offset <= 0 || offset >= text_.size()) return true;
        return standsAlone(codePointAt(text_, codePointBefore(text_, offset))) &&
               standsAlone(codePointAt(text_, offset));
    }

    bool splitsPair(qsizetype offset) const {
        return offset > 0 && offset < text_.size() && text_[offset - 1].isHighSurrogate() &&
               text_[offset].isLowSurrogate();
    }

    // A regional indicator (U+1F1E6 to U+1F1FF) as a surrogate pair at `at`.
    bool isRegionalIndicator(qsizetype at) const {
        return at >= 0 && at + 1 < text_.size() && text_[at].unicode() == 0xD83C &&
               text_[at + 1].unicode() >= 0xDDE6 && text_[at + 1].unicode() <= 0xDDFF;
    }

    bool pictographBefore(qsizetype offset) const { return fremo::app::pictographBefore(text_, offset); }

private:
    // A reading of the text from a place where reading may begin to a few units past the last place asked about, by
    // the text layout's boundary finder, with the code point that decides the script of the run it begins in.
    class Reading {
    public:
        Reading(QString window, qsizetype shift, qsizetype start, std::optional<qsizetype> context)
            : window_(std::move(window)), shift_(shift), start_(start), context_(context),
              finder_(QTextBoundaryFinder::Grapheme, window_) {
            finder_.setPosition(start + shift);
        }
        // The code point that decides the script of the run the reading begins in (Clusters::contextOf()).
        std::optional<qsizetype> context() const { return context_; }
        bool boundaryAt(qsizetype offset) {
            finder_.setPosition(offset + shift_);
            return finder_.isAtBoundary();
        }
        // The last boundary after the reading's start and before `offset`, or -1.
        qsizetype boundaryBefore(qsizetype offset) {
            finder_.setPosition(offset + shift_);
            const qsizetype before = finder_.toPreviousBoundary();
            return before >= 0 && before - shift_ > start_ ? before - shift_ : -1;
        }
        // The boundaries after the start in turn, then -1.
        qsizetype next() {
            const qsizetype at = finder_.toNextBoundary();
            return at < 0 ? -1 : at - shift_;
        }

    private:
        QString window_;
        qsizetype shift_;
        qsizetype start_;
        std::optional<qsizetype> context_;
        QTextBoundaryFinder finder_;
    };

    // Whether a place may lie inside a cluster longer than a flag: inside a surrogate pair, or where the code point
    // after it joins what comes before (a mark, a joiner or another format character, a Hangul jamo) or the one before
    // it may join what follows (a virama, a format character, a leading Hangul jamo, a letter prepended to what
    // follows). Every place inside a cluster is one, but between two regional indicators.
    bool mayLieInsideLong(qsizetype offset) const {
        if (splitsPair(offset)) return true;
        const char32_t before = codePointAt(text_, codePointBefore(text_, offset));
        const char32_t after = codePointAt(text_, offset);
        if (isIndicator(before) && isIndicator(after)) return false;
        return joins(after) || isJamo(after) || isVirama(before) || isLeadingJamo(before) ||
               (joins(before) && !isMark(before));
    }

    // The stretches of past places longer than `span` among the places from `from` to `to`, read in parts.
    void readStretches(qsizetype from, qsizetype to, qsizetype span, std::vector<Stretch>& stretches) {
        constexpr qsizetype part = 4096;
        Stretch current;
        const auto close = [&] {
            if (current.begin >= 0 && current.end - current.begin > span) stretches.push_back(current);
            current = {};
        };
        for (qsizetype at = from; at < to; at += part) {
            const qsizetype end = std::min(to, at + part);
            const std::vector<Place> places = overLine(at, end);
            for (qsizetype p = at; p < end; ++p) {
                if (places[static_cast<std::size_t>(p - at)] == Place::past || (current.begin >= 0 && splitsPair(p))) {
                    if (current.begin < 0) current.begin = static_cast<int>(p);
                    current.end = static_cast<int>(p + 1);
                } else {
                    close();
                }
            }
        }
        close();
    }

    // What a place is without reading anything: at the line's ends, inside a surrogate pair, between two code points
    // that stand alone, or before a regional indicator after a pictograph.
    std::optional<Place> atOnce(qsizetype offset) const {
        if (offset <= 0 || offset >= text_.size()) return Place::between;
        if (splitsPair(offset)) return Place::inside;
        if (certainlyBetween(offset)) return Place::between;
        // A piece is laid out as a block of its own, whose clusters are read from its start. They are those of the
        // whole line from the cluster at a join on, but for one case: the text layout pairs regional indicators
        // differently after a pictograph (such as an emoji) than at a block's start. No join goes between the two
        // where another regional indicator follows: a lone one (with the marks on it) is read alike in both.
        if (isRegionalIndicator(offset) && isRegionalIndicator(offset + 2) && pictographBefore(offset))
            return Place::inside;
        return std::nullopt;
    }

    // The nearest code point at or before `at` (where one begins) where reading may begin, not before `limit`, or -1.
    // The line's start is one.
    qsizetype startFrom(qsizetype at, qsizetype limit) const {
        for (qsizetype q = at; q >= limit; q = codePointBefore(text_, q)) {
            unitsReadSoFar += 1;
            if (q == 0 || startAt(text_, q) != Start::no) return q;
        }
        return -1;
    }

    // Reads from `start` to a few units past `end`: the rules look at the code point at a place, and a syllable may
    // end before a sign that begins the next. Unless the reading begins with a code point of a script of its own, the
    // code point that decides the script of the run it begins in goes with it: before it, or after the place when it
    // lies after the place (which the rules of the places before never look at). Where none lies within reach, a
    // letter of a script read by the grapheme rules goes before it: those rules read the characters of no script of
    // their own in the fewest clusters (a script read by syllables takes each of their units apart), so that a place
    // found between two clusters is one whatever decides the script.
    Reading read(qsizetype start, qsizetype end, qsizetype limit) {
        end = std::min<qsizetype>(text_.size(), end + 2);
        const std::optional<qsizetype> context = contextOf(start, limit);
        const auto contextText = [&] {
            return text_.mid(*context, QChar::requiresSurrogates(codePointAt(text_, *context)) ? 2 : 1);
        };
        QString window;
        if (context && *context < 0) window.append(u'a');
        else if (context && *context < start) window.append(contextText());
        const qsizetype shift = window.size() - start;
        window.append(text_.mid(start, end - start));
        if (context && *context >= end) window.append(contextText());
        unitsReadSoFar += window.size();
        return Reading(std::move(window), shift, start, context);
    }

    // The code point that decides the script of the run a reading from `start` begins in: none when it begins with a
    // code point of a script of its own; otherwise the nearest before it of a script of its own that is no mark, not
    // before `limit`, or where the search reaches the line's start, the line's first of a script of its own (before or
    // after it: the line's first run takes the script of that one); -1 when there is none within reach.
    std::optional<qsizetype> contextOf(qsizetype start, qsizetype limit) {
        const Start how = startAt(text_, start);
        if (how == Start::here) return std::nullopt;
        if (how == Start::inContext) {
            const qsizetype found = scriptBefore(start, limit);
            if (found >= 0 || limit > 0) return found;
        }
        return firstScript();
    }

    // The nearest code point before `at` of a script of its own that is no mark, not before `limit`, or -1. A search
    // goes on from the last one within the same limit, so that the readings back from one place search once.
    qsizetype scriptBefore(qsizetype at, qsizetype limit) {
        const bool known = searched_.limit == limit && searched_.found < at;
        if (known && at <= searched_.from) return searched_.found;
        const qsizetype stop = known ? searched_.from : limit;
        qsizetype found = -1;
        for (qsizetype i = at; i > stop && found < 0;) {
            i = codePointBefore(text_, i);
            unitsReadSoFar += 1;
            const char32_t c = codePointAt(text_, i);
            if (hasScript(c) && !isMark(c)) found = i;
        }
        if (found < 0 && known) found = searched_.found;
        searched_ = {at, limit, found};
        return found;
    }

    // The line's first code point of a script of its own within reach of its start, or -1.
    qsizetype firstScript() {
        if (!first_) {
            first_ = -1;
            const qsizetype end = std::min(text_.size(), reach_);
            for (qsizetype i = 0; i < end && *first_ < 0; ++i) {
                const char32_t c = codePointAt(text_, i);
                if (hasScript(c)) first_ = i;
                if (QChar::requiresSurrogates(c)) ++i;
            }
            unitsReadSoFar += *first_ >= 0 ? *first_ : end;
        }
        return *first_;
    }

    QStringView text_;
    qsizetype bound_;
    qsizetype reach_;
    std::optional<qsizetype> first_;  // the line's first code point of a script of its own, or -1
    // The code points looked at after places, from `from` to `to`: the first letter that is no mark among them (or
    // -1), and where those that join the one before them, the marks of a script of their own, and those of two units
    // are.
    struct Ahead {
        qsizetype from = -1, to = -1, letter = -1;
        std::vector<qsizetype> joining, marks, wide;
    } ahead_;
    // The last search for a code point deciding a script: back from `from` to `limit`, it found `found`.
    struct Search {
        qsizetype from = -1, limit = -1, found = -1;
    } searched_;
};

// Where a cut at `cut`, a place past its cluster's bound, goes in a run of regional indicators: after an even number
// of them from where the piece that begins at `start` pairs them from, so that the pieces pair them as the whole line
// does where the line is first cut.
int pairedCut(Clusters& clusters, int start, int cut) {
    if (!clusters.isRegionalIndicator(cut) || !clusters.isRegionalIndicator(cut - 2)) return cut;
    int run = cut - 2;
    while (run - 2 >= start && clusters.isRegionalIndicator(run - 2)) run -= 2;
    unitsReadSoFar += cut - run;
    // The text layout pairs them from the run's start, or from its second where a pictograph comes before.
    if (run > start && clusters.pictographBefore(run)) run += 2;
    if ((cut - run) % 4 == 0) return cut;
    const int paired = cut - 2 > start ? cut - 2 : cut + 2;
    return clusters.at(paired) != Place::inside ? paired : cut;
}

// Where to cut between `start` and `at`: just after white space within reach, else the nearest clean place at or
// before `at` within a few clusters (first where two code points that stand alone meet, which takes no reading),
// else (a cluster longer than the search) the end of that cluster or its first place past its bound, which may lie
// past `at`; `end` when the cluster runs to it. Where a piece begun at each place between two clusters of the line
// on the way would read its first characters otherwise than the line does (clusters.readsAsLine()), `end` when that
// leaves no piece longer than a block may be, else the nearest of them.
int cutNear(QStringView text, Clusters& clusters, const LinePieces& pieces, int start, int at, int end) {
    constexpr int search = 64;
    for (int i = at; i > std::max(start + 1, at - pieces.reach); --i) {
        if (isWhiteSpace(text[i - 1]) && clusters.at(i) == Place::between) return i;
    }
    for (int i = at; i > std::max(start + 1, at - search); --i) {
        if (clusters.certainlyBetween(i) && clusters.readsAsLine(i)) return i;
    }
    std::optional<int> unlike;  // the nearest place where a piece would read its first characters otherwise
    // A place between two clusters, or past its cluster's bound, where a piece would read as the line does.
    const auto clean = [&](int i, Place place, std::optional<Clusters::Letter> line) -> std::optional<int> {
        if (place == Place::inside) return std::nullopt;
        if (!clusters.readsAsLine(i, line)) {
            if (!unlike) unlike = i;
            return std::nullopt;
        }
        return place == Place::past ? pairedCut(clusters, start, i) : i;
    };
    for (int i = at; i > std::max(start + 1, at - search); --i) {
        std::optional<Clusters::Letter> line;
        const Place place = clusters.inLine(i, &line);
        if (const std::optional<int> cut = clean(i, place, line)) return *cut;
    }
    const int chunk = std::max(pieces.cluster, search);
    for (int from = at + 1; from < end; from += chunk) {
        std::vector<std::optional<Clusters::Letter>> lines;
        const std::vector<Place> places = clusters.overLine(from, std::min(end, from + chunk), &lines);
        for (std::size_t i = 0; i < places.size(); ++i) {
            const int place = from + static_cast<int>(i);
            if (unlike && place - start > pieces.longest) return *unlike;
            if (const std::optional<int> cut = clean(place, places[i], lines[i])) return *cut;
        }
    }
    return unlike && end - start > pieces.longest ? *unlike : end;
}

}  // namespace

std::vector<int> LinePieces::cuts(QStringView text, int from, int to) const {
    std::vector<int> out;
    const int length = to < 0 ? static_cast<int>(text.size()) : to;
    // Inside a long cluster, pieces are this long.
    const int inside = std::min(cluster, target);
    // A part this short is not too long, nor does it hold too much of a long cluster.
    if (length - from <= std::min(longest, 2 * inside)) return out;
    Clusters clusters(text, cluster, lookBack());
    // The stretches inside long clusters that no piece may hold more than twice `inside` units of.
    const std::vector<Clusters::Stretch> stretches = clusters.pastStretches(from, length, 2 * inside);
    if (length - from <= longest && stretches.empty()) return out;
    auto stretch = stretches.begin();
    // Whether a piece from `start` to `end` would hold more than twice `inside` units of the stretch.
    const auto holdsTooMuch = [&](int start, int end) {
        return stretch != stretches.end() &&
               std::min(stretch->end, end) - std::max(stretch->begin, start) > 2 * inside;
    };
    int start = from;
    for (;;) {
        while (stretch != stretches.end() && stretch->end <= start + 1) ++stretch;
        // The pieces left share what is left evenly, each at most `target` long.
        const int left = length - start;
        const int parts = (left + target - 1) / target;
        const int size = (left + parts - 1) / parts;
        int cut = length;
        if (!holdsTooMuch(start, start + size) && left > target)
            cut = cutNear(text, clusters, *this, start, start + size, length);
        // A piece that would hold more of a long cluster ends `inside` units into it, or where the part of it that may
        // be cut begins.
        if (holdsTooMuch(start, cut)) {
            cut = std::max(stretch->begin, start + inside);
            if (clusters.splitsPair(cut)) ++cut;
        }
        if (cut >= length) break;
        out.push_back(cut);
        start = cut;
    }
    return out;
}

LinePieces::Place LinePieces::placeAt(QStringView text, int offset) const {
    return Clusters(text, cluster, lookBack()).at(offset);
}

int LinePieces::nextBetween(QStringView text, int from, int to) const {
    Clusters clusters(text, cluster, lookBack());
    for (int start = from; start < to; start += lookBack()) {
        const std::vector<Place> places = clusters.over(start, std::min(to, start + lookBack()));
        const auto found = std::find_if(places.begin(), places.end(), [](Place p) { return p != Place::inside; });
        if (found != places.end()) return start + static_cast<int>(found - places.begin());
    }
    return to;
}

long long LinePieces::unitsRead() { return unitsReadSoFar; }

}  // namespace fremo::app
