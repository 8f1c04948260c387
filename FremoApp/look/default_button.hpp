// The default button of a screen: the one Return presses.
#pragma once

class QAbstractButton;

namespace fremo::look {

// Gives the button the prominent look and makes it the default of its window: Return (and Enter on the keypad)
// press it while the window is active and the button is shown and enabled, whichever control has the keyboard
// focus. A screen has at most one default button shown at a time.
void makeDefaultButton(QAbstractButton* button);

// True for a button made the default of its window.
bool isDefaultButton(const QAbstractButton* button);

}  // namespace fremo::look
