// Where a long line's pieces may begin: between the grapheme clusters the text layout finds in the whole line, found
// by reading a few units around each place, whatever the line's writing and however long it is.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTextBoundaryFinder>

#include <random>
#include <tuple>

#include "FremoApp/window/source/line_pieces.hpp"
#include "tests/app/window/source/cluster_runs.hpp"

namespace fremo::app {
namespace {

// Bits of text of every kind the layout's cluster rules treat apart: ASCII; Thai (read by cells and a dictionary);
// Devanagari, Bengali and Sinhala (read by syllables, consonants joined by a virama); Tibetan, Myanmar and Khmer (by
// syllables of their own); Hangul jamo and syllables; Latin with combining marks; emoji with skin tones, joiners and
// a variation selector; regional indicators; box drawing; joiners and format characters; the dotted circle; CJK;
// Arabic with a sign prepended to a number.
const QStringList kinds = {
    "a", "Z", " ", "\t", ".", "#", "\"", "7",
    "\u0E01", "\u0E20\u0E32", "\u0E29\u0E32", "\u0E44\u0E17", "\u0E22", "\u0E40\u0E1B\u0E47", "\u0E19",
    "\u0E17\u0E35\u0E48", "\u0E33", "\u0E31", "\u0E48", "\u0E01\u0E33", "\u0E3F", "\u0E50",
    "\u0915", "\u094D", "\u0937", "\u093F", "\u0902", "\u0928", "\u0938\u094D\u0924\u0947", "\u0905",
    "\u093C", "\u0964", "\u0966",
    "\u09B0", "\u09CD", "\u09AF", "\u0985", "\u0DC3", "\u0DCA", "\u0DCF",
    "\u0F40", "\u0F90", "\u0F72", "\u1000", "\u1039", "\u1001", "\u103A", "\u1004", "\u1031",
    "\u1780", "\u17D2", "\u1781", "\u17B6", "\u17C9",
    "\u1100", "\u1161", "\u11A8", "\uAC00", "\uAC01",
    "e", "\u0301", "\u0308", "\u00E9",
    "\U0001F600", "\U0001F44D", "\U0001F3FD", "\U0001F468", "\U0001F469", "\u200D", "\u2764", "\uFE0F",
    "\U0001F389", "\U0001F1E9", "\U0001F1EA", "\U000E0067",
    "\u2500", "\u2502", "\u253C",
    "\u200C", "\u25CC", "\u00A0", "\u2028", "\u4E2D", "\u0600", "\u0661", "\u0627",
};

std::string escapedUnits(const QString& text) {
    std::string out;
    for (const QChar c : text) out += "\\u" + QString::number(c.unicode(), 16).rightJustified(4, u'0').toStdString();
    return out;
}

// Whether the script of the run a place is in may be decided beyond reach of it: no letter of a script of its own lies
// within reach before it, nor within reach of the line's start when the search reaches the line's start (the line's
// first run takes the script of its first letter).
bool scriptDecidedBeyond(const QString& text, int at, int reach) {
    const auto letter = [&](int i) {
        const char32_t c = text[i].isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text[i], text[i + 1])
                               : text[i].unicode();
        return QChar::script(c) > QChar::Script_Common && !QChar::isMark(c);
    };
    for (int i = at - 1; i >= std::max(0, at - reach); --i)
        if (letter(i)) return false;
    if (at > reach) return true;
    for (int i = 0; i < std::min<int>(reach, text.size()); ++i)
        if (letter(i)) return false;
    return true;
}

// Whether the place lies after more than `reach` units of code points that join what comes before them (marks, format
// characters, regional indicators), where no reading may begin: a piece may begin there.
bool onlyJoiningWithin(const QString& text, int at, int reach) {
    if (at <= reach) return false;
    for (int i = at - reach; i < at; ++i) {
        const bool indicator =
            (text[i].unicode() == 0xD83C && i + 1 < text.size() && text[i + 1].unicode() >= 0xDDE6) ||
            (i > 0 && text[i - 1].unicode() == 0xD83C && text[i].unicode() >= 0xDDE6);
        if (!indicator && !text[i].isMark() && text[i].category() != QChar::Other_Format) return false;
    }
    return true;
}

// Whether `between` holds where the text layout reading the whole text finds a boundary, and only there: never
// inside a surrogate pair, nor (as a piece's start pairs them otherwise) before a regional indicator where the whole
// line has a boundary and the piece would not; inside a cluster past its first `cluster` units, and in a run of flags
// longer than the reach, it may; where what decides the script of its run lies beyond reach, it may differ; what
// differs is returned.
std::string differences(const QString& text) {
    const LinePieces pieces;
    QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, text);
    std::string out;
    for (int at = 1; at < text.size(); ++at) {
        whole.setPosition(at);
        const bool split = text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
        const bool boundary = whole.isAtBoundary() && !split;
        const bool indicator = text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6;
        const bool found = pieces.between(text, at);
        if (found == boundary || (indicator && !found)) continue;
        if (found && !split && at - whole.toPreviousBoundary() > pieces.cluster) continue;
        // In a run of regional indicators longer than the reach, it may between any two.
        int run = at;
        while (run >= 2 && text[run - 2].unicode() == 0xD83C && text[run - 1].unicode() >= 0xDDE6) run -= 2;
        if (found && indicator && at - run > pieces.lookBack()) continue;
        if (scriptDecidedBeyond(text, at, pieces.lookBack())) continue;
        if (found && onlyJoiningWithin(text, at, pieces.lookBack())) continue;
        out += " " + std::to_string(at) + (found ? " (found, not in the whole)" : " (in the whole, not found)");
    }
    return out;
}


