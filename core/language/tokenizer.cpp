#include "core/language/tokenizer.hpp"

#include "core/language/text.hpp"

#include <algorithm>


namespace fremo {

namespace {

bool isAsciiWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Byte classes for the runs of plain ASCII characters: outside quotes anything but white space, quotes and the
// note sign; inside quotes anything but quotes and backslashes.
struct PlainBytes {
    bool outside[256] = {};
    bool inside[256] = {};
    bool space[256] = {};  // ASCII white space
    constexpr PlainBytes() {
        for (int b = 0; b < 0x80; ++b) {
            const char c = static_cast<char>(b);
            space[b] = c == ' ' || (c >= '\t' && c <= '\r');
            outside[b] = !(space[b] || c == '"' || c == '#');
            inside[b] = c != '"' && c != '\\';
        }
    }
};
constexpr PlainBytes plainBytes;

// True when the byte at `i` is a character of its own: an ASCII byte that no combining mark follows. When the byte
// after it is ASCII too, that is known without decoding. (A carriage return and a line feed form one character, but
// one that reads like the two: white space outside quotes, text inside them.)
bool standsAlone(std::string_view line, std::size_t i) {
    if (!text::isAsciiByte(line[i])) return false;
    return i + 1 == line.size() || text::isAsciiByte(line[i + 1]) || text::characterEnd(line, i) == i + 1;
}

// The end of the run of plain bytes that starts at `pos` (whose byte is a character of its own). The last byte of
// the run is left out when a longer character follows it, since it may begin that character.
std::size_t plainRunEnd(const char* data, std::size_t pos, std::size_t n, const bool (&plain)[256]) {
    std::size_t end = pos + 1;
    while (end < n && plain[static_cast<unsigned char>(data[end])]) ++end;
    if (end < n && !text::isAsciiByte(data[end]) && end - 1 > pos) --end;
    return end;
}

// Collects the words of one line as views. A word stays a view into the line while its bytes are one stretch of the
// line; once a word has to be put together (a quoted part joined to the text around it, an escaped quote), it is
// copied into `pieced` and grows there. Every byte of the line goes into at most one word, so `pieced` never needs
// more room than the line: reserving that much up front keeps the views into it valid while the line is read.
class WordViews {
public:
    WordViews(std::string_view line, std::vector<std::string_view>& words, std::string& pieced)
        : words(words), pieced(pieced) {
        words.clear();
        pieced.clear();
        pieced.reserve(line.size());
    }

    // A new, empty word.
    void start() {
        words.emplace_back();
        inPieced = false;
    }

    // Appends the `n` bytes at `bytes` (which lie in the line) to the current word.
    void append(const char* bytes, std::size_t n) {
        if (n == 0) return;
        std::string_view& word = words.back();
        if (!inPieced && (word.empty() || word.data() + word.size() == bytes)) {
            // The first bytes of the word, or the next bytes of the same stretch of the line.
            word = std::string_view(word.empty() ? bytes : word.data(), word.size() + n);
        } else {
            piece(bytes, n);
        }
    }

private:
    // Appends to a word that lies in `pieced`, or moves the word there first. Out of line: most words are one stretch
    // of their line, and the small `append` is then inlined into the tokenizer's loops.
    [[gnu::noinline]] void piece(const char* bytes, std::size_t n) {
        std::string_view& word = words.back();
        if (!inPieced) {
            const std::size_t at = pieced.size();
            pieced.append(word);
            word = std::string_view(pieced.data() + at, word.size());
            inPieced = true;
        }
        pieced.append(bytes, n);
        word = std::string_view(word.data(), word.size() + n);
    }

