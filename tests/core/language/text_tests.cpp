#include "core/language/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <utf8proc.h>

namespace fremo::text {
namespace {

TEST(TextCharacters, CountsGraphemeClusters) {
    struct Case {
        std::string text;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {"e\xCC\x81", 1},                                         // e + combining acute
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},                  // flag of Germany: two regional indicators
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB", 2},  // three regional indicators
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},                  // thumbs up with a skin tone
        {"#\xEF\xB8\x8F\xE2\x83\xA3", 1},                         // keycap number sign
        {"\r\n", 1},
        {"\n\r", 2},
        {" \xCC\x81", 1},                                     // space with a combining mark
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 1},  // man ZWJ woman
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.text), c.count) << c.text;
        EXPECT_EQ(characters(c.text).size(), c.count) << c.text;
    }
}

TEST(TextCharacters, BoundariesAndLeadingCharacter) {
    EXPECT_TRUE(beginsWithCharacter("# note", '#'));
    EXPECT_FALSE(beginsWithCharacter("#\xEF\xB8\x8F\xE2\x83\xA3 x", '#'));
    EXPECT_FALSE(beginsWithCharacter("", '#'));
    EXPECT_TRUE(isCharacterBoundary("ab", 1));
    EXPECT_FALSE(isCharacterBoundary("a\r\nb", 2));
    EXPECT_FALSE(isCharacterBoundary("e\xCC\x81x", 1));
    EXPECT_TRUE(isCharacterBoundary("e\xCC\x81x", 3));
}

TEST(TextCharacters, FindsAndSplitsAtAsciiTextOnlyAsWholeCharacters) {
    constexpr std::size_t none = std::string_view::npos;
    const struct {
        std::string_view text;
        std::string_view needle;
        std::size_t found;
    } finds[] = {
        {"a+b", "+", 1},
        {"a+\xCC\x81" "b+c", "+", 5},  // the first "+" carries an accent
        {"x/{tmp}\xCC\x81", "{tmp}", none},
        {"{tmp}\xCC\x81/{tmp}", "{tmp}", 8},
        {"\xCC\x81{tmp}", "{tmp}", 2},  // a mark on its own before the text
        {"a\r\nb", "\n", none},
        {"", "+", none},
    };
    for (const auto& c : finds) EXPECT_EQ(findCharacters(c.text, c.needle), c.found) << c.text;
    EXPECT_TRUE(beginsWithCharacters("{tmp}/a", "{tmp}/"));
    EXPECT_FALSE(beginsWithCharacters("{tmp}/\xCC\x81" "a", "{tmp}/"));
    EXPECT_FALSE(beginsWithCharacters("{tmp", "{tmp}/"));

    const struct {
        std::string_view text;
        char separator;
        std::vector<std::string_view> parts;
    } splits[] = {
        {"cmd++k", '+', {"cmd", "", "k"}},
        {"", '+', {""}},
        {"+\xCC\x81+k", '+', {"+\xCC\x81", "k"}},
        {"a/\xC3\xA9/b/\xCC\x81", '/', {"a", "\xC3\xA9", "b/\xCC\x81"}},
        {"a\r\nb\nc", '\n', {"a\r\nb", "c"}},
    };
    std::vector<std::string_view> parts;
    for (const auto& c : splits) {
        splitAtCharacter(c.text, c.separator, parts);
        EXPECT_EQ(parts, c.parts) << c.text;
    }
}

TEST(TextWhiteSpace, TheTwentyFiveScalarsAgreeWithSpaceCategories) {
    std::size_t count = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (isWhiteSpaceScalar(c)) ++count;
        const bool zs = utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_ZS;
        EXPECT_EQ(isHorizontalSpaceScalar(c), zs || c == '\t') << std::hex << static_cast<unsigned>(c);
        if (zs) {
            EXPECT_TRUE(isWhiteSpaceScalar(c));
        }
    }
    EXPECT_EQ(count, 25u);
    for (const char32_t c : {0x09u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x85u, 0x2028u, 0x2029u, 0x3000u, 0xA0u}) {
        EXPECT_TRUE(isWhiteSpaceScalar(c));
    }
    EXPECT_FALSE(isWhiteSpaceScalar(0x200B));  // zero width space is not white space
    EXPECT_FALSE(isWhiteSpaceScalar(0x1C));
}

TEST(TextWhiteSpace, CharacterIsWhiteSpaceByItsFirstScalar) {
    EXPECT_TRUE(isWhiteSpaceCharacter(" "));
    EXPECT_TRUE(isWhiteSpaceCharacter(" \xCC\x81"));
    EXPECT_TRUE(isWhiteSpaceCharacter("\xC2\xA0"));
    EXPECT_FALSE(isWhiteSpaceCharacter("a"));
    EXPECT_FALSE(isWhiteSpaceCharacter(""));
}

