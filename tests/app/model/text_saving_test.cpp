#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>

#include <sys/stat.h>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {
namespace {

using std::chrono::milliseconds;

class TextTest : public OpenScriptFixture {
protected:
    QString folder() const { return home.path(); }

    void SetUp() override { openScript("shot a\ncapture window\n"); }
    void TearDown() override {
        ScriptFile::beforeCommitForTesting() = nullptr;
        ScriptFile::afterReadForTesting() = nullptr;
    }
    // An edit as the source editor makes it: store the text, then save and check.
    void type(const QString& text) {
        model->setSourceText(text);
        model->save();
        model->recheck();
    }
    void edit(const QString& text) {
        model->setText(text);
        model->save();
    }
    // Another program's change as the model meets it: looked at when the watcher reports it, and looked at again
    // once it has had time to settle.
    void takeOutsideChange() {
        model->checkDisk();
        fakes.clock->advance(AppModel::outsideChangeSettling);
        model->checkDisk();
    }
    ino_t inode() {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_ino;
    }
};

TEST_F(TextTest, QuickKeystrokesShareOneUndoStep) {
    // Gaps between keystrokes in milliseconds, and the undo steps they make.
    struct Case {
        std::vector<int> gaps;
        int steps;
    };
    const Case cases[] = {{{0, 300, 300}, 1}, {{0, 999}, 1}, {{0, 1000}, 2}, {{0, 1500, 200}, 2}, {{0, 400, 400, 400, 400}, 1}};
    for (const auto& c : cases) {
        writeBytes(path, "shot a\ncapture window\n");
        ASSERT_FALSE(model->open(QUrl::fromLocalFile(path)));
        fakes.clock->advance(milliseconds(5000));
        QString text = model->text();
        for (int gap : c.gaps) {
            fakes.clock->advance(milliseconds(gap));
            text += "x";
            type(text);
        }
        EXPECT_EQ(model->undoStack().size(), c.steps);
        EXPECT_TRUE(model->redoStack().isEmpty());
    }
    // Undo brings back the text before the burst and offers redo.
    model->stepHistory(true);
    EXPECT_EQ(model->text(), "shot a\ncapture window\n");
    EXPECT_EQ(readBytes(path), "shot a\ncapture window\n");
    EXPECT_EQ(model->redoStack().size(), 1);
}

TEST_F(TextTest, UndoAndRedoWaitWhileARunIsInProgress) {
    edit("shot b\ncapture window\n");
    ModelTestAccess::setRunningFlag(*model, true);
    model->stepHistory(true);
    EXPECT_EQ(model->text(), "shot b\ncapture window\n");
    ModelTestAccess::setRunningFlag(*model, false);
    model->stepHistory(true);
    EXPECT_EQ(model->text(), "shot a\ncapture window\n");
    ModelTestAccess::setRunningFlag(*model, true);
    model->stepHistory(false);
    EXPECT_EQ(model->text(), "shot a\ncapture window\n");
}

TEST_F(TextTest, ClosingWithAPendingExternalChangeClearsIt) {
    writeBytes(path, "shot theirs\n");
    edit("shot mine\n");
    ASSERT_TRUE(model->hasUnsavedChanges());
    model->closeFile();
    EXPECT_FALSE(model->externalChange());
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_EQ(readBytes(path), "shot theirs\n");
}

TEST_F(TextTest, AfterUndoTheNextKeystrokeStartsAStepAndEmptiesRedo) {
    type(model->text() + "a");
    fakes.clock->advance(milliseconds(1200));
    type(model->text() + "b");
    model->stepHistory(true);
    ASSERT_EQ(model->redoStack().size(), 1);
    fakes.clock->advance(milliseconds(100));
    type(model->text() + "c");
    EXPECT_EQ(model->undoStack().size(), 2);
    EXPECT_TRUE(model->redoStack().isEmpty());
}

TEST_F(TextTest, TheHistoryKeepsTwoHundredTexts) {
    const QString first = model->text();
    for (int i = 0; i < 201; ++i) model->setText(first + QString::number(i));
    EXPECT_EQ(model->undoStack().size(), 200);
    EXPECT_EQ(model->undoStack().first(), first + "0");  // the text before the first edit is gone
    for (int i = 0; i < 205; ++i) model->stepHistory(true);
    EXPECT_EQ(model->text(), first + "0");
    EXPECT_EQ(model->undoStack().size() + model->redoStack().size(), 200);
}

TEST_F(TextTest, EveryChangeIsWrittenAndAnUnchangedTextIsNotRewritten) {
    edit("shot b\ncapture window\n");
    EXPECT_EQ(readBytes(path), "shot b\ncapture window\n");
    EXPECT_EQ(model->diskText(), "shot b\ncapture window\n");
    const auto written = inode();
    model->save();  // nothing changed
    model->checkDisk();  // the watcher's event after our own write
    EXPECT_EQ(inode(), written);
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(model->undoStack().size(), 1);
}

TEST_F(TextTest, AChangeByAnotherProgramIsTakenOverSilentlyAndIsUndoable) {
    writeBytes(path, "shot other\ncapture window\n");
    takeOutsideChange();
    EXPECT_EQ(model->text(), "shot other\ncapture window\n");
    EXPECT_FALSE(model->externalChange());
    model->stepHistory(true);
    EXPECT_EQ(readBytes(path), "shot a\ncapture window\n");
    settle(*model);
    EXPECT_EQ(model->shotNames(), QStringList{"a"});
}

TEST_F(TextTest, AnOutsideChangeIsTakenOnlyOnceItHasSettled) {
    const QString original = model->text();
    writeBytes(path, "shot first\ncapture window\n");
    model->checkDisk();
    EXPECT_EQ(model->text(), original) << "the first look only notes the change";
    fakes.clock->advance(milliseconds(200));
    model->checkDisk();
    EXPECT_EQ(model->text(), original);

    // Another change meanwhile starts the wait again.
    writeBytes(path, "shot second\ncapture window\n");
    model->checkDisk();
    fakes.clock->advance(milliseconds(200));
    model->checkDisk();
    EXPECT_EQ(model->text(), original);
    fakes.clock->advance(milliseconds(100));
    model->checkDisk();
    EXPECT_EQ(model->text(), "shot second\ncapture window\n");
    EXPECT_FALSE(model->externalChange());

    // Nobody has to call again: the model looks once more by itself.
    writeBytes(path, "shot third\ncapture window\n");
    model->checkDisk();
    fakes.clock->advance(AppModel::outsideChangeSettling);
    EXPECT_TRUE(drainUntil([&] { return model->text() == "shot third\ncapture window\n"; }, 3000));
}

TEST_F(TextTest, AFileAnotherProgramStillHoldsOpenAfterWritingIsNotTakenInPart) {
    const QString original = model->text();
    // The other program writes half, holds the file open for a while, then writes the rest.
    QFile writer(path);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
    writer.write("shot theirs\n");
    ASSERT_TRUE(writer.flush());
    model->checkDisk();
    fakes.clock->advance(milliseconds(5000));
    model->checkDisk();
    EXPECT_EQ(model->text(), original) << "a half-written file must not be taken";
    writer.write("capture window\n");
    writer.close();
    takeOutsideChange();
    EXPECT_EQ(model->text(), "shot theirs\ncapture window\n");
}

TEST_F(TextTest, AKeyTypedWhileAnotherProgramWritesIsNeverSavedOverItsHalf) {
    // The key comes before the change has settled, or long after it while the writer still holds the file open:
    // either way nothing is written over the other program's file, and the user chooses once it is whole.
    for (const int pause : {100, 2000}) {
        SCOPED_TRACE(pause);
        writeBytes(path, "shot a\ncapture window\n");
        ASSERT_FALSE(model->open(QUrl::fromLocalFile(path)));
        const QByteArray theirs = "shot theirs\ncapture window\n";
        QFile writer(path);
        ASSERT_TRUE(writer.open(QIODevice::WriteOnly | QIODevice::Truncate));
        writer.write(theirs.left(10));
        ASSERT_TRUE(writer.flush());
        model->checkDisk();
        fakes.clock->advance(milliseconds(pause));
        model->checkDisk();
        type(model->text() + "x");
        EXPECT_TRUE(model->externalChange());
        writer.write(theirs.mid(10));
        writer.close();
        EXPECT_EQ(readBytes(path), theirs) << "the file must be the other program's, whole";
        takeOutsideChange();
        EXPECT_TRUE(model->externalChange());
        EXPECT_EQ(model->text(), "shot a\ncapture window\nx");
        model->resolveExternalChange(false);
        EXPECT_EQ(model->text(), QString::fromUtf8(theirs));
        model->stepHistory(true);
        EXPECT_EQ(model->text(), "shot a\ncapture window\nx") << "the user's text comes back with one undo";
        EXPECT_EQ(readBytes(path), "shot a\ncapture window\nx");
    }
}

// Another program rewrites the script while the user types: the keys go on into the editor, nothing is written over
// the other program's version, and the question comes only once the user has not typed for a moment.
TEST_F(TextTest, TheQuestionAboutAnOutsideChangeWaitsForAPauseInTyping) {
    const QString original = model->text();
    const QByteArray theirs = "shot theirs\ncapture window\n";
    const auto typeKey = [&](int index) {
        fakes.clock->advance(milliseconds(60));
        type(model->text() + QChar(u'a' + index));
    };
    for (int key = 0; key < 5; ++key) typeKey(key);
    writeBytes(path, theirs);
    for (int key = 5; key < 10; ++key) {
        typeKey(key);
        if (key == 7) takeOutsideChange();  // the watcher's news arrives mid-typing
        EXPECT_TRUE(model->externalChange());
        EXPECT_FALSE(model->askingExternalChange()) << "asked in the middle of typing, at key " << key;
    }
    EXPECT_EQ(readBytes(path), theirs) << "nothing may be written over the other program's version";
    EXPECT_EQ(model->text(), original + "abcdefghij");

    // Not yet after a short gap; at once after a full pause.
    fakes.clock->advance(AppModel::typingPause / 2);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->askingExternalChange());
    fakes.clock->advance(AppModel::typingPause / 2);
    ASSERT_TRUE(drainUntil([&] { return model->askingExternalChange(); }, 3000));
    // Once asked, keys typed on do not take the question away, and are kept.
    typeKey(10);
    EXPECT_TRUE(model->askingExternalChange());
    EXPECT_EQ(readBytes(path), theirs);

