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

// Pieces as small as the editor's random steps make them.
constexpr LinePieces stepsPieces{.longest = 24, .target = 12, .shortest = 4, .reach = 6, .cluster = 16};

// A line with a place in it: between `before` and `after`.
struct SplitLine {
    const char* name;
    QString before, after;
};

// A piece of `stepsPieces` may begin at none of the places.
void expectNoPieceBeginsAtTheSplits(std::initializer_list<SplitLine> lines) {
    for (const auto& [name, before, after] : lines) {
        const QString line = before + after;
        EXPECT_FALSE(stepsPieces.between(line, static_cast<int>(before.size()))) << name << ": " << escapedUnits(line);
    }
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

char32_t codePointAt(const QString& text, int i) {
    return text[i].isHighSurrogate() && i + 1 < text.size() ? QChar::surrogateToUcs4(text[i], text[i + 1])
                                                            : text[i].unicode();
}

// Whether the text from `at` on, read on its own as a piece is, has the clusters the whole text has there, as far as
// a piece's first characters go: to a few units past its first letter that is no mark, or `span` units.
bool readsAlike(const QString& text, QTextBoundaryFinder& whole, int at, int span) {
    int end = at;
    while (end < text.size() && end < at + span) {
        const char32_t c = codePointAt(text, end);
        end += QChar::requiresSurrogates(c) ? 2 : 1;
        if (QChar::script(c) > QChar::Script_Common && !QChar::isMark(c)) break;
    }
    end = std::min<int>(text.size(), end + 16);
    QTextBoundaryFinder piece(QTextBoundaryFinder::Grapheme, text.mid(at, end - at));
    for (int i = at; i <= (end < text.size() ? end - 8 : end); ++i) {
        whole.setPosition(i);
        piece.setPosition(i - at);
        if (whole.isAtBoundary() != piece.isAtBoundary()) return false;
    }
    return true;
}

// The scripts of the letters the characters of no script of their own at `at` take theirs from: in the whole line the
// nearest before it of a script of its own that is no mark (at the line's start, its first of a script of its own), in
// a piece that begins there its first of a script of its own. None where there is none.
std::pair<std::optional<QChar::Script>, std::optional<QChar::Script>> lettersAround(const QString& text, int at) {
    std::optional<QChar::Script> line, piece;
    for (int i = at - 1; i >= 0 && !line; --i) {
        const char32_t c = codePointAt(text, i);
        if (QChar::script(c) > QChar::Script_Common && !QChar::isMark(c)) line = QChar::script(c);
    }
    for (int i = 0; i < at && !line; ++i)
        if (QChar::script(codePointAt(text, i)) > QChar::Script_Common) line = QChar::script(codePointAt(text, i));
    for (int i = at; i < text.size() && !piece; ++i)
        if (QChar::script(codePointAt(text, i)) > QChar::Script_Common) piece = QChar::script(codePointAt(text, i));
    return {line ? line : piece, piece};
}

// Whether a code point of a script of its own lies within `span` units after the place.
bool letterWithin(const QString& text, int at, int span) {
    for (int i = at; i < std::min<int>(text.size(), at + span); ++i)
        if (QChar::script(codePointAt(text, i)) > QChar::Script_Common) return true;
    return false;
}

// Whether no letter (a code point of a script of its own, before the place no mark) lies within `near` units of the
// place on either side.
bool noLetterNear(const QString& text, int at, int near) {
    for (int i = std::max(0, at - near); i < std::min<int>(text.size(), at + near); ++i) {
        const char32_t c = codePointAt(text, i);
        if (QChar::script(c) > QChar::Script_Common && (i >= at || !QChar::isMark(c))) return false;
    }
    return true;
}

// Whether `between` holds where the text layout reading the whole text finds a boundary, and only there: never
// inside a surrogate pair, nor (as a piece's start pairs them otherwise) before a regional indicator where the whole
// line has a boundary and the piece would not; inside a cluster past its first `cluster` units, and in a run of flags
// longer than the reach, it may; where what decides the script of its run lies beyond reach, it may differ. Nor where
// a piece that begins there would read its first characters otherwise than the line does, unless no letter lies
// near; where the letters the line and the piece take the script of those characters from are of two scripts, it may
// not hold though the piece would read them alike. What differs is returned.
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
        if (boundary && !readsAlike(text, whole, at, pieces.lookBack())) {
            if (found && !noLetterNear(text, at, LinePieces::letterNear) &&
                !scriptDecidedBeyond(text, at, pieces.lookBack()) && letterWithin(text, at, pieces.lookBack()))
                out += " " + std::to_string(at) + " (found, a piece there reads otherwise)";
            continue;
        }
        if (found == boundary || (indicator && !found)) continue;
        whole.setPosition(at);
        if (found && !split && at - whole.toPreviousBoundary() > pieces.cluster) continue;
        // In a run of regional indicators longer than the reach, it may between any two.
        int run = at;
        while (run >= 2 && text[run - 2].unicode() == 0xD83C && text[run - 1].unicode() >= 0xDDE6) run -= 2;
        if (found && indicator && at - run > pieces.lookBack()) continue;
        if (scriptDecidedBeyond(text, at, pieces.lookBack())) continue;
        if (found && onlyJoiningWithin(text, at, pieces.lookBack())) continue;
        // Where the piece's letter lies beyond reach, it may take it to be read otherwise.
        if (const auto [line, piece] = lettersAround(text, at); !found && line != piece) continue;
        if (!found && !letterWithin(text, at, pieces.lookBack())) continue;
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
                    if (begun >= start) {
                        EXPECT_LE(end - begun, pieces.shortest) << "at " << end;
                    }
                }
                start = end;
            }
            EXPECT_LE(line.size() - start, run.longClusters ? 3 * pieces.cluster : pieces.longest);
        }
    }
}

