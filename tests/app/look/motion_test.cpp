// The spring the views move with, its animation, and the switches that turn motion off or down.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "FremoApp/look/motion.hpp"

namespace fremo::look {
namespace {

struct SpringCase {
    Spring spring;
    bool overshoots;
};

class SpringTest : public ::testing::TestWithParam<SpringCase> {};

TEST_P(SpringTest, StartsAtRestArrivesWithinItsDurationAndOvershootsOnlyWhenUnderDamped) {
    const auto [spring, overshoots] = GetParam();
    const int duration = spring.durationMs();
    EXPECT_GT(duration, 50);
    EXPECT_LT(duration, 2000);
    EXPECT_EQ(spring.at(0), 0);
    EXPECT_NEAR(spring.at(duration / 1000.0), 1.0, 1e-3);
    double highest = 0, previous = 0;
    bool rising = true;
    for (int ms = 1; ms <= duration; ++ms) {
        const double value = spring.at(ms / 1000.0);
        highest = std::max(highest, value);
        if (value < previous - 1e-12) rising = false;
        previous = value;
    }
    EXPECT_EQ(highest > 1.0 + 1e-4, overshoots);
    EXPECT_EQ(rising, !overshoots);
    // Half the travel comes early: a spring starts fast.
    EXPECT_GT(spring.at(duration / 3000.0), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Springs, SpringTest,
                         ::testing::Values(SpringCase{{0.2, 0.85}, true}, SpringCase{{0.3, 1.0}, false},
                                           SpringCase{{0.5, 0.6}, true}));

TEST(SpringAnimationTest, RunsOverTheSpringsDurationAndEndsExactlyOnTheEndValue) {
    SpringAnimation animation(Spring{0.2, 0.85});
    EXPECT_EQ(animation.duration(), (Spring{0.2, 0.85}.durationMs()));
    animation.setStartValue(10.0);
    animation.setEndValue(100.0);
    QSignalSpy finished(&animation, &QAbstractAnimation::finished);
    animation.start();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(animation.currentValue().toDouble(), 100.0);
    // Midway it has gone most of the way, following the spring rather than a straight line.
    const int quarter = animation.duration() / 4;
    animation.setCurrentTime(quarter);
    const Spring spring{0.2, 0.85};
    EXPECT_NEAR(animation.currentValue().toDouble(), 10.0 + 90.0 * spring.at(quarter / 1000.0), 1e-6);
}

TEST(MotionTest, OverridesHoldOverTheEnvironmentAndTheDesktop) {
    Motion::setEnabled(false);
    EXPECT_FALSE(Motion::enabled());
    Motion::setEnabled(true);
    EXPECT_TRUE(Motion::enabled());

    qputenv("FREMO_REDUCE_MOTION", "1");
    EXPECT_TRUE(Motion::reduceMotion());
    qputenv("FREMO_REDUCE_MOTION", "0");
    EXPECT_FALSE(Motion::reduceMotion());
    Motion::setReduceMotion(true);
    EXPECT_TRUE(Motion::reduceMotion());
    Motion::setReduceMotion(std::nullopt);
    qunsetenv("FREMO_REDUCE_MOTION");
}

}  // namespace
}  // namespace fremo::look
