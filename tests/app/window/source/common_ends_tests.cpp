// The shared start and end of two versions of a text, against a count made one unit at a time: edits at the start,
// the end and the middle of texts shorter and longer than the runs compared at once, and at the runs' edges.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <random>

#include "FremoApp/window/source/common_ends.hpp"

namespace fremo::app {
namespace {

CommonEnds unitByUnit(QStringView before, QStringView after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    CommonEnds ends;
    while (ends.prefix < shorter && before[ends.prefix] == after[ends.prefix]) ++ends.prefix;
    while (ends.suffix < shorter - ends.prefix &&
           before[before.size() - 1 - ends.suffix] == after[after.size() - 1 - ends.suffix])
        ++ends.suffix;
    return ends;
}

QString text(qsizetype length, std::mt19937& random) {
    QString made(length, QChar(u'a'));
    for (QChar& c : made) c = QChar(u'a' + static_cast<char16_t>(random() % 3));
    return made;
}

TEST(CommonEnds, AreWhatAUnitByUnitCountFinds) {
    std::mt19937 random(7);
    for (qsizetype length : {0, 1, 2, 511, 512, 513, 1023, 1024, 1025, 5000}) {
        const QString base = text(length, random);
        for (qsizetype at : {qsizetype{0}, length / 2, length - 1, length, qsizetype{511}, qsizetype{512}}) {
            if (at < 0 || at > length) continue;
            for (qsizetype removed : {0, 1, 3, 600}) {
                if (at + removed > length) continue;
                for (const QString& inserted : {QString(), QStringLiteral("x"), QStringLiteral("ab\nc"), text(700, random)}) {
                    const QString after = base.left(at) + inserted + base.mid(at + removed);
                    const CommonEnds found = commonEnds(base, after);
                    const CommonEnds expected = unitByUnit(base, after);
                    ASSERT_EQ(found.prefix, expected.prefix) << length << " " << at << " " << removed;
                    ASSERT_EQ(found.suffix, expected.suffix) << length << " " << at << " " << removed;
                }
            }
        }
    }
}

TEST(CommonEnds, OfATextWithItselfAreAllOfItOnce) {
    const QString same = QString(2000, QChar(u'q'));
    const CommonEnds ends = commonEnds(same, same);
    EXPECT_EQ(ends.prefix, 2000);
    EXPECT_EQ(ends.suffix, 0);
    // A repeated letter typed again: the shorter text is all prefix, nothing is counted twice.
    const CommonEnds longer = commonEnds(same, same + QChar(u'q'));
    EXPECT_EQ(longer.prefix + longer.suffix, 2000);
}

}  // namespace
}  // namespace fremo::app
