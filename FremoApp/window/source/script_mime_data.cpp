#include "FremoApp/window/source/script_mime_data.hpp"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace fremo::app::ScriptMimeData {

namespace {

using LineEnd = SourceBridge::LineEnd;

// What Fremo's own format holds, in a data stream: this tag, the script's name, its own line end as its characters,
// then the text, each string as its UTF-16 units, so that every unit comes back as it was.
constexpr char tag[] = "Fremo script text; script, own line end, then text";
constexpr QDataStream::Version streamVersion = QDataStream::Qt_6_0;

// The line ends a script's own end may be.
constexpr LineEnd ownEnds[] = {LineEnd::lineFeed, LineEnd::carriageReturnLineFeed, LineEnd::carriageReturn};

// The script's text as other programs take it: each line end a line feed.
QString withLineFeeds(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        const bool end = c == u'\r' || c == u'\u2029' || c == 0xFDD0 || c == 0xFDD1;
        out.append(end ? QChar(u'\n') : text[i]);
    }
    return out;
}

}  // namespace

QMimeData* make(QStringView text, LineEnd ownEnd, const QString& script) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << QByteArray(tag) << script << SourceBridge::endText(ownEnd) << text.toString();
    auto* data = new QMimeData;
    data->setText(withLineFeeds(text));
    data->setData(QString::fromLatin1(type), bytes);
    return data;
}

std::optional<Own> own(const QMimeData& data) {
    const QString format = QString::fromLatin1(type);
    if (!data.hasFormat(format)) return std::nullopt;
    const QByteArray bytes = data.data(format);
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    QByteArray read;
    QString end;
    Own own;
    in >> read >> own.script >> end >> own.text;
    if (in.status() != QDataStream::Ok || !in.atEnd() || read != tag || own.script.isEmpty()) return std::nullopt;
    for (const LineEnd candidate : ownEnds) {
        if (SourceBridge::endText(candidate) != end) continue;
        own.ownEnd = candidate;
        return own;
    }
    return std::nullopt;
}

QString plainText(const QMimeData& data) {
    if (data.hasText()) return data.text();
    const QString markdown = QStringLiteral("text/markdown");
    if (data.hasFormat(markdown)) return QString::fromUtf8(data.data(markdown));
    return {};
}

}  // namespace fremo::app::ScriptMimeData
