#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "adapters/live_capturer.hpp"
#include "desktop_fakes.hpp"

namespace fremo {
namespace {

using ::testing::ElementsAre;

plat::SCWindow window(std::int64_t id, std::optional<plat::SCApplication> owner, std::optional<std::string> title,
                      int layer = 0, plat::Rect frame = {0, 0, 100, 100}) {
    plat::SCWindow w;
    w.windowID = id;
    w.frame = frame;
    w.title = std::move(title);
    w.windowLayer = layer;
    w.owningApplication = std::move(owner);
    return w;
}

std::vector<std::int64_t> ids(const std::vector<plat::SCWindow>& windows) {
    std::vector<std::int64_t> result;
    for (const auto& w : windows) result.push_back(w.windowID);
    return result;
}

class LiveCapturerTest : public ::testing::Test {
protected:
    LiveCapturerTest()
        : capture(std::make_shared<fakes::FakeCapture>()),
          screens(std::make_shared<fakes::FakeScreens>()),
          capturer(capture, screens, ownPid) {
        // The primary display at scale 1, a second one to its right at scale 1.5 (screen frames bottom-left).
        screens->all = {plat::ScreenInfo{{0, 0, 1440, 900}, {0, 0, 1440, 876}, 1.0},
                        plat::ScreenInfo{{1440, 0, 1000, 900}, {1440, 0, 1000, 900}, 1.5}};
        screens->main = screens->all.front();
        capture->content.displays = {plat::SCDisplay{1, {0, 0, 1440, 900}}, plat::SCDisplay{2, {1440, 0, 1000, 900}}};
    }

