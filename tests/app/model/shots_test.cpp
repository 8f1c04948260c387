#include <gtest/gtest.h>

#include "core/editing/shot_edits.hpp"
#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {
namespace {

const QByteArray threeShots =
    "app \"/bin/true\"\nsave to \"pictures\"\nappearance light dark\n\n"
    "shot intro\ncapture window\n\nshot middle\ncapture window\n\nshot last\nappearance light\ncapture window\n";

class ShotsTest : public OpenScriptFixture {
protected:
    QString pictures = QDir(home.path()).filePath("pictures");

    void SetUp() override { openScript(threeShots); }
    QString picture(const QString& name) { return QDir(pictures).filePath(name); }
    // Pictures on disk, and the gallery as a scan finds them: one entry per expected picture, dated when its file
    // exists.
    void takePictures(const QStringList& names) {
        for (const auto& name : names) writeBytes(picture(name), name.toUtf8());
        scanGallery();
    }
    void scanGallery() {
        Gallery gallery;
        for (const auto& expected : model->expectedPictures()) {
            GalleryPicture entry;
            entry.shotName = QString::fromStdString(expected.shotName);
            entry.variant = expected.appearance == Appearance::dark ? "dark" : "light";
            entry.fileName = QString::fromStdString(expected.fileName);
            entry.path = QDir(model->saveFolder().toLocalFile()).filePath(entry.fileName);
            if (QFileInfo(entry.path).isFile()) entry.modified = QFileInfo(entry.path).lastModified();
            gallery.pictures.push_back(entry);
        }
        ModelTestAccess::setGallery(*model, gallery);
    }
};

TEST_F(ShotsTest, AddingTwiceBeforeACheckMakesTwoNames) {
    model->setMode(EditorMode::gallery);
    model->addShot();
    model->addShot();
    EXPECT_EQ(model->shotNames().mid(3), (QStringList{"new-shot", "new-shot-2"}));
    EXPECT_EQ(model->selection(), Selection::shot("new-shot-2"));
    EXPECT_EQ(model->mode(), EditorMode::visual);
    EXPECT_TRUE(readBytes(path).contains("shot new-shot-2"));
    settle(*model);
    EXPECT_EQ(model->shotNames().size(), 5);
}

TEST_F(ShotsTest, DuplicatingTwicePutsTheNewestCopyRightAfterTheOriginal) {
    model->duplicateShot("intro");
    model->duplicateShot("intro");
    EXPECT_EQ(model->shotNames(), (QStringList{"intro", "intro-copy-2", "intro-copy", "middle", "last"}));
    EXPECT_EQ(model->selection(), Selection::shot("intro-copy-2"));
    const auto undoSteps = model->undoStack().size();
    model->duplicateShot("nobody");
    EXPECT_EQ(model->undoStack().size(), undoSteps);
}

TEST_F(ShotsTest, RenamingMovesEachPictureToTheNewNameOfItsAppearance) {
    takePictures({"intro-light.png", "intro-dark.png", "finale-light.png", "intro.failure.png"});
    model->renameShot("intro", "finale");
    EXPECT_EQ(readBytes(picture("intro-light.png")), "intro-light.png");  // its new name was taken
    EXPECT_EQ(readBytes(picture("finale-light.png")), "finale-light.png");
    EXPECT_EQ(readBytes(picture("finale-dark.png")), "intro-dark.png");
    EXPECT_FALSE(QFileInfo::exists(picture("intro-dark.png")));
    EXPECT_TRUE(QFileInfo::exists(picture("intro.failure.png")));
    EXPECT_EQ(model->shotNames().first(), "finale");
    EXPECT_EQ(model->selection(), Selection::shot("finale"));
    EXPECT_TRUE(model->text().contains("shot finale\n"));
}

TEST_F(ShotsTest, RenamingCarriesTheFingerprintAndTheFailure) {
    openScript("shot intro\ncapture window\n\nshot other\ncapture window\n");
    ASSERT_TRUE(model->saveFolder().isValid());
    // Stored under the script's key, the fingerprint of the old name.
    plat::PlistDict stored{{"intro", plat::PlistValue("old")}, {"renamed", plat::PlistValue("stale")}};
    preferences->domains[bundleId]["fingerprints:" + path.toStdString()] = plat::PlistValue(stored);
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(path)));
    settle(*model);
    model->renameShot("intro", "renamed");
    const auto expected = ShotEdits::fingerprint("renamed", model->text().toStdString());
    ASSERT_TRUE(expected);
    EXPECT_EQ(model->fingerprints().value("renamed").toStdString(), *expected);
    EXPECT_FALSE(model->fingerprints().contains("intro"));
    const auto* dict = preferences->domains[bundleId]["fingerprints:" + path.toStdString()].asDict();
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->count("intro"), 0u);
    EXPECT_EQ(*dict->at("renamed").asString(), *expected);
    // A shot without a fingerprint drops any entry of its new name.
    model->renameShot("other", "another");
    EXPECT_FALSE(model->fingerprints().contains("another"));
}

