// The pick tools of the editors' pick buttons: each button opens its floating pick panel.
#pragma once

#include <memory>

#include "FremoApp/visual/visual_editors.hpp"

namespace fremo::app::pick {

std::shared_ptr<visual::PickTools> panelPickTools();

}  // namespace fremo::app::pick
