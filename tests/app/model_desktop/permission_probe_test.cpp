// The live permission probe on the test desktop, which grants what a desktop can: the accessibility bus is on
// and takes synthetic input, and the display can be captured. The answers hold when asked again, as they are
// while Fremo starts (construction, the window shown, the program becoming active).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "FremoApp/model/services/live_services.hpp"
#include "adapters/live_runner_ports.hpp"
#include "tests/app/model_desktop/desktop_support.hpp"

namespace fremo::app {
namespace {

TEST(LivePermissionProbeOnTheDesktop, GrantsAccessibilityAndCaptureEachTimeItIsAsked) {
    if (auto problem = e2e::desktopProblem()) GTEST_SKIP() << *problem;
    LivePermissionProbe probe;
    for (int time = 0; time < 3; ++time) {
        EXPECT_TRUE(probe.accessibilityTrusted(false)) << time;
        EXPECT_TRUE(probe.screenCaptureAllowed()) << time;
        EXPECT_TRUE(probe.requestScreenCapture()) << time;
    }
}

// A permission check asks nothing of the windows on screen: a launch's window is not told its title bar's
// appearance by it (a picture of the window is), so becoming active never waits for another program's frame.
TEST(LivePermissionProbeOnTheDesktop, AsksNothingOfTheWindows) {
    if (auto problem = e2e::desktopProblem()) GTEST_SKIP() << *problem;
    const RunnerPorts ports = liveRunnerPorts(std::make_shared<StopSignal>());
    QTemporaryDir folder;
    // Without its tray icon, whose small window would be found first.
    const LaunchedProcess demo = ports.launcher->launch(e2e::demoBundle(), {}, {{"DEMO_NO_TRAY", "1"}},
                                                        Appearance::dark, folder.path().toStdString());
    std::optional<WindowInfo> window;
    ASSERT_TRUE(waitFor([&] { return (window = ports.windows->window(demo.pid, std::nullopt)).has_value(); }, 20000));
    OtherClient onlooker;
    const auto id = static_cast<unsigned long>(window->id);
    // On screen in its frame: the window manager has taken it on.
    ASSERT_TRUE(waitFor([&] { return onlooker.text(id, "_NET_FRAME_EXTENTS").has_value(); }, 20000));
    ASSERT_EQ(onlooker.text(id, "_GTK_THEME_VARIANT"), std::nullopt) << "the demo names its own variant";

    LivePermissionProbe probe;
    EXPECT_TRUE(probe.screenCaptureAllowed());
    EXPECT_EQ(onlooker.text(id, "_GTK_THEME_VARIANT"), std::nullopt) << "the check told the window its title bar";

    ports.capturer->captureWindow(window->id);
    EXPECT_EQ(onlooker.text(id, "_GTK_THEME_VARIANT"), "dark") << "a picture of the window tells it";
    ports.launcher->terminate(demo);
}

}  // namespace
}  // namespace fremo::app
