// Runs of the demo application through AppModel with the live ports and runner on the test desktop: the
// pictures land in the save folder, the gallery, statuses and fingerprints follow, the log holds the runner's
// lines; the emergency-break combination pressed with XTest stops a run and leaves nothing behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/emergency_break.hpp"
#include "FremoApp/model/services/live_running.hpp"
#include "platform/system/preferences.hpp"
#include "tests/app/model/fakes.hpp"
#include "tests/app/model_desktop/desktop_support.hpp"

namespace fremo::app {
namespace {

class ModelRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = e2e::desktopProblem()) GTEST_SKIP() << *problem;
        AppCopy::useKeysAsTexts(true);
        sandbox = std::make_unique<e2e::Sandbox>();
        FakeServices fakes;
        fakes.ports = std::make_shared<LivePortsFactory>();
        fakes.engine = std::make_shared<LiveRunEngine>();
        fakes.executor = executor;
        services = fakes.services(preferences, "org.fremo.Fremo", QString::fromStdString(sandbox->root()), {});
        services.fileExisting = std::make_shared<LiveFileExisting>();
        model = std::make_unique<AppModel>(services);
    }
    void TearDown() override {
        if (HasFailure() && model) std::cerr << "run log:\n" << model->runLog().join('\n').toStdString() << "\n";
        model.reset();
        executor.reset();
        AppCopy::useKeysAsTexts(false);
    }

    // Writes the script, opens it and waits for its first check.
    void open(const std::string& shots) {
        const std::string text = "app \"" + e2e::demoBundle() + "\"\nsave to shots\nwait for window up to 20 seconds\n\n" + shots;
        const std::string path = sandbox->write("screenshots.fremo", text);
        ASSERT_EQ(model->open(QUrl::fromLocalFile(QString::fromStdString(path))), std::nullopt);
        ASSERT_TRUE(waitFor([&] { return !model->isChecking(); }));
        ASSERT_TRUE(model->diagnostics().empty());
    }

    QString shots(const QString& name) const {
        return QString::fromStdString(sandbox->project()) + QStringLiteral("/shots/") + name;
    }

    std::unique_ptr<e2e::Sandbox> sandbox;
    std::shared_ptr<plat::FakePreferences> preferences = std::make_shared<plat::FakePreferences>();
    std::shared_ptr<ThreadExecutor> executor = std::make_shared<ThreadExecutor>();
    AppServices services;
    std::unique_ptr<AppModel> model;
};

TEST_F(ModelRun, ARunOfTheDemoFillsTheSaveFolderTheGalleryAndTheLog) {
    open("shot main\nwait for \"Hello\"\ncapture window\n");
    ASSERT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::notShot);
    const auto baseline = e2e::Baseline::of(*sandbox);

    model->run(std::nullopt);
    ASSERT_TRUE(model->isRunning());
    ASSERT_TRUE(waitFor([&] { return !model->isRunning(); }, 120000));
    e2e::expectLeftClean(*sandbox, baseline);

    const QString light = shots(QStringLiteral("main-light.png")), dark = shots(QStringLiteral("main-dark.png"));
    EXPECT_TRUE(QFileInfo::exists(light));
    EXPECT_TRUE(QFileInfo::exists(dark));
    EXPECT_EQ(model->newPaths(), (QSet<QString>{light, dark}));
    EXPECT_TRUE(model->failures().isEmpty());
    EXPECT_EQ(model->failureCount(), 0);
    EXPECT_FALSE(model->appearanceIgnored()) << "the demo follows the appearance of its launch";
    EXPECT_TRUE(model->fingerprints().contains(QStringLiteral("main")));

    // The gallery follows once the save folder has been read off the main thread.
    const auto dated = [&] {
        int found = 0;
        for (const auto& picture : model->gallery().pictures)
            if (picture.shotName == QStringLiteral("main") && picture.modified && picture.isNew) ++found;
        return found;
    };
    EXPECT_TRUE(waitFor([&] { return dated() == 2; })) << dated() << " of the two pictures shown as new";
    EXPECT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::upToDate);

    // The runner's lines, stamped, with the capture's script line.
    bool savedLine = false;
    for (const auto& line : model->runLog())
        if (line.startsWith('[') && line.endsWith(QStringLiteral("]     line 7: saved main-light.png"))) savedLine = true;
    EXPECT_TRUE(savedLine);

    // An edit of the shot makes it stale; the gallery still has both pictures.
    model->setText(QString(model->text()).replace(QStringLiteral("wait for \"Hello\""), QStringLiteral("wait 1 second")));
    EXPECT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::stale);
}

TEST_F(ModelRun, TheEmergencyBreakPressedDuringARunStopsIt) {
    open("shot main\nwait for \"Hello\"\nwait 40 seconds\ncapture window\n");
    const auto baseline = e2e::Baseline::of(*sandbox);
    AppModel* target = model.get();
    EmergencyBreak brake([target] { target->emergencyStop(); },
                         std::make_shared<UserDefaults>(preferences, "org.fremo.Fremo"), makeX11HotKeyBackend());
    ASSERT_EQ(brake.problem(), std::nullopt);

    model->run(std::nullopt);
    // The demo is up and the shot waits.
    pump(6000);
    ASSERT_TRUE(model->isRunning());
    OtherClient keys;
    keys.press({"Alt_L", "Shift_L", "Control_L"}, "period");
    ASSERT_TRUE(waitFor([&] { return !model->isRunning(); }, 30000)) << "the run did not stop";
    EXPECT_TRUE(model->runLog().contains(QStringLiteral("model.run.stopping")));
    EXPECT_TRUE(model->failures().contains(QStringLiteral("main")));
    EXPECT_FALSE(QFileInfo::exists(shots(QStringLiteral("main-dark.png")))) << "the dark pass never ran";
    e2e::expectLeftClean(*sandbox, baseline);
}

TEST_F(ModelRun, ATargetThatEndsMidRunFailsItsShotAndTheRunEndsClean) {
    open("shot main\nclick \"Quit\"\nwait for \"Never shown\"\ncapture window\n");
    const auto baseline = e2e::Baseline::of(*sandbox);
    model->setShowRunLog(false);
    model->run(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !model->isRunning(); }, 120000));
    ASSERT_TRUE(model->failures().contains(QStringLiteral("main")));
    EXPECT_GT(model->failureCount(), 0);
    EXPECT_TRUE(model->unseenFailures());
    EXPECT_EQ(model->status(QStringLiteral("main")).kind, ShotStatus::Kind::failed);
    EXPECT_FALSE(model->fingerprints().contains(QStringLiteral("main")));
    e2e::expectLeftClean(*sandbox, baseline);
}

}  // namespace
}  // namespace fremo::app
