// What two versions of a text share at their start and at their end: how an edit of a long script is found
// without going through its unchanged parts one character at a time.
#pragma once

#include <QStringView>

namespace fremo::app {

struct CommonEnds {
    qsizetype prefix = 0;  // units both start with
    qsizetype suffix = 0;  // units both end with, not overlapping the prefix in the shorter text
};

CommonEnds commonEnds(QStringView before, QStringView after);

// How many units both texts start with, and how many they end with.
qsizetype commonStart(QStringView before, QStringView after);
qsizetype commonEnd(QStringView before, QStringView after);

}  // namespace fremo::app