TEST(TextTrim, RemovesTabsAndSpaceSeparatorsOnly) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"  app  ", "app"},
        {"\t app \t", "app"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},          // no-break space, ideographic space
        {"\xE2\x80\x83x y\xE2\x80\x8A", "x y"},  // em space, hair space
        {"\rx\r", "\rx\r"},                      // carriage returns stay
        {"\x0C x", "\x0C x"},                    // form feed stays
        {"\xE2\x80\xA8x", "\xE2\x80\xA8x"},      // line separator stays
        {"   ", ""},
        {"x\xC2", "x\xC2"},  // a broken sequence is not trimmed
    };
    for (const auto& c : cases) EXPECT_EQ(trimHorizontal(c.in), c.out) << c.in;
}

TEST(TextCase, FullLowerCasingWithoutContext) {
    struct Case {
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"CLICK", "click"},
        {"Before Each Shot", "before each shot"},
        {"clic\xE2\x84\xAA", "click"},  // Kelvin sign
        {"\xC4\xB0", "i\xCC\x87"},      // capital I with dot above: full mapping
        {"\xC3\x9C"
         "BER",
         "\xC3\xBC"
         "ber"},                                   // Ü
        {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},  // no final sigma rule
        {"a\xFF"
         "B",
         "a\xFF"
         "b"},  // bytes that are not UTF-8 stay
        {"123_-+", "123_-+"},
    };
    for (const auto& c : cases) EXPECT_EQ(lowercased(c.in), c.out) << c.in;
}