TEST(LinePieces, FindsTheClustersTheWholeLineHasInTextOfEveryWriting) {
    for (unsigned seed = 1; seed <= 40000; ++seed) {
        std::mt19937 random(seed);
        QString text;
        const int count = std::uniform_int_distribution<int>(1, 40)(random);
        // Runs of one kind now and then, so that places lie far from where reading may begin, and seldom runs long
        // enough to make clusters longer than the bound.
        for (int i = 0; i < count; ++i) {
            const QString& bit = kinds[std::uniform_int_distribution<qsizetype>(0, kinds.size() - 1)(random)];
            const int most = random() % 32 == 0 ? 400 : 30;
            text += random() % 8 == 0 ? bit.repeated(std::uniform_int_distribution<int>(2, most)(random)) : bit;
        }
        const std::string problem = differences(text);
        ASSERT_TRUE(problem.empty()) << "seed " << seed << ", at" << problem << " of " << escapedUnits(text);
    }
}

// Every assigned code point (of the planes that hold any but private use, and the tags) between neighbours that carry
// something on to it (a Thai run, a virama, an emoji and a joiner) and before marks it may take: the lists of code
// points the reading knows hold for every one of them.
TEST(LinePieces, FindsTheClustersTheWholeLineHasAroundEveryCodePoint) {
    const QStringList before = {"a", "\u0E01", "\u0915\u094D", "\U0001F600\u200D", "\u1000\u1039"};
    const QStringList after = {"\u0301", "\u0E48", "\U0001F3FD"};
    int failures = 0;
    for (char32_t c = 0; c < 0xE0200 && failures < 20; c = c == 0x2FFFF ? 0xE0000 : c + 1) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_NotAssigned || category == QChar::Other_Surrogate) continue;
        if (c == u'\n' || c == u'\r' || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) continue;  // line ends
        const QString middle = QString::fromUcs4(&c, 1);
        for (const QString& x : before) {
            for (const QString& y : after) {
                const QString text = x + middle + y + middle;
                const std::string problem = differences(text);
                if (problem.empty()) continue;
                ADD_FAILURE() << "U+" << QString::number(c, 16).toStdString() << ", at" << problem << " of "
                              << escapedUnits(text);
                ++failures;
            }
        }
    }
}


