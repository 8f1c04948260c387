// The live putting right of what runs of a Fremo that ended without finishing them left behind: the
// appearance-restore journal, and the launches and temporary folders recorded beside it (adapters/run_leftovers).
#pragma once

#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

class LiveLeftovers final : public Leftovers {
public:
    PutRight putBackAppearance() override;
    PutRight endLaunches() override;

    // Whether another Fremo of this user is running now (not one that has ended and waits to be reaped).
    static bool anotherFremoRunning();
};

}  // namespace fremo::app