    const std::int32_t ownPid = 99;
    const std::int32_t target = 42;
    std::shared_ptr<fakes::FakeCapture> capture;
    std::shared_ptr<fakes::FakeScreens> screens;
    LiveCapturer capturer;
};

TEST_F(LiveCapturerTest, ScaleComesFromTheScreenHoldingThePoint) {
    EXPECT_EQ(capturer.scaleAt({10, 10}), 1.0);
    EXPECT_EQ(capturer.scaleAt({1500, 10}), 1.5);
    EXPECT_EQ(capturer.scaleAt({1439, 899}), 1.5);  // moved one point inwards: the right-hand screen
    EXPECT_EQ(capturer.scaleAt({9000, 10}), 1.0);   // the main screen
    screens->main.reset();
    EXPECT_EQ(capturer.scaleAt({9000, 10}), 2.0);
}

TEST_F(LiveCapturerTest, CapturesAWindowAtItsScreensScaleWithTruncatedSize) {
    capture->content.windows = {window(7, plat::SCApplication{target, "org.example"}, "Main", 0, {1500, 100, 100.5, 40.3})};
    CapturedImage image = capturer.captureWindow(7);
    EXPECT_EQ(image.scale, 1.5);
    EXPECT_EQ(image.pixelWidth(), 150);
    EXPECT_EQ(image.pixelHeight(), 60);
    EXPECT_THAT(capture->contentRequests, ElementsAre(std::make_pair(false, true)));
    ASSERT_TRUE(capture->lastFilter);
    EXPECT_TRUE(std::holds_alternative<plat::ContentFilter::DesktopIndependentWindow>(capture->lastFilter->value));
    EXPECT_FALSE(capture->lastConfiguration.showsCursor);
}

TEST_F(LiveCapturerTest, AMissingWindowIsNamedByItsId) {
    try {
        capturer.captureWindow(12345);
        FAIL() << "no error";
    } catch (const CapturerError& e) {
        EXPECT_EQ(e.kind(), CapturerError::Kind::noSuchWindow);
        EXPECT_STREQ(e.what(), "no window with id 12345");
    }
}

TEST_F(LiveCapturerTest, FullScreenTakesTheDisplayHoldingThePoint) {
    CapturedImage image = capturer.captureFullScreen({1500, 10}, target, Desktop::asIs);
    EXPECT_EQ(image.scale, 1.5);
    EXPECT_EQ(image.pixelWidth(), 1500);
    EXPECT_EQ(image.pixelHeight(), 1350);
    EXPECT_THAT(capture->contentRequests, ElementsAre(std::make_pair(false, false)));
    const auto& filter = std::get<plat::ContentFilter::DisplayExcluding>(capture->lastFilter->value);
    EXPECT_EQ(filter.display.displayID, 2u);

    image = capturer.captureFullScreen({-500, -500}, target, Desktop::clean);  // on no display: the first
    EXPECT_EQ(image.pixelWidth(), 1440);
    EXPECT_EQ(std::get<plat::ContentFilter::DisplayIncluding>(capture->lastFilter->value).display.displayID, 1u);

    capture->content.displays.clear();
    try {
        capturer.captureFullScreen({0, 0}, target, Desktop::asIs);
        FAIL() << "no error";
    } catch (const CapturerError& e) {
        EXPECT_STREQ(e.what(), "no display covers that point");
    }
}

TEST_F(LiveCapturerTest, ScreenRectanglesAreCroppedFromTheDisplayPicture) {
    CapturedImage image = capturer.captureScreenRect(Frame{{1400, 880}, {100, 100}}, target, Desktop::asIs);
    EXPECT_EQ(image.pixelWidth(), 40);  // only the part on the display
    EXPECT_EQ(image.pixelHeight(), 20);
    EXPECT_EQ(image.bitmap->rgba[0], static_cast<std::uint8_t>(1400));
    EXPECT_EQ(image.bitmap->rgba[1], static_cast<std::uint8_t>(880));

    image = capturer.captureScreenRect(Frame{{1540, 10}, {10, 10}}, target, Desktop::asIs);  // second display
    EXPECT_EQ(image.scale, 1.5);
    EXPECT_EQ(image.pixelWidth(), 15);
    EXPECT_EQ(image.bitmap->rgba[0], static_cast<std::uint8_t>(150));
    EXPECT_EQ(image.bitmap->rgba[1], static_cast<std::uint8_t>(15));

    image = capturer.captureScreenRect(Frame{{-100, -100}, {200, 200}}, target, Desktop::asIs);  // first display
    EXPECT_EQ(image.pixelWidth(), 100);
    EXPECT_EQ(image.bitmap->rgba[0], 0);

    EXPECT_THROW(capturer.captureScreenRect(Frame{{5000, 5000}, {10, 10}}, target, Desktop::asIs), CapturerError);
}

TEST(LiveCapturerCrop, FollowsCoreGraphicsRules) {
    Bitmap b{10, 10, std::vector<std::uint8_t>(400, 1)};
    auto c = LiveCapturer::crop(b, 1.5, 1.5, 2, 2);  // made integral: 1..4
    ASSERT_TRUE(c);
    EXPECT_EQ(c->width, 3);
    EXPECT_EQ(c->height, 3);
    c = LiveCapturer::crop(b, 5, 5, -3, -2);  // standardised
    ASSERT_TRUE(c);
    EXPECT_EQ(c->width, 3);
    EXPECT_EQ(c->height, 2);
    EXPECT_FALSE(LiveCapturer::crop(b, 10, 0, 5, 5));
    EXPECT_FALSE(LiveCapturer::crop(b, 2, 2, 0, 5));
    EXPECT_FALSE(LiveCapturer::crop(b, std::nan(""), 0, 5, 5));
    EXPECT_FALSE(LiveCapturer::crop(b, 0, 0, 1e300, INFINITY));
}

class CapturerFilterTest : public LiveCapturerTest {
protected:
    void SetUp() override {
        const plat::SCApplication targetApp{target, "org.example.DemoApp"};
        const plat::SCApplication own{ownPid, "com.fremo.Fremo"};
        const plat::SCApplication helper{98, "com.fremo.Fremo.Helper"};
        const plat::SCApplication control{50, "com.apple.controlcenter"};
        const plat::SCApplication dock{51, "com.apple.dock"};
        const plat::SCApplication bare{60, ""};
        const plat::SCApplication other{70, "com.example.Other"};
        capture->content.windows = {
            window(1, targetApp, "Main"),           window(2, targetApp, "Menu", 101),
            window(3, targetApp, "Under", -1),      window(4, own, "Fremo"),
            window(5, helper, "Helper"),            window(6, control, "FremoStatusItem"),
            window(7, control, "Clock"),            window(8, std::nullopt, "Menubar"),
            window(9, bare, "Menubar"),             window(10, std::nullopt, "Desktop Backstop"),
            window(11, dock, "Wallpaper-1"),        window(12, dock, "Dock"),
            window(13, other, "Other"),             window(14, std::nullopt, std::nullopt),
            window(15, bare, "Menubar extra"),
        };
        capture->content.applications = {targetApp, own, helper, control, dock, bare, other};
    }
};

TEST_F(CapturerFilterTest, AsIsLeavesOutThisApplicationAndItsMenuBarItem) {
    EXPECT_THAT(ids(capturer.excluded(capture->content, target)), ElementsAre(4, 5, 6));
    capturer.captureFullScreen({10, 10}, target, Desktop::asIs);
    EXPECT_THAT(ids(std::get<plat::ContentFilter::DisplayExcluding>(capture->lastFilter->value).windows),
                ElementsAre(4, 5, 6));
}

TEST_F(CapturerFilterTest, ShootingItselfKeepsItsHelpersAndMenuBarItem) {
    EXPECT_THAT(ids(capturer.excluded(capture->content, 98)), ElementsAre(4));
}

TEST_F(CapturerFilterTest, CleanKeepsTheTargetAndTheDesktopsFurniture) {
    EXPECT_THAT(ids(capturer.clean(capture->content, target)), ElementsAre(1, 2, 7, 8, 9, 10, 11));
    capturer.captureScreenRect(Frame{{0, 0}, {10, 10}}, target, Desktop::clean);
    EXPECT_THAT(ids(std::get<plat::ContentFilter::DisplayIncluding>(capture->lastFilter->value).windows),
                ElementsAre(1, 2, 7, 8, 9, 10, 11));
}

}  // namespace
}  // namespace fremo
