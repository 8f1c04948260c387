// The colours of the script's source: the first word of each line, quoted text and notes.
//
// This is a display scanner, not the language's tokenizer: it looks at each line's UTF-16 units one by one and only
// decides colours. A tab does not end the first word, a double quote opens a quote whatever follows it, and a
// backslash escapes a double quote only inside a quote, so a line may be coloured a little differently from how
// the checker splits it.
#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <vector>

#include "FremoApp/look/palette.hpp"

namespace fremo::app {

enum class ColourRole { firstWord, quoted, note };

struct ColourRange {
    int start = 0;   // UTF-16 units from the start of the text (or of the line)
    int length = 0;
    ColourRole role = ColourRole::firstWord;
    bool operator==(const ColourRange&) const = default;
};

// The colours of one line given without its line end, offset by `offset`, appended to `out`: the closed quoted
// parts in the order they close, then the note, then the first word (which may hold tabs) up to its first space,
// double quote or "#".
void appendLineColours(QStringView line, int offset, std::vector<ColourRange>& out);

// The colours of a text, line by line, offset by `offset`, appended to `out`. A line ends at a line feed, a
// carriage return (alone or before a line feed), a next-line character (U+0085), a line separator (U+2028) or a
// paragraph separator (U+2029).
void appendColours(QStringView text, int offset, std::vector<ColourRange>& out);

// The colours of a whole text.
std::vector<ColourRange> colours(const QString& text);

// The colour of a role on the given palette: purple words, brown quotes and notes in the secondary text colour.
QColor colourOf(ColourRole role, const look::Palette& palette);

}  // namespace fremo::app