    model->resolveExternalChange(true);
    EXPECT_FALSE(model->askingExternalChange());
    EXPECT_EQ(readBytes(path), (original + "abcdefghijk").toUtf8()) << "every key is in the file";

    // Found pending by a look at the disk once the user has stopped typing: asked about at once.
    fakes.clock->advance(AppModel::typingPause);
    writeBytes(path, theirs);
    edit("shot mine\n");
    fakes.clock->advance(AppModel::typingPause);
    takeOutsideChange();
    EXPECT_TRUE(model->askingExternalChange());
    model->resolveExternalChange(false);
    EXPECT_FALSE(model->askingExternalChange());
    EXPECT_EQ(model->text(), QString::fromUtf8(theirs));
}

TEST_F(TextTest, AFileThatChangesWhileItIsReadIsNotTakenUntilAReadIsWhole) {
    const QString original = model->text();
    writeBytes(path, "shot theirs\n");
    model->checkDisk();
    fakes.clock->advance(AppModel::outsideChangeSettling);
    // The read sees one version and the file is another by the time the read is done.
    ScriptFile::afterReadForTesting() = [&] {
        ScriptFile::afterReadForTesting() = nullptr;
        writeBytes(path, "shot theirs, longer\ncapture window\n");
    };
    model->checkDisk();
    EXPECT_EQ(model->text(), original);
    takeOutsideChange();
    EXPECT_EQ(model->text(), "shot theirs, longer\ncapture window\n");
}

