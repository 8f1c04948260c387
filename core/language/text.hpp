#pragma once

// The one place where script text is looked at character by character.
//
// Script text is UTF-8. The language treats it the way the rest of the system expects text to behave:
// - a "character" is an extended grapheme cluster (a base character with its combining marks is one);
// - white space is the Unicode White_Space property of a cluster's first code point;
// - trimming removes tabs and space separators (category Zs) only, never line breaks;
// - lower-casing uses each code point's full lower-case mapping, without context;
// - two texts are equal when they are canonically equivalent (compared in NFC);
// - numbers are read and written the same way on every machine, whatever the user's locale.
// Every other module goes through these functions instead of working on bytes for language decisions.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fremo::text {

// ---- Code points -----------------------------------------------------------------------------------------------

// Decodes the code point that starts at `pos` and moves `pos` past it. A byte that does not start a well-formed
// UTF-8 sequence decodes as U+FFFD and moves `pos` by one byte, so every input can be walked.
char32_t decodeScalar(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a code point.
void appendScalar(std::string& out, char32_t scalar);

// True for the 25 code points with the Unicode White_Space property.
bool isWhiteSpaceScalar(char32_t scalar);

// True for the tab and the space separators (Unicode category Zs).
bool isHorizontalSpaceScalar(char32_t scalar);

// True for letters, marks and numbers of any script (Unicode categories L, M and N).
bool isLetterMarkOrNumber(char32_t scalar);

// ---- Characters (extended grapheme clusters) -------------------------------------------------------------------

// The byte offset where the character that starts at `pos` ends (`pos` < text.size()).
std::size_t characterEnd(std::string_view text, std::size_t pos);

// The characters of a text, as views into it.
std::vector<std::string_view> characters(std::string_view text);

// The number of characters of a text.
std::size_t characterCount(std::string_view text);

// True when a character (a cluster, as given by `characters`) is white space: its first code point is.
bool isWhiteSpaceCharacter(std::string_view character);

// True when `pos` is at a character boundary of the text (0 and text.size() always are).
bool isCharacterBoundary(std::string_view text, std::size_t pos);

// True when the text begins with the character `c` (an ASCII character): the first character is exactly `c`.
bool beginsWithCharacter(std::string_view text, char c);

// The first place where the ASCII text `needle` stands as whole characters (both ends of the match are character
// boundaries, so a "+" or a "}" carrying a combining mark is not found); npos when none does. One walk over the text.
std::size_t findCharacters(std::string_view text, std::string_view needle);

// The parts of a text between the characters that are exactly `separator` (an ASCII character), empty parts
// included, written over `parts`. One walk over the text.
void splitAtCharacter(std::string_view text, char separator, std::vector<std::string_view>& parts);

// True when the text begins with the ASCII text `prefix` as whole characters.
bool beginsWithCharacters(std::string_view text, std::string_view prefix);

// ---- Trimming, case, equality ----------------------------------------------------------------------------------

// Removes tabs and space separators (category Zs) from both ends; line breaks stay.
std::string_view trimHorizontal(std::string_view text);

// Full lower-casing of every code point, without context (U+0130 becomes "i" and U+0307).
std::string lowercased(std::string_view text);

// A byte below 0x80: a character of its own in UTF-8.
inline bool isAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

// True when the text is plain ASCII. Inline: the language asks it of nearly every word it reads.
inline bool isAscii(std::string_view text) {
    // Eight bytes at a time: ASCII bytes have the high bit clear.
    const char* data = text.data();
    const std::size_t n = text.size();
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t block;
        std::memcpy(&block, data + i, 8);
        bits |= block;
    }
    for (; i < n; ++i) bits |= static_cast<unsigned char>(data[i]);
    return (bits & 0x8080808080808080ull) == 0;
}

// The canonical composition (NFC) of a text; a text that is not valid UTF-8 comes back unchanged.
std::string nfc(std::string_view text);

// Canonical equivalence: equal after canonical composition.
bool canonicallyEqual(std::string_view a, std::string_view b);

// ---- Numbers ---------------------------------------------------------------------------------------------------

// Reads a word as a number: the word is not empty, does not begin with white space, and the C-locale reader of
// floating-point numbers takes all of it (signs, fractions, exponents, hexadecimal floats, "inf", "infinity",
// "nan" and "nan(...)"). Out-of-range values become an infinity or zero.
std::optional<double> readNumber(std::string_view word);

// The shortest decimal text that reads back as the same double, in the form the platform prints doubles:
// plain decimals ("2.5", "100.0", "0.0001") or, below 1e-4 in magnitude or above 2^53, an exponent
// ("1e-05", "1e+20"); "inf", "-inf" and "nan" for the values that are not finite.
std::string doubleDescription(double value);

// A number as a script writes it: a whole value in the 64-bit integer range as an integer ("10", "-3", "0"),
// any other value as `doubleDescription` writes it.
std::string fremoNumber(double value);

// Guarded conversions from double to a 64-bit integer: none when the value is not finite or does not fit.
// `wholeInt64` also refuses values with a fractional part; `truncatedInt64` drops the fraction (towards zero);
// `roundedInt64` rounds halves away from zero.
std::optional<std::int64_t> wholeInt64(double value);
std::optional<std::int64_t> truncatedInt64(double value);
std::optional<std::int64_t> roundedInt64(double value);

// ---- Words -----------------------------------------------------------------------------------------------------

// Joins words with single spaces.
std::string joined(const std::string* words, std::size_t count);
std::string joined(const std::string_view* words, std::size_t count);
std::string joined(const std::vector<std::string>& words, std::size_t from = 0);
std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to);

}  // namespace fremo::text
