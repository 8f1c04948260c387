// A model made with fake services in a temporary home, for tests that need no display.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "tests/app/model/fakes.hpp"

namespace fremo::app {

class ModelFixture : public ::testing::Test {
protected:
    // Texts are their keys (with their arguments after them), so tests never depend on wording.
    ModelFixture() { AppCopy::useKeysAsTexts(true); }
    ~ModelFixture() override { AppCopy::useKeysAsTexts(false); }

    QTemporaryDir home;
    std::shared_ptr<plat::FakePreferences> preferences = std::make_shared<plat::FakePreferences>();
    FakeServices fakes;
    const std::string bundleId = "org.fremo.Fremo";

    std::unique_ptr<AppModel> makeModel(QStringList arguments = {}) {
        return std::make_unique<AppModel>(fakes.services(preferences, bundleId, home.path(), arguments));
    }
};

}  // namespace fremo::app