TEST_F(TextTest, AnOutsideChangeTakenAmidTypingIsOneUndoStepOfItsOwn) {
    const QString original = model->text();
    fakes.clock->advance(milliseconds(5000));
    type(original + "a");
    fakes.clock->advance(milliseconds(100));
    type(original + "ab");
    // Another program adds a line at the top; taken while the user is still typing.
    writeBytes(path, ("# theirs\n" + original + "ab").toUtf8());
    takeOutsideChange();
    ASSERT_EQ(model->text(), "# theirs\n" + original + "ab");
    fakes.clock->advance(milliseconds(100));
    type(model->text() + "c");
    fakes.clock->advance(milliseconds(100));
    type(model->text() + "d");

    model->stepHistory(true);
    EXPECT_EQ(model->text(), "# theirs\n" + original + "ab") << "the keys after the change are their own step";
    model->stepHistory(true);
    EXPECT_EQ(model->text(), original + "ab") << "one undo takes back exactly the other program's change";
    model->stepHistory(true);
    EXPECT_EQ(model->text(), original);
}

TEST_F(TextTest, AScriptDeletedOrMovedAwayIsSaidAndCountsAsUnsavedUntilWrittenAgain) {
    const QString moved = QDir(folder()).filePath("moved.fremo");
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"deleted", [&] { QFile::remove(path); }},
        {"moved away", [&] { QFile::rename(path, moved); }},
    };
    for (const auto& [name, takeAway] : ways) {
        SCOPED_TRACE(name);
        QFile::remove(moved);
        writeBytes(path, "shot a\ncapture window\n");
        ASSERT_FALSE(model->open(QUrl::fromLocalFile(path)));
        takeAway();
        takeOutsideChange();
        EXPECT_EQ(model->saveProblem(), "model.scriptGone screenshots.fremo");
        EXPECT_TRUE(model->hasUnsavedChanges());
        EXPECT_FALSE(model->externalChange());
        EXPECT_EQ(model->text(), "shot a\ncapture window\n");
        EXPECT_FALSE(QFileInfo::exists(path)) << "nothing is written unasked";

        // Leaving asks first; cancelled, nothing changes.
        fakes.alerts->asked.clear();
        fakes.alerts->choices = {2};
        EXPECT_FALSE(model->mayLeaveFile());
        ASSERT_EQ(fakes.alerts->asked.size(), 1u);
        EXPECT_EQ(fakes.alerts->asked[0].title, "model.unsaved.title screenshots.fremo");
        EXPECT_TRUE(fakes.alerts->asked[0].message.startsWith("model.scriptGone screenshots.fremo"));
        EXPECT_FALSE(QFileInfo::exists(path));

        // Saving again puts it back where it was.
        model->save();
        EXPECT_EQ(readBytes(path), "shot a\ncapture window\n");
        EXPECT_TRUE(model->saveProblem().isEmpty());
        EXPECT_FALSE(model->hasUnsavedChanges());
    }

    // Put back by the user with the same text: nothing to say or write any more.
    QFile::remove(moved);
    ASSERT_TRUE(QFile::rename(path, moved));
    takeOutsideChange();
    ASSERT_TRUE(model->hasUnsavedChanges());
    ASSERT_TRUE(QFile::rename(moved, path));
    const auto before = inode();
    takeOutsideChange();
    EXPECT_TRUE(model->saveProblem().isEmpty());
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_EQ(inode(), before);
}

