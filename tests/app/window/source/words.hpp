// Text of words for the tests of long lines: words of one to nine letters, a space after each.
#pragma once

#include <QChar>
#include <QString>

namespace fremo::app {

// Words of every length from one to nine letters, spaces between them, `length` units in all.
inline QString words(int length) {
    QString text;
    for (int i = 0; text.size() < length; ++i) text += QString(1 + i % 9, QChar(u'a' + i % 26)) + u' ';
    return text.left(length);
}

}  // namespace fremo::app
