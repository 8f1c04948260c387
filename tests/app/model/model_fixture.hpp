// A model made with fake services in a temporary home, for tests that need no display.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "tests/app/model/fakes.hpp"
#include "tests/app/model/script_helpers.hpp"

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

// A model with a script of the home folder open.
class OpenScriptFixture : public ModelFixture {
protected:
    QString path = QDir(home.path()).filePath("screenshots.fremo");
    std::unique_ptr<AppModel> model;

    // Writes the script, then makes the model, opens the script in it and lets its first check finish.
    void openScript(const QByteArray& text) {
        writeBytes(path, text);
        model = makeModel();
        ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
        settle(*model);
    }
};

}  // namespace fremo::app