// The folder holding the script renamed or moved by another program, or a folder above it: the script is gone from
// its path as if it were deleted, which the model learns from its watcher and says, and keeps saying while saving
// cannot put it back.
TEST_F(TextTest, AScriptWhoseFolderIsRenamedOrMovedIsSaidToBeGoneAsADeletedOneIs) {
    fakes.clock->followsRealTime = true;
    const QString project = QDir(folder()).filePath("project");
    const QString script = QDir(project).filePath("nested/screenshots.fremo");
    const QString elsewhere = QDir(folder()).filePath("elsewhere");
    QDir().mkpath(elsewhere);
    const std::pair<const char*, QString> ways[] = {
        {"its folder renamed", QDir(project).filePath("renamed")},
        {"its folder moved", QDir(elsewhere).filePath("nested")},
        {"a folder above it renamed", QDir(folder()).filePath("project-renamed")},
    };
    for (const auto& [name, to] : ways) {
        SCOPED_TRACE(name);
        const QString from = to.endsWith("project-renamed") ? project : QDir(project).filePath("nested");
        writeBytes(script, "shot a\ncapture window\n");
        ASSERT_FALSE(model->open(QUrl::fromLocalFile(script)));
        ASSERT_TRUE(QDir().rename(from, to));
        EXPECT_TRUE(drainUntil([&] { return !model->saveProblem().isEmpty(); }, 5000))
            << "the watcher should have noticed";
        EXPECT_EQ(model->saveProblem(), "model.scriptGone screenshots.fremo");
        EXPECT_TRUE(model->hasUnsavedChanges()) << "leaving must ask first";

        // A key typed meanwhile cannot be saved where the script was; the reason stays what it is.
        type(model->text() + "x");
        EXPECT_EQ(model->saveProblem(), "model.scriptGone screenshots.fremo");
        EXPECT_TRUE(model->hasUnsavedChanges());
        EXPECT_EQ(model->text(), "shot a\ncapture window\nx");
        EXPECT_FALSE(QFileInfo::exists(script));
        EXPECT_EQ(readBytes(QDir(to).filePath(to.endsWith("project-renamed") ? "nested/screenshots.fremo"
                                                                           : "screenshots.fremo")),
                  "shot a\ncapture window\n") << "the moved script is left as it was";
        model->closeFile();
        QDir(to).removeRecursively();
        QDir(project).removeRecursively();
    }
}

