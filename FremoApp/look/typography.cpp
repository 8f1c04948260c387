#include "FremoApp/look/typography.hpp"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

namespace fremo::look {

int pixelSize(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::subheadline: return 11;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
    }
    return 13;
}

QFont fontOfSize(double pixels, QFont::Weight weight, bool monospaced) {
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    f.setWeight(weight);
    return f;
}

QFont font(TextStyle style, FontOptions options) {
    const QFont::Weight ownWeight = style == TextStyle::headline ? QFont::Bold : QFont::Normal;
    QFont f = fontOfSize(pixelSize(style), options.weight.value_or(ownWeight), options.monospaced);
    return f;
}

}  // namespace fremo::look
