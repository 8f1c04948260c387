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

}  // namespace fremo::app