TEST_F(TextTest, AnEditAfterAnotherProgramsChangeAsksAndTheUserChooses) {
    writeBytes(path, "shot theirs\ncapture window\n");
    edit("shot mine\ncapture window\n");
    EXPECT_TRUE(model->externalChange());
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_EQ(readBytes(path), "shot theirs\ncapture window\n");
    edit("shot mine2\ncapture window\n");  // edits go on, nothing written
    EXPECT_EQ(readBytes(path), "shot theirs\ncapture window\n");
    model->checkDisk();
    EXPECT_TRUE(model->externalChange());  // never cleared by a look at the disk

    model->resolveExternalChange(false);
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(model->text(), "shot theirs\ncapture window\n");
    model->stepHistory(true);  // the user's edit comes back, and is written
    EXPECT_EQ(model->text(), "shot mine2\ncapture window\n");
    EXPECT_EQ(readBytes(path), "shot mine2\ncapture window\n");

    writeBytes(path, "shot theirs again\ncapture window\n");
    edit("shot mine3\ncapture window\n");
    ASSERT_TRUE(model->externalChange());
    model->resolveExternalChange(true);
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(readBytes(path), "shot mine3\ncapture window\n");
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(TextTest, AFailedWriteIsShownAndNeverCountsAsSaved) {
    // A read-only folder: the temporary file cannot be made.
    ::chmod(QFile::encodeName(folder()).constData(), 0555);
    {
        PermissionsObeyed obeyed;
        edit("shot b\ncapture window\n");
    }
    EXPECT_FALSE(model->saveProblem().isEmpty());
    EXPECT_EQ(model->diskText(), "shot a\ncapture window\n");
    EXPECT_TRUE(model->hasUnsavedChanges());
    EXPECT_EQ(readBytes(path), "shot a\ncapture window\n");
    EXPECT_FALSE(model->externalChange());
    model->checkDisk();  // the disk still holds what was last written: nothing to ask
    EXPECT_FALSE(model->externalChange());
    // Writable again: the next change is written and the notice goes.
    ::chmod(QFile::encodeName(folder()).constData(), 0755);
    edit("shot c\ncapture window\n");
    EXPECT_TRUE(model->saveProblem().isEmpty());
    EXPECT_EQ(readBytes(path), "shot c\ncapture window\n");
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(TextTest, ATextPastTheReadersLimitIsWrittenWholeAndSaysByHowMuchItIsTooLargeToOpen) {
    const QString head = QStringLiteral("shot a\ncapture window\n");
    const QString atLimit = head + QString(1'000'000 - head.size(), QLatin1Char('#'));
    edit(atLimit);
    EXPECT_EQ(readBytes(path).size(), 1'000'000);
    EXPECT_TRUE(model->sizeNotice().isEmpty());

    edit(atLimit + "1234567");
    EXPECT_EQ(readBytes(path), (atLimit + "1234567").toUtf8()) << "nothing typed may be lost";
    EXPECT_EQ(model->sizeNotice(),
              "model.tooLargeToOpen screenshots.fremo 1,000,007 bytes 7 bytes 1,000,000 bytes");
    EXPECT_FALSE(model->hasUnsavedChanges());
    EXPECT_TRUE(model->saveProblem().isEmpty());

    // The size counts bytes of the file, not characters of the text.
    edit(atLimit.left(atLimit.size() - 1) + QString::fromUtf8("\u00e9"));
    EXPECT_EQ(model->sizeNotice(), "model.tooLargeToOpen screenshots.fremo 1,000,001 bytes 1 byte 1,000,000 bytes");

    edit(atLimit);
    EXPECT_TRUE(model->sizeNotice().isEmpty());
    edit(atLimit + "x");
    model->closeFile();
    EXPECT_TRUE(model->sizeNotice().isEmpty());
}

TEST_F(TextTest, AFileReplacedByAnotherProcessDuringTheWriteRaisesTheChoice) {
    // Another process replaces the file after the model read it and before the rename.
    ScriptFile::beforeCommitForTesting() = [](const QString& target) {
        QProcess::execute("/bin/sh", {"-c", "printf 'shot racer\\n' > \"$1.new\" && mv \"$1.new\" \"$1\"", "sh", target});
    };
    edit("shot mine\ncapture window\n");
    EXPECT_TRUE(model->externalChange());
    EXPECT_EQ(readBytes(path), "shot racer\n");
    EXPECT_EQ(model->diskText(), "shot a\ncapture window\n");
    const QStringList leftovers = QDir(folder()).entryList(QDir::Hidden | QDir::Files).filter("saving");
    EXPECT_TRUE(leftovers.isEmpty());
}

TEST_F(TextTest, ASymlinkedScriptIsWrittenThroughWithItsMode) {
    const QString real = QDir(folder()).filePath("real/target.fremo");
    writeBytes(real, "shot a\ncapture window\n");
    ::chmod(QFile::encodeName(real).constData(), 0640);
    const QString link = QDir(folder()).filePath("link.fremo");
    ASSERT_TRUE(QFile::link("real/target.fremo", link));
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(link)));
    edit("shot b\ncapture window\n");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(real), "shot b\ncapture window\n");
    struct stat info {};
    ::stat(QFile::encodeName(real).constData(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(TextTest, OnlyAMissingFileIsWrittenWithoutAsking) {
    struct Case {
        const char* name;
        std::function<void()> replace;  // what another program leaves at the script's path
        bool written;
    };
    const QString elsewhere = QDir(folder()).filePath("elsewhere.fremo");
    const Case cases[] = {
        {"deleted", [&] { QFile::remove(path); }, true},
        {"not UTF-8", [&] { writeBytes(path, "shot caf\xE9\n"); }, false},
        {"larger than 1 MB", [&] { writeBytes(path, QByteArray(1'000'001, '#')); }, false},
        {"a folder", [&] { QFile::remove(path); QDir().mkpath(path); }, false},
        {"a FIFO", [&] { QFile::remove(path); ::mkfifo(QFile::encodeName(path).constData(), 0600); }, false},
        {"a symlink to another text", [&] {
             writeBytes(elsewhere, "shot elsewhere\n");
             QFile::remove(path);
             QFile::link(elsewhere, path);
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path).removeRecursively();
        QFile::remove(path);
        writeBytes(path, "shot a\ncapture window\n");
        ASSERT_FALSE(model->open(QUrl::fromLocalFile(path)));
        c.replace();
        const QFileInfo before(path);
        const QByteArray beforeBytes = before.isFile() ? readBytes(path) : QByteArray();
        edit("shot mine\ncapture window\n");
        EXPECT_EQ(model->externalChange(), !c.written);
        if (c.written) {
            EXPECT_EQ(readBytes(path), "shot mine\ncapture window\n");
        } else if (before.isFile() && !before.isSymLink()) {
            EXPECT_EQ(readBytes(path), beforeBytes);
        }
        if (QFileInfo::exists(elsewhere)) {
            EXPECT_EQ(readBytes(elsewhere), "shot elsewhere\n");
        }
        QFile::remove(path);
    }
}

TEST_F(TextTest, AScriptThatBeganWithAByteOrderMarkKeepsItThroughEverySave) {
    const QByteArray mark = "\xEF\xBB\xBF";
    writeBytes(path, mark + "shot a\ncapture window\n");
    ASSERT_FALSE(model->open(QUrl::fromLocalFile(path)));
    EXPECT_EQ(model->text(), "shot a\ncapture window\n") << "the mark is no part of the text";
    type(model->text() + "x");
    EXPECT_EQ(readBytes(path), mark + "shot a\ncapture window\nx");
    EXPECT_FALSE(model->hasUnsavedChanges());
    model->stepHistory(true);
    EXPECT_EQ(readBytes(path), mark + "shot a\ncapture window\n");

    // The file's form is the one it has now: another program's version without a mark is written back without.
    writeBytes(path, "shot theirs\ncapture window\n");
    takeOutsideChange();
    ASSERT_EQ(model->text(), "shot theirs\ncapture window\n");
    type(model->text() + "y");
    EXPECT_EQ(readBytes(path), "shot theirs\ncapture window\ny");

    // And its version with one, kept over the user's unsaved edit, keeps it.
    writeBytes(path, mark + "shot marked\n");
    edit("shot mine\n");
    ASSERT_TRUE(model->externalChange());
    model->resolveExternalChange(true);
    EXPECT_EQ(readBytes(path), mark + "shot mine\n");
    EXPECT_FALSE(model->hasUnsavedChanges());
}

TEST_F(TextTest, AFileThatVanishedIsNotRecreatedWhileNothingChanged) {
    QFile::remove(path);
    model->save();
    model->checkDisk();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(model->externalChange());
}

TEST_F(TextTest, AnUnreadableFileIsNeitherReloadedNorOverwritten) {
    // Another program puts a version in place that may not be read.
    const QString theirs = path + ".theirs";
    writeBytes(theirs, "shot theirs\n");
    ::chmod(QFile::encodeName(theirs).constData(), 0);
    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
    PermissionsObeyed obeyed;
    model->checkDisk();
    EXPECT_FALSE(model->externalChange());
    EXPECT_EQ(model->text(), "shot a\ncapture window\n");
    edit("shot mine\ncapture window\n");
    EXPECT_TRUE(model->externalChange());
    ::chmod(QFile::encodeName(path).constData(), 0644);
    EXPECT_EQ(readBytes(path), "shot theirs\n");
}

}  // namespace
}  // namespace fremo::app
