// The two ways of finding what two lists keep, the one that remembers each round (for few changes) and the one that
// searches in halves (for many), against the length of the longest run both lists keep in order, over random lists of
// few letters, where many edits are equally short.
#include <gtest/gtest.h>

#include <QString>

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

}  // namespace
}  // namespace fremo::app
