#include "FremoApp/window/source/line_pieces.hpp"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace fremo::app {

namespace {

// Grapheme clusters are found in a window this wide on each side of a place: the rules look at a few characters
// around it. Flags (pairs of regional indicators) are the exception: they pair up from the start of their run.
constexpr int window = 32;

bool isWhiteSpace(QChar c) { return c == u' ' || c == u'\t'; }

// A regional indicator (U+1F1E6 to U+1F1FF) as a surrogate pair starting at `at`.
bool regionalIndicatorAt(QStringView text, qsizetype at) {
    return at >= 0 && at + 1 < text.size() && text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6 &&
           text[at + 1].unicode() <= 0xDDFF;
}

// Whether a piece may begin at `offset` of `text`: not inside a surrogate pair or a grapheme cluster. `from` is a
// place known to begin one (the start of the piece being cut), which flags are paired from.
bool cutsCleanly(QStringView text, int from, int offset) {
    if (offset <= from || offset >= text.size()) return true;
    if (text[offset - 1].isHighSurrogate() && text[offset].isLowSurrogate()) return false;
    if (regionalIndicatorAt(text, offset - 2) && regionalIndicatorAt(text, offset)) {
        int run = 0;
        for (int at = offset - 2; at >= from && regionalIndicatorAt(text, at); at -= 2) ++run;
        return run % 2 == 0;
    }
    qsizetype start = std::max<qsizetype>(from, offset - window);
    if (text[start].isLowSurrogate()) ++start;
    const qsizetype end = std::min<qsizetype>(text.size(), offset + window);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.mid(start, end - start));
    finder.setPosition(offset - start);
    return finder.isAtBoundary();
}

// Where to cut between `start` and `at`: just after white space within reach, else the nearest clean place at or
// before `at`, else (a cluster longer than the search) `at` itself, outside a surrogate pair.
int cutNear(QStringView text, int start, int at) {
    for (int i = at; i > std::max(start + 1, at - LinePieces::reach); --i) {
        if (isWhiteSpace(text[i - 1]) && cutsCleanly(text, start, i)) return i;
    }
    for (int i = at; i > std::max(start + 1, at - 2 * window); --i) {
        if (cutsCleanly(text, start, i)) return i;
    }
    return text[at - 1].isHighSurrogate() && text[at].isLowSurrogate() ? at - 1 : at;
}

}  // namespace

std::vector<int> LinePieces::cuts(QStringView text) {
    std::vector<int> out;
    const int length = static_cast<int>(text.size());
    if (length <= longest) return out;
    int start = 0;
    while (length - start > target) {
        // The pieces left share what is left evenly, each at most `target` long.
        const int left = length - start;
        const int parts = (left + target - 1) / target;
        const int size = (left + parts - 1) / parts;
        const int cut = cutNear(text, start, start + size);
        out.push_back(cut);
        start = cut;
    }
    return out;
}

}  // namespace fremo::app
