#include "FremoApp/look/palette.hpp"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace fremo::look {

namespace {

QColor rgba(int r, int g, int b, double alpha = 1.0) { return QColor::fromRgbF(r / 255.0, g / 255.0, b / 255.0, alpha); }

}  // namespace

Palette Palette::forAppearance(Appearance appearance) {
    Palette p;
    if (appearance == Appearance::light) {
        p.accent = rgba(0, 122, 255);
        p.red = rgba(255, 59, 48);
        p.green = rgba(40, 167, 69);
        p.blue = rgba(0, 122, 255);
        p.orange = rgba(255, 149, 0);
        p.yellow = rgba(230, 180, 0);
        p.purple = rgba(175, 82, 222);
        p.brown = rgba(162, 132, 94);
        p.indigo = rgba(88, 86, 214);
        p.teal = rgba(48, 176, 199);
        p.label = rgba(0, 0, 0, 0.85);
        p.secondaryLabel = rgba(0, 0, 0, 0.5);
        p.tertiaryLabel = rgba(0, 0, 0, 0.26);
        p.quaternaryLabel = rgba(0, 0, 0, 0.1);
        p.separator = rgba(0, 0, 0, 0.1);
        p.windowBackground = rgba(236, 236, 236);
        p.controlBackground = rgba(255, 255, 255);
        p.textBackground = rgba(255, 255, 255);
        p.quaternaryFill = rgba(0, 0, 0, 0.05);
    } else {
        p.accent = rgba(10, 132, 255);
        p.red = rgba(255, 69, 58);
        p.green = rgba(50, 215, 75);
        p.blue = rgba(10, 132, 255);
        p.orange = rgba(255, 159, 10);
        p.yellow = rgba(255, 214, 10);
        p.purple = rgba(191, 90, 242);
        p.brown = rgba(172, 142, 104);
        p.indigo = rgba(94, 92, 230);
        p.teal = rgba(64, 200, 224);
        p.label = rgba(255, 255, 255, 0.85);
        p.secondaryLabel = rgba(255, 255, 255, 0.55);
        p.tertiaryLabel = rgba(255, 255, 255, 0.25);
        p.quaternaryLabel = rgba(255, 255, 255, 0.1);
        p.separator = rgba(255, 255, 255, 0.1);
        p.windowBackground = rgba(50, 50, 50);
        p.controlBackground = rgba(30, 30, 30);
        p.textBackground = rgba(30, 30, 30);
        // A shade apart from the quaternary label and the separator, as in the light set: a kept colour is known by
        // its role, and roles of one colour in one set must be of one colour in the other.
        p.quaternaryFill = rgba(255, 255, 255, 0.09);
    }
    return p;
}

Appearance currentAppearance() {
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
               ? Appearance::dark
               : Appearance::light;
}

Palette Palette::current() { return forAppearance(currentAppearance()); }

QColor Palette::colour(Role role) const {
    switch (role) {
    case Role::accent: return accent;
    case Role::red: return red;
    case Role::green: return green;
    case Role::blue: return blue;
    case Role::orange: return orange;
    case Role::yellow: return yellow;
    case Role::purple: return purple;
    case Role::brown: return brown;
    case Role::indigo: return indigo;
    case Role::teal: return teal;
    case Role::label: return label;
    case Role::secondaryLabel: return secondaryLabel;
    case Role::tertiaryLabel: return tertiaryLabel;
    case Role::quaternaryLabel: return quaternaryLabel;
    case Role::separator: return separator;
    case Role::windowBackground: return windowBackground;
    case Role::controlBackground: return controlBackground;
    case Role::textBackground: return textBackground;
    case Role::quaternaryFill: return quaternaryFill;
    }
    return label;
}

std::optional<Role> Palette::roleOf(const QColor& wanted) const {
    for (int role = 0; role <= static_cast<int>(Role::quaternaryFill); ++role)
        if (colour(static_cast<Role>(role)) == wanted) return static_cast<Role>(role);
    return std::nullopt;
}

QColor withOpacity(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(std::clamp(colour.alphaF() * opacity, 0.0, 1.0)));
    return colour;
}

}  // namespace fremo::look
