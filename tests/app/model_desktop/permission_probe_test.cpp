// The live permission probe on the test desktop, which grants what a desktop can: the accessibility bus is on
// and takes synthetic input, and the display can be captured. The answers hold when asked again, as they are
// while Fremo starts (construction, the window shown, the program becoming active).
#include <gtest/gtest.h>

#include "FremoApp/model/services/live_services.hpp"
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

}  // namespace
}  // namespace fremo::app
