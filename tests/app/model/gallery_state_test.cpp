#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

class GalleryStateTest : public ModelFixture {
protected:
    std::unique_ptr<AppModel> model = makeModel();
    QString pictures() const { return home.filePath("pictures"); }
    void lightAndDark(const char* shot) {
        const std::string name = shot;
        expected.push_back({name, Appearance::light, name + "-light.png"});
        expected.push_back({name, Appearance::dark, name + "-dark.png"});
        ModelTestAccess::setExpectedPictures(*model, expected);
    }
    std::vector<ExpectedPicture> expected;
};

TEST_F(GalleryStateTest, WithoutASaveFolderTheGalleryIsEmptyAndTheRevisionStays) {
    ModelTestAccess::setGallery(*model, Gallery{{{"a", "light", "a.png", "/x/a.png", {}, false}}, 3});
    QSignalSpy revisions(model.get(), &AppModel::imageRevisionChanged);
    model->refreshGallery();
    EXPECT_EQ(model->gallery(), Gallery{});
    EXPECT_EQ(model->imageRevision(), 0);
    EXPECT_EQ(revisions.count(), 0);
    EXPECT_FALSE(ModelTestAccess::isWatchingSaveFolder(*model));
}

TEST_F(GalleryStateTest, EveryRebuildRaisesTheRevisionAndWatchesTheFolder) {
    ASSERT_TRUE(QDir().mkpath(pictures()));
    ModelTestAccess::setSaveFolder(*model, pictures());
    lightAndDark("intro");
    QSignalSpy galleries(model.get(), &AppModel::galleryChanged);
    model->refreshGallery();
    model->refreshGallery();  // asked for while the first reading is under way: one more after it
    ASSERT_TRUE(drainUntil([&] { return ModelTestAccess::galleryRead(*model); }));
    EXPECT_EQ(model->imageRevision(), 2);
    EXPECT_EQ(galleries.count(), 1);  // the same catalogue twice is one change
    EXPECT_EQ(model->gallery().pictures.size(), 2u);
    EXPECT_TRUE(ModelTestAccess::isWatchingSaveFolder(*model));
}

TEST_F(GalleryStateTest, APictureWrittenIntoTheSaveFolderReachesTheGallery) {
    ASSERT_TRUE(QDir().mkpath(pictures()));
    ModelTestAccess::setSaveFolder(*model, pictures());
    lightAndDark("intro");
    ASSERT_TRUE(refreshedGallery(*model));
    ASSERT_FALSE(model->gallery().pictures[0].modified.has_value());
    QFile file(pictures() + "/intro-light.png");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(drainUntil([&] { return model->gallery().pictures[0].modified.has_value(); }, 3000));

    // The folder removed and made again: the next rebuild watches it again.
    ASSERT_TRUE(QDir(pictures()).removeRecursively());
    EXPECT_TRUE(drainUntil([&] { return !model->gallery().pictures[0].modified.has_value(); }, 3000));
    ASSERT_TRUE(QDir().mkpath(pictures()));
    ASSERT_TRUE(refreshedGallery(*model));
    EXPECT_TRUE(ModelTestAccess::isWatchingSaveFolder(*model));
}

TEST_F(GalleryStateTest, PreviewPicturesFollowTheSelectedShot) {
    ModelTestAccess::setGallery(*model, Gallery{{{"a", "light", "a-l.png", "/p/a-l.png", {}, false},
                                                 {"b", "light", "b-l.png", "/p/b-l.png", {}, false},
                                                 {"a", "dark", "a-d.png", "/p/a-d.png", {}, false}},
                                                0});
    EXPECT_TRUE(model->previewPictures().empty());
    model->stepPreviewPicture(1);
    EXPECT_EQ(model->previewVariant(), QString());

    ModelTestAccess::setSelectionField(*model, Selection::shot("a"));
    ASSERT_EQ(model->previewPictures().size(), 2u);
    struct Case { const char* from; int by; const char* to; };
    const Case cases[] = {{"dark", 1, "light"}, {"dark", -1, "light"}, {"", 1, "dark"},   {"light", 2, "light"},
                          {"light", -3, "dark"}, {"sepia", -1, "dark"}, {"light", 0, "light"}};
    for (const auto& c : cases) {
        model->setPreviewVariant(c.from);
        model->stepPreviewPicture(c.by);
        EXPECT_EQ(model->previewVariant(), QString(c.to)) << c.from << " " << c.by;
    }
}