TEST(TextEquality, CanonicalEquivalence) {
    EXPECT_TRUE(canonicallyEqual("caf\xC3\xA9", "cafe\xCC\x81"));
    EXPECT_TRUE(canonicallyEqual("intro", "intro"));
    EXPECT_FALSE(canonicallyEqual("Intro", "intro"));
    EXPECT_FALSE(canonicallyEqual("\xEF\xAC\x81", "fi"));  // compatibility is not canonical
    EXPECT_EQ(nfc("cafe\xCC\x81"), "caf\xC3\xA9");
    EXPECT_EQ(nfc(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(TextEquality, ComposedForms) {
    const struct {
        std::string_view text;
        std::string_view composed;
    } cases[] = {
        {"\xE2\x84\xAB", "\xC3\x85"},                          // the Angstrom sign is A with a ring
        {"\xE2\x84\xAA", "K"},                                  // the Kelvin sign is K
        {"a\xCC\x81\xCC\xA3", "\xE1\xBA\xA1\xCC\x81"},          // marks in canonical order: dot below first
        {"a\xCC\xA3\xCC\x81", "\xE1\xBA\xA1\xCC\x81"},
        {"\xE1\x84\x80\xE1\x85\xA1", "\xEA\xB0\x80"},          // Hangul jamo compose into a syllable
        {"\xE0\xA4\x95\xE0\xA4\xBC", "\xE0\xA4\x95\xE0\xA4\xBC"},  // excluded from composition
        {"\xFF", "\xFF"},                                        // not UTF-8: unchanged
    };
    for (const auto& c : cases) EXPECT_EQ(nfc(c.text), c.composed) << c.text;

    // A long run of marks is put in order in one sort, not by swapping neighbours.
    std::string marks = "a";
    for (int i = 0; i < 200'000; ++i) marks += "\xCC\x81\xCC\xA3";
    const std::string composed = nfc(marks);
    ASSERT_EQ(composed.size(), marks.size());
    EXPECT_EQ(composed.substr(0, 5), "\xE1\xBA\xA1\xCC\xA3");
    EXPECT_EQ(composed.substr(composed.size() - 4), "\xCC\x81\xCC\x81");
    EXPECT_EQ(composed.find("\xCC\x81"), 3 + 2 * (200'000 - 1));
}

TEST(TextNumbers, ReadingAcceptsWhatTheCReaderTakesWhole) {
    struct Case {
        std::string word;
        std::optional<double> value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {"2", 2.0},
        {"0.5", 0.5},
        {"-3", -3.0},
        {"1e3", 1000.0},
        {".5", 0.5},
        {"+1", 1.0},
        {"0x1p3", 8.0},
        {"inf", inf},
        {"Infinity", inf},
        {"-inf", -inf},
        {"1e400", inf},
        {"1e-400", 0.0},
        {"5.", 5.0},
        {"", std::nullopt},
        {" 2", std::nullopt},
        {"2 ", std::nullopt},
        {"two", std::nullopt},
        {"1,5", std::nullopt},
        {"1280x800", std::nullopt},
        {"\xC2\xA0"
         "2",
         std::nullopt},
        {std::string("2\0", 2), std::nullopt},
        {"-", std::nullopt},
        {"e3", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(readNumber(c.word), c.value) << c.word;
    ASSERT_TRUE(readNumber("nan").has_value());
    EXPECT_TRUE(std::isnan(*readNumber("nan")));
    EXPECT_TRUE(std::isnan(*readNumber("nan(123)")));
    const std::string longWord = "1" + std::string(100, '0');
    EXPECT_EQ(readNumber(longWord), 1e100);
}

TEST(TextNumbers, PlainDecimalsReadExactlyLikeTheCReader) {
    // The program runs in the C locale, so strtod is the reference here.
    std::uint32_t seed = 99;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const std::string alphabet = "0123456789";
    for (int round = 0; round < 50000; ++round) {
        std::string word;
        const std::uint32_t sign = next() % 4;
        if (sign == 1) word += '-';
        if (sign == 2) word += '+';
        const std::uint32_t whole = next() % 18;
        for (std::uint32_t i = 0; i < whole; ++i) word += alphabet[next() % 10];
        if (next() % 2) {
            word += '.';
            const std::uint32_t fraction = next() % 26;
            for (std::uint32_t i = 0; i < fraction; ++i) word += alphabet[next() % 10];
        }
        char* end = nullptr;
        const double expected = std::strtod(word.c_str(), &end);
        const bool whole_word = !word.empty() && end == word.c_str() + word.size();
        const auto value = readNumber(word);
        ASSERT_EQ(value.has_value(), whole_word) << word;
        if (value) {
            ASSERT_EQ(*value, expected) << word;
            ASSERT_EQ(std::signbit(*value), std::signbit(expected)) << word;
        }
    }
}

TEST(TextNumbers, FremoNumberWritesWholeValuesAsIntegers) {
    struct Case {
        double value;
        std::string text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases = {
        {10.0, "10"},
        {-3.0, "-3"},
        {0.0, "0"},
        {-0.0, "0"},
        {2.0, "2"},
        {2.5, "2.5"},
        {-0.5, "-0.5"},
        {1.5, "1.5"},
        {0.25, "0.25"},
        {0.00001, "1e-05"},
        {0.0001, "0.0001"},
        {1e20, "1e+20"},
        {inf, "inf"},
        {-inf, "-inf"},
        {std::nan(""), "nan"},
        {-0x1p63, "-9223372036854775808"},
        {0x1p63, "9.223372036854776e+18"},
        {0x1p62, "4611686018427387904"},
        {1.5e-100, "1.5e-100"},
        {123456.789, "123456.789"},
        {0.1, "0.1"},
        {1234.5, "1234.5"},
        {4503599627370495.5, "4503599627370495.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(fremoNumber(c.value), c.text) << c.text;
}

TEST(TextNumbers, DescriptionOfWholeDoubles) {
    EXPECT_EQ(doubleDescription(100.0), "100.0");
    EXPECT_EQ(doubleDescription(0.0), "0.0");
    EXPECT_EQ(doubleDescription(-0.0), "-0.0");
    EXPECT_EQ(doubleDescription(0x1p53), "9007199254740992.0");
    EXPECT_EQ(doubleDescription(0x1p53 + 2), "9.007199254740994e+15");
}

TEST(TextNumbers, GuardedIntegerConversions) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(wholeInt64(3.0), 3);
    EXPECT_EQ(wholeInt64(3.5), std::nullopt);
    EXPECT_EQ(wholeInt64(0x1p63), std::nullopt);
    EXPECT_EQ(wholeInt64(-0x1p63), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(wholeInt64(std::nan("")), std::nullopt);
    EXPECT_EQ(truncatedInt64(-2.7), -2);
    EXPECT_EQ(truncatedInt64(inf), std::nullopt);
    EXPECT_EQ(truncatedInt64(1e300), std::nullopt);
    EXPECT_EQ(roundedInt64(2.5), 3);
    EXPECT_EQ(roundedInt64(-2.5), -3);
    EXPECT_EQ(roundedInt64(std::nan("")), std::nullopt);
}

TEST(TextWords, JoinsWithSingleSpaces) {
    const std::vector<std::string> words = {"a", "b", "c"};
    EXPECT_EQ(joined(words), "a b c");
    EXPECT_EQ(joined(words, 1), "b c");
    EXPECT_EQ(joined(words, 1, 2), "b");
    EXPECT_EQ(joined(words, 3), "");
}

TEST(TextCodePoints, LettersMarksAndNumbers) {
    EXPECT_TRUE(isLetterMarkOrNumber(U'\u00DC'));
    EXPECT_TRUE(isLetterMarkOrNumber(0x0301));  // combining mark
    EXPECT_TRUE(isLetterMarkOrNumber(0x0663));  // Arabic-Indic digit three
    EXPECT_FALSE(isLetterMarkOrNumber('/'));
    EXPECT_FALSE(isLetterMarkOrNumber('_'));
    EXPECT_FALSE(isLetterMarkOrNumber(0x1F600));
}

}  // namespace
}  // namespace fremo::text
