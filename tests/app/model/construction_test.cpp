#include <gtest/gtest.h>

#include <QSignalSpy>

#include "tests/app/model/model_fixture.hpp"

namespace fremo::app {
namespace {

TEST_F(ModelFixture, StoredEditorModeIsMatchedExactly) {
    struct Case { std::optional<plat::PlistValue> stored; EditorMode expected; };
    const Case cases[] = {
        {std::nullopt, EditorMode::visual},
        {plat::PlistValue("gallery"), EditorMode::gallery},
        {plat::PlistValue("source"), EditorMode::source},
        {plat::PlistValue("Gallery"), EditorMode::visual},
        {plat::PlistValue(true), EditorMode::visual},
    };
    for (const auto& c : cases) {
        preferences->domains.clear();
        if (c.stored) preferences->domains[bundleId]["editorMode"] = *c.stored;
        auto model = makeModel();
        EXPECT_EQ(model->mode(), c.expected);
    }
}

TEST_F(ModelFixture, AssigningTheSameModeStoresItButNotifiesNobody) {
    auto model = makeModel();
    QSignalSpy spy(model.get(), &AppModel::modeChanged);
    preferences->domains.clear();
    model->setMode(EditorMode::visual);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(preferences->domains[bundleId].count("editorMode"));
    model->setMode(EditorMode::source);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(ModelFixture, ShowRunLogDefaultsToTrueUnlessABoolIsStored) {
    struct Case { std::optional<plat::PlistValue> stored; bool expected; };
    const Case cases[] = {{std::nullopt, true}, {plat::PlistValue("no"), true}, {plat::PlistValue(false), false}};
    for (const auto& c : cases) {
        preferences->domains.clear();
        if (c.stored) preferences->domains[bundleId]["showRunLog"] = *c.stored;
        EXPECT_EQ(makeModel()->showRunLog(), c.expected);
    }
}

}  // namespace
}  // namespace fremo::app

namespace fremo::app {
namespace {

TEST_F(ModelFixture, RecentFilesKeepTheStoredOrderOfFilesThatStillExistAndStoreThemBack) {
    QFile(home.filePath("a.fremo")).open(QIODevice::WriteOnly);
    QFile(home.filePath("c.fremo")).open(QIODevice::WriteOnly);
    struct Case { plat::PlistValue stored; QStringList expected; };
    const Case cases[] = {
        {plat::PlistArray{home.filePath("a.fremo").toStdString(), home.filePath("b.fremo").toStdString(),
                          home.filePath("c.fremo").toStdString()},
         {home.filePath("a.fremo"), home.filePath("c.fremo")}},
        // Damaged entries are passed over, not the whole list.
        {plat::PlistArray{plat::PlistValue(3), home.filePath("c.fremo").toStdString(), plat::PlistValue(true)},
         {home.filePath("c.fremo")}},
        {plat::PlistValue("not a list"), {}},
    };
    for (const auto& c : cases) {
        preferences->domains.clear();
        preferences->domains[bundleId]["recentFiles"] = c.stored;
        auto model = makeModel();
        QStringList paths;
        for (const auto& url : model->recentFiles()) paths.append(url.toLocalFile());
        EXPECT_EQ(paths, c.expected);
        plat::PlistArray stored;
        for (const auto& path : c.expected) stored.emplace_back(path.toStdString());
        EXPECT_EQ(preferences->domains[bundleId]["recentFiles"], plat::PlistValue(stored));
    }
}

TEST_F(ModelFixture, TheDataFolderIsNamedByTheBundleOrFremo) {
    const QString support = home.filePath("share");
    EXPECT_EQ(makeModel()->dataFolder(), support + "/Fremo");
    auto services = fakes.services(preferences, bundleId, home.path(), {});
    services.bundle.dataFolderName = QStringLiteral("Fremo Dev");
    EXPECT_EQ(AppModel(services).dataFolder(), support + "/Fremo Dev");
}

}  // namespace
}  // namespace fremo::app
