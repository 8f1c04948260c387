#include "core/language/text.hpp"

#include <utf8proc.h>

#include <locale.h>
#include <stdlib.h>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace fremo::text {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Decodes one well-formed UTF-8 sequence at `pos`; returns its length, or 0 when the bytes there are not one.
std::size_t decodeWellFormed(std::string_view text, std::size_t pos, char32_t& scalar) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char b0 = s[pos];
    if (b0 < 0x80) {
        scalar = b0;
        return 1;
    }
    auto continuation = [&](std::size_t i) { return i < n && (s[i] & 0xC0) == 0x80; };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!continuation(pos + 1)) return 0;
        scalar = (char32_t(b0 & 0x1F) << 6) | (s[pos + 1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (!continuation(pos + 1) || !continuation(pos + 2)) return 0;
        const unsigned char b1 = s[pos + 1];
        if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
        if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogates
        scalar = (char32_t(b0 & 0x0F) << 12) | (char32_t(b1 & 0x3F) << 6) | (s[pos + 2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (!continuation(pos + 1) || !continuation(pos + 2) || !continuation(pos + 3)) return 0;
        const unsigned char b1 = s[pos + 1];
        if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
        if (b0 == 0xF4 && b1 >= 0x90) return 0;  // beyond U+10FFFF
        scalar = (char32_t(b0 & 0x07) << 18) | (char32_t(b1 & 0x3F) << 12) | (char32_t(s[pos + 2] & 0x3F) << 6) |
                 (s[pos + 3] & 0x3F);
        return 4;
    }
    return 0;
}

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// The code point that ends just before `end`, with its start; false when the bytes there are not well formed.
bool scalarBefore(std::string_view text, std::size_t end, char32_t& scalar, std::size_t& start) {
    std::size_t begin = end - 1;
    std::size_t steps = 0;
    while (begin > 0 && steps < 3 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) {
        --begin;
        ++steps;
    }
    const std::size_t length = decodeWellFormed(text, begin, scalar);
    if (length == 0 || begin + length != end) return false;
    start = begin;
    return true;
}

}  // namespace

char32_t decodeScalar(std::string_view text, std::size_t& pos) {
    char32_t scalar = 0;
    const std::size_t length = decodeWellFormed(text, pos, scalar);
    if (length == 0) {
        pos += 1;
        return replacementCharacter;
    }
    pos += length;
    return scalar;
}

void appendScalar(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isHorizontalSpaceScalar(char32_t c) {
    if (c <= 0x20) return c == 0x20 || c == 0x09;
    switch (c) {
        case 0x00A0:
        case 0x1680:
        case 0x202F:
        case 0x205F:
        case 0x3000:
            return true;
        default:
            return c >= 0x2000 && c <= 0x200A;
    }
}

// White_Space is the tab and the space separators, and the line and paragraph breaks: LF, VT, FF, CR, NEL,
// U+2028 and U+2029.
bool isWhiteSpaceScalar(char32_t c) {
    return isHorizontalSpaceScalar(c) || (c >= 0x0A && c <= 0x0D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

bool isLetterMarkOrNumber(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    if (c > 0x10FFFF) return false;
    const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    return category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_NO;
}

std::size_t characterEnd(std::string_view text, std::size_t pos) {
    const std::size_t n = text.size();
    if (pos >= n) return n;
    // Two ASCII characters in a row always break, except carriage return and line feed.
    if (isAsciiByte(text[pos])) {
        if (pos + 1 == n) return n;
        const char next = text[pos + 1];
        if (isAsciiByte(next)) return (text[pos] == '\r' && next == '\n') ? pos + 2 : pos + 1;
    }
    utf8proc_int32_t state = 0;
    std::size_t p = pos;
    char32_t previous = decodeScalar(text, p);
    while (p < n) {
        std::size_t q = p;
        const char32_t current = decodeScalar(text, q);
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                             static_cast<utf8proc_int32_t>(current), &state)) {
            return p;
        }
        previous = current;
        p = q;
    }
    return n;
}

std::vector<std::string_view> characters(std::string_view text) {
    std::vector<std::string_view> result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = characterEnd(text, pos);
        result.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return result;
}

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos = characterEnd(text, pos);
        ++count;
    }
    return count;
}

bool isWhiteSpaceCharacter(std::string_view character) {
    if (character.empty()) return false;
    std::size_t pos = 0;
    return isWhiteSpaceScalar(decodeScalar(character, pos));
}

bool isCharacterBoundary(std::string_view text, std::size_t pos) {
    if (pos == 0 || pos >= text.size()) return true;
    // Between two ASCII characters there is always a boundary, except inside a carriage return and line feed.
    if (isAsciiByte(text[pos - 1]) && isAsciiByte(text[pos])) return !(text[pos - 1] == '\r' && text[pos] == '\n');
    std::size_t p = 0;
    while (p < pos) p = characterEnd(text, p);
    return p == pos;
}

bool beginsWithCharacter(std::string_view text, char c) {
    return !text.empty() && text[0] == c && characterEnd(text, 0) == 1;
}

