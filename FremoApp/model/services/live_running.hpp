// The live side of runs and pick sessions: the adapters' ports and the core runner.
#pragma once

#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

// The live ports, launcher first (making it puts back what an earlier launch left changed).
class LivePortsFactory final : public PortsFactory {
public:
    RunnerPorts make(std::shared_ptr<StopSignal> stop) override;
    Appearance currentSystemAppearance() override;
};

// The core runner.
class LiveRunEngine final : public RunEngine {
public:
    RunReport run(const FremoFile& file, const RunOptions& options, const RunnerPorts& ports,
                  RunnerLog& log) override;
    PickSession pickLabels(const FremoFile& file, const RunnerPorts& ports) override;
    PickSession launchForSizing(const FremoFile& file, const RunnerPorts& ports) override;
    AreaPick pickArea(const FremoFile& file, const std::string& shot, const RunnerPorts& ports) override;
};

}  // namespace fremo::app
