#include "FremoApp/window/source/word_steps.hpp"

namespace fremo::app {

namespace {

bool isSpace(QChar c) { return c.isSpace(); }

// The signs a word move stops at: the ASCII punctuation and symbols but the underscore.
bool isSign(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'!' && u <= u'/') || (u >= u':' && u <= u'@') || (u >= u'[' && u <= u'^') || u == u'`' ||
           (u >= u'{' && u <= u'~');
}

bool inWord(QChar c) { return !isSpace(c) && !isSign(c); }

}  // namespace

int WordSteps::step(QStringView line, int offset, bool forward) {
    const int length = static_cast<int>(line.size());
    int at = offset;
    if (forward) {
        if (at < 0 || at >= length) return offset;
        bool (*same)(QChar) = isSign(line[at]) ? isSign : inWord;
        while (at < length && same(line[at])) ++at;
        while (at < length && isSpace(line[at])) ++at;
        return at;
    }
    if (at <= 0 || at > length) return offset;
    while (at > 0 && isSpace(line[at - 1])) --at;
    if (at == 0) return at;
    bool (*same)(QChar) = isSign(line[at - 1]) ? isSign : inWord;
    while (at > 0 && same(line[at - 1])) --at;
    return at;
}

std::optional<int> WordSteps::startOfWord(QStringView line, int offset) {
    const int length = static_cast<int>(line.size());
    if (offset <= 0 || offset > length) return std::nullopt;
    // At the line's end after white space or a sign, the cursor stays; elsewhere it goes back from the next place, so
    // that a place at a word's start stays there.
    if (offset == length && (isSpace(line[offset - 1]) || isSign(line[offset - 1]))) return std::nullopt;
    return step(line, offset < length ? offset + 1 : offset, false);
}

std::optional<int> WordSteps::endOfWord(QStringView line, int offset) {
    const int length = static_cast<int>(line.size());
    if (offset < 0 || offset >= length) return std::nullopt;
    int at = offset;
    if (isSign(line[at])) {
        while (at < length && isSign(line[at])) ++at;
    } else {
        while (at < length && !isSpace(line[at]) && !isSign(line[at])) ++at;
    }
    if (at == offset) return std::nullopt;
    return at;
}

std::pair<int, int> WordSteps::wordAt(QStringView line, int offset) {
    const int start = startOfWord(line, offset).value_or(offset);
    return {start, endOfWord(line, start).value_or(start)};
}

}  // namespace fremo::app
