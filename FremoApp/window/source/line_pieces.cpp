#include "FremoApp/window/source/line_pieces.hpp"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <atomic>
#include <optional>

namespace fremo::app {

namespace {

std::atomic<long long> unitsReadSoFar{0};

bool isWhiteSpace(QChar c) { return c == u' ' || c == u'\t'; }

// The code point that begins at `at`, a surrogate pair read whole.
char32_t codePointAt(QStringView text, qsizetype at) {
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

// Where the code point that ends at `at` begins.
qsizetype codePointBefore(QStringView text, qsizetype at) {
    if (at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate()) return at - 2;
    return at - 1;
}

bool isMark(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// A code point of a script of its own (not one of the characters every script shares, such as spaces, digits,
// punctuation, box drawing and emoji, nor a mark that takes the script of its base).
bool hasScript(char32_t c) { return QChar::script(c) > QChar::Script_Common; }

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
    case 0x0D4E:  // Malayalam dot reph
    case 0x0E33:  // Thai sara am
    case 0x0EB3:  // Lao sign am
    case 0x25CC:  // dotted circle
    case 0xFF9E:  // halfwidth katakana sound marks
    case 0xFF9F:
    case 0x111C2:  // letters of Sharada, Dives Akuru, Zanabazar Square, Soyombo, Masaram Gondi and Kawi prepended to
                   // what follows
    case 0x111C3:
    case 0x1193F:
    case 0x11941:
    case 0x11A3A:
    case 0x11D46:
    case 0x11F02: return true;
    default: break;
    }
    return (c >= 0x11A84 && c <= 0x11A89) || (c >= 0x1F1E6 && c <= 0x1F1FF) || (c >= 0x1F3FB && c <= 0x1F3FF);
}

// A code point that stands alone whatever comes before or after it: no cluster holds it with its neighbour when
// neither of the two joins, unless the two are Hangul jamo or of a script read by syllables.
bool standsAlone(char32_t c) {
    if (c == u'\r' || c == u'\n' || joins(c)) return false;
    const QChar::Script script = QChar::script(c);
    return script != QChar::Script_Hangul && !readBySyllables(script);
}

// How reading clusters may begin at a code point: not at all (the rules may join it to what comes before); at once
// (a code point of a script of its own, that begins a syllable where its script is read by syllables); or in the
// script of the text before it (a code point of no script of its own, which a run of a script read by syllables
// takes in).
enum class Start { no, here, inContext };

Start startAt(QStringView text, qsizetype at) {
    const char32_t c = codePointAt(text, at);
    if (joins(c)) return Start::no;
    const QChar::Script script = QChar::script(c);
    if (script <= QChar::Script_Common) return Start::inContext;
    if (!readBySyllables(script)) return Start::here;
    // A syllable begins with a letter that follows no mark and no joiner.
    if (QChar::category(c) != QChar::Letter_Other) return Start::no;
    if (at == 0) return Start::here;
    const char32_t before = codePointAt(text, codePointBefore(text, at));
    return isMark(before) || before == 0x200C || before == 0x200D ? Start::no : Start::here;
}

// The grapheme cluster boundaries of a line, as the text layout reads them in the whole line. Each question reads a
// few units around its place: from the nearest code point before it where reading begins afresh (a run of marks or
// joiners from before its start, a run of flags by its first and last indicators), and for a code point of no script
// of its own, with the code point that decides which script's run it is in.
class Clusters {
public:
    explicit Clusters(QStringView text) : text_(text) {}

    // Whether a piece may begin at `offset`: not inside a surrogate pair or a grapheme cluster.
    bool between(qsizetype offset) {
        if (offset <= 0 || offset >= text_.size()) return true;
        if (text_[offset - 1].isHighSurrogate() && text_[offset].isLowSurrogate()) return false;
        if (certainlyBetween(offset)) return true;
        return read(offset) && pairsAlike(offset);
    }

