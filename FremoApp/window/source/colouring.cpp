#include "FremoApp/window/source/colouring.hpp"

namespace fremo::app {

namespace {

constexpr char16_t space = u' ';
constexpr char16_t tab = u'\t';
constexpr char16_t quote = u'"';
constexpr char16_t hash = u'#';
constexpr char16_t backslash = u'\\';

bool endsLine(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

}  // namespace

void appendLineColours(QStringView line, int offset, std::vector<ColourRange>& out) {
    const QChar* units = line.data();
    const int n = static_cast<int>(line.size());
    int start = 0;
    while (start < n && (units[start] == space || units[start] == tab)) ++start;
    if (start == n) return;

    // One pass: quotes close where an unescaped double quote stands, a "#" outside a quote is a note to the end
    // of the line. The first word ends at the first space, double quote or "#", all of which come before any
    // quote can open, so the same pass finds it.
    int wordEnd = -1;
    int opened = -1;  // where the open quote began, or -1 outside a quote
    for (int i = start; i < n; ++i) {
        const char16_t c = units[i].unicode();
        if (opened >= 0) {
            if (c == quote && units[i - 1] != backslash) {
                out.push_back({offset + opened, i + 1 - opened, ColourRole::quoted});
                opened = -1;
            }
            continue;
        }
        if (wordEnd < 0 && (c == space || c == quote || c == hash)) wordEnd = i;
        if (c == quote) {
            opened = i;
        } else if (c == hash) {
            out.push_back({offset + i, n - i, ColourRole::note});
            break;
        }
    }
    if (wordEnd < 0) wordEnd = n;
    if (wordEnd > start) out.push_back({offset + start, wordEnd - start, ColourRole::firstWord});
}

void appendColours(QStringView text, int offset, std::vector<ColourRange>& out) {
    const QChar* data = text.data();
    const int n = static_cast<int>(text.size());
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        if (!endsLine(c)) continue;
        appendLineColours(QStringView(data + start, i - start), offset + start, out);
        if (c == u'\r' && i + 1 < n && data[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    appendLineColours(QStringView(data + start, n - start), offset + start, out);
}

std::vector<ColourRange> colours(const QString& text) {
    std::vector<ColourRange> out;
    appendColours(text, 0, out);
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

}  // namespace fremo::app
