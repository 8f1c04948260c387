#include "FremoApp/window/source/line_pieces.hpp"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace fremo::app {

namespace {

bool isWhiteSpace(QChar c) { return c == u' ' || c == u'\t'; }

// A code point after which the grapheme rules carry nothing on to what follows, as the text layout applies them:
// one of no class of its own (not a mark, a joiner, a regional indicator, a pictograph, a Hangul jamo...). Reading
// clusters from just before one gives the same boundaries after it as reading the whole line. Printable ASCII and
// the CJK ideographs are such code points, and make up most of any script.
bool carriesNothingOn(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x20 && u < 0x7F) || (u >= 0x4E00 && u <= 0x9FFF);
}

// The grapheme cluster boundaries of a text that begins at a line's start, read as the text layout reads them in the
// whole line (flags pair up from the start of their run, and how they pair depends on what comes before it): each
// question reads from the nearest code point before the place that carries nothing on, or, where there is none
// near, from the line's start once for all.
class Clusters {
public:
    explicit Clusters(QStringView text) : text_(text) {}

    // Whether a piece may begin at `offset`: not inside a surrogate pair or a grapheme cluster.
    bool between(qsizetype offset) {
        if (offset <= 0 || offset >= text_.size()) return true;
        if (text_[offset - 1].isHighSurrogate() && text_[offset].isLowSurrogate()) return false;
        qsizetype anchor = offset - 1;
        while (anchor > 0 && offset - anchor <= far && !carriesNothingOn(text_[anchor])) --anchor;
        if (anchor > 0 && !carriesNothingOn(text_[anchor])) return whole(offset) && pairsAlike(offset);
        // The rules look at the code point after the place, which may be a surrogate pair.
        const qsizetype end = std::min<qsizetype>(text_.size(), offset + 2);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_.mid(anchor, end - anchor));
        finder.setPosition(offset - anchor);
        return finder.isAtBoundary() && pairsAlike(offset);
    }

private:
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

    // Beyond this many units back without such a code point, the line is read whole, once.
    static constexpr qsizetype far = 256;

    bool whole(qsizetype offset) {
        if (!whole_) whole_.emplace(QTextBoundaryFinder::Grapheme, text_.toString());
        whole_->setPosition(offset);
        return whole_->isAtBoundary();
    }

    QStringView text_;
    std::optional<QTextBoundaryFinder> whole_;
};

// Where to cut between `start` and `at`: just after white space within reach, else the nearest clean place at or
// before `at` within a few clusters, else (a cluster longer than the search) the end of that cluster, which may lie
// past `at`; the end of the text when the cluster runs to it.
int cutNear(QStringView text, Clusters& clusters, int start, int at, int reach) {
    constexpr int search = 64;
    for (int i = at; i > std::max(start + 1, at - reach); --i) {
        if (isWhiteSpace(text[i - 1]) && clusters.between(i)) return i;
    }
    for (int i = at; i > std::max(start + 1, at - search); --i) {
        if (clusters.between(i)) return i;
    }
    int after = at + 1;
    while (after < text.size() && !clusters.between(after)) ++after;
    return after;
}

}  // namespace

std::vector<int> LinePieces::cuts(QStringView text, int from) const {
    std::vector<int> out;
    const int length = static_cast<int>(text.size());
    if (length - from <= longest) return out;
    Clusters clusters(text);
    int start = from;
    while (length - start > target) {
        // The pieces left share what is left evenly, each at most `target` long.
        const int left = length - start;
        const int parts = (left + target - 1) / target;
        const int size = (left + parts - 1) / parts;
        const int cut = cutNear(text, clusters, start, start + size, reach);
        if (cut >= length) break;
        out.push_back(cut);
        start = cut;
    }
    return out;
}

bool LinePieces::between(QStringView text, int offset) { return Clusters(text).between(offset); }

}  // namespace fremo::app