TEST_F(ShotsTest, RenamingToANameThatCannotBeOneDoesNothing) {
    takePictures({"intro-light.png"});
    const QString before = model->text();
    for (const QString& name : {QString("intro"), QString("middle"), QString("../escape"), QString("a/b"), QString(".."),
                               QString("bell\a"), QString(""), QString(" padded")}) {
        SCOPED_TRACE(name.toStdString());
        model->renameShot("intro", name);
        EXPECT_EQ(model->text(), before);
        EXPECT_TRUE(QFileInfo::exists(picture("intro-light.png")));
    }
    EXPECT_EQ(model->undoStack().size(), 0);
}

TEST_F(ShotsTest, RenamingLeavesAPictureAnotherShotAlsoExpects) {
    // "intro" in light and dark expects intro-light.png; the one-appearance shot "intro-light" expects it too.
    openScript("save to \"pictures\"\nappearance light dark\n\nshot intro\ncapture window\n\n"
               "shot intro-light\nappearance light\ncapture window\n");
    takePictures({"intro-light.png", "intro-dark.png"});
    model->renameShot("intro", "opening");
    EXPECT_EQ(readBytes(picture("intro-light.png")), "intro-light.png");
    EXPECT_FALSE(QFileInfo::exists(picture("opening-light.png")));
    EXPECT_EQ(readBytes(picture("opening-dark.png")), "intro-dark.png");
}

TEST_F(ShotsTest, DeletingSelectsTheShotBefore) {
    struct Case {
        QString deleted;
        Selection expected;
    };
    const Case cases[] = {{"intro", Selection::shot("middle")}, {"last", Selection::shot("middle")},
                          {"middle", Selection::shot("intro")}};
    for (const auto& c : cases) {
        openScript(threeShots);
        model->setSelection(Selection::shot("last"));
        model->deleteShot(c.deleted);
        EXPECT_EQ(model->selection(), c.expected);
        EXPECT_FALSE(model->shotNames().contains(c.deleted));
        EXPECT_FALSE(model->text().contains("shot " + c.deleted + "\n"));
    }
    openScript("shot only\ncapture window\n");
    model->deleteShot("only");
    EXPECT_TRUE(model->selection().isSetup());
}

TEST_F(ShotsTest, DeletingTrashesOnlyTheShotsTakenPictures) {
    takePictures({"intro-light.png", "intro.failure.png", "middle-light.png"});
    model->deleteShot("intro");
    EXPECT_EQ(fakes.workspace->trashed, std::vector<QString>{picture("intro-light.png")});
    EXPECT_TRUE(QFileInfo::exists(picture("intro.failure.png")));
    EXPECT_TRUE(QFileInfo::exists(picture("middle-light.png")));
}

TEST_F(ShotsTest, APictureThatFailsToGoToTheTrashStaysAndIsShown) {
    takePictures({"intro-light.png", "intro-dark.png"});
    fakes.workspace->trashAnswer = [](const QString&) { return std::optional<QString>("no Trash here"); };
    model->deleteShot("intro");
    EXPECT_TRUE(QFileInfo::exists(picture("intro-light.png")));
    EXPECT_TRUE(QFileInfo::exists(picture("intro-dark.png")));
    ASSERT_EQ(fakes.alerts->errors.size(), 1u);
    EXPECT_TRUE(fakes.alerts->errors[0].second.contains("no Trash here"));
    EXPECT_FALSE(model->text().contains("shot intro\n"));
}

