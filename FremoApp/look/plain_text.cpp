#include "FremoApp/look/plain_text.hpp"

#include <QWidget>

namespace fremo::look {

QString visibleControls(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t') shown += QLatin1Char(' ');
        else if (u < 0x20) shown += QChar(char16_t(0x2400 + u));
        else if (u == 0x7F) shown += QChar(char16_t(0x2421));
        else if ((u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029) shown += QChar(QChar::ReplacementCharacter);
        else shown += c;
    }
    return shown;
}

QString bounded(const QString& text, int limit, Qt::TextElideMode mode) {
    if (text.size() <= limit || limit < 1) return text;
    const QString ellipsis(QChar(0x2026));
    const int room = limit - 1;
    // A cut between the two halves of a surrogate pair moves so that the pair stays whole on neither side.
    auto headEnd = [&](qsizetype end) {
        if (end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate()) --end;
        return end;
    };
    auto tailStart = [&](qsizetype start) {
        if (start > 0 && start < text.size() && text.at(start).isLowSurrogate()) ++start;
        return start;
    };
    if (mode == Qt::ElideMiddle) {
        const qsizetype head = headEnd((room + 1) / 2);
        const qsizetype tail = tailStart(text.size() - room / 2);
        return text.left(head) + ellipsis + text.mid(tail);
    }
    if (mode == Qt::ElideLeft) return ellipsis + text.mid(tailStart(text.size() - room));
    return text.left(headEnd(room)) + ellipsis;
}

QString plainLine(const QString& text, int limit, Qt::TextElideMode mode) {
    return visibleControls(bounded(text, limit, mode));
}

QString plainToolTip(const QString& text, int limit) {
    if (text.isEmpty()) return text;
    // Always rich text that says exactly the plain text: escaped, spaces kept as they are.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + plainLine(text, limit).toHtmlEscaped() +
           QStringLiteral("</p>");
}

void setPlainToolTip(QWidget& widget, const QString& text, int limit) {
    widget.setToolTip(plainToolTip(text, limit));
    widget.setAccessibleDescription(plainLine(text, limit));
}

}  // namespace fremo::look
