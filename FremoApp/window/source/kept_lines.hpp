// Which items two versions of a list keep, in order: the lines a changed text shares with its old version, or the
// characters of the part of it that changed.
#pragma once

#include <algorithm>
#include <vector>

namespace fremo::app {

// A stretch of items both versions keep: from item `a` of the old list and item `b` of the new one, `length` items.
struct KeptRun {
    int a = 0;
    int b = 0;
    int length = 0;
};

// How far comparing may go: the most changes (items taken out and put in) one comparison looks for, and the steps
// that the comparisons sharing it may take together (each place tried and each item compared is a step). A
// comparison that would need more gives up, so that the time it takes stays bounded however long the lists are.
struct KeptBudget {
    int changes = 0;
    long long steps = 0;
};

// The runs of items that a shortest edit from `a` (of `n` items) to `b` (of `m`) keeps, in order, none touching the
// next in both lists; empty when the edit needs more than the budget allows, whose steps are taken off it either way.
// `alike(x, y)` tells how many items from item x of `a` on are the items from item y of `b` on, in a row (at most
// to the end of either list). Myers' comparison, remembering each round's frontier to walk back.
template <typename Alike>
std::vector<KeptRun> keptRuns(int n, int m, Alike alike, KeptBudget& budget) {
    const int limit = std::max(0, std::min(n + m, budget.changes));
    const int offset = limit + 1;
    std::vector<int> frontier(static_cast<std::size_t>(2 * limit + 3), 0);
    // Every round's frontier one after the other: round d's for k = -d, -d + 2, ..., d (the diagonals it reaches)
    // from d * (d + 1) / 2 on.
    std::vector<int> rounds;
    int found = -1;
    for (int d = 0; d <= limit && found < 0; ++d) {
        if (budget.steps < 0) return {};
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && frontier[k - 1 + offset] < frontier[k + 1 + offset]))
                        ? frontier[k + 1 + offset]
                        : frontier[k - 1 + offset] + 1;
            const int y = x - k;
            --budget.steps;
            if (x < n && y >= 0 && y < m) {
                const int run = alike(x, y);
                budget.steps -= run;
                x += run;
            }
            frontier[k + offset] = x;
            if (x >= n && x - k >= m) found = d;
        }
        for (int k = -d; k <= d; k += 2) rounds.push_back(frontier[k + offset]);
    }
    if (found < 0) return {};

    std::vector<KeptRun> kept;
    const auto keep = [&](int x, int y, int length) {
        if (length > 0) kept.push_back({x, y, length});
    };
    int x = n, y = m;
    for (int d = found; d > 0; --d) {
        const auto at = [&](int k) { return rounds[static_cast<std::size_t>((d - 1) * d / 2 + (k + d - 1) / 2)]; };
        const int k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int fromK = down ? k + 1 : k - 1;
        const int fromX = at(fromK);
        const int startX = down ? fromX : fromX + 1;
        keep(startX, startX - k, x - startX);
        x = fromX;
        y = fromX - fromK;
    }
    keep(0, 0, x);
    std::reverse(kept.begin(), kept.end());
    return kept;
}

}  // namespace fremo::app
