// At start-up the model puts right what runs of a Fremo that died left behind, and the run log says what: the
// open script's, or the first one opened.
#include <gtest/gtest.h>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

class LeftoversTest : public ModelFixture {
protected:
    std::shared_ptr<FakeLeftovers> leftovers = std::make_shared<FakeLeftovers>();
    QString script = QDir(home.path()).filePath("screenshots.fremo");

    void SetUp() override {
        fakes.leftovers = leftovers;
        leftovers->appearance.preferenceDomains = {"org.example.Demo"};
        leftovers->appearance.desktopAppearance = true;
        leftovers->launches.programs = {{"DemoApp", 4321}};
        leftovers->launches.folders = {"/tmp/fremo-2C1A"};
        writeBytes(script, "shot a\ncapture window\n");
    }

    static QStringList withoutTimes(const QStringList& lines) {
        QStringList texts;
        for (const QString& line : lines) texts << line.mid(line.indexOf(QStringLiteral("] ")) + 2);
        return texts;
    }
    const QStringList said = {
        "model.leftovers.preferencePutBack org.example.Demo",
        "model.leftovers.desktopPutBack",
        "model.leftovers.programEnded DemoApp 4321",
        "model.leftovers.folderRemoved /tmp/fremo-2C1A",
    };
};

TEST_F(LeftoversTest, WhatWasPutRightIsSaidInTheLogOfTheFirstScriptOpened) {
    auto model = makeModel();
    model->cleanUpAfterEarlierRuns();
    EXPECT_EQ(leftovers->appearanceCalls, 1);
    EXPECT_TRUE(drainUntil([&] { return leftovers->launchCalls == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->runLog().isEmpty());

    ASSERT_FALSE(model->open(QUrl::fromLocalFile(script)));
    EXPECT_EQ(withoutTimes(model->runLog()), said);
    for (const QString& line : model->runLog()) EXPECT_TRUE(line.startsWith("[")) << line.toStdString();
    // Said once.
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(script)));
    EXPECT_TRUE(model->runLog().isEmpty());
}

TEST_F(LeftoversTest, WithAScriptOpenTheLinesJoinItsLog) {
    auto model = makeModel();
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(script)));
    model->cleanUpAfterEarlierRuns();
    EXPECT_TRUE(drainUntil([&] { return model->runLog().size() == said.size(); }));
    EXPECT_EQ(withoutTimes(model->runLog()), said);
}

TEST_F(LeftoversTest, NothingToPutRightSaysNothing) {
    leftovers->appearance = {};
    leftovers->launches = {};
    auto model = makeModel();
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(script)));
    model->cleanUpAfterEarlierRuns();
    EXPECT_TRUE(drainUntil([&] { return leftovers->launchCalls == 1; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->runLog().isEmpty());
}

}  // namespace
}  // namespace fremo::app
