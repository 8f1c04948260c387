// Saves made off the main thread: whatever happens while a save is underway (more keys, an undo, another program's
// change, a failure, leaving the file) leaves the model, the disk and the user's text as a save made at once would,
// and the model never has two saves of the script underway. A held writer puts each event at an exact point of a
// save; the last test types into a real file through the program's own writer.
#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include "FremoApp/model/services/live_script_writer.hpp"
#include "tests/app/model/held_script_writer.hpp"
#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {
namespace {

using std::chrono::milliseconds;

const QString original = QStringLiteral("shot a\ncapture window\n");
const QByteArray othersText = "shot theirs\ncapture window\n";

class SavesUnderwayTest : public OpenScriptFixture {
public:
    // For the tables of what happens meanwhile.
    using OpenScriptFixture::model;
    std::shared_ptr<HeldScriptWriter> writer = std::make_shared<HeldScriptWriter>();

    // A change as the source editor makes it: the text stored, then saved.
    void type(const QString& text) {
        model->setSourceText(text);
        model->save();
    }
    // Another program's change, looked at as the watcher makes the model look, and again once it has settled.
    void lookAtTheDisk() {
        model->checkDisk();
        fakes.clock->advance(AppModel::outsideChangeSettling);
        model->checkDisk();
    }
    // Lets the save underway reach the disk and report, and each one the model asks for after it, until none is left.
    void letSavesEnd() {
        for (int save = 0; save < 10 && model->isSaving(); ++save) {
            ASSERT_TRUE(writer->write());
            ASSERT_TRUE(writer->report());
            drain();
        }
        ASSERT_FALSE(model->isSaving());
    }
    void setFolderWritable(const QString& folder, bool writable) {
        ::chmod(QFile::encodeName(folder).constData(), writable ? 0755 : 0555);
    }

protected:
    void SetUp() override {
        fakes.scriptWriter = writer;
        openScript(original.toUtf8());
    }
    void TearDown() override {
        setFolderWritable(home.path(), true);
        ScriptFile::beforeCommitForTesting() = nullptr;
        writer->letThrough();
    }
};

// What the user does while the first key's save is underway, the saves the model then asks for, and the file at
// the end: the newest text, written once the save before it has reported, and nothing written twice.
struct Meanwhile {
    const char* name;
    std::function<void(SavesUnderwayTest&)> act;
    std::vector<QString> saves;
    QString onDisk;
};

class WhileASaveIsUnderway : public SavesUnderwayTest, public ::testing::WithParamInterface<Meanwhile> {};

TEST_P(WhileASaveIsUnderway, TheNewestTextIsSavedOnceItHasReported) {
    const Meanwhile& c = GetParam();
    type(original + "a");
    ASSERT_TRUE(model->isSaving());
    c.act(*this);
    EXPECT_EQ(readBytes(path), original.toUtf8()) << "held before the disk";
    EXPECT_TRUE(model->hasUnsavedChanges()) << "leaving now would lose what the save is about to write";

    ASSERT_TRUE(writer->write());
    EXPECT_EQ(readBytes(path), (original + "a").toUtf8());
    EXPECT_EQ(model->diskText(), original) << "known only once the writer reports";
    ASSERT_TRUE(writer->report());
    drain();
    letSavesEnd();

    EXPECT_EQ(writer->texts(), c.saves);
    EXPECT_EQ(writer->overlapping(), 0) << "two saves underway at once";
    EXPECT_EQ(readBytes(path), c.onDisk.toUtf8());
    EXPECT_EQ(model->text(), c.onDisk);
    EXPECT_EQ(model->diskText(), c.onDisk);
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_FALSE(model->externalChange());
    EXPECT_TRUE(model->saveProblem().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WhileASaveIsUnderway,
    ::testing::Values(
        Meanwhile{"MoreKeys",
                  [](SavesUnderwayTest& t) {
                      t.type(original + "ab");
                      t.type(original + "abc");
                  },
                  {original + "a", original + "abc"}, original + "abc"},
        Meanwhile{"UndoToTheTextBefore", [](SavesUnderwayTest& t) { t.model->stepHistory(true); },
                  {original + "a", original}, original},
        Meanwhile{"BackToTheTextUnderway",
                  [](SavesUnderwayTest& t) {
                      t.model->setText(original + "ab");
                      t.model->save();
                      t.model->stepHistory(true);
                  },
                  {original + "a"}, original + "a"},
        Meanwhile{"TypedBackToTheTextOnDisk", [](SavesUnderwayTest& t) { t.type(original); },
                  {original + "a", original}, original}),
    [](const auto& info) { return std::string(info.param.name); });

// The writer reports on its own thread; the model's state (the text on disk, the problem, the "edited" state) and
// the signals the views follow change only on the main thread, once it handles the report.
TEST_F(SavesUnderwayTest, WhatASaveDidIsTakenOnTheMainThread) {
    std::vector<QThread*> signalled;
    for (auto signal : {&AppModel::diskTextChanged, &AppModel::saveProblemChanged})
        QObject::connect(model.get(), signal, model.get(), [&] { signalled.push_back(QThread::currentThread()); },
                         Qt::DirectConnection);
    type(original + "a");
    ASSERT_TRUE(writer->write());
    setFolderWritable(home.path(), false);
    type(original + "ab");
    ASSERT_TRUE(writer->report());
    // The report has been made on the writer's thread; nothing of it is the model's until the main thread takes it.
    EXPECT_EQ(model->diskText(), original);
    EXPECT_TRUE(model->isSaving());
    EXPECT_TRUE(signalled.empty());
    drain();
    EXPECT_EQ(model->diskText(), original + "a");
    ASSERT_TRUE(model->isSaving()) << "the second key's save follows";
    ASSERT_TRUE(writer->write());
    ASSERT_TRUE(writer->report());
    EXPECT_TRUE(model->saveProblem().isEmpty());
    drain();
    EXPECT_FALSE(model->saveProblem().isEmpty());
    EXPECT_TRUE(model->hasUnsavedChanges());
    ASSERT_EQ(signalled.size(), 2u);
    for (QThread* thread : signalled) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(SavesUnderwayTest, OurOwnSaveIsNeverTakenForAnotherProgramsChange) {
    type(original + "a");
    ASSERT_TRUE(writer->write());
    // The file is our new version before the model knows it: the watcher's news of it, and looks at the disk
    // long after, find nothing to take or ask about.
    drainUntil([] { return false; }, 200);
    lookAtTheDisk();
    fakes.clock->advance(milliseconds(5000));
    lookAtTheDisk();
    EXPECT_EQ(model->text(), original + "a");
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(model->undoStack().size(), 1);

    ASSERT_TRUE(writer->report());
    drain();
    lookAtTheDisk();
    EXPECT_EQ(model->text(), original + "a");
    EXPECT_EQ(model->diskText(), original + "a");
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(model->undoStack().size(), 1);
    EXPECT_EQ(writer->texts().size(), 1u) << "nothing to write again";
}

// Another program writes the script at some point of our save: before it reaches the disk, between its read and
// its rename, or after it is on the disk and before it has reported (with or without a key typed since).
struct Outside {
    const char* name;
    enum class When { beforeTheDisk, beforeTheRename, afterTheDisk } when;
    bool keyTypedSince;
    bool asked;          // the external change is raised
    QString text;        // the editor's text at the end
};

class AnotherProgramDuringASave : public SavesUnderwayTest, public ::testing::WithParamInterface<Outside> {};

TEST_P(AnotherProgramDuringASave, NeverLosesEitherVersion) {
    const Outside& c = GetParam();
    type(original + "a");
    switch (c.when) {
    case Outside::When::beforeTheDisk:
        ASSERT_TRUE(writeFromAnotherProgram(path, othersText));
        model->checkDisk();  // the watcher's news
        ASSERT_TRUE(writer->write());
        break;
    case Outside::When::beforeTheRename:
        ScriptFile::beforeCommitForTesting() = [this](const QString&) { writeFromAnotherProgram(path, othersText); };
        ASSERT_TRUE(writer->write());
        ScriptFile::beforeCommitForTesting() = nullptr;
        break;
    case Outside::When::afterTheDisk:
        ASSERT_TRUE(writer->write());
        ASSERT_EQ(readBytes(path), (original + "a").toUtf8());
        ASSERT_TRUE(writeFromAnotherProgram(path, othersText));
        model->checkDisk();
        break;
    }
    if (c.keyTypedSince) type(model->text() + "b");
    ASSERT_TRUE(writer->report());
    drain();
    letSavesEnd();
    lookAtTheDisk();
    letSavesEnd();

    EXPECT_EQ(model->externalChange(), c.asked);
    EXPECT_EQ(model->text(), c.text);
    EXPECT_EQ(readBytes(path), othersText) << "nothing may be written over the other program's version unasked";
    EXPECT_EQ(writer->overlapping(), 0);
    if (c.asked) {
        // The user's choice: their version, and one undo brings the user's text back.
        model->resolveExternalChange(false);
        EXPECT_EQ(model->text(), QString::fromUtf8(othersText));
        model->stepHistory(true);
        EXPECT_EQ(model->text(), c.text);
    } else {
        // Taken over silently, as one undo step: undoing writes our text back.
        model->stepHistory(true);
        EXPECT_EQ(model->text(), original + "a");
    }
    letSavesEnd();
    EXPECT_EQ(readBytes(path), model->text().toUtf8());
    EXPECT_FALSE(model->hasUnsavedChanges());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnotherProgramDuringASave,
    ::testing::Values(Outside{"BeforeTheDisk", Outside::When::beforeTheDisk, false, true, original + "a"},
                      Outside{"BeforeTheDiskWithAKey", Outside::When::beforeTheDisk, true, true, original + "ab"},
                      Outside{"BeforeTheRename", Outside::When::beforeTheRename, false, true, original + "a"},
                      Outside{"AfterTheDisk", Outside::When::afterTheDisk, false, false, QString::fromUtf8(othersText)},
                      Outside{"AfterTheDiskWithAKey", Outside::When::afterTheDisk, true, true, original + "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SavesUnderwayTest, AFailedSaveIsShownAndAKeyTypedMeanwhileTriesAgain) {
    setFolderWritable(home.path(), false);
    type(original + "a");
    ASSERT_TRUE(writer->write());
    type(original + "ab");
    ASSERT_TRUE(writer->report());
    drain();
    EXPECT_TRUE(model->saveProblem().startsWith("“screenshots.fremo” could not be saved: "))
        << model->saveProblem().toStdString();
    EXPECT_EQ(model->diskText(), original);
    EXPECT_TRUE(model->isSaving()) << "the key's save follows the failed one";

    // It fails too; the notice stays, and nothing else is tried until the text changes or the user asks.
    ASSERT_TRUE(writer->write());
    ASSERT_TRUE(writer->report());
    drain();
    EXPECT_FALSE(model->isSaving());
    EXPECT_FALSE(model->saveProblem().isEmpty());
    EXPECT_EQ(writer->texts().size(), 2u);
    EXPECT_EQ(readBytes(path), original.toUtf8());

    setFolderWritable(home.path(), true);
    type(original + "abc");
    letSavesEnd();
    EXPECT_TRUE(model->saveProblem().isEmpty());
    EXPECT_EQ(readBytes(path), (original + "abc").toUtf8());
    EXPECT_FALSE(model->hasUnsavedChanges());
}

// Leaving the file (closing it, opening another, quitting) while a save is underway: the save is waited for, events
// flowing, and the user is asked only when it failed or did not end in time.
struct Leaving {
    const char* name;
    bool failing;           // the folder may not be written
    bool endsInTime;        // the writer lets the save through while the model waits
    std::deque<int> answers;
    bool asked;
    bool mayLeave;
    QString onDisk;
};

class LeavingWhileSaving : public SavesUnderwayTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(LeavingWhileSaving, WaitsForTheSaveAndAsksOnlyWhenItDidNotSave) {
    const Leaving& c = GetParam();
    ModelTestAccess::setSaveWaitLimit(*model, milliseconds(400));
    if (c.failing) setFolderWritable(home.path(), false);
    type(original + "a");
    bool letGo = false;
    if (c.endsInTime) {
        QTimer::singleShot(50, model.get(), [&] { letGo = writer->write() && writer->report(); });
    }
    fakes.alerts->choices = c.answers;
    EXPECT_EQ(model->mayLeaveFile(), c.mayLeave);
    EXPECT_EQ(letGo, c.endsInTime) << "the wait must let events flow";
    ASSERT_EQ(fakes.alerts->asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
        EXPECT_EQ(fakes.alerts->asked[0].title, "model.unsaved.title screenshots.fremo");
        EXPECT_EQ(fakes.alerts->asked[0].message.startsWith("“screenshots.fremo” could not be saved: "), c.failing);
    }
    if (c.mayLeave) model->closeFile();
    setFolderWritable(home.path(), true);
    writer->letThrough();
    drainUntil([&] { return !model->isSaving(); });
    EXPECT_EQ(readBytes(path), c.onDisk.toUtf8());
    if (c.mayLeave) {
        // What the save did afterwards is no part of the closed file's state.
        EXPECT_TRUE(model->saveProblem().isEmpty());
        EXPECT_FALSE(model->diskText().has_value());
        EXPECT_FALSE(model->hasUnsavedChanges());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeavingWhileSaving,
    ::testing::Values(Leaving{"SavedInTime", false, true, {}, false, true, original + "a"},
                      Leaving{"FailedAndCancelled", true, true, {2}, true, false, original},
                      Leaving{"FailedAndDiscarded", true, true, {1}, true, true, original},
                      Leaving{"NotInTimeAndCancelled", false, false, {2}, true, false, original + "a"},
                      Leaving{"NotInTimeAndDiscarded", false, false, {1}, true, true, original + "a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Another file opened without asking while the first one's save is underway (and fails): the first file's save
// ends as it would have, its outcome is not taken for the second file's, and the second file's first save waits for it.
TEST_F(SavesUnderwayTest, OpeningAnotherFileWhileASaveIsUnderwayKeepsEachFileItsOwn) {
    const QString other = QDir(home.path()).filePath("other/other.fremo");
    writeBytes(other, "shot other\n");
    setFolderWritable(home.path(), false);
    type(original + "a");
    ASSERT_EQ(model->open(QUrl::fromLocalFile(other)), std::nullopt);
    type("shot other\nx");
    EXPECT_EQ(writer->texts().size(), 1u) << "the second file's save waits for the first file's";

    ASSERT_TRUE(writer->write());
    ASSERT_TRUE(writer->report());
    drain();
    EXPECT_TRUE(model->saveProblem().isEmpty()) << "the first file's failure is not the second file's";
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(model->fileURL(), QUrl::fromLocalFile(other));
    letSavesEnd();
    EXPECT_EQ(writer->texts(), (std::vector<QString>{original + "a", "shot other\nx"}));
    EXPECT_EQ(writer->overlapping(), 0);
    EXPECT_EQ(readBytes(path), original.toUtf8());
    EXPECT_EQ(readBytes(other), "shot other\nx");
    EXPECT_EQ(model->diskText(), "shot other\nx");
    EXPECT_FALSE(model->hasUnsavedChanges());
}

// Keeping Fremo's version over another program's: the write is a save like any other, waited for before leaving.
TEST_F(SavesUnderwayTest, KeepingFremosVersionBeforeLeavingWaitsForItsSave) {
    ASSERT_TRUE(writeFromAnotherProgram(path, othersText));
    type(original + "a");
    letSavesEnd();
    ASSERT_TRUE(model->externalChange());
    fakes.alerts->choices = {1};
    bool letGo = false;
    fakes.alerts->whileAsking = [&] {
        QTimer::singleShot(50, model.get(), [&] { letGo = writer->write() && writer->report(); });
    };
    EXPECT_TRUE(model->mayLeaveFile());
    EXPECT_TRUE(letGo);
    EXPECT_EQ(readBytes(path), (original + "a").toUtf8());
    EXPECT_FALSE(model->hasUnsavedChanges());
}

// The program's own writer on a real file, with the watcher and the clock real: a burst of keys ends as the last
// text on disk, nothing of it is taken for another program's change, and leaving right after asks nothing.
TEST(RealSavesUnderway, AKeyBurstThroughTheProgramsWriterEndsAsTheLastTextWithNothingAsked) {
    AppCopy::useKeysAsTexts(true);
    QTemporaryDir home;
    const QString path = QDir(home.path()).filePath("screenshots.fremo");
    const QString start = original + QString(200'000, QLatin1Char('#')) + "\n";
    writeBytes(path, start.toUtf8());
    FakeServices fakes;
    fakes.clock->followsRealTime = true;
    fakes.scriptWriter = std::make_shared<SerialScriptWriter>();
    auto model = std::make_unique<AppModel>(
        fakes.services(std::make_shared<plat::FakePreferences>(), "org.fremo.Fremo", home.path(), {}));
    ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
    settle(*model);

    QString text = start;
    for (int key = 0; key < 40; ++key) {
        text += QChar(u'a' + key % 26);
        model->setSourceText(text);
        model->save();
        if (key % 3 == 0) QCoreApplication::processEvents();
    }
    EXPECT_TRUE(model->isSaving());
    EXPECT_TRUE(model->finishSaving());
    EXPECT_EQ(readBytes(path), text.toUtf8());
    EXPECT_EQ(model->diskText(), text);
    // The watcher's news of our own writes, and the looks after them once settled.
    drainUntil([] { return false; }, 2 * int(AppModel::outsideChangeSettling.count()) + 200);
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(model->text(), text);
    EXPECT_EQ(model->undoStack().size(), 1) << "nothing was taken from the disk";
    EXPECT_TRUE(model->saveProblem().isEmpty());
    EXPECT_TRUE(model->mayLeaveFile());
    EXPECT_TRUE(fakes.alerts->asked.empty());
    const QStringList left = QDir(home.path()).entryList({".screenshots.fremo.saving-*"}, QDir::Hidden | QDir::Files);
    EXPECT_TRUE(left.isEmpty());
    model.reset();
    AppCopy::useKeysAsTexts(false);
}

}  // namespace
}  // namespace fremo::app
