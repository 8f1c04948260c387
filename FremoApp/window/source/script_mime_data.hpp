// What a selection of the source editor gives out to the clipboard and to a drag, and the text the editor takes in
// from what a paste or a drop offers.
//
// A selection gives out the script's text. To other programs it is plain text with each line end a line feed, as a
// plain text editor gives it. To Fremo itself it is also the script's text byte for byte, in a format of Fremo's own
// that names the script it came from and says which line end was that script's own end then. Pasted back into the same
// script it goes in byte for byte, whatever that script's own end has become since. Pasted into another script whose
// own end is another, the line ends that were the first script's own take the second's, and every other separator (a
// lone carriage return, a CRLF in a script of line feeds, a paragraph separator, a frame mark) stays as it was.
//
// The editor takes in nothing but plain text: Fremo's own text; else the plain text of the data (text/plain in any
// of its charsets, or the addresses of a list of URLs, one a line, as Qt reads such data as text); else the text of
// markdown, which is plain text as written. Nothing else goes in (HTML alone, pictures, empty data): only a rich-text
// reading makes text of it, and such a reading writes characters of its own (frame marks for a table's cells). Data
// that gives no text at all changes nothing, a selection included.
#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include "FremoApp/window/source/source_bridge.hpp"

class QMimeData;

namespace fremo::app {

namespace ScriptMimeData {

// Fremo's own format: its name, and what a selection of a script gives out in it.
inline constexpr char type[] = "application/x-fremo-script-text";
struct Own {
    QString script;  // the script it came from, as the editor names it (never empty)
    QString text;
    SourceBridge::LineEnd ownEnd = SourceBridge::LineEnd::lineFeed;  // that script's own line end
};

// The data a selection of the script named `script`, whose own line end is `ownEnd`, gives out.
QMimeData* make(QStringView text, SourceBridge::LineEnd ownEnd, const QString& script);

// Fremo's own text in the data, when the data holds it in Fremo's own format, exactly as make() writes it.
std::optional<Own> own(const QMimeData& data);

// The text of data that does not hold Fremo's own: its plain text, or the text of its markdown; empty when it has
// neither.
QString plainText(const QMimeData& data);

}  // namespace ScriptMimeData

}  // namespace fremo::app
