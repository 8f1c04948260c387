#include "adapters/live_runner_ports.hpp"

#include "adapters/live_app_launcher.hpp"
#include "adapters/live_capturer.hpp"
#include "adapters/live_files.hpp"
#include "adapters/live_image_writer.hpp"
#include "adapters/live_system_appearance.hpp"
#include "adapters/live_ui_driver.hpp"
#include "adapters/live_window_locator.hpp"

namespace fremo {

RunnerPorts liveRunnerPorts(std::shared_ptr<StopSignal> stop) {
    // One statement per port, in the order of the fields: the launcher's journal replay comes before anything else.
    RunnerPorts ports;
    ports.launcher = std::make_shared<LiveAppLauncher>();
    ports.windows = std::make_shared<LiveWindowLocator>();
    ports.ui = std::make_shared<LiveUIDriver>();
    ports.capturer = std::make_shared<LiveCapturer>();
    ports.images = std::make_shared<LiveImageWriter>();
    ports.files = std::make_shared<LiveFileCopying>();
    ports.temp = std::make_shared<LiveTempDirectoryProviding>();
    ports.clock = std::make_shared<LiveClock>();
    // Then the desktop's appearance, if an earlier run died with the desktop switched.
    auto systemAppearance = std::make_shared<LiveSystemAppearance>();
    systemAppearance->replayPendingRestore();
    ports.systemAppearance = systemAppearance;
    ports.stop = std::move(stop);
    return ports;
}

}  // namespace fremo
