#include "core/editing/snippet_placement.hpp"

#include <algorithm>
#include <vector>

namespace fremo::SnippetPlacement {
namespace {

// The text as UTF-16 code units. The editor hands over valid UTF-8; a stray byte counts as one replacement
// character, as the editor's own decoder would show it.
std::u16string utf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else {
            std::size_t need = 0;
            char32_t min = 0;
            if (b >= 0xC2 && b <= 0xDF) { need = 1; cp = b & 0x1F; min = 0x80; }
            else if (b >= 0xE0 && b <= 0xEF) { need = 2; cp = b & 0x0F; min = 0x800; }
            else if (b >= 0xF0 && b <= 0xF4) { need = 3; cp = b & 0x07; min = 0x10000; }
            bool ok = need > 0 && i + need < n;
            for (std::size_t k = 1; ok && k <= need; ++k) {
                const unsigned char c = static_cast<unsigned char>(text[i + k]);
                if ((c & 0xC0) != 0x80) ok = false;
                cp = (cp << 6) | (c & 0x3F);
            }
            if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
            if (ok) {
                len = need + 1;
            } else {
                cp = 0xFFFD;
                len = 1;
            }
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

bool isLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

bool isBlank(const std::u16string& text, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (text[i] != u' ' && text[i] != u'\t') return false;
    }
    return true;
}

}  // namespace

Plan plan(const std::string& snippet, const std::string& text, TextRange selection) {
    const std::u16string units = utf16(text);
    const std::int64_t size = static_cast<std::int64_t>(units.size());
    const std::int64_t location = std::clamp<std::int64_t>(selection.location, 0, size);
    if (selection.length > 0) {
        const std::int64_t length = std::min<std::int64_t>(selection.length, size - location);
        if (length > 0) return Plan{TextRange{location, length}, snippet};
    }
    const std::size_t p = static_cast<std::size_t>(location);

    // The line holding p: a CR LF pair is one terminator, so a caret between its two halves stands on the line
    // that the pair ends.
    std::size_t at = p;
    if (at > 0 && at < units.size() && units[at] == u'\n' && units[at - 1] == u'\r') --at;
    std::size_t start = at;
    while (start > 0 && !isLineTerminator(units[start - 1])) --start;
    std::size_t end = at;
    while (end < units.size() && !isLineTerminator(units[end])) ++end;
    if (end < units.size()) {
        if (units[end] == u'\r' && end + 1 < units.size() && units[end + 1] == u'\n') end += 2;
        else end += 1;
    }
    std::size_t contentEnd = end;
    while (contentEnd > start && (units[contentEnd - 1] == u'\n' || units[contentEnd - 1] == u'\r')) --contentEnd;

    const bool blankBefore = isBlank(units, start, std::max(start, p));
    const bool blankAfter = p >= contentEnd || isBlank(units, p, contentEnd);
    if (blankBefore && blankAfter) return Plan{TextRange{location, 0}, snippet};
    if (blankBefore) return Plan{TextRange{static_cast<std::int64_t>(start), 0}, snippet + "\n"};
    return Plan{TextRange{static_cast<std::int64_t>(contentEnd), 0}, "\n" + snippet};
}

}  // namespace fremo::SnippetPlacement
