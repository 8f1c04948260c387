// Which items two versions of a list keep, in order: the lines a changed text shares with its old version, or the
// characters of the part of it that changed.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace fremo::app {

// A stretch of items both versions keep: from item `a` of the old list and item `b` of the new one, `length` items.
struct KeptRun {
    int a = 0;
    int b = 0;
    int length = 0;
};

// How far a comparison may go: the steps it may take while it looks for how many changes (items taken out and put
// in) the lists differ by. Each place tried is a step, and so is each item found alike. A comparison that would
// need more gives up, so that the time it takes stays bounded however long the lists are.
struct KeptBudget {
    long long steps = 0;
};

namespace kept {

// Items [x0, x1) of the old list and [y0, y1) of the new one.
struct Box {
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// Myers' comparison in linear space. A shortest edit is a path through the grid of the two lists, one step right
// for an item taken out, one down for an item put in, and diagonally along items both keep; the diagonal d holds
// the places x - y = d. The path is found in halves: searching from both corners at once, one change further each
// round, for where the two searches meet; each half is then compared the same way, knowing how many changes it
// holds. A search keeps only the diagonals from which the far corner is still within the changes allowed, so that an
// edit that mostly puts in (or mostly takes out) costs in proportion to the items it would otherwise have to pair.
template <typename Same>
class ShortestEdit {
public:
    explicit ShortestEdit(const Same& same) : same_(same) {}

    // Keeps the runs of a shortest edit of the box, which needs `changes` changes; when that is not known (-1), the
    // bound is raised until the edit is found or `steps` are spent (false).
    bool keep(Box box, int changes, long long* steps) {
        const int head = box.x0 < box.x1 && box.y0 < box.y1 ? same_.from(box.x0, box.y0, box.x1, box.y1) : 0;
        add(box.x0, box.y0, head);
        box.x0 += head;
        box.y0 += head;
        const int tail = box.x0 < box.x1 && box.y0 < box.y1 ? same_.to(box.x1, box.y1, box.x0, box.y0) : 0;
        box.x1 -= tail;
        box.y1 -= tail;
        if (box.x0 < box.x1 && box.y0 < box.y1) {
            // The halves of an edit whose changes are known take as many steps as the search that split them, at
            // most, so they are not counted against the budget.
            std::optional<Split> split;
            if (changes >= 0) split = halve(box, changes, nullptr);
            if (!split) {
                // Taking out what is too many and putting in what is too few is the least an edit needs; each try
                // allows twice as many pairs of changes beyond that as the last.
                const int least = std::abs((box.x1 - box.x0) - (box.y1 - box.y0));
                const int most = (box.x1 - box.x0) + (box.y1 - box.y0);
                for (int pairs = 16; !split; pairs *= 2) {
                    const int bound = static_cast<int>(std::min<long long>(most, least + 2LL * pairs));
                    split = halve(box, bound, steps);
                    if (!split && ((steps && *steps < 0) || bound == most)) return false;
                }
            }
            keep({box.x0, split->x, box.y0, split->y}, split->before, nullptr);
            keep({split->x, box.x1, split->y, box.y1}, split->after, nullptr);
        }
        add(box.x1, box.y1, tail);
        return true;
    }

    std::vector<KeptRun> kept;

private:
    // A place on a shortest edit, and the changes before it and after it.
    struct Split {
        int x = 0, y = 0;
        int before = 0, after = 0;
    };

    static constexpr int noneForward = -1;
    static constexpr int noneBackward = INT_MAX;

    // The frontiers of the two searches, by diagonal, from their corners' diagonals on.
    int& forward(int d) { return forward_[static_cast<std::size_t>(d - forwardFrom_)]; }
    int& backward(int d) { return backward_[static_cast<std::size_t>(d - backwardFrom_)]; }

    void add(int x, int y, int length) {
        if (length <= 0) return;
        if (!kept.empty() && kept.back().a + kept.back().length == x && kept.back().b + kept.back().length == y) {
            kept.back().length += length;
        } else {
            kept.push_back({x, y, length});
        }
    }

