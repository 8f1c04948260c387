// Where the caret and the selection go when the text under them is replaced by a changed version of itself: against
// a table of changes in one place and in several (in one line and in several, before and after the caret, inside and
// beside the selection, line ends, lines moved and held twice), texts of a million units, changes on every line,
// the work of following the caret, and random changes of lines made beside a record of where each of their units
// went.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <numeric>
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

// A script of `shots` shots like a user's: each shot with lines of its own ("shot screen-N", "click "Open item N"") and
// lines that every shot has alike.
QString shotsScript(int shots) {
    QString text = "app \"Demo\"\nsave to \"shots\"\n";
    for (int shot = 0; shot < shots; ++shot) {
        text += QString("\nshot screen-%1\n  click \"Open item %1\"  # the list\n").arg(shot);
        text += "  type \"some text\"\n  wait 2 seconds\n  capture window\n";
    }
    return text;
}

// `count` lines made by `line` from their numbers, each with the line end `ends` gives it.
template <typename Line, typename End>
QString linesOf(int count, const Line& line, const End& ends) {
    QString text;
    for (int i = 0; i < count; ++i) text += line(i) + ends(i);
    return text;
}

// A caret on a character that the change keeps, and where that character is after it.
struct CaretCase {
    std::string name;
    QString before, after;
    int caret = 0, mapped = 0;
};

// The caret at `offset` into the first of `what` in `before` at or after `from`, and the same character in `after`,
// found there as the first of `now` after `nowFrom`, the same offset into it.
CaretCase caretOn(std::string name, QString before, QString after, const QString& what, int offset,
                  const QString& now, qsizetype from = 0, qsizetype nowFrom = 0) {
    const int caret = static_cast<int>(before.indexOf(what, from)) + offset;
    const int mapped = static_cast<int>(after.indexOf(now, nowFrom)) + offset;
    return {std::move(name), std::move(before), std::move(after), caret, mapped};
}