    // Whether two code points that stand alone meet at `offset`.
    bool certainlyBetween(qsizetype offset) const {
        if (offset <= 0 || offset >= text_.size()) return true;
        return standsAlone(codePointAt(text_, codePointBefore(text_, offset))) &&
               standsAlone(codePointAt(text_, offset));
    }

private:
    bool read(qsizetype offset) {
        // Regional indicators pair up from the start of their run: of a long run before the place, only the first
        // (which the text layout pairs otherwise after a pictograph) and the last one or two (so that an odd or an even
        // number are left, as before the place) are read.
        const qsizetype flags = flagsBefore(offset);
        const qsizetype count = (offset - flags) / 2;
        const qsizetype skipped = count > 3 ? (count - 2) / 2 * 4 : 0;
        qsizetype start = std::min(flags, codePointBefore(text_, offset));
        Start how = startAt(text_, start);
        while (how == Start::no && start > 0) {
            start = codePointBefore(text_, start);
            how = startAt(text_, start);
        }
        // The rules look at the code point at the place, and a syllable may end before a sign that begins the next.
        const qsizetype end = std::min<qsizetype>(text_.size(), offset + 3);
        // Unless the reading begins with a code point of a script of its own, the code point that decides the script
        // of the run it begins in goes with it: before it, or after the place when it lies after the place (which
        // the rules of the places before never look at).
        qsizetype context = -1;
        if (how == Start::inContext) context = scriptBefore(start);
        else if (how == Start::no) context = firstScript();  // reading from the line's start
        const auto contextText = [&] {
            return text_.mid(context, QChar::requiresSurrogates(codePointAt(text_, context)) ? 2 : 1);
        };
        QString window;
        if (context >= 0 && context < start) window.append(contextText());
        const qsizetype shift = window.size() - start - skipped;
        if (skipped > 0) {
            window.append(text_.mid(start, flags + 2 - start));
            window.append(text_.mid(flags + 2 + skipped, end - flags - 2 - skipped));
        } else {
            window.append(text_.mid(start, end - start));
        }
        if (context >= end) window.append(contextText());
        unitsReadSoFar += window.size();
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
        finder.setPosition(offset + shift);
        return finder.isAtBoundary();
    }

    // Where the run of regional indicators that ends at `offset` begins (`offset` when none ends there). A run found
    // before is known to its end, so that the places along a long run find its start at once.
    qsizetype flagsBefore(qsizetype offset) {
        if (flagsFrom_ < offset && offset <= flagsTo_) return flagsFrom_;
        const bool known = flagsFrom_ < flagsTo_;
        qsizetype run = offset;
        while (run >= 2 && isRegionalIndicator(run - 2) && !(known && run == flagsTo_)) run -= 2;
        unitsReadSoFar += offset - run;
        if (known && run == flagsTo_) run = flagsFrom_;
        if (run < offset) {
            flagsTo_ = run == flagsFrom_ ? std::max(flagsTo_, offset) : offset;
            flagsFrom_ = run;
        }
        return run;
    }

    // The code point that decides the script of the run the code point at `at` is in, when that one has no script of
    // its own: the nearest before it of a script of its own that is no mark, or where there is none, the line's first
    // of a script of its own (before or after it: the line's first run takes the script of that one), or -1. A search
    // goes on from where the last one began, so that a long run of code points of no script is searched once.
    qsizetype scriptBefore(qsizetype at) {
        const bool known = searched_ && found_ < at;
        if (!known || at > searchedFrom_) {
            const qsizetype stop = known ? searchedFrom_ : 0;
            qsizetype hit = -1;
            for (qsizetype i = at; i > stop && hit < 0;) {
                i = codePointBefore(text_, i);
                const char32_t c = codePointAt(text_, i);
                if (hasScript(c) && !isMark(c)) hit = i;
            }
            unitsReadSoFar += at - std::max(hit, stop);
            if (hit >= 0 || !known) found_ = hit;
            searchedFrom_ = at;
            searched_ = true;
        }
        return found_ >= 0 ? found_ : firstScript();
    }