TEST_F(GalleryStateTest, TheThumbnailHeightIsStoredWithinItsRange) {
    EXPECT_EQ(model->thumbnailHeight(), 220);
    QSignalSpy changes(model.get(), &AppModel::thumbnailHeightChanged);
    struct Case { double set; double kept; };
    const Case cases[] = {{300, 300}, {50, 120}, {900, 600}, {220, 220}, {std::nan(""), 220}};
    for (const auto& c : cases) {
        model->setThumbnailHeight(c.set);
        EXPECT_EQ(model->thumbnailHeight(), c.kept) << c.set;
    }
    EXPECT_EQ(changes.count(), 4);  // the value not a number changes nothing
    auto stored = preferences->domains[bundleId].find("thumbnailHeight");
    ASSERT_NE(stored, preferences->domains[bundleId].end());
    EXPECT_EQ(stored->second, plat::PlistValue(220.0));
    // A value stored out of range by someone else reads as kept within it.
    preferences->domains[bundleId]["thumbnailHeight"] = plat::PlistValue(5000.0);
    EXPECT_EQ(model->thumbnailHeight(), 600);
}

class PermissionsTest : public ModelFixture {
protected:
    using Automation = PermissionProbe::Automation;
    bool storedAutomation() {
        auto stored = preferences->domains[bundleId].find("automationGranted");
        return stored != preferences->domains[bundleId].end() && stored->second == plat::PlistValue(true);
    }
};

TEST_F(PermissionsTest, AnUndeterminedAnswerAtStartTakesTheStoredValue) {
    struct Case { std::optional<plat::PlistValue> stored; Automation answer; bool expected; };
    const Case cases[] = {{std::nullopt, Automation::undetermined, false},
                          {plat::PlistValue(true), Automation::undetermined, true},
                          {plat::PlistValue("yes"), Automation::undetermined, false},
                          {plat::PlistValue(true), Automation::denied, false},
                          {plat::PlistValue(false), Automation::granted, true}};
    for (const auto& c : cases) {
        preferences->domains.clear();
        if (c.stored) preferences->domains[bundleId]["automationGranted"] = *c.stored;
        fakes.permissions->automationAnswers = {c.answer};
        auto model = makeModel();
        EXPECT_EQ(model->automationGranted(), c.expected);
    }
}

TEST_F(PermissionsTest, RefreshReadsTheFlagsAndResolvesAnUndeterminedAnswerOnce) {
    fakes.permissions->automationAnswers = {Automation::granted};
    auto model = makeModel();
    ASSERT_TRUE(model->permissionsGranted());
    QSignalSpy accessibility(model.get(), &AppModel::accessibilityGrantedChanged);
    fakes.permissions->trusted = false;
    model->refreshPermissions();
    EXPECT_EQ(accessibility.count(), 1);
    EXPECT_FALSE(model->permissionsGranted());
    EXPECT_TRUE(storedAutomation());  // stored on every assignment, also of the same value

    // Undetermined: the value stays, and one resolution runs on the executor.
    auto queued = std::make_shared<std::vector<std::function<void()>>>();
    struct QueueExecutor : Executor {
        std::shared_ptr<std::vector<std::function<void()>>> jobs;
        void run(std::function<void()> work) override { jobs->push_back(std::move(work)); }
    };
    auto executor = std::make_shared<QueueExecutor>();
    executor->jobs = queued;
    fakes.executor = executor;
    fakes.permissions->automationAnswers = {Automation::granted, Automation::undetermined};
    auto second = makeModel();
    second->refreshPermissions();
    second->refreshPermissions();
    EXPECT_TRUE(second->automationGranted());
    ASSERT_EQ(queued->size(), 1u);
    fakes.permissions->automationAnswers = {Automation::denied};
    (*queued)[0]();
    EXPECT_EQ(fakes.permissions->launches, 1);
    EXPECT_TRUE(second->automationGranted());  // applied on the main thread, later
    drain();
    EXPECT_FALSE(second->automationGranted());
    // Resolved: the next undetermined refresh starts another resolution.
    fakes.permissions->automationAnswers = {Automation::undetermined};
    second->refreshPermissions();
    EXPECT_EQ(queued->size(), 2u);
}