// Lines where a random run of edits once left a join inside a short cluster, or where a piece would read its first
// characters otherwise than the line does, with pieces as small as the editor's random steps make them: a ZWJ
// sequence after a letter with more marks than the bound, followed by Thai; the same in a run of flags before Thai; a
// chain of viramas after a letter with many marks, whose first consonant begins a syllable of its own (a virama after
// another script's mark joins nothing); a quote and its accents after a Devanagari word, where the line reads the
// quote alone (by Devanagari's rules) and a piece that began there would read it with its accents (by the Latin
// after them). A piece may begin at none of these places.
TEST(LinePieces, APieceBeginsNowhereItWouldReadClustersOtherwiseThanTheLine) {
    const QString marks = QString("e\u0308\u0323\u0302\u0300\u0323\u0302\u0308\u0301\u0300\u0302\u0302\u0302\u0301\u0323\u0300"
                          "\u0301\u0323\u0323\u0300\u0301\u0300\u0323\u0302\u0308\u0300");
    expectNoPieceBeginsAtTheSplits({
        {"a ZWJ sequence after a long cluster, before Thai",
         "rrr xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\U0001F1E9\U0001F1EA\u0647\u0628\u0631\u0651\u0643\u0633 "
         "\U0001F44D\U0001F3FD\U0001F1E9\U0001F1EA\U0001F1E9\U0001F1EA\u05E9#\u092E\u094D\u091A\u094D\u091C\u094D"
         "\u092F\u094D\u092A\u094D\u0936\u094D\u0926\u094D\u091F\u094D\u092F\u094D\u092E" +
             marks + "\U0001F44D\U0001F3FD\U0001F469\u200D\U0001F468\u200D",
         "\U0001F468\u0E07\u0E23\u0E34\u0E08\u0E01\u0E31\u0E2B\u0E02\u0E35\u0E21\u0E38 \u0631\u0648\u064E\u0647\u064F "
         "e\u0300\U0001F44D\U0001F3FD\U0001F1E9"},
        {"a ZWJ sequence after flags, before Thai",
         "\U0001F1EC\U0001F1F3\U0001F1E6\U0001F1ECuuu \u0935\u093E \u0E2D\u0E2A\u0E21\u0E21\u0E07\u0E33yyyyy "
         "\u0648\u0627\u0631\u0641\u0646 \u0939\u094D\u0935 e\u0302\u0302\u0301\u0301\U0001F1E9\U0001F1EA\u00A0\u0E23"
         "\u0E23xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\U0001F1ED\U0001F1F6\U0001F1F2\U0001F1EF\U0001F1F6\U0001F1EB"
         "\U0001F1FD\U0001F1F7\U0001F1F3\U0001F1E9\U0001F468\u200D\U0001F467\U0001F1E9\U0001F1EA\U0001F469\u200D",
         "\U0001F466\u0E07\u0E2A\u0E07\u0E07\u0E02\u0E35\u0E2A\u0E2D\u0E19\u0E23\u0E2A\u0E35\u0E01\u0E35\u0E08\u0E34"
         "\u0E25\u0E2D\u0E32xxxxxxxxxxxxxxx"},
        {"a syllable of viramas after a letter with many marks",
         "\u0646\u0644\u0631\u0628 \U0001F3FDe\u0302\u0308\u0301%%\u0916\u0916" + marks.left(24) +
             "\u094D\u0939\u094D\u0935\u094D\u0924\u094D\u092A\u094D\u0935\u094D\u0917",
         "\u094D \u0E08\u0E38\u0E2B\u0E40\u0E02\u0E07\u0E48v x\u05E1\u05DB \u0928\u094D\u0932\u091A\u094D\u0916 "
         "\u05D0\u05D2\u05DC\u05D3 \U0001F1F4\U0001F1FD=+ \u062D\u05E0\u05DE\u05DE"},
        {"a quote and its accents after a Devanagari word",
         "xxxxxxclick \"vvvvvv \u0935\u0941\u0917\u0942\u0924\u092C\u094D\u0915\u0940 ",
         "\"\u0323\u0301\u0308\u2028-x.\u0308e\u0301\u0323\u0302\u0301\u0301\u0323\u0302\u0308\u0300\u0300\u0302xxxxx"},
    });
}