    // Where the edit of a box, whose two lists start and end with different items, is half done, when it needs at
    // most `most` changes. The forward search keeps on each diagonal the furthest x it reaches with the changes of
    // the round, the backward search the least; the searches meet where, on one diagonal, the forward one has
    // reached the backward one. A search may step past the box's far sides (where nothing is alike), which is as
    // good as stopping there; the place returned is in the box, between what the two searches reached.
    std::optional<Split> halve(const Box& box, int most, long long* steps) {
        const int dmin = box.x0 - box.y1, dmax = box.x1 - box.y0;
        const int fmid = box.x0 - box.y0, bmid = box.x1 - box.y1;
        const bool odd = ((fmid - bmid) & 1) != 0;
        int fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
        // A search reaches one diagonal further each round, and looks one beyond.
        const int reach = most / 2 + 2;
        if (forward_.size() < static_cast<std::size_t>(2 * reach + 1)) {
            forward_.resize(static_cast<std::size_t>(2 * reach + 1));
            backward_.resize(static_cast<std::size_t>(2 * reach + 1));
        }
        forwardFrom_ = fmid - reach;
        backwardFrom_ = bmid - reach;
        forward(fmid) = box.x0;
        backward(bmid) = box.x1;
        // Where the search of the round reached on the diagonal, brought back into the box.
        const auto forwardSplit = [&](int d, int reached, int before, int after) {
            const int x = std::min({reached, box.x1, box.y1 + d});
            return Split{x, x - d, before, after};
        };
        const auto backwardSplit = [&](int d, int reached, int before, int after) {
            const int x = std::max({reached, box.x0, box.y0 + d});
            return Split{x, x - d, before, after};
        };
        // Round r finds edits of 2r - 1 changes going forward and of 2r going backward.
        long long spent = 0;
        const auto charged = [&](std::optional<Split> found) {
            if (steps) *steps -= spent;
            return found;
        };
        for (int round = 1; 2 * round - 1 <= most; ++round) {
            // Only diagonals from which the other corner is at most the changes left away.
            const int left = most - round;
            if (fmin - 1 >= std::max(dmin, bmid - left)) {
                forward(--fmin - 1) = noneForward;
            } else {
                ++fmin;
            }
            if (fmax + 1 <= std::min(dmax, bmid + left)) {
                forward(++fmax + 1) = noneForward;
            } else {
                --fmax;
            }
            if (fmin > fmax) break;
            for (int d = fmax; d >= fmin; d -= 2) {
                const int low = forward(d - 1), high = forward(d + 1);
                int x = low < high ? high : low + 1;
                const int y = x - d;
                if (x < box.x1 && y < box.y1) {
                    const int run = same_.from(x, y, box.x1, box.y1);
                    x += run;
                    spent += run;
                }
                ++spent;
                forward(d) = x;
                if (odd && bmin <= d && d <= bmax && backward(d) <= x) return charged(forwardSplit(d, x, round, round - 1));
            }

            if (2 * round > most) break;
            if (bmin - 1 >= std::max(dmin, fmid - left)) {
                backward(--bmin - 1) = noneBackward;
            } else {
                ++bmin;
            }
            if (bmax + 1 <= std::min(dmax, fmid + left)) {
                backward(++bmax + 1) = noneBackward;
            } else {
                --bmax;
            }
            if (bmin > bmax) break;
            for (int d = bmax; d >= bmin; d -= 2) {
                const int low = backward(d - 1), high = backward(d + 1);
                int x = low < high ? low : high - 1;
                const int y = x - d;
                if (x > box.x0 && y > box.y0) {
                    const int run = same_.to(x, y, box.x0, box.y0);
                    x -= run;
                    spent += run;
                }
                ++spent;
                backward(d) = x;
                if (!odd && fmin <= d && d <= fmax && x <= forward(d)) return charged(backwardSplit(d, x, round, round));
            }
            if (steps && *steps - spent < 0) break;
        }
        return charged(std::nullopt);
    }

    const Same& same_;
    std::vector<int> forward_, backward_;
    int forwardFrom_ = 0, backwardFrom_ = 0;
};

}  // namespace kept

namespace kept {

// An edit of few changes is found faster by remembering each round's frontier and walking back along them: the long
// runs both lists keep are then followed once, where the search in halves follows them again at each level. Up to
// `most` changes, at most `most` * `most` / 2 places remembered; nothing where the edit needs more.
template <typename Same>
std::optional<std::vector<KeptRun>> fewChanges(int n, int m, const Same& same, int most, long long& steps) {
    const int limit = std::max(0, std::min(n + m, most));
    const int offset = limit + 1;
    std::vector<int> frontier(static_cast<std::size_t>(2 * limit + 3), 0);
    // Every round's frontier one after the other: round d's for k = -d, -d + 2, ..., d (the diagonals it reaches)
    // from d * (d + 1) / 2 on.
    std::vector<int> rounds;
    int found = -1;
    for (int d = 0; d <= limit && found < 0; ++d) {
        if (steps < 0) return std::nullopt;
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && frontier[k - 1 + offset] < frontier[k + 1 + offset]))
                        ? frontier[k + 1 + offset]
                        : frontier[k - 1 + offset] + 1;
            const int y = x - k;
            --steps;
            if (x < n && y >= 0 && y < m) {
                const int run = same.from(x, y, n, m);
                steps -= run;
                x += run;
            }
            frontier[k + offset] = x;
            if (x >= n && x - k >= m) found = d;
        }
        for (int k = -d; k <= d; k += 2) rounds.push_back(frontier[k + offset]);
    }
    if (found < 0) return std::nullopt;

    std::vector<KeptRun> runs;
    const auto keep = [&](int x, int y, int length) {
        if (length > 0) runs.push_back({x, y, length});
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
    std::reverse(runs.begin(), runs.end());
    return runs;
}