TEST_F(PermissionsTest, RequestingAutomationOpensTheSettingsUnlessGranted) {
    struct Case { Automation answer; bool granted; bool opensSettings; };
    const Case cases[] = {{Automation::granted, true, false},
                          {Automation::denied, false, true},
                          {Automation::needsConsent, false, true},
                          {Automation::undetermined, true, true}};
    for (const auto& c : cases) {
        fakes.workspace->opened.clear();
        fakes.permissions->automationAnswers = {Automation::granted};
        auto model = makeModel();
        fakes.permissions->automationAnswers = {c.answer};
        model->requestAutomation();
        drain();
        EXPECT_EQ(model->automationGranted(), c.granted);
        EXPECT_EQ(fakes.workspace->opened.size(), c.opensSettings ? 1u : 0u);
    }
}

}  // namespace
}  // namespace fremo::app

namespace fremo::app {
namespace {

// The catalogue as the checks after each edit leave it, against the one read afresh from the folder.
class CatalogueAfterEdits : public OpenScriptFixture {
protected:
    QString folder(const char* name) const { return QDir(home.path()).filePath(name); }
    void SetUp() override {
        writeBytes(folder("pictures") + "/intro-light.png", "png");
        openScript("app \"/bin/true\"\nsave to pictures\nappearance light and dark\n\nshot intro\ncapture window\n");
    }
    void edit(const QString& from, const QString& to) {
        QString text = model->text();
        const auto at = text.indexOf(from);
        ASSERT_GE(at, 0) << from.toStdString();
        model->setSourceText(text.replace(at, from.size(), to));
        model->save();
        model->recheck();
        settle(*model);
    }
    void expectAsReadAfresh() {
        const Gallery afresh = Gallery::scan(model->saveFolder().toLocalFile(), model->expectedPictures(),
                                             model->newPaths());
        EXPECT_EQ(model->gallery(), afresh);
    }
    bool dated(const QString& file) const {
        for (const GalleryPicture& picture : model->gallery().pictures)
            if (picture.fileName == file) return picture.modified.has_value();
        return false;
    }
};

TEST_F(CatalogueAfterEdits, AnEditThatKeepsThePicturesKeepsTheCatalogueWithoutReadingTheFolderAgain) {
    ASSERT_TRUE(dated("intro-light.png"));
    const qint64 revision = model->imageRevision();
    edit("shot intro\n", "# a note\nshot intro\n");
    EXPECT_EQ(model->imageRevision(), revision);
    ASSERT_NO_FATAL_FAILURE(expectAsReadAfresh());
}

TEST_F(CatalogueAfterEdits, FollowsThePicturesThatComeAndTheEditsThatChangeWhatIsExpectedOrWhere) {
    // A picture taken by another program between two keystrokes.
    writeBytes(folder("pictures") + "/intro-dark.png", "png");
    ASSERT_TRUE(drainUntil([&] { return dated("intro-dark.png"); }, 3000));
    edit("shot intro\n", "# a note\nshot intro\n");
    ASSERT_NO_FATAL_FAILURE(expectAsReadAfresh());
    // A shot added at the end of the script whose picture is already there.
    const qint64 revision = model->imageRevision();
    writeBytes(folder("pictures") + "/outro-light.png", "png");
    ASSERT_TRUE(drainUntil([&] { return model->imageRevision() > revision; }, 3000));
    edit("capture window\n", "capture window\n\nshot outro\ncapture window\n");
    EXPECT_EQ(model->shotNames(), (QStringList{"intro", "outro"}));
    EXPECT_EQ(model->status("outro").kind, ShotStatus::Kind::stale);  // one of its two pictures
    EXPECT_TRUE(dated("outro-light.png"));
    EXPECT_FALSE(dated("outro-dark.png"));
    ASSERT_NO_FATAL_FAILURE(expectAsReadAfresh());
    // Another save folder, one letter at a time.
    writeBytes(folder("others") + "/intro-light.png", "png");
    edit("save to pictures", "save to picture");
    edit("save to picture", "save to others");
    EXPECT_EQ(model->saveFolder(), QUrl::fromLocalFile(folder("others")));
    EXPECT_TRUE(dated("intro-light.png"));
    EXPECT_FALSE(dated("intro-dark.png"));
    ASSERT_NO_FATAL_FAILURE(expectAsReadAfresh());
    // The folder gone from under the catalogue, then an edit.
    ASSERT_TRUE(QDir(folder("others")).removeRecursively());
    ASSERT_TRUE(drainUntil([&] { return !dated("intro-light.png"); }, 3000));
    edit("shot intro\n", "shot intro\n# another note\n");
    ASSERT_NO_FATAL_FAILURE(expectAsReadAfresh());
    // The folder back: the next edit reads it, as nothing watches it meanwhile.
    writeBytes(folder("others") + "/intro-light.png", "png");
    edit("# another note\n", "");
    EXPECT_TRUE(dated("intro-light.png"));
    ASSERT_NO_FATAL_FAILURE(expectAsReadAfresh());
}

TEST_F(CatalogueAfterEdits, AnEditRightAfterOpeningIsCheckedAsItsTextIs) {
    // Opened again, and edited before the opening's check came back: a shot added at the end.
    writeBytes(folder("pictures") + "/outro-dark.png", "png");
    ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
    ASSERT_TRUE(model->isChecking());
    model->setSourceText(model->text() + "\nshot outro\ncapture window\n");
    model->save();
    model->recheck();
    settle(*model);
    EXPECT_EQ(model->shotNames(), (QStringList{"intro", "outro"}));
    EXPECT_TRUE(dated("outro-dark.png"));
    EXPECT_EQ(model->status("intro").kind, ShotStatus::Kind::stale);
    EXPECT_EQ(model->statusCounts().stale, 2);
    ASSERT_NO_FATAL_FAILURE(expectAsReadAfresh());
}

// A file system that answers only once the test lets it, as a network share or a disk waking up may take seconds.
class HeldFileExisting final : public FileExisting {
public:
    void release() {
        std::lock_guard<std::mutex> guard(mutex_);
        released_ = true;
        answered_.notify_all();
    }
    // Waits until something asked the file system, and waits for its answer.
    bool waitUntilAsked() {
        std::unique_lock<std::mutex> lock(mutex_);
        return answered_.wait_for(lock, std::chrono::seconds(5), [this] { return asked_; });
    }
    bool exists(const std::string& path) const override {
        wait();
        return QFileInfo::exists(QString::fromStdString(path));
    }
    bool isFile(const std::string& path) const override {
        wait();
        return QFileInfo(QString::fromStdString(path)).isFile();
    }

private:
    void wait() const {
        std::unique_lock<std::mutex> lock(mutex_);
        asked_ = true;
        answered_.notify_all();
        answered_.wait(lock, [this] { return released_; });
    }
    mutable std::mutex mutex_;
    mutable std::condition_variable answered_;
    bool released_ = false;
    mutable bool asked_ = false;
};

class SlowFileSystem : public ModelFixture {
protected:
    void SetUp() override {
        fakes.executor = std::make_shared<ThreadExecutor>();
        fakes.fileExisting = held;
    }
    void TearDown() override { held->release(); }
    std::shared_ptr<HeldFileExisting> held = std::make_shared<HeldFileExisting>();
};

// The shots of a script just opened are known as soon as its text is read. What needs the file system (the problems
// with the paths it names, the pictures in its save folder) is not known yet while the file system keeps the check
// waiting: the pictures show as not known rather than as missing, and nothing reads the save folder on the main
// thread meanwhile (becoming active asks for the gallery), even once the model knows which folder it is. Both fill
// in once the file system answers.
TEST_F(SlowFileSystem, TheShotsOfAScriptJustOpenedComeBeforeWhatTheFileSystemTells) {
    const QString path = home.filePath("screenshots.fremo");
    writeBytes(path, "app \"/no/such/app\"\nsave to pictures\n\nshot intro\ncapture window\n\n"
                     "shot outro\ncapture window\n");
    writeBytes(home.filePath("pictures/intro-light.png"), "png");
    writeBytes(home.filePath("pictures/intro-dark.png"), "png");
    auto model = makeModel();
    ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
    EXPECT_FALSE(model->picturesKnown());
    ASSERT_TRUE(drainUntil([&] { return !model->isOutlining(); })) << "the shots waited for the file system";
    EXPECT_EQ(model->shotNames(), (QStringList{"intro", "outro"}));
    EXPECT_TRUE(model->isChecking());
    EXPECT_FALSE(model->picturesKnown());
    EXPECT_FALSE(model->hasChangedShots());
    ASSERT_TRUE(held->waitUntilAsked()) << "the check did not ask the file system";
    ModelTestAccess::setSaveFolder(*model, home.filePath("pictures"));
    const qint64 revision = model->imageRevision();
    model->refreshGallery();
    EXPECT_EQ(model->imageRevision(), revision) << "the save folder was read on the main thread";
    EXPECT_FALSE(model->picturesKnown());

    held->release();
    ASSERT_TRUE(drainUntil([&] { return !model->isChecking(); }));
    EXPECT_TRUE(model->picturesKnown());
    const auto& pictures = model->gallery().pictures;
    EXPECT_EQ(std::count_if(pictures.begin(), pictures.end(), [](const auto& picture) { return picture.modified; }), 2);
    EXPECT_NE(model->status("intro").kind, ShotStatus::Kind::notShot);
    EXPECT_EQ(model->status("outro").kind, ShotStatus::Kind::notShot);
    EXPECT_FALSE(model->diagnostics().empty()) << "the missing app was not reported";
}

// Runs each piece of work when the test says so, on the test's thread: a check reads the save folder, and its results
// wait in the loop to be taken in, at moments the test chooses.
class SteppedExecutor final : public Executor {
public:
    void run(std::function<void()> work) override { waiting_.push_back(std::move(work)); }
    // Runs the work waiting now.
    void runWaiting() {
        for (auto& work : std::exchange(waiting_, {})) work();
    }
    // Runs the work that has waited longest.
    void runNext() {
        if (waiting_.empty()) return;
        auto work = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        work();
    }
    std::size_t waiting() const { return waiting_.size(); }

private:
    std::vector<std::function<void()>> waiting_;
};

class CheckTakenInLater : public ModelFixture {
protected:
    void SetUp() override { fakes.executor = executor; }
    // A script of one shot that saves its pictures into the folder beside it.
    static QString script(const QString& path, const QString& saveTo) {
        writeBytes(path, "app \"/bin/true\"\nsave to " + saveTo.toUtf8() + "\n\nshot intro\ncapture window\n");
        return path;
    }
    // Opens the script and has its check read the save folder; the results wait in the loop.
    void openAndList(AppModel& model, const QString& path) {
        ASSERT_EQ(model.open(QUrl::fromLocalFile(path)), std::nullopt);
        executor->runWaiting();
        ASSERT_TRUE(model.isChecking());
        ASSERT_FALSE(model.picturesKnown());
    }
    static std::optional<QDateTime> modified(const AppModel& model, const QString& file) {
        for (const GalleryPicture& picture : model.gallery().pictures)
            if (picture.fileName == file) return picture.modified;
        return std::nullopt;
    }
    std::shared_ptr<SteppedExecutor> executor = std::make_shared<SteppedExecutor>();
};

// A picture saved into the save folder after the check of a script just opened has read it, but before its results
// are taken in, shows without anything asking for the gallery again: for the first script of a model, and for a
// script opened over another that saves elsewhere or into the same folder.
TEST_F(CheckTakenInLater, APictureSavedAfterTheFolderWasReadShows) {
    struct Case {
        const char* what;
        const char* before;  // the save folder of the script open before, if any
    };
    const Case cases[] = {{"the first script", nullptr},
                          {"over a script that saves elsewhere", "others"},
                          {"over a script that saves there too", "pictures"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString project = home.filePath(c.what);
        ASSERT_TRUE(QDir().mkpath(project + "/pictures"));
        auto model = makeModel();
        if (c.before) {
            ASSERT_TRUE(QDir().mkpath(project + "/" + c.before));
            ASSERT_NO_FATAL_FAILURE(openAndList(*model, script(project + "/first.fremo", c.before)));
            ASSERT_TRUE(drainUntil([&] { return !model->isChecking(); }));
        }
        ASSERT_NO_FATAL_FAILURE(openAndList(*model, script(project + "/screenshots.fremo", "pictures")));
        writeBytes(project + "/pictures/intro-light.png", "png");
        EXPECT_TRUE(drainUntil(
            [&] {
                executor->runWaiting();
                return modified(*model, "intro-light.png").has_value();
            },
            3000))
            << "the picture saved after the folder was read never showed";
    }
}

// A refresh asked for while the check's reading of the save folder is pending (the window becoming active, say) is
// made once that reading has been taken in, once however often it was asked for, and off the main thread as every
// listing of the folder: it finds what changed after the reading that the folder's watcher does not report, such as
// a picture written over in place.
TEST_F(CheckTakenInLater, ARefreshAskedForMeanwhileIsMadeOnceTheResultsAreTakenIn) {
    const QString picture = home.filePath("pictures/intro-light.png");
    writeBytes(picture, "png");
    const QDateTime before(QDate(2024, 1, 2), QTime(3, 4, 5));
    const QDateTime after = before.addDays(1);
    auto touch = [&](const QDateTime& time) {
        QFile file(picture);
        return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
    };
    ASSERT_TRUE(touch(before));
    auto model = makeModel();
    ASSERT_EQ(model->open(QUrl::fromLocalFile(script(home.filePath("screenshots.fremo"), "pictures"))),
              std::nullopt);
    model->refreshGallery();
    model->refreshGallery();
    executor->runWaiting();
    ASSERT_TRUE(touch(after));
    QSignalSpy revisions(model.get(), &AppModel::imageRevisionChanged);
    ASSERT_TRUE(drainUntil([&] { return !model->isChecking(); }));
    drain();
    EXPECT_EQ(modified(*model, "intro-light.png"), before) << "the folder was listed again on the main thread";
    EXPECT_EQ(executor->waiting(), 1u) << "not one listing on the executor for the refreshes asked for";
    executor->runWaiting();
    drain();
    EXPECT_EQ(modified(*model, "intro-light.png"), after);
    EXPECT_EQ(revisions.count(), 2) << "the check's catalogue, then the one refresh asked for";
}

// The readings of the save folder of a script open and read, step by step: each piece of work off the main thread runs
// when the test says so, so that what the main thread does meanwhile shows.
class GalleryReadings : public CheckTakenInLater {
protected:
    void SetUp() override {
        CheckTakenInLater::SetUp();
        writeBytes(picture("intro-light.png"), "png");
        model = makeModel();
        ASSERT_EQ(model->open(QUrl::fromLocalFile(script(home.filePath("screenshots.fremo"), "pictures"))),
                  std::nullopt);
        ASSERT_TRUE(finish());
    }
    QString picture(const char* name) const { return home.filePath("pictures/") + name; }
    // Runs the work off the main thread and takes in what it hands back, until nothing is left to read or check.
    bool finish() {
        return drainUntil([&] {
            executor->runWaiting();
            return executor->waiting() == 0 && ModelTestAccess::galleryRead(*model);
        });
    }
    bool isNew(const char* file) const {
        for (const GalleryPicture& entry : model->gallery().pictures)
            if (entry.fileName == file) return entry.isNew;
        return false;
    }
    std::unique_ptr<AppModel> model;
};

// Whatever asks for the gallery, the save folder is listed off the main thread: the gallery stays as it is until the
// work waiting on the executor has run, and then shows what the folder holds.
TEST_F(GalleryReadings, EveryWayOfAskingForTheGalleryListsTheFolderOffTheMainThread) {
    const QDateTime later = QDateTime::currentDateTime().addDays(1);
    const QString text = model->text();
    struct Case {
        const char* what;
        std::function<void()> ask;
        std::function<bool()> shown;
    };
    const Case cases[] = {
        {"becoming active",
         [&] {
             // Written over in place: the folder's watcher does not tell.
             QFile file(picture("intro-light.png"));
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.setFileTime(later, QFileDevice::FileModificationTime));
             model->refreshGallery();
         },
         [&] { return modified(*model, "intro-light.png") == later; }},
        {"the save folder's watcher", [&] { writeBytes(picture("intro-dark.png"), "png"); },
         [&] { return modified(*model, "intro-dark.png").has_value(); }},
        {"a run's end",
         [&] {
             ShotResult saved;
             saved.shotName = "intro";
             saved.savedFiles = {picture("intro-light.png").toStdString()};
             ModelTestAccess::recordRunEnd(*model, RunReport{{saved}}, text);
         },
         [&] { return isNew("intro-light.png"); }},
        {"renaming a shot", [&] { model->renameShot("intro", "opening"); },
         [&] { return modified(*model, "opening-light.png").has_value(); }},
        {"opening a script",
         [&] {
             const QUrl url = model->fileURL();
             ASSERT_EQ(model->open(url), std::nullopt);
         },
         [&] { return model->picturesKnown() && modified(*model, "opening-dark.png").has_value(); }},
        {"deleting a shot", [&] { model->deleteShot("opening"); },
         [&] { return model->gallery().pictures.empty() && !QFileInfo::exists(picture("opening-light.png")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 revision = model->imageRevision();
        ASSERT_NO_FATAL_FAILURE(c.ask());
        // The watcher's events are taken in too.
        EXPECT_TRUE(drainUntil([&] { return executor->waiting() > 0; }, 3000)) << "nothing waits on the executor";
        drain();
        EXPECT_EQ(model->imageRevision(), revision) << "the folder was listed on the main thread";
        ASSERT_TRUE(finish());
        EXPECT_TRUE(c.shown()) << "the gallery does not show what the folder holds";
    }
}

// However often the gallery is asked for while a listing runs, one more listing follows it, and no two run at once.
TEST_F(GalleryReadings, RefreshesAskedForWhileAListingRunsAreOneListingAfterIt) {
    const qint64 revision = model->imageRevision();
    model->refreshGallery();
    ASSERT_EQ(executor->waiting(), 1u);
    for (int i = 0; i < 3; ++i) model->refreshGallery();
    EXPECT_EQ(executor->waiting(), 1u) << "a listing beside the one under way";
    executor->runWaiting();
    drain();
    EXPECT_EQ(executor->waiting(), 1u) << "not one listing after it";
    ASSERT_TRUE(finish());
    EXPECT_EQ(model->imageRevision(), revision + 2);
}

// A picture saved while the folder is listed, after the listing has read its names, shows without anything asking for
// the gallery again: whether the folder's watcher already watched it, or the listing began the watch.
TEST_F(GalleryReadings, APictureSavedWhileTheFolderIsListedShows) {
    for (const bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "watched already" : "not watched yet");
        if (watched) {
            model->refreshGallery();
        } else {
            // The folder gone and made again: the watch of the old one ends, and the listing its watcher asked for
            // then begins a watch of the new one.
            ASSERT_TRUE(QDir(home.filePath("pictures")).removeRecursively());
            ASSERT_TRUE(drainUntil([&] { return executor->waiting() == 1; }, 3000));
            ASSERT_FALSE(ModelTestAccess::isWatchingSaveFolder(*model));
            ASSERT_TRUE(QDir().mkpath(home.filePath("pictures")));
        }
        const char* file = watched ? "intro-light.png" : "intro-dark.png";
        ASSERT_FALSE(modified(*model, file).has_value());
        ASSERT_EQ(executor->waiting(), 1u);
        executor->runWaiting();
        writeBytes(picture(file), "png");
        EXPECT_TRUE(drainUntil(
            [&] {
                executor->runWaiting();
                return modified(*model, file).has_value();
            },
            3000))
            << "the picture saved as the folder was listed never showed";
        ASSERT_TRUE(finish());
    }
}

// What a listing found is taken in only when no listing that began later has been: a refresh's listing that began
// before a check's, but whose results arrive after the check's (the window's first frame takes the check's results
// ahead of everything else), leaves the check's catalogue as it is.
TEST_F(GalleryReadings, AnOlderListingNeverOverwritesANewerOne) {
    // The folder gone and made again: nothing watches the new one, so that a check reads it too; the refresh the
    // watcher asked for when the old one went waits on the executor.
    ASSERT_TRUE(QDir(home.filePath("pictures")).removeRecursively());
    ASSERT_TRUE(drainUntil([&] { return executor->waiting() == 1; }, 3000));
    ASSERT_TRUE(QDir().mkpath(home.filePath("pictures")));
    model->setSourceText(model->text() + "# a note\n");
    model->recheck();
    ASSERT_EQ(executor->waiting(), 2u);
    executor->runNext();  // the refresh's listing: no picture yet
    writeBytes(picture("intro-dark.png"), "png");
    executor->runNext();  // the check's: the picture
    QCoreApplication::sendPostedEvents(model->checkDeliveries(), QEvent::MetaCall);
    ASSERT_TRUE(modified(*model, "intro-dark.png").has_value()) << "the check's catalogue was not taken in";
    const qint64 revision = model->imageRevision();
    drain();
    EXPECT_TRUE(modified(*model, "intro-dark.png").has_value()) << "the older listing overwrote the newer one";
    EXPECT_EQ(model->imageRevision(), revision);
}

// Stands for a system whose inotify instances are used up.
class UsedUpWatchInstances final : public WatchInstances {
public:
    int make() override {
        errno = EMFILE;
        return -1;
    }
};

class UsedUpWatches : public ModelFixture {
protected:
    void SetUp() override { fakes.watchInstances = std::make_shared<UsedUpWatchInstances>(); }
    int notes(const AppModel& model) const {
        return static_cast<int>(model.runLog().filter("model.saveFolderUnwatched " + home.filePath("pictures")).size());
    }
};

// When the save folder cannot be watched because the system's watches are used up, the run log says so once for the
// script, and becoming active still shows the pictures saved there meanwhile.
TEST_F(UsedUpWatches, TheLogSaysSoOnceAndBecomingActiveStillShowsThePictures) {
    const QString path = home.filePath("screenshots.fremo");
    writeBytes(path, "app \"/bin/true\"\nsave to pictures\n\nshot intro\ncapture window\n");
    ASSERT_TRUE(QDir().mkpath(home.filePath("pictures")));
    auto model = makeModel();
    ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
    settle(*model);
    ASSERT_TRUE(drainUntil([&] { return ModelTestAccess::galleryRead(*model); }));
    EXPECT_FALSE(ModelTestAccess::isWatchingSaveFolder(*model));
    EXPECT_EQ(notes(*model), 1);
    writeBytes(home.filePath("pictures/intro-light.png"), "png");
    for (int activation = 0; activation < 2; ++activation) ASSERT_TRUE(refreshedGallery(*model));
    EXPECT_TRUE(model->gallery().pictures[0].modified.has_value()) << "becoming active did not show the picture";
    EXPECT_EQ(notes(*model), 1) << "said more than once";
    // The script opened again starts a log of its own, which says it again.
    ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
    settle(*model);
    ASSERT_TRUE(refreshedGallery(*model));
    EXPECT_EQ(notes(*model), 1);
}

}  // namespace
}  // namespace fremo::app