    // The line's first code point of a script of its own, or -1.
    qsizetype firstScript() {
        if (!first_) {
            first_ = -1;
            for (qsizetype i = 0; i < text_.size() && *first_ < 0; ++i) {
                const char32_t c = codePointAt(text_, i);
                if (hasScript(c)) first_ = i;
                if (QChar::requiresSurrogates(c)) ++i;
            }
            unitsReadSoFar += *first_ >= 0 ? *first_ : text_.size();
        }
        return *first_;
    }

    // A piece is laid out as a block of its own, whose clusters are read from its start. They are those of the whole
    // line from the cluster at a join on, but for one case: the text layout pairs regional indicators differently
    // after a pictograph (such as an emoji) than at a block's start. No join goes between the two.
    bool pairsAlike(qsizetype offset) const {
        if (!isRegionalIndicator(offset)) return true;
        const bool pair = offset >= 2 && text_[offset - 1].isLowSurrogate() && text_[offset - 2].isHighSurrogate();
        const qsizetype before = pair ? offset - 2 : offset - 1;
        // Whether that code point is a pictograph: a joiner and an emoji after it make one cluster with it.
        const QString probe =
            text_.mid(before, offset - before).toString() + QChar(0x200D) + QString::fromUtf8("\xF0\x9F\x98\x80");
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, probe);
        finder.setPosition(offset - before + 1);
        return finder.isAtBoundary();
    }

    // A regional indicator (U+1F1E6 to U+1F1FF) as a surrogate pair at `at`.
    bool isRegionalIndicator(qsizetype at) const {
        return at + 1 < text_.size() && text_[at].unicode() == 0xD83C && text_[at + 1].unicode() >= 0xDDE6 &&
               text_[at + 1].unicode() <= 0xDDFF;
    }

    QStringView text_;
    // What the last search for a code point deciding a script found: the nearest before `searchedFrom_`, or -1.
    bool searched_ = false;
    qsizetype searchedFrom_ = 0;
    qsizetype found_ = -1;
    std::optional<qsizetype> first_;  // the line's first code point of a script of its own, or -1
    // A run of regional indicators found before: it begins at `flagsFrom_` and goes on at least to `flagsTo_`.
    qsizetype flagsFrom_ = -1;
    qsizetype flagsTo_ = -1;
};

// Where to cut between `start` and `at`: just after white space within reach, else the nearest clean place at or
// before `at` within a few clusters (first where two code points that stand alone meet, which takes no reading),
// else (a cluster longer than the search) the end of that cluster, which may lie past `at`; `end` when the cluster
// runs to it.
int cutNear(QStringView text, Clusters& clusters, int start, int at, int end, int reach) {
    constexpr int search = 64;
    for (int i = at; i > std::max(start + 1, at - reach); --i) {
        if (isWhiteSpace(text[i - 1]) && clusters.between(i)) return i;
    }
    for (int i = at; i > std::max(start + 1, at - search); --i) {
        if (clusters.certainlyBetween(i)) return i;
    }
    for (int i = at; i > std::max(start + 1, at - search); --i) {
        if (clusters.between(i)) return i;
    }
    int after = at + 1;
    while (after < end && !clusters.between(after)) ++after;
    return after;
}

}  // namespace

std::vector<int> LinePieces::cuts(QStringView text, int from, int to) const {
    std::vector<int> out;
    const int length = to < 0 ? static_cast<int>(text.size()) : to;
    if (length - from <= longest) return out;
    Clusters clusters(text);
    int start = from;
    while (length - start > target) {
        // The pieces left share what is left evenly, each at most `target` long.
        const int left = length - start;
        const int parts = (left + target - 1) / target;
        const int size = (left + parts - 1) / parts;
        const int cut = cutNear(text, clusters, start, start + size, length, reach);
        if (cut >= length) break;
        out.push_back(cut);
        start = cut;
    }
    return out;
}

bool LinePieces::between(QStringView text, int offset) { return Clusters(text).between(offset); }

long long LinePieces::unitsRead() { return unitsReadSoFar; }

}  // namespace fremo::app
