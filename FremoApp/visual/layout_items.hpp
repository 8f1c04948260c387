// What the editors' own layouts (the wrapping row, the step card's row, the setup card's titled row) ask of an item
// they place.
#pragma once

#include <QLayoutItem>

#include <algorithm>

namespace fremo::app::visual {

// The item's preferred width within its least and its greatest.
inline int preferredWidth(const QLayoutItem& item) {
    const int least = item.minimumSize().width();
    return std::clamp(item.sizeHint().width(), least, std::max(least, item.maximumSize().width()));
}

// The item's height at a width: what it needs there where its height follows its width, else its preferred height.
inline int heightAt(const QLayoutItem& item, int width) {
    return item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
}

}  // namespace fremo::app::visual