    std::vector<std::string_view>& words;
    std::string& pieced;
    bool inPieced = false;  // the current word lies in `pieced`
};

// The words of a line that is all ASCII, where every byte is a character of its own. (A carriage return and a line
// feed form one character, but one that reads like the two: white space outside quotes, text inside them.)
bool tokenizeAscii(const char* data, std::size_t n, WordViews& words) {
    std::size_t pos = 0;
    bool unclosed = false;
    while (true) {
        while (pos < n && plainBytes.space[static_cast<unsigned char>(data[pos])]) ++pos;
        if (pos == n || data[pos] == '#') break;
        words.start();
        // A word is a sequence of plain runs and quoted parts, up to white space or a note.
        while (pos < n) {
            if (data[pos] == '"') {
                ++pos;
                while (true) {
                    const std::size_t start = pos;
                    while (pos < n && plainBytes.inside[static_cast<unsigned char>(data[pos])]) ++pos;
                    words.append(data + start, pos - start);
                    if (pos == n) {
                        unclosed = true;
                        break;
                    }
                    if (data[pos] == '"') {
                        ++pos;
                        break;
                    }
                    // A backslash: it escapes a quote that follows, and is itself otherwise.
                    if (pos + 1 < n && data[pos + 1] == '"') {
                        words.append(data + pos + 1, 1);
                        pos += 2;
                    } else {
                        words.append(data + pos, 1);
                        ++pos;
                    }
                }
                if (unclosed) break;
            } else if (plainBytes.outside[static_cast<unsigned char>(data[pos])]) {
                const std::size_t start = pos;
                while (pos < n && plainBytes.outside[static_cast<unsigned char>(data[pos])]) ++pos;
                words.append(data + start, pos - start);
            } else {
                break;  // white space or a note
            }
        }
        if (unclosed) break;
    }
    return unclosed;
}

// The words of any line, character by character where the line is not ASCII.
bool tokenizeCharacters(std::string_view line, WordViews& words) {
    bool inWord = false;
    bool inQuotes = false;
    const std::size_t n = line.size();
    const char* const data = line.data();
    std::size_t pos = 0;
    while (pos < n) {
        if (standsAlone(line, pos)) {
            const char c = data[pos];
            if (inQuotes) {
                if (c == '"') {
                    inQuotes = false;
                    ++pos;
                } else if (c == '\\' && pos + 1 < n && data[pos + 1] == '"' && standsAlone(line, pos + 1)) {
                    words.append(data + pos + 1, 1);  // the escaped quote
                    pos += 2;
                } else {
                    // A run of ordinary characters goes in at once.
                    const std::size_t end = plainRunEnd(data, pos, n, plainBytes.inside);
                    words.append(data + pos, end - pos);
                    pos = end;
                }
                continue;
            }
            if (c == '#') break;
            if (c == '"') {
                if (!inWord) words.start();
                inWord = true;
                inQuotes = true;
                ++pos;
            } else if (isAsciiWhiteSpace(c)) {
                inWord = false;
                ++pos;
            } else {
                const std::size_t end = plainRunEnd(data, pos, n, plainBytes.outside);
                if (!inWord) words.start();
                words.append(data + pos, end - pos);
                inWord = true;
                pos = end;
            }
            continue;
        }
        // A character of more than one byte: never a quote, a note sign or a backslash.
        const std::size_t end = text::characterEnd(line, pos);
        const std::string_view character = line.substr(pos, end - pos);
        if (!inQuotes && text::isWhiteSpaceCharacter(character)) {
            inWord = false;
        } else {
            if (!inWord) words.start();
            words.append(data + pos, end - pos);
            inWord = true;
        }
        pos = end;
    }
    return inQuotes;
}

}  // namespace

bool tokenizeViews(std::string_view line, std::vector<std::string_view>& words, std::string& pieced) {
    WordViews views(line, words, pieced);
    if (text::isAscii(line)) return tokenizeAscii(line.data(), line.size(), views);
    return tokenizeCharacters(line, views);
}

Tokenizer::Tokenizer(std::string_view line) {
    // The views are gathered in buffers kept from call to call (one set per thread), so that a reader that makes a
    // tokenizer for many lines, such as the cutting into sections, allocates only the words.
    thread_local std::vector<std::string_view> views;
    thread_local std::string pieced;
    unclosedQuote = tokenizeViews(line, views, pieced);
    words.assign(views.begin(), views.end());
}

LineLexemes::Range LineLexemes::leadingWord() const {
    if (words.empty()) return {};
    Range word = words.front();
    for (const Range& quote : quoted) {
        if (quote.start >= word.start && quote.start < word.end) word.end = std::min(word.end, quote.start);
    }
    if (openQuote && *openQuote >= word.start && *openQuote < word.end) word.end = std::min(word.end, *openQuote);
    return word;
}

LineLexemes lineLexemes(std::string_view line) {
    LineLexemes out;
    const std::size_t n = line.size();
    const char* const data = line.data();
    bool inWord = false;
    bool inQuotes = false;
    std::size_t quoteStart = 0;
    auto beginWord = [&](std::size_t at) {
        if (inWord) return;
        out.words.push_back({at, at});
        inWord = true;
    };
    auto endWord = [&](std::size_t at) {
        if (!inWord) return;
        out.words.back().end = at;
        inWord = false;
    };
    std::size_t pos = 0;
    while (pos < n) {
        if (standsAlone(line, pos)) {
            const char c = data[pos];
            if (inQuotes) {
                if (c == '"') {
                    inQuotes = false;
                    out.quoted.push_back({quoteStart, pos + 1});
                    ++pos;
                } else if (c == '\\' && pos + 1 < n && data[pos + 1] == '"' && standsAlone(line, pos + 1)) {
                    pos += 2;
                } else {
                    ++pos;
                }
                continue;
            }
            if (c == '#') {
                endWord(pos);
                out.note = LineLexemes::Range{pos, n};
                return out;
            }
            if (c == '"') {
                beginWord(pos);
                inQuotes = true;
                quoteStart = pos;
            } else if (isAsciiWhiteSpace(c)) {
                endWord(pos);
            } else {
                beginWord(pos);
            }
            ++pos;
            continue;
        }
        const std::size_t end = text::characterEnd(line, pos);
        if (!inQuotes && text::isWhiteSpaceCharacter(line.substr(pos, end - pos))) {
            endWord(pos);
        } else {
            beginWord(pos);
        }
        pos = end;
    }
    endWord(n);
    if (inQuotes) out.openQuote = quoteStart;
    return out;
}

void forEachRawLine(std::string_view text, const std::function<void(const RawLine&)>& visitLine,
                    const std::function<void(Diagnostic)>& visitUnclosedQuote) {
    RawLine raw;
    forEachLineWords(
        text,
        [&](const LineWords& line) {
            raw.number = line.number;
            raw.text.assign(line.text);
            raw.words.assign(line.words.begin(), line.words.end());
            visitLine(raw);
        },
        [&](Diagnostic diagnostic) { visitUnclosedQuote(std::move(diagnostic)); });
}

RawLines rawLines(std::string_view text) {
    RawLines result;
    forEachRawLine(
        text, [&](const RawLine& raw) { result.lines.push_back(raw); },
        [&](Diagnostic diagnostic) { result.diagnostics.push_back(std::move(diagnostic)); });
    return result;
}

}  // namespace fremo