// A line of each run of cluster_runs.hpp, longer than a block may be or not: the line is cut into pieces of at most
// `target` units, reading each unit a few times; a cut goes between two clusters of the whole line, or inside one only
// past its first `cluster` units. A long cluster is cut so that the text layout never shapes or draws much of it at
// once: the piece that holds its start holds no more than `shortest` units of it, and no piece more than three times
// `cluster` units of it.
TEST(LinePieces, CutsClustersPastTheirBoundOnlyReadingTheLineAFewTimes) {
    const LinePieces pieces;
    for (const ClusterRun& run : clusterRuns) {
        for (const int units : {4'000, 12'000}) {
            SCOPED_TRACE(std::string(run.name) + ", " + std::to_string(units) + " units");
            const QString line = noteOf(run, units);
            const long long before = LinePieces::unitsRead();
            const std::vector<int> cuts = pieces.cuts(line);
            EXPECT_LE(LinePieces::unitsRead() - before, 3 * line.size());
            if (units <= pieces.longest && !run.longClusters) {
                EXPECT_TRUE(cuts.empty());
                continue;
            }
            ASSERT_FALSE(cuts.empty());
            QTextBoundaryFinder whole(QTextBoundaryFinder::Grapheme, line);
            int start = 0;
            for (const int end : cuts) {
                EXPECT_LE(end - start, run.longClusters ? 3 * pieces.cluster : pieces.target);
                EXPECT_FALSE(line[end - 1].isHighSurrogate() && line[end].isLowSurrogate()) << end;
                whole.setPosition(end);
                if (!whole.isAtBoundary()) {
                    const int begun = static_cast<int>(whole.toPreviousBoundary());
                    EXPECT_GT(end - begun, pieces.cluster) << "a cluster of at most the bound is cut at " << end;
                    if (begun >= start) EXPECT_LE(end - begun, pieces.shortest) << "at " << end;
                }
                start = end;
            }
            EXPECT_LE(line.size() - start, run.longClusters ? 3 * pieces.cluster : pieces.longest);
        }
    }
}

// Whether a piece may begin at a place near the end of a line of 100,000 units of each run is found reading a few
// hundred units, not back to the run's start.
TEST(LinePieces, FindsWhereAPieceMayBeginReadingAFewHundredUnits) {
    const LinePieces pieces;
    for (const ClusterRun& run : clusterRuns) {
        SCOPED_TRACE(run.name);
        const QString line = noteOf(run, 100'000);
        for (int at = static_cast<int>(line.size()) - 40; at < line.size(); ++at) {
            const long long before = LinePieces::unitsRead();
            pieces.between(line, at);
            EXPECT_LE(LinePieces::unitsRead() - before, 4 * pieces.lookBack()) << "at " << at;
        }
    }
}

// Edits in a line of each run (a unit taken out or put in, a regional indicator taken out of a run of flags, which
// pairs every one after it otherwise): where a piece may begin changes only within reach after the edit.
TEST(LinePieces, AnEditChangesWhereAPieceMayBeginOnlyWithinReachAfterIt) {
    const LinePieces pieces;
    for (const ClusterRun& run : clusterRuns) {
        SCOPED_TRACE(run.name);
        const QString line = noteOf(run, 6'000);
        for (const int edit : {2 + static_cast<int>(run.first.size()) + 2 * static_cast<int>(run.unit.size()), 3000}) {
            const int at = edit - edit % 2;
            for (const auto& [name, edited, shift] :
                 {std::tuple("taken out", QString(line).remove(at, 2), -2),
                  std::tuple("put in", QString(line).insert(at, line.mid(at, 2)), 2)}) {
                SCOPED_TRACE(std::string(name) + " at " + std::to_string(at));
                for (int place = at + pieces.lookBack() + 3; place < at + pieces.lookBack() + 600; ++place) {
                    ASSERT_EQ(pieces.between(edited, place + shift), pieces.between(line, place)) << "at " << place;
                }
            }
        }
    }
}

}  // namespace
}  // namespace fremo::app
