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

qsizetype commonEnd(QStringView before, QStringView after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    const QChar* const beforeEnd = before.data() + before.size();
    const QChar* const afterEnd = after.data() + after.size();
    qsizetype suffix = 0;
    while (suffix + kRun <= shorter && same(beforeEnd - suffix - kRun, afterEnd - suffix - kRun, kRun)) suffix += kRun;
    while (suffix < shorter && beforeEnd[-1 - suffix] == afterEnd[-1 - suffix]) ++suffix;
    return suffix;
}

CommonEnds commonEnds(QStringView before, QStringView after) {
    CommonEnds ends;
    ends.prefix = commonStart(before, after);
    ends.suffix = commonEnd(before.sliced(ends.prefix), after.sliced(ends.prefix));
    return ends;
}

}  // namespace fremo::app
