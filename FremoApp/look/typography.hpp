// The type scale: every text in the application takes one of these styles, so sizes stay in one place.
// Sizes are in device-independent pixels, the unit every length of the views is given in.
#pragma once

#include <QFont>

#include <optional>

namespace fremo::look {

enum class TextStyle {
    largeTitle,   // 26
    title,        // 22
    title2,       // 17
    title3,       // 15
    headline,     // 13, bold
    body,         // 13
    callout,      // 12
    subheadline,  // 11
    footnote,     // 10
    caption,      // 10
    caption2,     // 10, slightly lighter in use (secondary colour)
};

// The pixel size of a style.
int pixelSize(TextStyle style);

struct FontOptions {
    std::optional<QFont::Weight> weight;  // none: the style's own weight
    bool monospaced = false;
};

QFont font(TextStyle style, FontOptions options = {});

// A font of a given size in pixels, for the few places that are not on the scale (the welcome title).
QFont fontOfSize(double pixels, QFont::Weight weight = QFont::Normal, bool monospaced = false);

}  // namespace fremo::look
