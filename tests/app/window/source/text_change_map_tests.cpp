// Where the caret and the selection go when the text under them is replaced by a changed version of itself: against
// a table of changes in one place and in several (in one line and in several, before and after the caret, inside and
// beside the selection, line ends), texts of a million units, changes too many to compare in full, and random
// changes at known places whose characters a reference follows.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "FremoApp/window/source/text_change_map.hpp"
#include "tests/app/window/source/every_shortest_edit.hpp"
#include "tests/app/window/source/words.hpp"

namespace fremo::app {
namespace {

// `text` with `with` put in place of `length` units at `at`.
QString replacing(QString text, int at, int length, const QString& with) { return text.replace(at, length, with); }

// The note line of 20,001 characters that shows in pieces: letters a to z over and over after "# ".
QString lettersNote() {
    QString note = "# ";
    for (int i = 0; i < 19'999; ++i) note += QChar(u'a' + i % 26);
    return note;
}

TEST(TextChangeMap, KeepsTheCaretOnItsCharacterAcrossChangesInSeveralPlaces) {
    const QString script = "app \"Demo\"\nshot one\n  click at 10 x 20\n  wait 2\n";
    const QString note = lettersNote() + "\n" + script;
    const QString typed = replacing(note, 2'001, 0, "@");  // the caret after it, at 2,002
    struct Case {
        const char* name;
        QString before, after;
        int caret, mapped;
    };
    const std::vector<Case> cases = {
        {"one line changed before and after the caret", script,
         replacing(replacing(script, 38, 0, " # here"), 33, 0, "00"), 34, 36},
        {"a long line changed before the caret and a line added at the end", typed,
         replacing(typed, 200, 0, "QQQ") + "capture window\n", 2'002, 2'005},
        {"a long line changed before and after the caret", typed,
         replacing(replacing(typed, 15'000, 2, "Z"), 200, 1, "QQQ"), 2'002, 2'004},
        {"every line changed around the caret's character", "a\nbcd\ne\n", "A\nbXcd\nE\n", 4, 5},
        {"the caret's line end changed and a line above it", "wait 1\nwait 2\r\nwait 3\n",
         "wait 10\nwait 2\nwait 3\n", 12, 13},
        {"a line put in where the caret is, at a line's start", script,
         replacing(replacing(script, 20, 0, "#new\n"), 4, 0, "Demo") + "  capture window\n", 20, 29},
        {"text taken out before the caret and put in after it", script,
         replacing(replacing(script, 33, 0, "0"), 11, 5, ""), 31, 26},
        {"thirty thousand units put in before the caret in its line, and its line changed after it", typed,
         replacing(replacing(typed, 9'000, 3, "x"), 1'000, 0, QString(30'000, u'k')), 2'002, 32'002},
        {"a line of a few thousand units changed in hundreds of places", typed.left(6'000),
         QString(typed.left(6'000)).replace("e", "EE").replace("q", "QQ"), 2'002, 2'156},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.before.mid(c.caret, 1), c.after.mid(c.mapped, 1)) << "the case is not about one character";
        EXPECT_EQ(TextChangeMap(c.before, c.after).map(c.caret), c.mapped);
    }
}

TEST(TextChangeMap, KeepsTheSelectionOnItsCharacters) {
    const QString line = "  click \"one two three\"\n";
    struct Case {
        const char* name;
        QString before, after;
        std::pair<int, int> selection, mapped;  // anchor and position
    };
    const std::vector<Case> cases = {
        {"changed inside the selection and before it", line, "  click at \"one 2 three\"\n", {9, 22}, {12, 23}},
        {"the same, selected backwards", line, "  click at \"one 2 three\"\n", {22, 9}, {23, 12}},
        {"text put in just before and just after it stays out of it", line, "  click \"_one two three_\"\n",
         {9, 22}, {10, 23}},
        {"the selected text replaced by longer text, and a line after it changed", line + "  wait 2\n",
         "  click \"EVERY-ONE-OF-THEM\"\n  wait 20\n", {9, 22}, {9, 26}},
        {"every line changed, inside the selection and around it", "a1\nb2\nc3\n", "A1\nxb2\nc33\n", {1, 7},
         {1, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextChangeMap(c.before, c.after).mapSelection(c.selection.first, c.selection.second), c.mapped);
    }
}

// Texts of a million units: a line of words and a line of one letter over and over, each changed in two places
// far apart; the caret between the changes keeps its character.
TEST(TextChangeMap, FindsTheCharactersOfAMillionUnitsChangedInTwoPlaces) {
    const QString wordLine = "# " + words(999'998);
    const QString letterLine = "# " + QString(999'998, u'x');
    for (const QString& before : {wordLine, letterLine}) {
        const QString after = replacing(replacing(before, 900'000, 0, "YZ"), 100, 0, "Q");
        const TextChangeMap change(before, after);
        EXPECT_EQ(change.map(500'000), 500'001);
        EXPECT_EQ(change.map(950'000), 950'003);
    }
}

// A change too big to compare in full: a script of a million units whose lines are written anew in two stretches,
// and one line changed in one place. The lines between the stretches keep their places, and so does a caret after
// the one change; a place inside a stretch moves no further than it.
TEST(TextChangeMap, ComparesLineByLineWhereTheCharactersAreTooManyToCompare) {
    QString before;
    std::vector<int> lineStarts;
    for (int i = 0; before.size() < 1'000'000; ++i) {
        lineStarts.push_back(static_cast<int>(before.size()));
        before += QString("  click \"item %1\"\n").arg(i);
    }
    const auto rewritten = [&](QString text, int firstLine, int lines) {
        const int from = lineStarts.at(static_cast<std::size_t>(firstLine));
        const int to = lineStarts.at(static_cast<std::size_t>(firstLine + lines));
        QString made;
        for (int i = 0; i < lines; ++i) made += QString("  type \"%1\"\n").arg(QString(20, QChar(u'A' + i % 26)));
        return text.replace(from, to - from, made);
    };
    const int oneChange = lineStarts.at(40'000) + 9;  // in "item 40000"
    QString after = replacing(before, oneChange, 0, "new ");
    after = rewritten(rewritten(after, 30'000, 100), 1'000, 100);
    const TextChangeMap change(before, after);
    const int between = lineStarts.at(20'000) + 5;
    const int shift = static_cast<int>(after.indexOf("\"item 20000\"") - before.indexOf("\"item 20000\""));
    EXPECT_EQ(change.map(between), between + shift);
    EXPECT_EQ(change.map(oneChange + 2), after.indexOf("\"new item 40000\"") + 1 + 4 + 2);
    EXPECT_EQ(change.map(50), 50);
    const int inside = lineStarts.at(1'010);
    EXPECT_GE(change.map(inside), lineStarts.at(1'000));
    EXPECT_LE(change.map(inside), lineStarts.at(1'000) + 100 * 30);
}

// A text changed on every line, too much to compare: what both texts share at their start and end keeps its place,
// a place between moves to the same distance into the changed part, and no further than its end.
TEST(TextChangeMap, FallsBackToTheSameDistanceWhereTheTextChangedEverywhere) {
    QString before = "app \"Demo\"\n";
    for (int i = 0; i < 30'000; ++i) before += QString("  wait %1\n").arg(i % 10);
    before += "shot last\n";
    const QString after = QString(before).replace("  wait", " Wait");
    const int shared = static_cast<int>(QString("ait 9\nshot last\n").size());  // at the end, after the last "W"
    const int length = static_cast<int>(before.size());
    const TextChangeMap change(before, after);
    EXPECT_EQ(change.map(4), 4);
    EXPECT_EQ(change.map(length - 3), after.size() - 3);
    EXPECT_EQ(change.map(100'000), 100'000);
    EXPECT_EQ(change.map(length - shared - 10), after.size() - shared);
}

// Random changes at random places, each taking out up to four units and putting in up to four (now and then a few
// hundred): of a text of characters that each occur once and line ends, where what is put in is new, and of a text of
// two letters and line ends, where it is more of the same. A reference that fills the whole table of what the texts
// share tells where every shortest edit puts a unit, where that is the same in all of them: a place whose unit it
// tells of, and a selection whose first and last units it tells of, go there. With new characters that is where the
// unit went, for every unit kept. Every place keeps its order and stays in the text.
// FREMO_CHANGE_SEED runs only the change of that seed, FREMO_CHANGE_SEEDS sets how many run.
TEST(TextChangeMap, FollowsEveryKeptCharacterOfRandomChanges) {
    const char* only = std::getenv("FREMO_CHANGE_SEED");
    const char* seeds = std::getenv("FREMO_CHANGE_SEEDS");
    const unsigned first = only && *only ? static_cast<unsigned>(std::atoi(only)) : 1u;
    const unsigned count = only && *only ? 1u : seeds && *seeds ? static_cast<unsigned>(std::atoi(seeds)) : 3'000u;
    for (unsigned seed = first; seed < first + count; ++seed) {
        std::mt19937 random(seed);
        const auto below = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
        const bool repeated = seed % 2 == 0;
        char16_t next = 0x4E00;  // every character made is new
        const auto made = [&](int length, bool withLineEnds) {
            QString text;
            for (int i = 0; i < length; ++i) {
                const int kind = withLineEnds || repeated ? below(10) : 2;
                text += kind == 0 ? QString("\n")
                        : kind == 1 ? QString("\r\n")
                        : repeated  ? QString(QChar(kind % 2 ? u'a' : u'b'))
                                    : QString(QChar(next++));
            }
            return text;
        };
        const QString before = made(below(160), true);
        const int length = static_cast<int>(before.size());
        std::vector<int> places;
        for (int i = below(6) + 1; i > 0; --i) places.push_back(below(length + 1));
        std::sort(places.begin(), places.end());
        QString after;
        std::vector<int> went(static_cast<std::size_t>(length), -1);  // where each unit went; -1: taken out
        int from = 0;
        for (const int place : places) {
            if (place < from) continue;
            for (; from < place; ++from) {
                went[static_cast<std::size_t>(from)] = static_cast<int>(after.size());
                after += before[from];
            }
            from = std::min(length, from + below(5));
            after += made(below(8) == 0 ? 100 + below(300) : below(5), false);
        }
        for (; from < length; ++from) {
            went[static_cast<std::size_t>(from)] = static_cast<int>(after.size());
            after += before[from];
        }

        const EveryShortestEdit edits(before, after);
        const TextChangeMap change(before, after);
        std::vector<int> goes(static_cast<std::size_t>(length), -1);
        std::vector<int> kept;
        int last = 0;
        for (int at = 0; at <= length; ++at) {
            const int mapped = change.map(at);
            ASSERT_GE(mapped, last) << "seed " << seed << ": the place " << at << " went before the one ahead of it";
            ASSERT_LE(mapped, after.size()) << "seed " << seed << ": the place " << at << " went past the text";
            last = mapped;
            if (at == length) continue;
            const std::optional<int> sure = edits.unitGoes(at);
            if (!repeated && before[at] >= QChar(0x4E00) && went[at] >= 0) {
                ASSERT_EQ(sure, went[at]) << "seed " << seed << ": the reference lost the unit at " << at;
            }
            if (!sure) continue;
            ASSERT_EQ(mapped, *sure) << "seed " << seed << " (FREMO_CHANGE_SEED=" << seed << "): the caret at " << at
                                     << " of " << length;
            goes[static_cast<std::size_t>(at)] = *sure;
            kept.push_back(at);
        }
        if (kept.size() < 2) continue;
        const int start = kept[static_cast<std::size_t>(below(static_cast<int>(kept.size())))];
        const int end = kept[static_cast<std::size_t>(below(static_cast<int>(kept.size())))] + 1;
        if (start >= end) continue;
        const std::pair<int, int> expected{goes[static_cast<std::size_t>(start)],
                                           goes[static_cast<std::size_t>(end - 1)] + 1};
        ASSERT_EQ(change.mapSelection(start, end), expected)
            << "seed " << seed << " (FREMO_CHANGE_SEED=" << seed << "): the selection " << start << " to " << end;
    }
}

}  // namespace
}  // namespace fremo::app