TEST(TextChangeMap, KeepsTheCaretOnItsCharacterAcrossChangesInSeveralPlaces) {
    const QString script = "app \"Demo\"\nshot one\n  click at 10 x 20\n  wait 2\n";
    const QString note = lettersNote() + "\n" + script;
    const QString typed = replacing(note, 2'001, 0, "@");  // the caret after it, at 2,002
    const QString shots = shotsScript(2'000);
    const QString middleShot = "shot screen-1000\n";
    const auto shortLine = [](int i) { return QString("  wait %1").arg(i % 10); };
    const QString shortLines = "app \"Demo\"\n" + linesOf(3'000, shortLine, [](int) { return "\n"; });
    const auto itemLine = [](int i) { return QString("  click \"item %1\"").arg(i); };
    const QString items = linesOf(3'000, itemLine, [](int) { return "\n"; });
    const QString clicked = QString(items).replace("  click", "  Click");
    // Lines taken out before the caret's and put in after it, as well as every line changed.
    QString moved = clicked;
    moved.insert(moved.indexOf("  Click \"item 2900\""), "# new\n# lines\n# here\n");
    moved.insert(moved.indexOf("  Click \"item 2000\""), linesOf(20, itemLine, [](int) { return "!\n"; }));
    moved.remove(moved.indexOf("  Click \"item 100\""), moved.indexOf("  Click \"item 110\"") - moved.indexOf("  Click \"item 100\""));
    const QString mixedEnds = linesOf(3'000, itemLine, [](int i) {
        return QString(i % 4 == 0 ? "\r" : i % 4 == 1 ? "\u2029" : i % 4 == 2 ? "\r\n" : "\n");
    });
    const QString longLine = "# " + words(40'000) + "\n";
    const QString longLines = longLine + "shot kept\n" + longLine;
    QString longLinesChanged = longLines;
    for (int i = 0; i < 2'000; ++i) {
        longLinesChanged[10 + i * 20] = u'Z';
        longLinesChanged[longLines.size() - 10 - i * 20] = u'Z';
    }
    const QString block = "shot one\n  click \"moved\"\n  wait 1\n  wait 2\n  capture window\n";
    const QString heavy = "shot one\n  click \"a label that weighs more than the lines it moves over\"\n  wait 1\n"
                          "  wait 2\n  capture window\n";
    const auto movedDown = [](const QString& text, const QString& line) {
        return QString(text).remove(line) + line;
    };
    const std::vector<CaretCase> cases = {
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
        caretOn("another editor's replacing of every shot's wait, the caret in one of them", shots,
                QString(shots).replace("wait 2 seconds", "wait 3 seconds"), "seconds", 3, "seconds",
                shots.indexOf(middleShot), shots.indexOf(middleShot)),
        caretOn("every line of short lines changed in one place, too many to compare whole", shortLines,
                QString(shortLines).replace("  wait", "  Wait"), "ait", 1, "ait", shortLines.size() / 2,
                shortLines.size() / 2),
        caretOn("a line put in at the start and every line changed", items, "# new\n" + clicked, "item 1500\"", 2,
                "item 1500\""),
        caretOn("lines taken out before the caret and put in after it, and every line changed", items, moved,
                "item 1500\"", 2, "item 1500\""),
        caretOn("every line changed, lines ending in a carriage return, U+2029, both ends and a line feed",
                mixedEnds, QString(mixedEnds).replace("  click", "  Click"), "item 1501\"", 2, "item 1501\""),
        caretOn("a line kept between two long lines changed in thousands of places", longLines, longLinesChanged,
                "kept", 1, "kept"),
        caretOn("a line moved below the lines after it: the caret goes with its text", block,
                movedDown(block, "  click \"moved\"\n"), "moved", 2, "moved"),
        caretOn("a line that weighs more moved below lines: the caret in one of those goes with its text", heavy,
                movedDown(heavy, "  click \"a label that weighs more than the lines it moves over\"\n"), "wait 2",
                5, "wait 2"),
        caretOn("the caret among empty lines, the lines before them made one and an empty one among those taken out",
                "e\nxxi\u2029\nwait 1 #a\n\n\n\nxxxx click here\n", "DEwait 1 #a\n\n\n\nxxxx Click here\n", "#a\n\n\n",
                5, "#a\n\n\n"),
        caretOn("a line held twice, the first taken out: the caret stays on its copy, among the same lines",
                "  wait 1\n  click \"a\"\n  wait 1\n  capture window\n", "  click \"a\"\n  wait 1\n  capture window\n",
                "1\n  capture", 0, "1\n  capture"),
        caretOn("text moved back before the longer text it was moved over, a line of it held once: the caret stays "
                "with the longer text",
                "a\nxxD1\nUNIQUE\ndtttttttttttttt\nz\n", "a\nxxttttttttttttttD1\nUNIQUE\nd\nz\n", "t", 0, "t"),
        caretOn("the caret's line replaced by lines that hold it, an empty line before it and one among them",
                "a\n\n  wait 1\nz\n", "a\n  wait 10 seconds\n  more\n\ny\nz\n", "wait", 0, "wait"),
    };
    for (const CaretCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.before.mid(c.caret, 1), c.after.mid(c.mapped, 1)) << "the case is not about one character";
        EXPECT_EQ(TextChangeMap(c.before, c.after, {c.caret}).map(c.caret), c.mapped);
    }
}

// Where the caret's own line changed in too many places to compare within the work allowed, the caret keeps its
// distance from the start of the line: a line of 200,000 units with a letter replaced by two at each of 5,000 places,
// and two long lines around a line kept, each with 10,000. What the line starts with before the first change keeps its place.
TEST(TextChangeMap, KeepsTheCaretsDistanceFromItsLinesStartWhereItsLineChangedInTooManyPlaces) {
    const QString line = "# " + words(200'000) + "\n";
    const auto changedIn = [](QString text, int from, int to, int places) {
        for (int i = places - 1; i >= 0; --i) text.replace(from + 100 + i * ((to - from - 200) / places), 1, "__");
        return text;
    };
    const QString top = "app \"Demo\"\nshot one\n";
    const QString one = top + line + "capture window\n";
    const QString oneChanged = changedIn(one, static_cast<int>(top.size()), static_cast<int>(top.size() + line.size()),
                                         5'000);
    const QString two = line + "shot kept\n" + line;
    const int second = static_cast<int>(line.size() + 10);
    const QString twoChanged = changedIn(changedIn(two, second, static_cast<int>(two.size()), 10'000), 0,
                                         static_cast<int>(line.size()), 10'000);
    const int secondChanged = static_cast<int>(twoChanged.indexOf("shot kept\n") + 10);
    struct Case {
        const char* name;
        QString before, after;
        int lineStart, caret, newLineStart;
    };
    const std::vector<Case> cases = {
        {"one long line", one, oneChanged, static_cast<int>(top.size()), static_cast<int>(top.size()) + 100'001,
         static_cast<int>(top.size())},
        {"the second of two long lines", two, twoChanged, second, second + 150'000, secondChanged},
        {"the first of two long lines, before its first change", two, twoChanged, 0, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextChangeMap(c.before, c.after, {c.caret}).map(c.caret) - c.newLineStart, c.caret - c.lineStart);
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
        {"a line taken out of the middle of the line before, which holds spaces like those its next line starts with",
         "wait 1# a b c d e f g h i j k\n  wait 2\nwait 3\n", "wait 1  wait 2\nwait 3\n# a b c d e f g h i j k\n",
         {30, 38}, {6, 14}},
        {"lines put in place of lines that end where the texts' common end starts, an empty line among both",
         "a\n\n* one\n* two\nwait 1\n", "a\nlonger than all of them\n\nwait 1\n", {14, 14}, {26, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [anchor, position] = c.selection;
        EXPECT_EQ(TextChangeMap(c.before, c.after, {anchor, position}).mapSelection(anchor, position), c.mapped);
    }
}

// Texts of a million units: a line of words and a line of one letter over and over, each changed in two places
// far apart; the caret between the changes keeps its character.
TEST(TextChangeMap, FindsTheCharactersOfAMillionUnitsChangedInTwoPlaces) {
    const QString wordLine = "# " + words(999'998);
    const QString letterLine = "# " + QString(999'998, u'x');
    for (const QString& before : {wordLine, letterLine}) {
        const QString after = replacing(replacing(before, 900'000, 0, "YZ"), 100, 0, "Q");
        const TextChangeMap change(before, after, {500'000, 950'000});
        EXPECT_EQ(change.map(500'000), 500'001);
        EXPECT_EQ(change.map(950'000), 950'003);
    }
}

// A script of a million units whose lines are written anew in two stretches, and one line changed in one place. The
// lines between the stretches keep their places, and so does a caret after the one change; a place inside a stretch
// moves no further than it.
TEST(TextChangeMap, KeepsTheLinesBetweenStretchesWrittenAnew) {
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
    const int between = lineStarts.at(20'000) + 5;
    const int inside = lineStarts.at(1'010);
    const TextChangeMap change(before, after, {between, oneChange + 2, 50, inside});
    const int shift = static_cast<int>(after.indexOf("\"item 20000\"") - before.indexOf("\"item 20000\""));
    EXPECT_EQ(change.map(between), between + shift);
    EXPECT_EQ(change.map(oneChange + 2), after.indexOf("\"new item 40000\"") + 1 + 4 + 2);
    EXPECT_EQ(change.map(50), 50);
    EXPECT_GE(change.map(inside), lineStarts.at(1'000));
    EXPECT_LE(change.map(inside), lineStarts.at(1'000) + 100 * 30);
}

// The work of finding where the caret goes is that of the changes around it, however many other lines changed: the
// characters compared for a caret whose line changed in two places are as many with ten other lines changed as with
// every other shot's.
TEST(TextChangeMap, ComparesNoMoreCharactersWhereMoreLinesChangedElsewhere) {
    const int shots = 500;
    const QString before = shotsScript(shots);
    const int line = static_cast<int>(before.indexOf("  click \"Open item 250\""));
    const int caret = line + 15;  // on "item"
    std::vector<long long> steps;
    // Every 50th shot's wait changed, every 5th, and every shot's.
    for (const int every : {50, 5, 1}) {
        QString after = before;
        after.replace(line + 2, 1, "C");  // "Click"
        after.insert(line + 35, "s");   // "# the lists"
        for (int shot = 0; shot < shots; shot += every) {
            if (shot == 250) continue;
            const qsizetype at = before.indexOf("wait 2", before.indexOf(QString("shot screen-%1\n").arg(shot)));
            after[at + 5 + (at > line ? 1 : 0)] = u'3';
        }
        SCOPED_TRACE(every);
        const TextChangeMap change(before, after, {caret});
        EXPECT_EQ(change.map(caret), caret);
        steps.push_back(change.characterSteps());
    }
    EXPECT_EQ(steps[1], steps[0]);
    EXPECT_EQ(steps[2], steps[0]);
}

// A text of lines changed at random, made together with what became of each of its units: the reference the map is
// checked against, which knows where each unit went because it put it there, and shares nothing with the map.
struct MadeChange {
    QString before, after;
    std::vector<int> went;   // where each unit of `before` is in `after`; -1 where it was taken out
    std::vector<char> sure;  // whether the map must find the unit: a letter its line kept, the end of a line kept whole
    bool moves = false;      // whether lines were moved whole, out of order
    // The lines kept whole in their places, in order: where each starts in each text, and its units.
    struct Line {
        int before = 0, after = 0, length = 0;
    };
    std::vector<Line> keptLines;
};

class ChangeMaker {
public:
    explicit ChangeMaker(unsigned seed) : random_(seed) {}

    int below(int bound) { return static_cast<int>(random_() % static_cast<unsigned>(bound)); }
    bool chance(int percent) { return below(100) < percent; }

    // Letters that no other letter made is like (over 40,000 of them before they come round again).
    QString letters(int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            text += QChar(next_);
            next_ = next_ == 0xD7FF ? char16_t{0x3400} : static_cast<char16_t>(next_ + 1);
        }
        return text;
    }
    QString lineEnd() {
        const int kind = below(20);
        return kind < 10 ? "\n" : kind < 14 ? "\r\n" : kind < 17 ? "\r" : "\u2029";
    }

    // Lines of letters, each with its end.
    std::vector<QString> lines(int count, int shortest, int longest) {
        std::vector<QString> made;
        for (int i = 0; i < count; ++i) made.push_back(letters(shortest + below(longest - shortest + 1)) + lineEnd());
        return made;
    }

    // What becomes of each old line.
    enum class Fate { kept, fewPlaces, writtenAnew, takenOut, endChanged };

    // `lines` made into a change: each line's fate, the lines put in before each (and after the last), and lines
    // moved whole from one place to another.
    MadeChange change(const std::vector<QString>& lines, const std::vector<Fate>& fates,
                      const std::vector<std::vector<QString>>& putIn, const std::vector<int>& movedTo) {
        MadeChange made;
        std::vector<std::vector<int>> wentOf(lines.size());
        std::vector<QString> newLines;
        std::vector<int> newLineOf(lines.size(), -1);
        for (std::size_t i = 0; i <= lines.size(); ++i) {
            for (const QString& line : putIn[i]) newLines.push_back(line);
            for (std::size_t m = 0; m < lines.size(); ++m) {
                if (movedTo[m] == static_cast<int>(i)) {
                    newLineOf[m] = static_cast<int>(newLines.size());
                    newLines.push_back(lines[m]);
                }
            }
            if (i == lines.size() || movedTo[i] >= 0) continue;
            const QString& line = lines[i];
            const qsizetype endUnits = line.endsWith("\r\n") ? 2 : line.endsWith('\n') || line.endsWith('\r') ||
                                                                          line.endsWith(QChar(0x2029))
                                                                      ? 1
                                                                      : 0;
            const QString text = line.left(line.size() - endUnits), end = line.right(endUnits);
            QString now;
            std::vector<int> at(static_cast<std::size_t>(line.size()), -1);  // in the new line
            switch (fates[i]) {
            case Fate::kept: now = line; for (int u = 0; u < line.size(); ++u) at[u] = u; break;
            case Fate::takenOut: break;
            case Fate::writtenAnew: now = letters(1 + below(12)) + end; break;
            case Fate::endChanged:
            case Fate::fewPlaces: {
                int from = 0;
                const int places = fates[i] == Fate::endChanged ? 0 : 1 + below(3);
                std::vector<int> cuts;
                for (int p = 0; p < places; ++p) cuts.push_back(below(static_cast<int>(text.size()) + 1));
                std::sort(cuts.begin(), cuts.end());
                bool changed = fates[i] == Fate::endChanged;
                for (const int cut : cuts) {
                    if (cut < from) continue;
                    for (; from < cut; ++from) {
                        at[from] = static_cast<int>(now.size());
                        now += text[from];
                    }
                    const int out = std::min(below(3), static_cast<int>(text.size()) - from);
                    const QString in = letters(out == 0 ? 1 + below(2) : below(3));
                    from += out;
                    now += in;
                    changed = changed || out > 0 || !in.isEmpty();
                }
                for (; from < text.size(); ++from) {
                    at[from] = static_cast<int>(now.size());
                    now += text[from];
                }
                if (!changed) now += letters(1);
                if (fates[i] == Fate::endChanged) {
                    QString other = end;
                    while (other == end) other = lineEnd();
                    now += other;
                } else {
                    for (int u = 0; u < endUnits; ++u) at[text.size() + u] = static_cast<int>(now.size()) + u;
                    now += end;
                }
                break;
            }
            }
            if (now.isEmpty()) continue;
            newLineOf[i] = static_cast<int>(newLines.size());
            newLines.push_back(now);
            wentOf[i] = at;
        }
        for (std::size_t m = 0; m < lines.size(); ++m) {
            if (movedTo[m] < 0) continue;
            made.moves = true;
            wentOf[m].resize(static_cast<std::size_t>(lines[m].size()));
            std::iota(wentOf[m].begin(), wentOf[m].end(), 0);
        }
        std::vector<int> newStarts;
        for (const QString& line : newLines) {
            newStarts.push_back(static_cast<int>(made.after.size()));
            made.after += line;
        }
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool whole = fates[i] == Fate::kept || movedTo[i] >= 0;
            const bool letters = whole || fates[i] == Fate::fewPlaces || fates[i] == Fate::endChanged;
            if (fates[i] == Fate::kept && movedTo[i] < 0)
                made.keptLines.push_back({static_cast<int>(made.before.size()),
                                          newStarts[static_cast<std::size_t>(newLineOf[i])],
                                          static_cast<int>(lines[i].size())});
            for (int u = 0; u < lines[i].size(); ++u) {
                const int at = wentOf[i].empty() ? -1 : wentOf[i][static_cast<std::size_t>(u)];
                made.before += lines[i][u];
                made.went.push_back(at < 0 ? -1 : newStarts[static_cast<std::size_t>(newLineOf[i])] + at);
                const bool letter = lines[i][u].unicode() >= 0x3400;
                made.sure.push_back(at >= 0 && (letter ? letters : whole));
            }
        }
        return made;
    }

private:
    std::mt19937 random_;
    char16_t next_ = 0x3400;
};

// The change of a seed. Most seeds change a few lines of a short text: each line kept, changed in a few places,
// written anew, taken out or given another line end, with lines put in between. Some move lines whole instead. Some
// change every line of a long text in one or two places but a few, and put in and take out blocks of lines: too many
// changes to compare whole, so that each place is followed around its own line.
MadeChange madeChange(unsigned seed) {
    ChangeMaker maker(seed);
    using Fate = ChangeMaker::Fate;
    const bool large = seed % 50 == 9, moving = seed % 10 == 7;
    std::vector<QString> lines = large ? maker.lines(1'200 + maker.below(400), 6, 36)
                                       : maker.lines(1 + maker.below(24), 1, 12);
    // The text's last line without a line end now and then.
    if (maker.chance(20)) lines.back().chop(lines.back().endsWith("\r\n") ? 2 : 1);
    const auto count = static_cast<int>(lines.size());
    std::vector<Fate> fates(lines.size(), Fate::kept);
    std::vector<std::vector<QString>> putIn(lines.size() + 1);
    std::vector<int> movedTo(lines.size(), -1);
    if (moving) {
        for (int m = 1 + maker.below(2); m > 0; --m) movedTo[static_cast<std::size_t>(maker.below(count))] =
            maker.below(count + 1);
    } else if (large) {
        for (Fate& fate : fates) fate = maker.chance(3) ? Fate::kept : Fate::fewPlaces;
        for (int block = maker.below(4); block > 0; --block) {
            const int at = maker.below(count), length = 1 + maker.below(12);
            if (maker.chance(50)) {
                putIn[static_cast<std::size_t>(at)] = maker.lines(length, 6, 36);
            } else {
                for (int i = at; i < std::min(count, at + length); ++i) fates[static_cast<std::size_t>(i)] = Fate::takenOut;
            }
        }
    } else {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int roll = maker.below(100);
            fates[i] = roll < 45 ? Fate::kept
                       : roll < 75 ? Fate::fewPlaces
                       : roll < 80 ? Fate::writtenAnew
                       : roll < 87 ? Fate::takenOut
                       : roll < 92 ? Fate::endChanged
                                   : Fate::kept;
            if (maker.chance(12)) putIn[i] = maker.lines(1 + maker.below(2), 1, 12);
        }
        if (maker.chance(12)) putIn.back() = maker.lines(1, 1, 12);
    }
    // The last line keeps a line end where lines come after it, or it is moved.
    std::vector<QString> ended = lines;
    if (!ended.back().endsWith('\n') && !ended.back().endsWith('\r') && !ended.back().endsWith(QChar(0x2029)) &&
        (!putIn.back().empty() || std::count(movedTo.begin(), movedTo.end(), count) > 0 || movedTo.back() >= 0))
        ended.back() += "\n";
    return maker.change(ended, fates, putIn, movedTo);
}

// Random changes of lines, against where the change put each unit: a place before a letter of a line kept whole,
// moved whole, or changed in a few places goes before that letter, and so does a place before the line end of a line
// kept or moved whole; a selection from one such unit to another goes to them. In short texts without lines moved,
// that holds where the change leaves no doubt: where every edit as short as any of the run of changed lines around
// the unit keeps it there too. In long texts, changed on nearly every line, places are followed one at a time, as
// the editor follows its caret. Places keep their order where no line was moved, and every place stays in the text.
// Seeds of one line of two letters changed in a few places are checked against every shortest edit instead: where
// all of them put a unit in one place, the map does too.
// FREMO_CHANGE_SEED runs only the change of that seed, FREMO_CHANGE_SEEDS sets how many run.
TEST(TextChangeMap, FollowsEveryKeptCharacterOfRandomChanges) {
    const char* only = std::getenv("FREMO_CHANGE_SEED");
    const char* seeds = std::getenv("FREMO_CHANGE_SEEDS");
    const unsigned first = only && *only ? static_cast<unsigned>(std::atoi(only)) : 1u;
    const unsigned count = only && *only ? 1u : seeds && *seeds ? static_cast<unsigned>(std::atoi(seeds)) : 3'000u;
    for (unsigned seed = first; seed < first + count; ++seed) {
        std::mt19937 random(seed);
        const auto below = [&](int bound) { return static_cast<int>(random() % static_cast<unsigned>(bound)); };
        const std::string which = "seed " + std::to_string(seed) + " (FREMO_CHANGE_SEED=" + std::to_string(seed) + ")";
        if (seed % 10 == 3) {
            QString before;
            for (int i = below(160); i > 0; --i) before += QChar(below(2) ? u'a' : u'b');
            QString after = before;
            for (int i = below(6) + 1; i > 0; --i) {
                const int at = below(static_cast<int>(after.size()) + 1);
                QString in;
                for (int k = below(5); k > 0; --k) in += QChar(below(2) ? u'a' : u'b');
                after.replace(at, std::min(below(5), static_cast<int>(after.size()) - at), in);
            }
            std::vector<int> places(static_cast<std::size_t>(before.size()) + 1);
            std::iota(places.begin(), places.end(), 0);
            const TextChangeMap change(before, after, places);
            const EveryShortestEdit edits(before, after);
            for (int at = 0; at < before.size(); ++at) {
                if (const std::optional<int> sure = edits.unitGoes(at)) {
                    ASSERT_EQ(change.map(at), *sure) << which << ": the caret at " << at << " of " << before.size();
                }
            }
            continue;
        }

        const MadeChange made = madeChange(seed);
        const int length = static_cast<int>(made.before.size());
        // Of the units the change kept, those it leaves no doubt of: in a short text without lines moved, where every
        // edit as short as any of a run of changed lines between lines kept whole keeps them there too (a letter may
        // be as well taken out as a line end beside it).
        std::vector<char> sure(made.sure);
        if (!made.moves && seed % 50 != 9) {
            MadeChange::Line last;
            std::vector<MadeChange::Line> ends = made.keptLines;
            ends.push_back({length, static_cast<int>(made.after.size()), 0});
            for (const MadeChange::Line& next : ends) {
                const int from = last.before + last.length, to = next.before;
                const int newFrom = last.after + last.length;
                const EveryShortestEdit edits(QStringView(made.before).sliced(from, to - from),
                                              QStringView(made.after).sliced(newFrom, next.after - newFrom));
                for (int at = from; at < to; ++at) {
                    const std::optional<int> goes = edits.unitGoes(at - from);
                    if (!goes || *goes + newFrom != made.went[static_cast<std::size_t>(at)])
                        sure[static_cast<std::size_t>(at)] = 0;
                }
                last = next;
            }
        }
        std::vector<int> kept;
        for (int at = 0; at < length; ++at)
            if (sure[static_cast<std::size_t>(at)]) kept.push_back(at);
        if (seed % 50 == 9) {
            // A long text: places one at a time, as the editor follows its caret, at some of the units it keeps.
            for (int i = 0; i < 20 && !kept.empty(); ++i) {
                const int at = kept[static_cast<std::size_t>(below(static_cast<int>(kept.size())))];
                ASSERT_EQ(TextChangeMap(made.before, made.after, {at}).map(at), made.went[static_cast<std::size_t>(at)])
                    << which << ": the caret at " << at << " of " << length;
            }
            continue;
        }
        std::vector<int> places(static_cast<std::size_t>(length) + 1);
        std::iota(places.begin(), places.end(), 0);
        const TextChangeMap change(made.before, made.after, places);
        int last = 0;
        for (int at = 0; at <= length; ++at) {
            const int mapped = change.map(at);
            ASSERT_LE(mapped, made.after.size()) << which << ": the place " << at << " went past the text";
            if (!made.moves) {
                ASSERT_GE(mapped, last) << which << ": the place " << at << " went before the one ahead of it";
            }
            last = mapped;
            if (at < length && sure[static_cast<std::size_t>(at)]) {
                ASSERT_EQ(mapped, made.went[static_cast<std::size_t>(at)])
                    << which << ": the caret at " << at << " of " << length;
            }
        }
        if (made.moves || kept.size() < 2) continue;
        const int start = kept[static_cast<std::size_t>(below(static_cast<int>(kept.size())))];
        const int end = kept[static_cast<std::size_t>(below(static_cast<int>(kept.size())))] + 1;
        if (start >= end) continue;
        const std::pair<int, int> expected{made.went[static_cast<std::size_t>(start)],
                                           made.went[static_cast<std::size_t>(end - 1)] + 1};
        ASSERT_EQ(TextChangeMap(made.before, made.after, {start, end}).mapSelection(start, end), expected)
            << which << ": the selection " << start << " to " << end;
    }
}

}  // namespace
}  // namespace fremo::app
