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
