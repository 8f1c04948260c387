#include "core/language/tokenizer.hpp"

#include "core/language/text.hpp"

namespace fremo {

namespace {

bool isAsciiByte(char c) { return static_cast<unsigned char>(c) < 0x80; }

// The end of the character that starts at `pos`; one byte for an ASCII character followed by ASCII.
std::size_t nextCharacterEnd(std::string_view line, std::size_t pos) {
    if (isAsciiByte(line[pos]) && line[pos] != '\r' && (pos + 1 == line.size() || isAsciiByte(line[pos + 1]))) {
        return pos + 1;
    }
    return text::characterEnd(line, pos);
}

bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

Tokenizer::Tokenizer(std::string_view line) {
    std::string current;
    bool inWord = false;
    bool inQuotes = false;
    const std::size_t n = line.size();
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t end = nextCharacterEnd(line, pos);
        const bool single = end == pos + 1;
        const char c = line[pos];
        if (inQuotes) {
            if (single && c == '\\' && end < n && line[end] == '"' && nextCharacterEnd(line, end) == end + 1) {
                current.push_back('"');
                pos = end + 1;
                continue;
            }
            if (single && c == '"') {
                inQuotes = false;
            } else {
                current.append(line.data() + pos, end - pos);
            }
        } else if (single && c == '#') {
            break;
        } else if (single && c == '"') {
            inWord = true;
            inQuotes = true;
        } else if (single ? isAsciiWhiteSpace(c) : text::isWhiteSpaceCharacter(line.substr(pos, end - pos))) {
            if (inWord) {
                words.push_back(std::move(current));
                current.clear();
                inWord = false;
            }
        } else {
            current.append(line.data() + pos, end - pos);
            inWord = true;
        }
        pos = end;
    }
    unclosedQuote = inQuotes;
    if (inWord) words.push_back(std::move(current));
}

RawLines rawLines(std::string_view text) {
    RawLines result;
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
