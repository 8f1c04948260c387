// The permissions asked for ahead of the start: the model starts with those answers, and asks the desktop again
// whenever it looks later, never taking the start's answers for today's.
#include <gtest/gtest.h>

#include "FremoApp/model/services/permissions_ahead.hpp"
#include "tests/app/model/model_fixture.hpp"

namespace fremo::app {
namespace {

TEST_F(ModelFixture, TheStartTakesThePermissionsAskedAheadAndLaterLooksAskAgain) {
    PermissionsAhead ahead([] {
        auto atTheStart = std::make_unique<FakePermissionProbe>();
        atTheStart->trusted = false;
        atTheStart->capture = false;
        return atTheStart;
    });
    auto now = fakes.permissions;  // both granted since
    auto services = fakes.services(preferences, bundleId, home.path(), {});
    services.permissions = ahead.answering(services.permissions);
    AppModel model(std::move(services));
    EXPECT_FALSE(model.accessibilityGranted());
    EXPECT_FALSE(model.screenRecordingGranted());

    model.refreshPermissions();
    EXPECT_TRUE(model.accessibilityGranted());
    EXPECT_TRUE(model.screenRecordingGranted());
    now->trusted = false;
    model.refreshPermissions();
    EXPECT_FALSE(model.accessibilityGranted());
}

}  // namespace
}  // namespace fremo::app