// Beyond so many changes, or so many steps, remembering every round would cost more than searching in halves.
constexpr int fewChangesMost = 256;
constexpr long long fewChangesSteps = 40'000'000;

}  // namespace kept

// The runs of items that a shortest edit from a list of `n` items to one of `m` keeps, in order, none touching the
// next in both lists; nothing when finding the edit would take more steps than the budget holds, whose steps are
// taken off it either way. `same` tells how many items the lists share in a row: `same.from(x, y, xEnd, yEnd)` from
// item x of the old list and item y of the new one on, before items xEnd and yEnd; `same.to(x, y, xStart, yStart)`
// up to items x and y, from items xStart and yStart on.
template <typename Same>
std::optional<std::vector<KeptRun>> keptRuns(int n, int m, const Same& same, KeptBudget& budget) {
    long long few = std::min(budget.steps, kept::fewChangesSteps);
    const long long allowed = few;
    std::optional<std::vector<KeptRun>> runs = kept::fewChanges(n, m, same, kept::fewChangesMost, few);
    budget.steps -= allowed - few;
    if (runs || budget.steps < 0) return runs;
    kept::ShortestEdit<Same> edit(same);
    if (!edit.keep({0, n, 0, m}, -1, &budget.steps)) return std::nullopt;
    return std::move(edit.kept);
}

namespace kept {

// Items of two lists, each a number that equal items share, from item `a0` of the one and `b0` of the other on: the
// part of the lists a comparison is given.
struct SameItems {
    const std::vector<int>& a;
    const std::vector<int>& b;
    int a0 = 0, b0 = 0;
    int from(int x, int y, int xEnd, int yEnd) const {
        int run = 0;
        while (x + run < xEnd && y + run < yEnd && item(a, a0 + x + run) == item(b, b0 + y + run)) ++run;
        return run;
    }
    int to(int x, int y, int xStart, int yStart) const {
        int run = 0;
        while (x - run > xStart && y - run > yStart && item(a, a0 + x - run - 1) == item(b, b0 + y - run - 1)) ++run;
        return run;
    }
    static int item(const std::vector<int>& list, int at) { return list[static_cast<std::size_t>(at)]; }
};

// An item that both lists hold once in a part of them: where it is in each, and what it weighs.
struct Tie {
    int a = 0;
    int b = 0;
    long long weight = 0;
};

// Of ties in the order of the first list, whose places in the second lie in [b0, b1), the chain in the order of the
// second too that weighs the most: each tie gets the heaviest chain before it from a tree of the best weights by
// place in the second list.
inline std::vector<Tie> heaviestChain(const std::vector<Tie>& ties, int b0, int b1) {
    const auto at = [](auto& list, int index) -> auto& { return list[static_cast<std::size_t>(index)]; };
    // The heaviest chain ending at each tie, and the tie before it there.
    std::vector<long long> weights(ties.size());
    std::vector<int> previous(ties.size(), -1);
    const auto heavier = [&](int t, int than) { return than < 0 || (t >= 0 && at(weights, t) > at(weights, than)); };
    const int places = b1 - b0;
    std::vector<int> tree(static_cast<std::size_t>(places) + 1, -1);  // a Fenwick tree of the heaviest by place
    int heaviest = -1;
    for (int t = 0; t < static_cast<int>(ties.size()); ++t) {
        const int place = at(ties, t).b - b0;
        int before = -1;
        for (int i = place; i > 0; i -= i & -i)
            if (heavier(at(tree, i), before)) before = at(tree, i);
        at(weights, t) = (before < 0 ? 0 : at(weights, before)) + at(ties, t).weight;
        at(previous, t) = before;
        for (int i = place + 1; i <= places; i += i & -i)
            if (heavier(t, at(tree, i))) at(tree, i) = t;
        if (heavier(t, heaviest)) heaviest = t;
    }
    std::vector<Tie> chain;
    for (int t = heaviest; t >= 0; t = at(previous, t)) chain.push_back(at(ties, t));
    std::reverse(chain.begin(), chain.end());
    return chain;
}

}  // namespace kept

