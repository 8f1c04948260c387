// Runs of text for the tests of long lines whose grapheme clusters grow without bound (a letter with ever more
// accents, consonants joined by viramas, emoji joined by joiners, Hangul leading jamo), of short clusters with no white
// space between them, and of flags, an even and an odd number of regional indicators.
#pragma once

#include <QString>

#include <vector>

namespace fremo::app {

struct ClusterRun {
    const char* name;
    QString first;  // what the run begins with
    QString unit;   // then repeated
    bool longClusters = true;
};

inline const std::vector<ClusterRun> clusterRuns = {
    {"combining accents", "e", "\u0301"},
    {"ka and virama", "", "\u0915\u094D"},
    {"ksha with the vowel sign i", "", "\u0915\u094D\u0937\u093F", false},
    {"emoji joined by joiners", "", "\U0001F600\u200D"},
    {"Hangul leading jamo", "", "\u1100"},
    {"flags", "", "\U0001F1E9\U0001F1EA", false},
    {"an odd run of regional indicators", "\U0001F1E9", "\U0001F1E9\U0001F1EA", false},
};

// A note of the run, "# " and then the run, whole units only, of at most `units` units.
inline QString noteOf(const ClusterRun& run, int units) {
    return "# " + run.first + run.unit.repeated((units - 2 - run.first.size()) / run.unit.size());
}

}  // namespace fremo::app