// Short clusters after runs longer than the reach of code points that join what comes before them, with pieces as
// small as the editor's random steps make them: a flag, or a lone regional indicator with marks on it, after a long
// run of marks (the grapheme rules begin a cluster at a regional indicator after anything but another one, a
// pictograph or a prepended sign); a chain of viramas after a regional indicator with a virama on it (a virama after
// anything but a consonant, a nukta or the dotted circle joins no consonant to it, which begins a syllable); marks (and
// a skin tone after them) on the last of a run of regional indicators that begins beyond reach, where no reading may
// begin, but the cluster begins at most a flag before the marks. A piece may begin at none of these places.
TEST(LinePieces, APieceBeginsInsideNoShortClusterAfterALongRunOfJoiningCodePoints) {
    const QString marks = QString("\u0302\u0308\u0300\u0308\u0301\u0301\u0301\u0308\u0308\u0323\u0323\u0302\u0323"
                                  "\u0323\u0323\u0302\u0302\u0300\u0301\u0323")
                              .repeated(2);
    const QString viramas = QString("\u094D\u0938\u094D\u092C\u094D\u0916\u094D\u0936\u094D\u0937\u094D\u091C").repeated(3);
    const QString chain = "\u094D\u0932\u094D\u0939\u094D\u0924\u094D\u0916\u094D\u0936\u094D\u0938\u094D\u0924";
    // Seven flags: more regional indicators than the reach holds, paired from the run's start.
    const QString flags = QString("\U0001F1FD\U0001F1F5\U0001F1EE\U0001F1F3\U0001F1FB\U0001F1FF\U0001F1F7\U0001F1F5"
                                  "\U0001F1FF\U0001F1F6\U0001F1F6\U0001F1F6\U0001F1E6\U0001F1F6");
    expectNoPieceBeginsAtTheSplits({
        {"inside a flag after marks", "x" + marks + "\U0001F1F2\U0001F1E7\U0001F1F6\U0001F1E8\U0001F1EE",
         "\U0001F1F0\U0001F1E8" + marks.left(12)},
        {"inside a flag after marks, before a space", "x" + marks + "\U0001F1F5\U0001F1FF\U0001F1F2",
         "\U0001F1F5 \U0001F469\u200D\U0001F469"},
        {"in the marks on a lone regional indicator after flags after marks",
         "x" + marks +
             "\U0001F1F7\U0001F1F7\U0001F1FF\U0001F1F9\U0001F1F7\U0001F1F3\U0001F1F2\U0001F1E9\U0001F1FA\U0001F1F3"
             "\U0001F1E6\u0323\u0300\u0302\u0300\u0302\u0323",
         "\u0300\u0301\u0323\u0302\u0301\U0001F1F7\U0001F1F7"},
        {"in a chain of viramas after a regional indicator with a virama",
         "\u0915" + viramas + "\U0001F1E9" + chain, "\u094D\u0917\n"},
        {"in the marks on a lone regional indicator ending a run longer than the reach",
         "x" + flags + "\U0001F1F6\u0308\u0300\u0300",
         "\u0308\u0302\u0301\u0300\u0301\u0302\u0308\u0323\u0323\U0001F1FB\U0001F1EA\U0001F1F5x"},
        {"in the marks on a flag ending a run longer than the reach",
         "x" + flags + "\U0001F1F6\U0001F1F8\u0300\u0300\u0300\u0323\u0302\u0300\u0300\u0300\u0301",
         "\u0300\u0308\u0323b"},
        {"before a skin tone after the marks on a lone regional indicator ending a run longer than the reach",
         "x" + flags + "\U0001F1FD\u0323\u0323\u0302\u0301\u0323\u0308\u0308\u0323\u0301\u0308\u0301",
         "\U0001F3FDkkkkkkk"},
    });
    // The letter after the marks on such a flag begins a cluster of its own: a piece may begin there.
    const QString onFlag = "Z" + flags + "\U0001F1F8\U0001F1F1\u0300\u0308\u0308\u0323\u0300\u0302";
    EXPECT_TRUE(stepsPieces.between(onFlag + "\u0938\U0001F1ED\U0001F1F8xxxxxxxxxxxxxxx", static_cast<int>(onFlag.size())));
}