std::size_t findCharacters(std::string_view text, std::string_view needle) {
    std::size_t found = text.find(needle);
    if (found == std::string_view::npos || needle.empty()) return found;
    if (isAscii(text)) {
        // Every place is a boundary but the middle of a carriage return and a line feed.
        while (found != std::string_view::npos &&
               !(isCharacterBoundary(text, found) && isCharacterBoundary(text, found + needle.size()))) {
            found = text.find(needle, found + 1);
        }
        return found;
    }
    // The boundaries are walked once from the start; a match counts when it begins on one and its characters end
    // exactly where it ends.
    std::size_t boundary = 0;
    while (found != std::string_view::npos) {
        while (boundary < found) boundary = characterEnd(text, boundary);
        if (boundary == found) {
            std::size_t end = found;
            while (end < found + needle.size()) end = characterEnd(text, end);
            if (end == found + needle.size()) return found;
        }
        found = text.find(needle, found + 1);
    }
    return found;
}

void splitAtCharacter(std::string_view text, char separator, std::vector<std::string_view>& parts) {
    parts.clear();
    std::size_t start = 0;
    if (isAscii(text) && separator != '\r' && separator != '\n') {
        // Every ASCII character but a carriage return before a line feed stands alone.
        for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, at + 1)) {
            parts.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    } else {
        for (std::size_t pos = 0; pos < text.size();) {
            const std::size_t end = characterEnd(text, pos);
            if (end == pos + 1 && text[pos] == separator) {
                parts.push_back(text.substr(start, pos - start));
                start = end;
            }
            pos = end;
        }
    }
    parts.push_back(text.substr(start));
}

bool beginsWithCharacters(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix && isCharacterBoundary(text, prefix.size());
}

std::string_view trimHorizontal(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        const char b = text[begin];
        if (b == ' ' || b == '\t') {
            ++begin;
            continue;
        }
        if (isAsciiByte(b)) break;
        char32_t scalar = 0;
        const std::size_t length = decodeWellFormed(text, begin, scalar);
        if (length == 0 || !isHorizontalSpaceScalar(scalar)) break;
        begin += length;
    }
    while (end > begin) {
        const char b = text[end - 1];
        if (b == ' ' || b == '\t') {
            --end;
            continue;
        }
        if (isAsciiByte(b)) break;
        char32_t scalar = 0;
        std::size_t start = 0;
        if (!scalarBefore(text, end, scalar, start) || start < begin || !isHorizontalSpaceScalar(scalar)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string lowercased(std::string_view text) {
    if (isAscii(text)) {
        std::string result(text);
        for (char& c : result) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        }
        return result;
    }
    std::string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        const char b = text[pos];
        if (isAsciiByte(b)) {
            result.push_back((b >= 'A' && b <= 'Z') ? static_cast<char>(b + ('a' - 'A')) : b);
            ++pos;
            continue;
        }
        char32_t scalar = 0;
        const std::size_t length = decodeWellFormed(text, pos, scalar);
        if (length == 0) {
            result.push_back(b);  // not UTF-8: kept as it is
            ++pos;
            continue;
        }
        if (scalar == 0x0130) {
            result += "i\xCC\x87";  // the one unconditional full mapping that differs from the simple one
        } else {
            appendScalar(result, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(scalar))));
        }
        pos += length;
    }
    return result;
}

std::string nfc(std::string_view text) {
    if (isAscii(text)) return std::string(text);
    // Canonical decomposition, code point by code point.
    std::vector<utf8proc_int32_t> scalars;
    scalars.reserve(text.size() + 1);
    utf8proc_int32_t decomposed[16];
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t scalar = 0;
        const std::size_t length = decodeWellFormed(text, pos, scalar);
        if (length == 0) return std::string(text);  // not UTF-8
        pos += length;
        int boundClass = 0;
        const utf8proc_ssize_t count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(scalar), decomposed, 16,
                                                               UTF8PROC_DECOMPOSE, &boundClass);
        if (count < 0 || count > 16) return std::string(text);  // no canonical decomposition is that long
        scalars.insert(scalars.end(), decomposed, decomposed + count);
    }
    // Canonical order: each run of combining marks sorted by combining class, keeping the order within a class.
    // (A stable sort, where utf8proc's own ordering swaps neighbours one step at a time, which takes quadratic time
    // on a long run of marks.)
    const auto combiningClass = [](utf8proc_int32_t scalar) { return utf8proc_get_property(scalar)->combining_class; };
    for (std::size_t i = 0; i < scalars.size();) {
        if (combiningClass(scalars[i]) == 0) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < scalars.size() && combiningClass(scalars[end]) != 0) ++end;
        std::stable_sort(scalars.begin() + static_cast<std::ptrdiff_t>(i), scalars.begin() + static_cast<std::ptrdiff_t>(end),
                         [&](utf8proc_int32_t a, utf8proc_int32_t b) { return combiningClass(a) < combiningClass(b); });
        i = end;
    }
    // Canonical composition, then UTF-8, both in place (the encoding ends with a NUL, for which room was kept).
    const auto count = static_cast<utf8proc_ssize_t>(scalars.size());
    scalars.push_back(0);
    const utf8proc_ssize_t bytes =
        utf8proc_reencode(scalars.data(), count, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (bytes < 0) return std::string(text);
    return std::string(reinterpret_cast<const char*>(scalars.data()), static_cast<std::size_t>(bytes));
}

