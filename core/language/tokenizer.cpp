#include "core/language/tokenizer.hpp"

#include "core/language/text.hpp"

#include <algorithm>

namespace fremo {

namespace {

bool isAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

Tokenizer::Tokenizer(std::string_view line) {
    std::string current;
    bool inWord = false;
    bool inQuotes = false;
    const std::size_t n = line.size();
    const char* const data = line.data();
    // True when the byte at `i` is a character of its own: ASCII, and not the start of a longer character.
    auto single = [&](std::size_t i) {
        return isAsciiByte(data[i]) && (i + 1 == n || (isAsciiByte(data[i + 1]) && !(data[i] == '\r' && data[i + 1] == '\n')));
    };
    // True when the byte at `i` is a character of its own, however long the character after it is.
    auto alone = [&](std::size_t i) { return single(i) || (isAsciiByte(data[i]) && text::characterEnd(line, i) == i + 1); };
    std::size_t pos = 0;
    while (pos < n) {
        if (alone(pos)) {
            const char c = data[pos];
            if (inQuotes) {
                if (c == '"') {
                    inQuotes = false;
                    ++pos;
                } else if (c == '\\' && pos + 1 < n && data[pos + 1] == '"' && alone(pos + 1)) {
                    current.push_back('"');
                    pos += 2;
                } else {
                    // A run of ordinary characters goes in at once.
                    std::size_t end = pos + 1;
                    while (end < n && single(end) && data[end] != '"' && data[end] != '\\') ++end;
                    current.append(data + pos, end - pos);
                    pos = end;
                }
                continue;
            }
            if (c == '#') break;
            if (c == '"') {
                inWord = true;
                inQuotes = true;
                ++pos;
            } else if (isAsciiWhiteSpace(c)) {
                if (inWord) {
                    words.push_back(std::move(current));
                    current.clear();
                    inWord = false;
                }
                ++pos;
            } else {
                std::size_t end = pos + 1;
                while (end < n && single(end) && data[end] != '"' && data[end] != '#' && !isAsciiWhiteSpace(data[end])) {
                    ++end;
                }
                current.append(data + pos, end - pos);
                inWord = true;
                pos = end;
            }
            continue;
        }
        // A character of more than one byte: never a quote, a note sign or a backslash.
        const std::size_t end = text::characterEnd(line, pos);
        const std::string_view character = line.substr(pos, end - pos);
        if (!inQuotes && text::isWhiteSpaceCharacter(character)) {
            if (inWord) {
                words.push_back(std::move(current));
                current.clear();
                inWord = false;
            }
        } else {
            current.append(character);
            if (!inQuotes) inWord = true;
        }
        pos = end;
    }
    unclosedQuote = inQuotes;
    if (inWord) words.push_back(std::move(current));
}

RawLines rawLines(std::string_view text) {
    RawLines result;
    result.lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    forEachLine(text, [&](std::int64_t number, std::string_view line) {
        const std::string_view trimmed = text::trimHorizontal(line);
        if (trimmed.empty() || text::beginsWithCharacter(trimmed, '#')) return;
        Tokenizer tokenizer(line);
        if (tokenizer.unclosedQuote) {
            result.diagnostics.emplace_back(number, "quote is never closed", std::string(trimmed));
            return;
        }
        if (tokenizer.words.empty()) return;
        result.lines.push_back(RawLine{number, std::string(trimmed), std::move(tokenizer.words)});
    });
    return result;
}

}  // namespace fremo