TEST_F(ShotsTest, DeletingNeverTouchesAPictureAnotherShotExpects) {
    openScript("save to \"pictures\"\nappearance light dark\n\nshot intro\ncapture window\n\n"
               "shot intro-light\nappearance light\ncapture window\n");
    takePictures({"intro-light.png", "intro-dark.png"});
    model->deleteShot("intro");
    EXPECT_EQ(fakes.workspace->trashed, std::vector<QString>{picture("intro-dark.png")});
    EXPECT_TRUE(QFileInfo::exists(picture("intro-light.png")));
}

TEST_F(ShotsTest, ShotNamesThatLeaveTheSaveFolderTouchNothingOutsideIt) {
    // Typed in the source: a shot whose name climbs out of the save folder.
    openScript("save to \"pictures\"\nappearance light\n\nshot ../notes\ncapture window\n\nshot ok\ncapture window\n");
    writeBytes(QDir(home.path()).filePath("notes.png"), "keep me");
    takePictures({"ok.png"});
    model->deleteShot("../notes");
    model->renameShot("ok", "fine");
    EXPECT_TRUE(fakes.workspace->trashed.empty());
    EXPECT_EQ(readBytes(QDir(home.path()).filePath("notes.png")), "keep me");
    EXPECT_EQ(readBytes(picture("fine.png")), "ok.png");
}

TEST_F(ShotsTest, ASaveFolderThatIsAFileIsLeftAlone) {
    writeBytes(pictures, "a file, not a folder");
    scanGallery();
    model->renameShot("intro", "renamed");
    model->deleteShot("middle");
    EXPECT_EQ(readBytes(pictures), "a file, not a folder");
    EXPECT_TRUE(fakes.workspace->trashed.empty());
    EXPECT_EQ(model->shotNames(), (QStringList{"renamed", "last"}));
}

TEST_F(ShotsTest, Reordering) {
    struct Case {
        QSet<int> from;
        int to;
        QStringList expected;
    };
    const Case cases[] = {
        {{0}, 3, {"middle", "last", "intro"}},
        {{2}, 0, {"last", "intro", "middle"}},
        {{0, 2}, 2, {"middle", "intro", "last"}},
        {{1}, 1, {"intro", "middle", "last"}},
    };
    for (const auto& c : cases) {
        openScript(threeShots);
        model->moveShots(c.from, c.to);
        settle(*model);
        EXPECT_EQ(model->shotNames(), c.expected);
        EXPECT_EQ(QString::fromUtf8(readBytes(path)), model->text());
    }
}

TEST_F(ShotsTest, ApplyingAnUnchangedBlockRecordsNoStepButSavesAndChecks) {
    auto block = ShotBlock::find("intro", model->text().toStdString());
    ASSERT_TRUE(block);
    model->apply(*block);
    EXPECT_TRUE(model->undoStack().isEmpty());
    EXPECT_TRUE(model->isChecking());
    auto setup = SetupBlock::find(model->text().toStdString());
    setup.set(SetupSetting::Kind::saveTo, SetupSetting(SetupSetting::SaveTo{"shots"}));
    model->applySetup(setup);
    EXPECT_TRUE(readBytes(path).contains("save to shots"));
    settle(*model);
    EXPECT_EQ(model->saveFolder().toLocalFile(), QDir(home.path()).filePath("shots"));
}

TEST_F(ShotsTest, AddingAStepMakesTheBlockWhenTheScriptHasNone) {
    model->addStep(EditableStep(EditableStep::Wait{2}), Stage::afterEachShot);
    const auto block = ShotBlock::find(Stage::afterEachShot, model->text().toStdString());
    ASSERT_TRUE(block);
    ASSERT_EQ(block->lines.size(), 1u);
    EXPECT_EQ(block->lines[0].fremoLine(), "wait 2 seconds");
    EXPECT_EQ(model->undoStack().size(), 1);
}

TEST_F(ShotsTest, UndoRestoresTheTextOnly) {
    takePictures({"intro-light.png"});
    model->renameShot("intro", "finale");
    model->stepHistory(true);
    EXPECT_TRUE(model->text().contains("shot intro\n"));
    EXPECT_TRUE(QFileInfo::exists(picture("finale-light.png")));
}

}  // namespace
}  // namespace fremo::app
