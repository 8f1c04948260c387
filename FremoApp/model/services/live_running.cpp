#include "FremoApp/model/services/live_running.hpp"

#include "adapters/live_runner_ports.hpp"
#include "adapters/live_system_appearance.hpp"
#include "core/runner/runner.hpp"

namespace fremo::app {

RunnerPorts LivePortsFactory::make(std::shared_ptr<StopSignal> stop) { return liveRunnerPorts(std::move(stop)); }

Appearance LivePortsFactory::currentSystemAppearance() { return LiveSystemAppearance().current(); }

RunReport LiveRunEngine::run(const FremoFile& file, const RunOptions& options, const RunnerPorts& ports,
                             RunnerLog& log) {
    return Runner::run(file, options, ports, log);
}

PickSession LiveRunEngine::pickLabels(const FremoFile& file, const RunnerPorts& ports) {
    return Runner::pickLabels(file, ports);
}

PickSession LiveRunEngine::launchForSizing(const FremoFile& file, const RunnerPorts& ports) {
    return Runner::launchForSizing(file, ports);
}

AreaPick LiveRunEngine::pickArea(const FremoFile& file, const std::string& shot, const RunnerPorts& ports) {
    return Runner::pickArea(file, shot, ports);
}

}  // namespace fremo::app
