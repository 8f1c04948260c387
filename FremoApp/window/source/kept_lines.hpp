// Which items two versions of a list keep, in order: the lines a changed text shares with its old version, or the
// blocks a changed document shares with its old one.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

namespace fremo::app {

// The pairs of items (index in `a`, index in `b`) that a shortest edit from `a` (of `n` items) to `b` (of `m`) keeps,
// in order, `equal(x, y)` telling whether item x of `a` is item y of `b`; empty when too many items change (see
// below). Myers' comparison, remembering each round's frontier to walk back.
template <typename Equal>
std::vector<std::pair<int, int>> keptLines(int n, int m, Equal equal) {
    // Beyond this many changed items the changed middle counts as one change: the comparison stays quick, and a
    // list changed in that many places has no place worth keeping inside it. Long lists allow fewer, so that the
    // comparison never looks at more than a few million pairs of items.
    constexpr int mostEdits = 400;
    constexpr long long mostComparisons = 4'000'000;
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

}  // namespace fremo::app
