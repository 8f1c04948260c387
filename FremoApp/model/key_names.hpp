// Key combinations as this desktop names its keys. Combinations are written and stored the way the menus of the
// Mac write them ("⌥⇧⌘."); whatever shows one to the user shows it in these names instead ("Ctrl+Alt+Shift+.").
#pragma once

#include <QString>

namespace fremo::app {

// The command key is Control here, option Alt and control Super; modifiers come first in the order Ctrl, Alt,
// Shift, Super, and the keys with a symbol of their own get their names (⌫ Backspace, ↩ Return, ⎋ Esc, − -).
// A text that is no such combination comes back as it is.
QString desktopKeyNames(const QString& combination);
// One modifier's name here ("Ctrl" for ⌘); any other character as it is.
QString desktopModifierName(QChar symbol);

}  // namespace fremo::app