bool canonicallyEqual(std::string_view a, std::string_view b) {
    if (a == b) return true;
    if (isAscii(a) && isAscii(b)) return false;
    return nfc(a) == nfc(b);
}

namespace {

// Plain decimals ("12", "-0.5", "+.25") with at most 15 significant digits and 22 fraction digits: the digits make
// an integer that a double holds exactly, and one division by an exact power of ten rounds correctly, so the result
// is the C reader's. None for every other word, which the C reader then reads.
std::optional<double> readPlainDecimal(std::string_view word) {
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    bool negative = false;
    if (word[0] == '-' || word[0] == '+') {
        negative = word[0] == '-';
        i = 1;
    }
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t fractionDigits = 0;
    bool point = false;
    for (; i < word.size(); ++i) {
        const char c = word[i];
        if (c >= '0' && c <= '9') {
            if (mantissa != 0 || c != '0') ++digits;  // leading zeros are not significant
            if (digits > 15) return std::nullopt;
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            if (point) ++fractionDigits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    const std::size_t written = word.size() - (word[0] == '-' || word[0] == '+' ? 1 : 0) - (point ? 1 : 0);
    if (written == 0 || fractionDigits > 22) return std::nullopt;
    double value = static_cast<double>(mantissa);
    if (fractionDigits > 0) value /= powersOfTen[fractionDigits];
    return negative ? -value : value;
}

}  // namespace

std::optional<double> readNumber(std::string_view word) {
    if (word.empty()) return std::nullopt;
    if (const auto plain = readPlainDecimal(word)) return plain;
    if (word.find('\0') != std::string_view::npos) return std::nullopt;
    std::size_t pos = 0;
    if (isWhiteSpaceScalar(decodeScalar(word, pos))) return std::nullopt;
    char buffer[64];
    std::string heap;
    const char* start = nullptr;
    if (word.size() < sizeof buffer) {
        std::memcpy(buffer, word.data(), word.size());
        buffer[word.size()] = '\0';
        start = buffer;
    } else {
        heap.assign(word);
        start = heap.c_str();
    }
    char* end = nullptr;
    const double value = strtod_l(start, &end, cLocale());
    if (end != start + word.size()) return std::nullopt;
    return value;
}

std::string doubleDescription(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

    char buffer[64];
    const auto converted = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, converted.ptr);
    if (std::fabs(value) < 1e-4 || std::fabs(value) > 0x1p53) return scientific;

    // Plain decimals from the shortest digits "d.ddde±x".
    const bool negative = scientific[0] == '-';
    const std::size_t mantissaStart = negative ? 1 : 0;
    const std::size_t ePos = scientific.find('e');
    std::string digits;
    for (std::size_t i = mantissaStart; i < ePos; ++i) {
        if (scientific[i] != '.') digits.push_back(scientific[i]);
    }
    const int exponent = std::atoi(scientific.c_str() + ePos + 1);
    std::string result = negative ? "-" : "";
    if (exponent >= 0) {
        const auto integerDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= integerDigits) {
            result += digits;
            result.append(integerDigits - digits.size(), '0');
            result += ".0";
        } else {
            result += digits.substr(0, integerDigits);
            result += '.';
            result += digits.substr(integerDigits);
        }
    } else {
        result += "0.";
        result.append(static_cast<std::size_t>(-exponent - 1), '0');
        result += digits;
    }
    return result;
}

std::string fremoNumber(double value) {
    if (const auto whole = wholeInt64(value)) return std::to_string(*whole);
    return doubleDescription(value);
}

std::optional<std::int64_t> wholeInt64(double value) {
    if (!(value >= -0x1p63 && value < 0x1p63)) return std::nullopt;  // also refuses not-a-number
    if (std::trunc(value) != value) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> truncatedInt64(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return wholeInt64(std::trunc(value));
}

std::optional<std::int64_t> roundedInt64(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    return wholeInt64(std::round(value));
}

namespace {

template <class Word>
std::string joinedWords(const Word* words, std::size_t count) {
    std::size_t size = count > 0 ? count - 1 : 0;
    for (std::size_t i = 0; i < count; ++i) size += words[i].size();
    std::string result;
    result.reserve(size);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) result.push_back(' ');
        result += words[i];
    }
    return result;
}

}  // namespace

std::string joined(const std::string* words, std::size_t count) { return joinedWords(words, count); }

std::string joined(const std::string_view* words, std::size_t count) { return joinedWords(words, count); }

std::string joined(const std::vector<std::string>& words, std::size_t from) {
    return joined(words, from, words.size());
}

std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
    if (to > words.size()) to = words.size();
    return from < to ? joined(words.data() + from, to - from) : std::string();
}

}  // namespace fremo::text
