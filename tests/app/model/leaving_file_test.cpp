// Before the open script is closed or replaced, text that would be lost is asked about: a failed save (a real
// read-only folder) and a change by another program (a real second writer), each answer doing what it says.
#include <gtest/gtest.h>

#include <QProcess>

#include <sys/stat.h>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {
namespace {

const QByteArray saved = "shot a\ncapture window\n";
const QByteArray mine = "shot mine\ncapture window\n";
const QByteArray theirs = "shot theirs\ncapture window\n";

class LeavingFileTest : public OpenScriptFixture {
protected:
    void SetUp() override { openScript(saved); }
    void TearDown() override { setFolderWritable(true); }

    void setFolderWritable(bool writable) {
        ::chmod(QFile::encodeName(home.path()).constData(), writable ? 0755 : 0555);
    }
    void edit(const QByteArray& text) {
        model->setText(QString::fromUtf8(text));
        model->save();
    }
    // An edit that cannot be written: the folder is read-only while it is saved.
    void failToSave(const QByteArray& text) {
        setFolderWritable(false);
        PermissionsObeyed obeyed;
        edit(text);
    }
    // An edit made after another program changed the file: the choice is pending.
    void editAfterAnotherProgram(const QByteArray& text) {
        ASSERT_TRUE(writeFromAnotherProgram(path, theirs));
        edit(text);
    }
};

// What the user answers and what each answer leaves behind.
struct Case {
    const char* name;
    bool external;        // a pending change by another program (else a failed save)
    int answer;           // the index of the answer chosen
    bool writableAgain;   // the folder is writable when the answer is carried out
    bool goesOn;          // the caller may close, open or quit
    QByteArray onDisk;    // the file afterwards
    QByteArray text;      // the editor's text afterwards
    bool stillUnsaved;
};

class LeavingFileAnswers : public LeavingFileTest, public ::testing::WithParamInterface<Case> {};

TEST_P(LeavingFileAnswers, EachAnswerDoesWhatItSaysAndCancelKeepsEverything) {
    const Case& c = GetParam();
    if (c.external) {
        editAfterAnotherProgram(mine);
        ASSERT_TRUE(model->externalChange());
    } else {
        failToSave(mine);
        ASSERT_FALSE(model->saveProblem().isEmpty());
    }
    ASSERT_TRUE(model->hasUnsavedChanges());
    fakes.alerts->choices = {c.answer};
    setFolderWritable(c.writableAgain);
    bool goesOn = false;
    {
        PermissionsObeyed obeyed;
        goesOn = model->mayLeaveFile();
    }
    EXPECT_EQ(goesOn, c.goesOn);
    ASSERT_EQ(fakes.alerts->asked.size(), 1u);
    const auto& asked = fakes.alerts->asked.front();
    if (c.external) {
        EXPECT_EQ(asked.title, "browser.externalChangeTitle screenshots.fremo");
        EXPECT_EQ(asked.message, "browser.externalChangeMessage");
        EXPECT_EQ(asked.answers, (QStringList{"browser.useFileOnDisk", "browser.keepFremoVersion", "model.cancel"}));
    } else {
        EXPECT_EQ(asked.title, "model.unsaved.title screenshots.fremo");
        // The writer's reason first, then what discarding means.
        EXPECT_TRUE(asked.message.startsWith("“screenshots.fremo” could not be saved: ")) << asked.message.toStdString();
        EXPECT_TRUE(asked.message.endsWith("\n\nmodel.unsaved.message")) << asked.message.toStdString();
        EXPECT_EQ(asked.answers, (QStringList{"model.unsaved.trySaving", "model.unsaved.discard", "model.cancel"}));
    }
    EXPECT_EQ(readBytes(path), c.onDisk);
    EXPECT_EQ(model->text().toUtf8(), c.text);
    EXPECT_EQ(model->hasUnsavedChanges(), c.stillUnsaved);
    EXPECT_EQ(model->fileURL(), QUrl::fromLocalFile(path));  // only the caller closes or replaces the file
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LeavingFileAnswers,
    ::testing::Values(
        // A failed save: try saving again, discard, cancel.
        Case{"SavedAgain", false, 0, true, true, mine, mine, false},
        Case{"SavingFailsAgainAndStays", false, 0, false, false, saved, mine, true},
        Case{"Discarded", false, 1, false, true, saved, mine, true},
        Case{"FailedSaveCancelled", false, 2, true, false, saved, mine, true},
        // A change by another program: the file on disk, Fremo's version, cancel.
        Case{"FileOnDiskTaken", true, 0, true, true, theirs, theirs, false},
        Case{"FremoVersionKept", true, 1, true, true, mine, mine, false},
        Case{"FremoVersionCannotBeWrittenAndStays", true, 1, false, false, theirs, mine, true},
        Case{"ExternalChangeCancelled", true, 2, true, false, theirs, mine, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeavingFileTest, NothingToLoseAsksNothing) {
    edit(mine);
    EXPECT_TRUE(model->mayLeaveFile());
    model->closeFile();
    EXPECT_TRUE(model->mayLeaveFile());
    EXPECT_TRUE(fakes.alerts->asked.empty());
    EXPECT_EQ(readBytes(path), mine);
}

TEST_F(LeavingFileTest, AFailedSaveWithTheTextStillUnsavedAfterCancelAsksAgainNextTime) {
    failToSave(mine);
    EXPECT_FALSE(model->mayLeaveFile());  // cancelled
    fakes.alerts->choices = {1};
    EXPECT_TRUE(model->mayLeaveFile());
    EXPECT_EQ(fakes.alerts->asked.size(), 2u);
    EXPECT_EQ(readBytes(path), saved);
}

TEST_F(LeavingFileTest, WhatChangesWhileTheQuestionShowsIsNotWhatWasAnswered) {
    const QString other = QDir(home.path()).filePath("other.fremo");
    writeBytes(other, "shot other\ncapture window\n");

    // Another file opened meanwhile (a file handed over by a second launch): discarding is not carried out.
    editAfterAnotherProgram(mine);
    fakes.alerts->choices = {0};
    fakes.alerts->whileAsking = [&] { ASSERT_EQ(model->open(QUrl::fromLocalFile(other)), std::nullopt); };
    EXPECT_FALSE(model->mayLeaveFile());
    EXPECT_EQ(model->fileURL(), QUrl::fromLocalFile(other));
    EXPECT_EQ(readBytes(path), theirs);

    // A second request while the first question shows is refused without a second question.
    ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
    failToSave(mine);
    bool second = true;
    fakes.alerts->choices = {1};
    fakes.alerts->whileAsking = [&] { second = model->mayLeaveFile(); };
    const size_t before = fakes.alerts->asked.size();
    EXPECT_TRUE(model->mayLeaveFile());
    EXPECT_FALSE(second);
    EXPECT_EQ(fakes.alerts->asked.size(), before + 1);
}

}  // namespace
}  // namespace fremo::app
