#include "FremoApp/window/source/common_ends.hpp"

#include <algorithm>
#include <cstring>

namespace fremo::app {

namespace {

// Runs of this many units are compared as memory at once; the last run is gone through unit by unit.
constexpr qsizetype kRun = 512;

bool same(const QChar* a, const QChar* b, qsizetype units) { return std::memcmp(a, b, units * sizeof(QChar)) == 0; }

}  // namespace

qsizetype commonStart(QStringView before, QStringView after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype prefix = 0;
    while (prefix + kRun <= shorter && same(before.data() + prefix, after.data() + prefix, kRun)) prefix += kRun;
    while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
    return prefix;
}

CommonEnds commonEnds(QStringView before, QStringView after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    CommonEnds ends;
    ends.prefix = commonStart(before, after);
    const qsizetype room = shorter - ends.prefix;
    qsizetype& suffix = ends.suffix;
    while (suffix + kRun <= room &&
           same(before.data() + before.size() - suffix - kRun, after.data() + after.size() - suffix - kRun, kRun))
        suffix += kRun;
    while (suffix < room && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
    return ends;
}

}  // namespace fremo::app
