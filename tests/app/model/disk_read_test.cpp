// Another program's version of the script is read, decoded and cut into sections on the executor's thread, and taken
// in on the main thread when the read comes back. Whatever happened meanwhile (a key typed, the file written again,
// another script opened), a read never lands on a text or a file it was not made for.
#include <gtest/gtest.h>

#include <thread>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {
namespace {

// Runs work at once, or holds it while `holding`, until `release` runs what it holds on a thread of its own, whose
// results reach the main thread as a pool thread's do.
class HeldExecutor final : public Executor {
public:
    bool holding = false;
    std::vector<std::function<void()>> held;
    void run(std::function<void()> work) override {
        if (holding) held.push_back(std::move(work));
        else work();
    }
    void release() {
        holding = false;
        std::thread worker([jobs = std::exchange(held, {})] {
            for (const auto& job : jobs) job();
        });
        worker.join();
    }
};

class DiskReadTest : public OpenScriptFixture {
protected:
    std::shared_ptr<HeldExecutor> executor = std::make_shared<HeldExecutor>();

    void SetUp() override {
        fakes.executor = executor;
        openScript("shot mine\ncapture window\n");
    }
    // Another program's version, settled: the look that reads it is held until `release`.
    void startReading(const QByteArray& theirs) {
        writeBytes(path, theirs);
        model->checkDisk();
        fakes.clock->advance(AppModel::outsideChangeSettling);
        executor->holding = true;
        model->checkDisk();
        ASSERT_EQ(executor->held.size(), 1u) << "the settled file is read on the executor";
    }
    void release() {
        executor->release();
        // The read's result is on its way to the main thread; the check it may start follows.
        QCoreApplication::processEvents();
        settle(*model);
    }
    std::vector<std::string> sectionShots() const {
        std::vector<std::string> shots;
        for (const Section& section : model->sections())
            if (const std::string* name = section.kind.shotName()) shots.push_back(*name);
        return shots;
    }
};

TEST_F(DiskReadTest, AReadComesBackToTheMainThreadWithItsTextAndSections) {
    startReading("shot theirs\ncapture window\n");
    EXPECT_EQ(model->text(), "shot mine\ncapture window\n") << "nothing is taken before the read is back";
    release();
    EXPECT_EQ(model->text(), "shot theirs\ncapture window\n");
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(sectionShots(), std::vector<std::string>{"theirs"});
    EXPECT_EQ(model->shotNames(), QStringList{"theirs"});
    model->stepHistory(true);
    EXPECT_EQ(model->text(), "shot mine\ncapture window\n") << "taken in as one undo step";
}

TEST_F(DiskReadTest, AKeyTypedWhileTheFileIsReadIsKeptAndTheOtherVersionIsAskedAbout) {
    startReading("shot theirs\ncapture window\n");
    model->setSourceText("shot typed\ncapture window\n");
    model->save();
    model->recheck();
    release();
    EXPECT_EQ(model->text(), "shot typed\ncapture window\n");
    EXPECT_TRUE(model->externalChange());
    EXPECT_EQ(readBytes(path), "shot theirs\ncapture window\n") << "the other program's version is not written over";
    EXPECT_EQ(sectionShots(), std::vector<std::string>{"typed"}) << "the read's sections are not the text's";
    EXPECT_EQ(model->shotNames(), QStringList{"typed"});
}

TEST_F(DiskReadTest, AFileWrittenAgainWhileItIsReadIsTakenOnlyInItsNewestVersion) {
    startReading("shot first\ncapture window\n");
    writeBytes(path, "shot second, longer\ncapture window\n");
    release();
    EXPECT_EQ(model->text(), "shot mine\ncapture window\n") << "the version read is no longer the file's";
    fakes.clock->advance(AppModel::outsideChangeSettling);
    model->checkDisk();
    settle(*model);
    EXPECT_EQ(model->text(), "shot second, longer\ncapture window\n");
    EXPECT_EQ(sectionShots(), std::vector<std::string>{"second, longer"});
}

TEST_F(DiskReadTest, AReadOfAScriptClosedMeanwhileIsDropped) {
    startReading("shot theirs\ncapture window\n");
    const QString other = QDir(home.path()).filePath("other.fremo");
    writeBytes(other, "shot other\ncapture window\n");
    ASSERT_EQ(model->open(QUrl::fromLocalFile(other)), std::nullopt);
    release();
    EXPECT_EQ(model->fileURL(), QUrl::fromLocalFile(other));
    EXPECT_EQ(model->text(), "shot other\ncapture window\n");
    EXPECT_EQ(sectionShots(), std::vector<std::string>{"other"});
    EXPECT_EQ(readBytes(other), "shot other\ncapture window\n");
}

}  // namespace
}  // namespace fremo::app
