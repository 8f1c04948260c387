#include "core/language/tokenizer.hpp"

#include "core/language/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fremo {
namespace {

using Words = std::vector<std::string>;

TEST(Tokenizer, SplitsLinesIntoWords) {
    struct Case {
        std::string line;
        Words words;
        bool unclosed;
    };
    const std::vector<Case> cases = {
        {"", {}, false},
        {"   ", {}, false},
        {"  app   Foo.app  # main", {"app", "Foo.app"}, false},
        {"click \"Save As\"", {"click", "Save As"}, false},
        {"type \"\"", {"type", ""}, false},
        {"type \"a \\\"b\\\" c\"", {"type", "a \"b\" c"}, false},
        {"press cmd+\\", {"press", "cmd+\\"}, false},
        {"app \"C:\\dir\"", {"app", "C:\\dir"}, false},
        {"type \"#1\"", {"type", "#1"}, false},
        {"type #1", {"type"}, false},
        {"abc#def", {"abc"}, false},
        {"ab\"c d\"e", {"abc de"}, false},
        {"x\"y\"z", {"xyz"}, false},
        {"x \"y\" z", {"x", "y", "z"}, false},
        {"click \"Save", {"click", "Save"}, true},
        {"click \"a\" \"b", {"click", "a", "b"}, true},
        {"type \"C:\\dir\\\"", {"type", "C:\\dir\""}, true},
        {"a\tb\x0B"
         "c\x0C"
         "d\re",
         {"a", "b", "c", "d", "e"},
         false},
        {"a\xC2\xA0"
         "b\xE3\x80\x80"
         "c\xE2\x80\xA8"
         "d\xC2\x85"
         "e",
         {"a", "b", "c", "d", "e"},
         false},
        {"a \xCC\x81"
         "b",
         {"a", "b"},
         false},                                                                     // a space with a mark is one space
        {"#\xEF\xB8\x8F\xE2\x83\xA3 x", {"#\xEF\xB8\x8F\xE2\x83\xA3", "x"}, false},  // keycap is no note
        {"a \"\xCC\x81x", {"a", "\"\xCC\x81x"}, false},                              // a quote with a mark is no quote
        {"\xE2\x80\x9Cx y\xE2\x80\x9D", {"\xE2\x80\x9Cx", "y\xE2\x80\x9D"}, false},  // typographic quotes
        {"press \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", {"press", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"}, false},
        {"\"a#b c\"", {"a#b c"}, false},
        {"shot \"a  b\"\xC2\xA0#x", {"shot", "a  b"}, false},  // a quote before a longer character
        {"\"\xC3\xA9\"\xC3\xA9 #\xC3\xA9", {"\xC3\xA9\xC3\xA9"}, false},
        {"\"a\\\"\xC3\xA9\"", {"a\"\xC3\xA9"}, false},    // an escape before a longer character
        {"\"a\\\"\xCC\x81\"", {"a\\\"\xCC\x81"}, false},  // a quote with a mark neither ends nor is escaped
        {"\"\"\"\"", {""}, false},
    };
    for (const auto& c : cases) {
        const Tokenizer tokenizer(c.line);
        EXPECT_EQ(tokenizer.words, c.words) << c.line;
        EXPECT_EQ(tokenizer.unclosedQuote, c.unclosed) << c.line;
    }
}

TEST(RawLines, NumbersEveryLineAndKeepsInstructionLines) {
    const auto [lines, diagnostics] = rawLines("\n\napp Foo.app\n# note\n   \n  shot  a # n\n\t#x\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (RawLine{3, "app Foo.app", {"app", "Foo.app"}}));
    EXPECT_EQ(lines[1], (RawLine{6, "shot  a # n", {"shot", "a"}}));
    EXPECT_TRUE(diagnostics.empty());
}

TEST(RawLines, EmptyTextAndSingleLine) {
    EXPECT_TRUE(rawLines("").lines.empty());
    EXPECT_TRUE(rawLines("").diagnostics.empty());
    const auto single = rawLines("wait 1 second");
    ASSERT_EQ(single.lines.size(), 1u);
    EXPECT_EQ(single.lines[0].number, 1);
}

TEST(RawLines, UnclosedQuotesAreReportedAndDropped) {
    const auto [lines, diagnostics] = rawLines("click \"Save\n  click \"a\" \"b  \nclick \"ok\"");
    ASSERT_EQ(diagnostics.size(), 2u);
    EXPECT_EQ(diagnostics[0], (Diagnostic{1, "quote is never closed", "click \"Save"}));
    EXPECT_EQ(diagnostics[1], (Diagnostic{2, "quote is never closed", "click \"a\" \"b"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].number, 3);
}

TEST(RawLines, CarriageReturnBeforeLineFeedIsPartOfTheLineEnd) {
    const auto [lines, diagnostics] = rawLines("app A.app\r\n\r\nshot \"a\"  \r\nwait 1 second\r");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (RawLine{1, "app A.app", {"app", "A.app"}}));
    EXPECT_EQ(lines[1], (RawLine{3, "shot \"a\"", {"shot", "a"}}));
    // A carriage return that ends the text without a line feed stays: it is white space, not trimmed.
    EXPECT_EQ(lines[2], (RawLine{4, "wait 1 second\r", {"wait", "1", "second"}}));
    EXPECT_TRUE(diagnostics.empty());
}

TEST(RawLines, LinesWithoutWordsAreSkippedSilently) {
    const auto [lines, diagnostics] = rawLines("\x0C\n\x0C # note\n\xE2\x80\xA8");
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(diagnostics.empty());
}

TEST(RawLines, NoteLinesAreDecidedByTheFirstCharacter) {
    const auto [lines, diagnostics] = rawLines("#\xEF\xB8\x8F\xE2\x83\xA3 x\n\xC2\xA0# y");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].number, 1);
    EXPECT_EQ(lines[0].words, (Words{"#\xEF\xB8\x8F\xE2\x83\xA3", "x"}));
}

TEST(ForEachLine, SplitsAtLineFeedsAndCarriageReturnLineFeeds) {
    std::vector<std::pair<std::int64_t, std::string>> seen;
    forEachLine("a\r\nb\n\nc\r", [&](std::int64_t n, std::string_view l) { seen.emplace_back(n, std::string(l)); });
    const std::vector<std::pair<std::int64_t, std::string>> expected = {{1, "a"}, {2, "b"}, {3, ""}, {4, "c\r"}};
    EXPECT_EQ(seen, expected);
    seen.clear();
    forEachLine("x\n", [&](std::int64_t n, std::string_view l) { seen.emplace_back(n, std::string(l)); });
    EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace fremo

namespace fremo {
namespace {

// The tokenizer's rules read character by character, without any fast path: the reference for the one above.
Tokenizer reference(std::string_view line) {
    Tokenizer result("");
    const std::vector<std::string_view> characters = text::characters(line);
    std::string current;
    bool inWord = false;
    bool inQuotes = false;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::string_view c = characters[i];
        if (inQuotes) {
            if (c == "\\" && i + 1 < characters.size() && characters[i + 1] == "\"") {
                current += '"';
                ++i;
            } else if (c == "\"") {
                inQuotes = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == "#") break;
        if (c == "\"") {
            inWord = true;
            inQuotes = true;
        } else if (text::isWhiteSpaceCharacter(c)) {
            if (inWord) result.words.push_back(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    result.unclosedQuote = inQuotes;
    if (inWord) result.words.push_back(current);
    return result;
}

TEST(Tokenizer, AgreesWithTheCharacterByCharacterRules) {
    const std::vector<std::string> pieces = {
        "a",
        "B",
        "7",
        " ",
        "\t",
        "\"",
        "#",
        "\\",
        "+",
        "\r",
        "\n",
        "\r\n",
        "\xC2\xA0",
        "\xCC\x81",
        "\xC3\xA9",
        "\xE2\x80\xA8",
        "\xF0\x9F\x87\xA9",
        "\xF0\x9F\x91\x8D",
        "\xE2\x80\x8D",
        "\xEF\xB8\x8F",
        "\xE2\x83\xA3",
        "\xD8\x80",
        "\xFF",
        "x y",
    };
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string line;
        const std::uint32_t length = next() % 12;
        for (std::uint32_t i = 0; i < length; ++i) line += pieces[next() % pieces.size()];
        const Tokenizer fast(line);
        const Tokenizer slow = reference(line);
        ASSERT_EQ(fast.words, slow.words) << line;
        ASSERT_EQ(fast.unclosedQuote, slow.unclosedQuote) << line;
    }
}

TEST(RawLines, EachLineReadsLikeItsOwnTokenizer) {
    // The lines are read one after another with the same storage: nothing of a line may reach the next.
    const std::vector<std::string> lines = {"click \"Save As\" now",
                                            "",
                                            "  # note",
                                            "a",
                                            "type \"x",
                                            "press cmd+shift+k without focus",
                                            "\"\"",
                                            "b c",
                                            "capture window \"Main\" area 400 x 500 at 0 0",
                                            "x"};
    std::string text;
    std::vector<RawLine> expected;
    for (std::size_t i = 0; i < 200; ++i) {
        const std::string& line = lines[(i * 7) % lines.size()];
        if (i > 0) text += '\n';
        text += line;
        const Tokenizer tokenizer(line);
        if (!tokenizer.unclosedQuote && !tokenizer.words.empty()) {
            expected.push_back(
                RawLine{static_cast<std::int64_t>(i + 1), std::string(text::trimHorizontal(line)), tokenizer.words});
        }
    }
    EXPECT_EQ(rawLines(text).lines, expected);
}

}  // namespace
}  // namespace fremo
