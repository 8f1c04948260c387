// The two ways of finding what two lists keep, the one that remembers each round (for few changes) and the one that
// searches in halves (for many), against the length of the longest run both lists keep in order, over random lists of
// few letters, where many edits are equally short; and the comparison by the items each list holds once, against a
// plain search of the heaviest chain of such items in order.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "FremoApp/window/source/common_ends.hpp"
#include "FremoApp/window/source/kept_lines.hpp"
#include "tests/app/window/source/every_shortest_edit.hpp"

namespace fremo::app {
namespace {

struct SameLetters {
    QStringView before, after;
    int from(int x, int y, int xEnd, int yEnd) const {
        return static_cast<int>(commonStart(before.sliced(x, xEnd - x), after.sliced(y, yEnd - y)));
    }
    int to(int x, int y, int xStart, int yStart) const {
        return static_cast<int>(commonEnd(before.sliced(xStart, x - xStart), after.sliced(yStart, y - yStart)));
    }
};

// What is wrong with `runs` as what a shortest edit from `before` to `after` keeps; empty when nothing is.
std::string problemWith(const std::vector<KeptRun>& runs, QStringView before, QStringView after) {
    int kept = 0, a = 0, b = 0;
    for (const KeptRun& run : runs) {
        if (run.length <= 0 || run.a < a || run.b < b || (run.a == a && run.b == b && kept > 0))
            return "a run out of order";
        if (run.a + run.length > before.size() || run.b + run.length > after.size()) return "a run past the end";
        if (before.sliced(run.a, run.length) != after.sliced(run.b, run.length)) return "a run of items not alike";
        a = run.a + run.length;
        b = run.b + run.length;
        kept += run.length;
    }
    const int longest = keptInOrder(before, after);
    if (kept != longest)
        return "keeps " + std::to_string(kept) + " items where a shortest edit keeps " + std::to_string(longest);
    return {};
}

TEST(KeptLines, BothSearchesFindAShortestEditOfRandomLists) {
    const char* only = std::getenv("FREMO_KEPT_SEED");
    const unsigned first = only ? static_cast<unsigned>(std::atoi(only)) : 1u;
    const unsigned seeds = only ? 1u : 3000u;
    for (unsigned seed = first; seed < first + seeds; ++seed) {
        std::mt19937 random(seed);
        const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const int letters = 1 + below(4);
        const auto made = [&](int length) {
            QString text;
            for (int i = 0; i < length; ++i) text += QChar(u'a' + below(letters));
            return text;
        };
        const QString before = made(below(300));
        QString after = before;
        for (int i = below(40); i > 0; --i) {
            const int at = below(static_cast<int>(after.size()) + 1);
            after.replace(at, std::min(below(6), static_cast<int>(after.size()) - at), made(below(6)));
        }
        const SameLetters same{before, after};
        const int n = static_cast<int>(before.size()), m = static_cast<int>(after.size());

        long long steps = 1'000'000'000;
        if (const auto few = kept::fewChanges(n, m, same, n + m, steps)) {
            const std::string problem = problemWith(*few, before, after);
            ASSERT_TRUE(problem.empty()) << "seed " << seed << " (FREMO_KEPT_SEED), remembering rounds: " << problem;
        }
        kept::ShortestEdit<SameLetters> halves(same);
        steps = 1'000'000'000;
        ASSERT_TRUE(halves.keep({0, n, 0, m}, -1, &steps)) << "seed " << seed;
        const std::string problem = problemWith(halves.kept, before, after);
        ASSERT_TRUE(problem.empty()) << "seed " << seed << " (FREMO_KEPT_SEED), searching in halves: " << problem;
    }
}

// Random lists of items of many kinds, some held once by both: the chain of such ties found weighs what the heaviest
// chain in order weighs, found by trying every tie after every other; the runs kept are in order and of equal items,
// and they keep what the lists start and end with alike, and between that every tie of that chain.
TEST(KeptLines, TheItemsHeldOnceTieTheListsWhereTheHeaviestChainOfThemDoes) {
    for (unsigned seed = 1; seed <= 2'000; ++seed) {
        std::mt19937 random(seed);
        const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const int kinds = 2 + below(40);
        std::vector<int> a, b;
        for (int i = below(60); i > 0; --i) a.push_back(below(kinds));
        for (int i = below(60); i > 0; --i) b.push_back(below(kinds));
        const auto weight = [&](int i) { return 1 + a[static_cast<std::size_t>(i)] % 7; };

        // What they start and end with alike; between, every tie, and the heaviest chain of them in order by trying
        // each after each.
        std::size_t head = 0, tail = 0;
        while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
        while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
            ++tail;
        const auto aPart = a.begin() + static_cast<long>(head), aEnd = a.end() - static_cast<long>(tail);
        const auto bPart = b.begin() + static_cast<long>(head), bEnd = b.end() - static_cast<long>(tail);
        std::vector<kept::Tie> ties;
        for (auto i = aPart; i != aEnd; ++i) {
            if (std::count(aPart, aEnd, *i) != 1 || std::count(bPart, bEnd, *i) != 1) continue;
            ties.push_back({static_cast<int>(i - a.begin()), static_cast<int>(std::find(bPart, bEnd, *i) - b.begin()),
                            weight(static_cast<int>(i - a.begin()))});
        }
        std::vector<long long> best(ties.size());
        long long heaviest = 0;
        for (std::size_t t = 0; t < ties.size(); ++t) {
            best[t] = ties[t].weight;
            for (std::size_t u = 0; u < t; ++u)
                if (ties[u].b < ties[t].b) best[t] = std::max(best[t], best[u] + ties[t].weight);
            heaviest = std::max(heaviest, best[t]);
        }
        const std::vector<kept::Tie> chain =
            kept::heaviestChain(ties, static_cast<int>(head), static_cast<int>(b.size() - tail));
        long long weighs = 0;
        for (std::size_t t = 0; t < chain.size(); ++t) {
            weighs += chain[t].weight;
            if (t > 0) {
                ASSERT_LT(chain[t - 1].a, chain[t].a) << "seed " << seed;
                ASSERT_LT(chain[t - 1].b, chain[t].b) << "seed " << seed;
            }
        }
        ASSERT_EQ(weighs, heaviest) << "seed " << seed;

        long long steps = 1'000'000;
        const std::vector<KeptRun> runs = keptByUniqueItems(a, b, kinds, weight, steps);
        int x = 0, y = 0;
        for (const KeptRun& run : runs) {
            ASSERT_GT(run.length, 0) << "seed " << seed;
            ASSERT_TRUE(run.a >= x && run.b >= y && (run.a > x || run.b > y || (x == 0 && y == 0)))
                << "seed " << seed << ": a run out of order";
            for (int i = 0; i < run.length; ++i)
                ASSERT_EQ(a[static_cast<std::size_t>(run.a + i)], b[static_cast<std::size_t>(run.b + i)])
                    << "seed " << seed << ": a run of items not alike";
            x = run.a + run.length;
            y = run.b + run.length;
        }
        const auto keeps = [&](int from, int to) {
            return std::any_of(runs.begin(), runs.end(), [&](const KeptRun& run) {
                return run.a <= from && from < run.a + run.length && run.b + (from - run.a) == to;
            });
        };
        for (std::size_t i = 0; i < head; ++i)
            ASSERT_TRUE(keeps(static_cast<int>(i), static_cast<int>(i))) << "seed " << seed << ": the start";
        for (std::size_t i = 1; i <= tail; ++i)
            ASSERT_TRUE(keeps(static_cast<int>(a.size() - i), static_cast<int>(b.size() - i))) << "seed " << seed;
        for (const kept::Tie& tie : chain)
            ASSERT_TRUE(keeps(tie.a, tie.b)) << "seed " << seed << ": the tie of " << tie.a << " and " << tie.b;
    }
}

}  // namespace
}  // namespace fremo::app
