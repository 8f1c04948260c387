#include "core/language/tokenizer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fremo {
namespace {

using Range = LineLexemes::Range;

TEST(LineLexemes, FindsWordsQuotesAndNotes) {
    struct Case {
        std::string line;
        Range leading;
        std::vector<Range> quoted;
        std::optional<Range> note;
        std::optional<std::size_t> openQuote;
    };
    const std::vector<Case> cases = {
        {"wait 2 seconds", {0, 4}, {}, {}, {}},
        {"click \"Save all\"", {0, 5}, {{6, 16}}, {}, {}},
        {"type \"a \\\"b\\\" c\" # greet", {0, 4}, {{5, 16}}, Range{17, 24}, {}},
        {"type \"open # not a note", {0, 4}, {}, {}, 5},
        {"   # just a note", {}, {}, Range{3, 16}, {}},
        {"click#x", {0, 5}, {}, Range{5, 7}, {}},
        {"\"quoted\" rest", {0, 0}, {{0, 8}}, {}, {}},
        {"wait\t2 seconds", {0, 4}, {}, {}, {}},  // a tab ends a word, as the checker reads it
        {"\t wait", {2, 6}, {}, {}, {}},
        {"ab\"c d\"e", {0, 2}, {{2, 7}}, {}, {}},
        {"type \"a\\\\\"", {0, 4}, {}, {}, 5},  // the quote after two backslashes is escaped
        {"  \t ", {}, {}, {}, {}},
        {"", {}, {}, {}, {}},
        {"click\xC2\xA0now", {0, 5}, {}, {}, {}},  // a no-break space separates words too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const LineLexemes lexemes = lineLexemes(c.line);
        EXPECT_EQ(lexemes.leadingWord().end - lexemes.leadingWord().start, c.leading.end - c.leading.start);
        if (c.leading.end > c.leading.start) {
            EXPECT_EQ(lexemes.leadingWord(), c.leading);
        }
        EXPECT_EQ(lexemes.quoted, c.quoted);
        EXPECT_EQ(lexemes.note, c.note);
        EXPECT_EQ(lexemes.openQuote, c.openQuote);
    }
}

// Every line of up to five pieces from a small alphabet of the characters that matter: the word ranges are the
// tokenizer's words, one for one.
TEST(LineLexemes, AgreeWithTheTokenizerWordForWord) {
    const std::vector<std::string> pieces = {"a", " ", "\t", "\"", "\\", "#", "\xC3\xA9", "\xC2\xA0", "\xCC\x81"};
    std::vector<std::string> lines = {""};
    for (int length = 0; length < 5; ++length) {
        std::vector<std::string> longer;
        for (const std::string& line : lines) {
            if (static_cast<int>(line.size()) < length) continue;
            for (const std::string& piece : pieces) longer.push_back(line + piece);
        }
        lines.insert(lines.end(), longer.begin(), longer.end());
        if (lines.size() > 80000) break;
    }
    for (const std::string& line : lines) {
        const Tokenizer tokens(line);
        const LineLexemes lexemes = lineLexemes(line);
        ASSERT_EQ(lexemes.words.size(), tokens.words.size()) << line;
        ASSERT_EQ(lexemes.openQuote.has_value(), tokens.unclosedQuote) << line;
        for (std::size_t i = 0; i < tokens.words.size(); ++i) {
            const Range word = lexemes.words[i];
            const Tokenizer alone(std::string_view(line).substr(word.start, word.end - word.start));
            ASSERT_EQ(alone.words, std::vector<std::string>{tokens.words[i]}) << line << " word " << i;
        }
        for (const Range& quote : lexemes.quoted) {
            ASSERT_EQ(line[quote.start], '"') << line;
            ASSERT_EQ(line[quote.end - 1], '"') << line;
        }
        if (lexemes.note) {
            ASSERT_EQ(line[lexemes.note->start], '#') << line;
        }
    }
}

}  // namespace
}  // namespace fremo
