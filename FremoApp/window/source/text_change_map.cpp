#include "FremoApp/window/source/text_change_map.hpp"

#include <algorithm>

#include "FremoApp/window/source/common_ends.hpp"

namespace fremo::app {

namespace {

// Beyond this many changed lines the changed middle counts as one change: the comparison stays quick, and a
// text changed in that many places has no place worth keeping inside it. Long texts allow fewer, so that the
// comparison never looks at more than a few million pairs of lines.
constexpr int mostEdits = 400;
constexpr long long mostComparisons = 4'000'000;

bool endsLine(QChar c) { return c == u'\n' || c == u'\r' || c == u'\u2029'; }

// The starts of the lines of `text`, and its length last; a line keeps its end.
std::vector<int> lineStarts(QStringView text) {
    std::vector<int> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i)
        if (endsLine(text[i])) starts.push_back(static_cast<int>(i + 1));
    if (starts.back() != text.size()) starts.push_back(static_cast<int>(text.size()));
    return starts;
}

// The pairs of lines (index in `a`, index in `b`) that a shortest edit from `a` to `b` keeps, in order; empty
// when more than `mostEdits` lines change. Myers' comparison, remembering each round's frontier to walk back.
template <typename Equal>
std::vector<std::pair<int, int>> keptLines(int n, int m, Equal equal) {
    const int limit = static_cast<int>(std::min<long long>({n + m, mostEdits, mostComparisons / (n + m + 1)}));
    const int offset = limit + 1;
    std::vector<int> frontier(static_cast<std::size_t>(2 * limit + 3), 0);
    std::vector<std::vector<int>> rounds;  // round d: the frontier for k = -d..d
    int found = -1;
    for (int d = 0; d <= limit && found < 0; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && frontier[k - 1 + offset] < frontier[k + 1 + offset]))
                        ? frontier[k + 1 + offset]
                        : frontier[k - 1 + offset] + 1;
            int y = x - k;
            while (x < n && y < m && equal(x, y)) {
                ++x;
                ++y;
            }
            frontier[k + offset] = x;
            if (x >= n && y >= m) found = d;
        }
        rounds.emplace_back(frontier.begin() + offset - d, frontier.begin() + offset + d + 1);
    }
    if (found < 0) return {};

    std::vector<std::pair<int, int>> kept;
    int x = n, y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& previous = rounds[static_cast<std::size_t>(d - 1)];
        const auto at = [&](int k) { return previous[static_cast<std::size_t>(k + d - 1)]; };
        const int k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int fromK = down ? k + 1 : k - 1;
        const int fromX = at(fromK);
        const int fromY = fromX - fromK;
        const int startX = down ? fromX : fromX + 1;
        while (x > startX) {
            kept.emplace_back(x - 1, y - 1);
            --x;
            --y;
        }
        x = fromX;
        y = fromY;
    }
    while (x > 0 && y > 0) {
        kept.emplace_back(x - 1, y - 1);
        --x;
        --y;
    }
    std::reverse(kept.begin(), kept.end());
    return kept;
}

}  // namespace

TextChangeMap::TextChangeMap(QStringView before, QStringView after)
    : beforeLength_(static_cast<int>(before.size())), afterLength_(static_cast<int>(after.size())) {
    const auto [prefix, suffix] = commonEnds(before, after);

    auto add = [&](int from, int to, int length) {
        if (length <= 0) return;
        if (!same_.empty() && same_.back().before + same_.back().length == from &&
            same_.back().after + same_.back().length == to) {
            same_.back().length += length;
        } else {
            same_.push_back({from, to, length});
        }
    };
    add(0, 0, static_cast<int>(prefix));
    const QStringView oldMiddle = before.mid(prefix, before.size() - suffix - prefix);
    const QStringView newMiddle = after.mid(prefix, after.size() - suffix - prefix);
    const std::vector<int> oldLines = lineStarts(oldMiddle);
    const std::vector<int> newLines = lineStarts(newMiddle);
    const auto line = [](QStringView text, const std::vector<int>& starts, int index) {
        return text.mid(starts[static_cast<std::size_t>(index)],
                        starts[static_cast<std::size_t>(index) + 1] - starts[static_cast<std::size_t>(index)]);
    };
    const int oldCount = static_cast<int>(oldLines.size()) - 1;
    const int newCount = static_cast<int>(newLines.size()) - 1;
    const auto kept = keptLines(oldCount, newCount, [&](int a, int b) {
        return line(oldMiddle, oldLines, a) == line(newMiddle, newLines, b);
    });
    for (const auto& [a, b] : kept) {
        add(static_cast<int>(prefix) + oldLines[static_cast<std::size_t>(a)],
            static_cast<int>(prefix) + newLines[static_cast<std::size_t>(b)],
            static_cast<int>(line(oldMiddle, oldLines, a).size()));
    }
    add(static_cast<int>(before.size() - suffix), static_cast<int>(after.size() - suffix), static_cast<int>(suffix));
}

int TextChangeMap::map(int position) const {
    position = std::clamp(position, 0, beforeLength_);
    int beforeEnd = 0, afterEnd = 0;  // where the previous run of the same text ends
    for (const Same& run : same_) {
        if (position < run.before) return afterEnd + std::min(position - beforeEnd, run.after - afterEnd);
        if (position <= run.before + run.length) return run.after + (position - run.before);
        beforeEnd = run.before + run.length;
        afterEnd = run.after + run.length;
    }
    return afterEnd + std::min(position - beforeEnd, afterLength_ - afterEnd);
}

}  // namespace fremo::app
