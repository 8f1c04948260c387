#include "core/language/suggestion.hpp"

#include <gtest/gtest.h>

#include "core/language/grammar.hpp"

namespace fremo {
namespace {

TEST(EditDistance, CountsCharacterEdits) {
    struct Case {
        std::string a;
        std::string b;
        std::size_t distance;
    };
    const std::vector<Case> cases = {
        {"", "wait", 4},
        {"wait", "", 4},
        {"wait", "wait", 0},
        {"clik", "click", 1},
        {"dobule", "double", 2},
        {"kitten", "sitting", 3},
        {"a\xCC\x81p", "app", 2},                      // a decomposed accented letter is one character
        {"caf\xC3\xA9", "cafe\xCC\x81", 0},            // canonically equal characters
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "x", 1},  // a flag is one character
    };
    for (const auto& c : cases) EXPECT_EQ(editDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
}

TEST(Suggestion, AmongTheKnownFirstWords) {
    struct Case {
        std::string word;
        std::optional<std::string> suggested;
    };
    const std::vector<Case> cases = {
        {"sav", "save"},
        {"Clik", "click"},
        {"SAVE", "save"},
        {"ap", "app"},
        {"top", "app"},
        {"tap", "app"},
        {"env", std::nullopt},
        {"sleep", std::nullopt},
        {"x", std::nullopt},
        {"", std::nullopt},
        {"a\xCC\x81p", std::nullopt},   // distance 2 is not below its two characters
        {"clic\xE2\x84\xAA", "click"},  // Kelvin sign lower-cases to k
        {"double", "double"},
    };
    const auto& words = Grammar::knownFirstWords();
    for (const auto& c : cases) EXPECT_EQ(suggestion(c.word, words), c.suggested) << c.word;
}

TEST(Suggestion, EmptyCandidateListSuggestsNothing) { EXPECT_EQ(suggestion("save", {}), std::nullopt); }

TEST(Suggestion, SmallestDistanceWinsAndMustBeBelowTheWordLength) {
    EXPECT_EQ(suggestion("b", {"a", "b"}), "b");
    EXPECT_EQ(suggestion("a", {"b"}), std::nullopt);
    EXPECT_EQ(suggestion("abcd", {"wxyz", "abxy", "abcx"}), "abcx");
}

}  // namespace
}  // namespace fremo

namespace fremo {
namespace {

// Candidates far longer or shorter than the word are passed over; the answer stays the earliest closest one.
TEST(Suggestion, LengthsFarApartNeverDecide) {
    EXPECT_EQ(suggestion("abcdefgh", {"abcdefghijk", "abcdefgx"}), "abcdefgx");
    EXPECT_EQ(suggestion("abcde", {"abcdefgh", "abcdefg"}), "abcdefg");
    EXPECT_EQ(suggestion("ab", {"abcde", "xb"}), "xb");
    EXPECT_EQ(suggestion(std::string(100'000, 'a'), {"after", "app", "wait"}), std::nullopt);
    EXPECT_EQ(suggestion(std::string(50'000, '\xC3') , {"app"}), std::nullopt);  // not UTF-8, still no answer
}

}  // namespace
}  // namespace fremo
