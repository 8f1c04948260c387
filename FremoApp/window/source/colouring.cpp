#include "FremoApp/window/source/colouring.hpp"

#include <QByteArray>

#include "core/language/tokenizer.hpp"

namespace fremo::app {

namespace {

// UTF-16 position of each UTF-8 byte offset of a line that is not all ASCII.
std::vector<int> utf16Positions(const QByteArray& utf8) {
    std::vector<int> positions(static_cast<std::size_t>(utf8.size()) + 1, 0);
    int units = 0;
    qsizetype i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        for (int k = 0; k < length && i + k <= utf8.size(); ++k) positions[static_cast<std::size_t>(i + k)] = units;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    positions[static_cast<std::size_t>(utf8.size())] = units;
    return positions;
}

}  // namespace

void appendLineColours(QStringView line, int offset, std::vector<ColourRange>& out) {
    if (line.isEmpty()) return;
    const QByteArray utf8 = line.toUtf8();
    const LineLexemes lexemes = lineLexemes(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    const bool ascii = utf8.size() == line.size();
    std::vector<int> positions;
    if (!ascii) positions = utf16Positions(utf8);
    auto at = [&](std::size_t byte) { return ascii ? static_cast<int>(byte) : positions[byte]; };
    auto add = [&](LineLexemes::Range range, ColourRole role) {
        const int start = at(range.start);
        const int end = at(range.end);
        if (end > start) out.push_back({offset + start, end - start, role});
    };
    for (const LineLexemes::Range& quote : lexemes.quoted) add(quote, ColourRole::quoted);
    if (lexemes.note) add(*lexemes.note, ColourRole::note);
    add(lexemes.leadingWord(), ColourRole::firstWord);
}

std::vector<ColourRange> colours(const QString& text) {
    std::vector<ColourRange> out;
    const QChar* data = text.constData();
    const int n = static_cast<int>(text.size());
    int start = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n) {
            const char16_t c = data[i].unicode();
            if (c != u'\n' && c != u'\r' && c != u'\u2029') continue;
        }
        appendLineColours(QStringView(data + start, i - start), start, out);
        if (i < n && data[i] == u'\r' && i + 1 < n && data[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    return out;
}

QColor colourOf(ColourRole role, const look::Palette& palette) {
    switch (role) {
    case ColourRole::firstWord: return palette.purple;
    case ColourRole::quoted: return palette.brown;
    case ColourRole::note: return palette.secondaryLabel;
    }
    return palette.label;
}

SourceHighlighter::SourceHighlighter(QTextDocument* document, const look::Palette& palette)
    : QSyntaxHighlighter(document) {
    takeColours(palette);
}

void SourceHighlighter::setPalette(const look::Palette& palette) {
    takeColours(palette);
    rehighlight();
}

void SourceHighlighter::takeColours(const look::Palette& palette) {
    for (ColourRole role : {ColourRole::firstWord, ColourRole::quoted, ColourRole::note}) {
        formats_[static_cast<int>(role)].setForeground(colourOf(role, palette));
    }
}

void SourceHighlighter::highlightBlock(const QString& text) {
    ranges_.clear();
    appendLineColours(text, 0, ranges_);
    for (const ColourRange& range : ranges_) {
        setFormat(range.start, range.length, formats_[static_cast<int>(range.role)]);
    }
}

}  // namespace fremo::app