// The runs of items two lists keep, in order, none touching the next in both, found the way version control compares
// lines: what a part of the lists starts and ends with alike is kept; of the rest, the items that each list holds
// once in the part tie the lists together where the heaviest chain of such ties in order does, and the parts between
// ties are compared again the same way. A part without such ties is left changed whole: items alike in it, such as
// empty lines, could be paired in many ways, of which the characters of the lines tell the right one. So lines changed
// everywhere cost what reading them costs, and a line moved keeps its text with it where it weighs more than what it
// was moved over. Items are numbers below `kinds`, equal items equal numbers; `weight(i)` is what item i of the first
// list weighs. Going through the items takes steps off `steps`; once they are spent, the parts left are changed whole.
template <typename Weight>
std::vector<KeptRun> keptByUniqueItems(const std::vector<int>& a, const std::vector<int>& b, int kinds,
                                       const Weight& weight, long long& steps) {
    std::vector<KeptRun> runs;
    const auto keep = [&](int x, int y, int length) {
        if (length <= 0) return;
        if (!runs.empty() && runs.back().a + runs.back().length == x && runs.back().b + runs.back().length == y) {
            runs.back().length += length;
        } else {
            runs.push_back({x, y, length});
        }
    };
    const auto item = kept::SameItems::item;
    // Of each kind, in the part being compared: how many of the first list's items (0, 1 or more), how many of the
    // second's, and where the last of the second's is.
    std::vector<std::uint32_t> held(static_cast<std::size_t>(kinds), 0);
    const auto of = [&](int kind) -> std::uint32_t& { return held[static_cast<std::size_t>(kind)]; };
    const auto inA = [](std::uint32_t h) { return h & 3U; };
    const auto inB = [](std::uint32_t h) { return (h >> 2) & 3U; };
    // What is left to do, last first: parts to compare, and runs found to keep once the parts before them are done.
    struct Work {
        int a0, a1, b0, b1;
        bool run;  // a run of a1 - a0 items kept from a0 and b0
    };
    std::vector<Work> work{{0, static_cast<int>(a.size()), 0, static_cast<int>(b.size()), false}};
    std::vector<kept::Tie> ties;
    while (!work.empty()) {
        Work part = work.back();
        work.pop_back();
        if (part.run) {
            keep(part.a0, part.b0, part.a1 - part.a0);
            continue;
        }
        const kept::SameItems whole{a, b, 0, 0};
        const int head = whole.from(part.a0, part.b0, part.a1, part.b1);
        keep(part.a0, part.b0, head);
        part.a0 += head;
        part.b0 += head;
        const int tail = whole.to(part.a1, part.b1, part.a0, part.b0);
        work.push_back({part.a1 - tail, part.a1, part.b1 - tail, part.b1, true});
        part.a1 -= tail;
        part.b1 -= tail;
        steps -= head + tail;
        if (part.a0 == part.a1 || part.b0 == part.b1 || steps < 0) continue;

        steps -= 3LL * ((part.a1 - part.a0) + (part.b1 - part.b0));
        for (int i = part.a0; i < part.a1; ++i) {
            std::uint32_t& h = of(item(a, i));
            if (inA(h) < 2) ++h;
        }
        for (int j = part.b0; j < part.b1; ++j) {
            std::uint32_t& h = of(item(b, j));
            h = (static_cast<std::uint32_t>(j) << 4) | (std::min(inB(h) + 1, 2U) << 2) | inA(h);
        }
        ties.clear();
        for (int i = part.a0; i < part.a1; ++i) {
            const std::uint32_t h = of(item(a, i));
            if (inA(h) == 1 && inB(h) == 1) ties.push_back({i, static_cast<int>(h >> 4), weight(i)});
        }
        for (int i = part.a0; i < part.a1; ++i) of(item(a, i)) = 0;
        for (int j = part.b0; j < part.b1; ++j) of(item(b, j)) = 0;
        if (ties.empty()) continue;
        // The parts between the ties of the chain and the ties themselves, the first part last.
        const std::vector<kept::Tie> chain = kept::heaviestChain(ties, part.b0, part.b1);
        int x = part.a1, y = part.b1;
        for (auto tie = chain.rbegin(); tie != chain.rend(); ++tie) {
            work.push_back({tie->a + 1, x, tie->b + 1, y, false});
            work.push_back({tie->a, tie->a + 1, tie->b, tie->b + 1, true});
            x = tie->a;
            y = tie->b;
        }
        work.push_back({part.a0, x, part.b0, y, false});
    }
    return runs;
}

}  // namespace fremo::app