// Lines whose pieces once held more than a block may, with pieces as small as the editor's random steps make them: an
// emoji joined by joiners before a lone regional indicator that carries more marks than the bound, or one joined to
// the next regional indicator, the two clusters longer than a block together. A piece that begins at such a regional
// indicator reads it as the line does (only a pair of them after a pictograph is read otherwise): a piece may begin
// there, and every piece is at most `longest` units long, each cut where a piece may begin.
TEST(LinePieces, CutsBeforeALoneRegionalIndicatorAfterAnEmoji) {
    const QString family = "\U0001F466\u200D\U0001F469\u200D\U0001F467";
    const QString marks = "\u0302\u0323\u0300\u0301\u0301\u0300\u0302\u0323\u0323\u0302\u0308\u0308\u0301\u0302\u0323";
    const SplitLine cases[] = {  // a piece may begin between them
        {"marks on the regional indicator", "\u0647\u0627\u062D\u0631\u0645\u0646 " + family,
         "\U0001F1E9" + marks + "\u4E2D.\u0645\u0647\u062A\u0641\u0651 \u05D4\u05D0"},
        {"a joiner after the regional indicator", "ab " + family + family.left(5),
         "\U0001F1E9\u200D\U0001F1EA" + marks + " cd"},
    };
    for (const auto& [name, before, after] : cases) {
        SCOPED_TRACE(name);
        const QString line = before + after;
        EXPECT_TRUE(stepsPieces.between(line, static_cast<int>(before.size()))) << escapedUnits(line);
        int start = 0;
        for (const int cut : stepsPieces.cuts(line)) {
            EXPECT_TRUE(stepsPieces.between(line, cut)) << "at " << cut;
            EXPECT_LE(cut - start, stepsPieces.longest) << "at " << cut;
            start = cut;
        }
        EXPECT_LE(line.size() - start, stepsPieces.longest);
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
