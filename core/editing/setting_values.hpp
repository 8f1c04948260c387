#pragma once
// The settings a script gives either to the whole project (in its setup) or to one shot, as the editors hold them:
// the setup editor's `SetupSetting` and the shot editor's `EditableStep` share these values.

#include <optional>
#include <string>
#include <vector>

#include "core/language/model.hpp"

namespace fremo::setting {

struct Appearance {
    std::vector<fremo::Appearance> appearances;
    bool operator==(const Appearance&) const = default;
};
struct Desktop {
    fremo::Desktop desktop = fremo::Desktop::asIs;
    bool operator==(const Desktop&) const = default;
};
struct Background {
    std::optional<std::string> path;  // as written; none for "background none"
    bool operator==(const Background&) const = default;
};
struct Place {
    Placement placement;
    bool operator==(const Place&) const = default;
};
struct Shadow {
    bool enabled = true;
    bool operator==(const Shadow&) const = default;
};
struct Restart {
    bool enabled = true;
    bool operator==(const Restart&) const = default;
};

}  // namespace fremo::setting
