// Reading a text of UTF-16 units by code points: a surrogate pair read whole, a lone surrogate as it is.
#pragma once

#include <QChar>
#include <QStringView>

namespace fremo::app {

// The code point that begins at `at`.
inline char32_t codePointAt(QStringView text, qsizetype at) {
    if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[at], text[at + 1]);
    return text[at].unicode();
}

// Where the code point that ends at `at` begins.
inline qsizetype codePointBefore(QStringView text, qsizetype at) {
    if (at >= 2 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate()) return at - 2;
    return at - 1;
}

// A code point of a script of its own (not one of the characters every script shares, such as spaces, digits,
// punctuation, box drawing and emoji, nor a mark that takes the script of its base).
inline bool hasScript(char32_t c) { return QChar::script(c) > QChar::Script_Common; }

// A code point that gives its script to the characters of no script of their own around it, as the text layout divides
// a line into runs of one script: one of a script of its own that is no mark. A mark, whatever its script, takes the
// script of the letter it follows, but at the start of a text, where no letter came before, any code point of a script
// of its own gives its script.
inline bool givesScript(char32_t c) { return hasScript(c) && !QChar::isMark(c); }

}  // namespace fremo::app
