// The run ports of one run or pick session, built from the live adapters.
#pragma once

#include <memory>

#include "core/runner/ports/ports.hpp"

namespace fremo {

// A fresh set of live ports sharing `stop`. The launcher is made first: making it puts back every application
// preference that an earlier run or pick session changed and did not restore.
RunnerPorts liveRunnerPorts(std::shared_ptr<StopSignal> stop);

}  // namespace fremo
