// The application's colours, one set for the light and one for the dark appearance. Views ask for a role
// and never mix colours of their own, so both appearances stay readable.
#pragma once

#include <QColor>

#include <optional>

namespace fremo::look {

enum class Appearance { light, dark };

// The palette's colours by name, so that a view can keep the role of a colour and take it again in another
// appearance.
enum class Role {
    accent, red, green, blue, orange, yellow, purple, brown, indigo, teal,
    label, secondaryLabel, tertiaryLabel, quaternaryLabel,
    separator, windowBackground, controlBackground, textBackground,
    quaternaryFill,
};

struct Palette {
    // Tints.
    QColor accent, red, green, blue, orange, yellow, purple, brown, indigo, teal;
    // Text in four levels of emphasis.
    QColor label, secondaryLabel, tertiaryLabel, quaternaryLabel;
    // Lines and surfaces.
    QColor separator, windowBackground, controlBackground, textBackground;
    // The faintest fill, under cards, sections and key caps (use with an opacity, as the views say).
    QColor quaternaryFill;

    static Palette forAppearance(Appearance appearance);
    // The set of the application's current appearance.
    static Palette current();

    QColor colour(Role role) const;
    // The role whose colour in this set is exactly `colour` (roles of the same colour in both appearances, such as
    // accent and blue, answer the first of them); none for a colour of no role.
    std::optional<Role> roleOf(const QColor& colour) const;
};

// Dark when the application's window colour is darker than its text colour.
Appearance currentAppearance();

// A colour with its alpha multiplied by `opacity` (0...1).
QColor withOpacity(QColor colour, double opacity);

}  // namespace fremo::look
