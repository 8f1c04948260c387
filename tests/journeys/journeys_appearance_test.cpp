// Fremo's own window in the desktop's appearance, as a native program's: dark from its first frame on a dark
// desktop, light again when the desktop turns light, dark again, all without a restart. Measured from outside as a
// user sees it: the mean luminance of the window's picture on screen.
//
// On the desktop with portals (with-desktop --portals) the settings portal says, following GNOME's colour scheme;
// without portals the desktop's own setting says: the XSETTINGS theme name that the test desktop's settings manager
// publishes, or GNOME's colour scheme where the desktop is GNOME.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "adapters/live_capturer.hpp"
#include "adapters/live_window_locator.hpp"
#include "platform/desktop/xsettings.hpp"
#include "platform/system/desktop_look.hpp"
#include "tests/e2e/e2e_support.hpp"
#include "tests/journeys/journey_support.hpp"

namespace fremo::journeys {
namespace {

using namespace std::chrono_literals;

// Below this the window is dark, above the other light (0 black, 255 white; measured: about 50 dark, 230 light).
constexpr double darkAtMost = 110;
constexpr double lightAtLeast = 170;

// The mean luminance of the process's main window as it shows on screen; none while it has none.
std::optional<double> windowLuminance(pid_t pid) {
    try {
        const auto window = LiveWindowLocator().window(pid, std::nullopt);
        if (!window) return std::nullopt;
        const CapturedImage image = LiveCapturer().captureWindow(window->id);
        if (!image.bitmap || image.bitmap->rgba.empty()) return std::nullopt;
        double sum = 0;
        const auto& rgba = image.bitmap->rgba;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
            sum += 0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2];
        return sum / (static_cast<double>(rgba.size()) / 4);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Waits until the window is dark (or light); the luminance last measured.
std::optional<double> waitForWindow(pid_t pid, bool dark, std::chrono::milliseconds limit = 15s) {
    std::optional<double> seen;
    pollUntil(
        [&] {
            seen = windowLuminance(pid);
            return seen && (dark ? *seen <= darkAtMost : *seen >= lightAtLeast);
        },
        limit);
    return seen;
}

class FremosOwnAppearance : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
    }

    // Starts Fremo and gets past its first screen; the pid.
    pid_t start(const std::map<std::string, std::string>& extra = {}) {
        fremo_ = user_.launch({}, extra);
        const pid_t pid = fremo_->pid();
        EXPECT_TRUE(pastOnboarding(desk_, pid)) << "Fremo's window did not show; it said:\n" << fremo_->output();
        return pid;
    }
    // With the desktop dark, Fremo starts dark; it turns light and dark again with the desktop, without being
    // started again. `setDark` switches the desktop's setting; `settled` waits until what Fremo asks says so.
    void follows(const std::function<void(bool dark)>& setDark, const std::map<std::string, std::string>& extra = {},
                 const std::function<void(bool dark)>& settled = {}) {
        for (const bool dark : {true, false, true}) {
            setDark(dark);
            if (settled) settled(dark);
            if (!fremo_) start(extra);
            const auto seen = waitForWindow(fremo_->pid(), dark);
            const std::string when = dark ? "on the dark desktop" : "on the light desktop";
            ASSERT_TRUE(seen) << "no window to measure " << when;
            std::cout << "Fremo's window " << when << ": mean luminance " << *seen << std::endl;
            EXPECT_TRUE(dark ? *seen <= darkAtMost : *seen >= lightAtLeast)
                << "Fremo's window should be " << (dark ? "dark " : "light ") << when << " (luminance " << *seen
                << ")";
            EXPECT_TRUE(fremo_->running()) << "Fremo ended";
        }
    }

    JourneyUser user_;
    Desk desk_;
    std::unique_ptr<FremoProcess> fremo_;
};

TEST_F(FremosOwnAppearance, OnADesktopWithPortalsItFollowsThePortal) {
    plat::GnomeColourScheme scheme;
    if (!e2e::desktopPortalColourScheme() || !scheme.read())
        GTEST_SKIP() << "needs the desktop with portals (with-desktop --portals) and GNOME's settings";
    follows([&](bool dark) { scheme.write(dark); }, {},
            [](bool dark) { ASSERT_EQ(e2e::desktopPortalColourSchemeOnceItIs(dark ? 1 : 2), dark ? 1u : 2u); });
}

TEST_F(FremosOwnAppearance, WithoutAPortalItFollowsTheXSettingsThemeName) {
    if (e2e::desktopPortalColourScheme()) GTEST_SKIP() << "runs on the desktop without portals";
    plat::XSettingsThemeName theme;
    const auto before = theme.read();
    if (!before) GTEST_SKIP() << "no XSETTINGS manager on this desktop";
    follows([&](bool dark) { theme.write(dark); });
    theme.restore(*before);
}

TEST_F(FremosOwnAppearance, WithoutAPortalOnGnomeItFollowsTheColourScheme) {
    if (e2e::desktopPortalColourScheme()) GTEST_SKIP() << "runs on the desktop without portals";
    plat::GnomeColourScheme scheme;
    const auto before = scheme.read();
    if (!before) GTEST_SKIP() << "GNOME's settings are not installed";
    // The XSETTINGS theme stays light throughout: on GNOME its colour scheme decides.
    plat::XSettingsThemeName theme;
    const auto themeBefore = theme.read();
    if (themeBefore) theme.write(false);
    // GSettings reads the settings store in the configuration folder that the desktop's settings service writes.
    const char* configuration = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configuration, nullptr);
    follows([&](bool dark) { scheme.write(dark); },
            {{"XDG_CURRENT_DESKTOP", "GNOME"}, {"XDG_CONFIG_HOME", configuration}});
    scheme.restore(*before);
    if (themeBefore) theme.restore(*themeBefore);
}

}  // namespace
}  // namespace fremo::journeys
