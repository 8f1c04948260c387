// The wheel scrolls the page. A drop-down, a spin box or a slider on a page that scrolls takes the wheel only once the
// user has given it the keyboard focus (a click or Tab), as the desktop's own settings pages do: turned over one that
// has no focus, the wheel scrolls the page under it and changes nothing, so that scrolling through a page never
// changes a setting on the way. The wheel itself gives such a field no focus, wherever it is.
#pragma once

class QApplication;

namespace fremo::look {

// Gives every such field of every window of the application this behaviour: the fields there already and those made
// later. Once is enough; installing it again changes nothing.
void letTheWheelScrollPages(QApplication& application);

}  // namespace fremo::look
