// Word moves found from a line's characters go where the text layout of the whole line moves.
#include <gtest/gtest.h>

#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <random>

#include "FremoApp/window/source/word_steps.hpp"

namespace fremo::app {
namespace {

// Words, white space of every kind, every ASCII sign and the underscore, and characters of other writings.
const QStringList parts = {
    "word", "x", "_", " ", "\t", "\u00A0", "\u2028", "\u3000", "\u2003", "!", "\"", "#$%&'", "()*+,", "-./", ":;<=>?",
    "@[\\]^", "`{|}~", "\u0E20\u0E32", "\u0915\u094D", "\U0001F600", "\U0001F3FD", "\u200D", "e\u0301", "\u00E9",
    "\u4E2D", "\u2500",
};

// Up to thirty of those parts, picked at random from the seed.
QString textOf(unsigned seed) {
    std::mt19937 random(seed);
    QString text;
    const int count = std::uniform_int_distribution<int>(0, 30)(random);
    for (int i = 0; i < count; ++i)
        text += parts[std::uniform_int_distribution<qsizetype>(0, parts.size() - 1)(random)];
    return text;
}

TEST(WordSteps, GoWhereTheTextLayoutMovesByWords) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const QString text = textOf(seed);
        QTextLayout layout(text);
        for (int at = 0; at <= text.size(); ++at) {
            ASSERT_EQ(WordSteps::step(text, at, true), layout.nextCursorPosition(at, QTextLayout::SkipWords))
                << "seed " << seed << ", forward from " << at << " of \"" << text.toStdString() << "\"";
            ASSERT_EQ(WordSteps::step(text, at, false), layout.previousCursorPosition(at, QTextLayout::SkipWords))
                << "seed " << seed << ", back from " << at << " of \"" << text.toStdString() << "\"";
        }
    }
}

// The moves to a word's start and end, and the word a double click selects, go where the text cursor takes them in a
// document of the line alone.
TEST(WordSteps, FindTheWordsTheTextCursorFinds) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        const QString text = textOf(seed);
        QTextDocument document(text);
        ASSERT_EQ(document.blockCount(), 1);
        for (int at = 0; at <= text.size(); ++at) {
            if (at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate()) continue;
            const std::string where = "seed " + std::to_string(seed) + ", at " + std::to_string(at) + " of \"" +
                                      text.toStdString() + "\"";
            for (const auto move : {QTextCursor::StartOfWord, QTextCursor::EndOfWord}) {
                QTextCursor cursor(&document);
                cursor.setPosition(at);
                const std::optional<int> expected =
                    cursor.movePosition(move) ? std::optional<int>(cursor.position()) : std::nullopt;
                ASSERT_EQ(move == QTextCursor::StartOfWord ? WordSteps::startOfWord(text, at)
                                                            : WordSteps::endOfWord(text, at),
                          expected)
                    << where << (move == QTextCursor::StartOfWord ? ", to the start" : ", to the end");
            }
            QTextCursor cursor(&document);
            cursor.setPosition(at);
            cursor.select(QTextCursor::WordUnderCursor);
            ASSERT_EQ(WordSteps::wordAt(text, at), std::make_pair(cursor.anchor(), cursor.position())) << where;
        }
    }
}

}  // namespace
}  // namespace fremo::app
