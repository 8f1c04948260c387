// Closing the script, opening another file and quitting ask first while the script holds text that would be lost:
// a failed save (a real read-only folder) or a change by another program (a real second writer). Every way in
// asks, every answer does what it says, and Cancel keeps the script open with its text and the disk as it was.
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <sys/stat.h>

#include "FremoApp/shell/dialogs.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "tests/app/model/held_script_writer.hpp"
#include "tests/app/model/script_helpers.hpp"
#include "tests/app/shell/shell_fixture.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace fremo::shell::testing;

namespace {

const QByteArray saved = "shot a\ncapture window\n";
const QByteArray mine = "shot mine\ncapture window\n";
const QByteArray theirs = "shot theirs\ncapture window\n";

class AskingFirst : public ShellFixture {
public:
    // For the table of the ways in.
    using ShellFixture::delegate;
    using ShellFixture::dialogs;
    using ShellFixture::model;
    QString project, script, other, fresh;
    bool quitWent = false;

protected:

    void SetUp() override {
        ShellFixture::SetUp();
        project = QDir(home.path()).filePath("project");
        QDir().mkpath(project);
        script = QDir(project).filePath("screenshots.fremo");
        other = write("other.fremo", "shot other\ncapture window\n");
        fresh = QDir(home.path()).filePath("new.fremo");
        start();
    }
    void TearDown() override {
        setProjectWritable(true);
        ShellFixture::TearDown();
    }

    // A new launch with the script open as it was last saved.
    void start() {
        setProjectWritable(true);
        delegate.reset();
        app::writeBytes(script, saved);
        QFile::remove(fresh);
        fakes.alerts->asked.clear();
        fakes.alerts->choices.clear();
        fakes.alerts->whileAsking = nullptr;
        launch({"--separate"});
        ASSERT_EQ(model().open(QUrl::fromLocalFile(script)), std::nullopt);
    }
    void setProjectWritable(bool writable) {
        ::chmod(QFile::encodeName(project).constData(), writable ? 0755 : 0555);
    }
    void edit(const QByteArray& text) {
        model().setText(QString::fromUtf8(text));
        model().save();
    }
    // An edit Fremo cannot save; the folder stays read-only.
    void failToSave() {
        setProjectWritable(false);
        app::PermissionsObeyed obeyed;
        edit(mine);
        ASSERT_FALSE(model().saveProblem().isEmpty());
    }
    void changeOutside() {
        ASSERT_TRUE(app::writeFromAnotherProgram(script, theirs));
        edit(mine);
        ASSERT_TRUE(model().externalChange());
    }
public:
    // A quit as the menu, the last window's closing and the session's end all give it.
    // Whether the quit went through at once, or after the question.
    bool quit() {
        QEvent event(QEvent::Quit);
        const bool heldBack = delegate->eventFilter(qApp, &event);
        settle();
        return !heldBack || delegate->quitAgreed();
    }
};

// The ways of leaving the script: each gives its command and tells whether it was carried out.
struct Way {
    const char* name;
    std::function<void(AskingFirst&)> give;
    std::function<bool(AskingFirst&)> carriedOut;
};

class EveryWayAsks : public AskingFirst, public ::testing::WithParamInterface<Way> {};

// What the user answers and what it leaves on disk.
struct Answer {
    const char* name;
    bool external;       // a change by another program (else a failed save)
    int choice;          // the answer's index
    bool writable;       // the folder is writable when the answer is carried out
    bool carriedOut;     // the command goes on
    QByteArray onDisk;   // the script file afterwards
};

const Answer answers[] = {
    {"Cancel", false, 2, true, false, saved},
    {"TrySavingAgainFails", false, 0, false, false, saved},
    {"TrySavingAgainWorks", false, 0, true, true, mine},
    {"DiscardChanges", false, 1, false, true, saved},
    {"CancelTheExternalChoice", true, 2, true, false, theirs},
    {"UseTheFileOnDisk", true, 0, true, true, theirs},
    {"KeepFremosVersion", true, 1, true, true, mine},
};

TEST_P(EveryWayAsks, AndEachAnswerDoesWhatItSays) {
    const Way& way = GetParam();
    for (const Answer& answer : answers) {
        SCOPED_TRACE(answer.name);
        start();
        if (answer.external)
            changeOutside();
        else
            failToSave();
        fakes.alerts->choices = {answer.choice};
        setProjectWritable(answer.writable);
        {
            app::PermissionsObeyed obeyed;
            way.give(*this);
        }
        ASSERT_EQ(fakes.alerts->asked.size(), 1u);
        EXPECT_EQ(fakes.alerts->asked[0].answers.last(), "model.cancel");
        EXPECT_EQ(way.carriedOut(*this), answer.carriedOut);
        EXPECT_EQ(app::readBytes(script), answer.onDisk);
        if (!answer.carriedOut) {
            // Nothing closed, nothing replaced: the script is open with the user's text.
            EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(script));
            EXPECT_EQ(model().text().toUtf8(), mine);
            EXPECT_TRUE(model().hasUnsavedChanges());
            EXPECT_FALSE(QFileInfo::exists(fresh)) << "a new file is written only after the question";
        }
    }
}

TEST_P(EveryWayAsks, NothingToLoseAsksNothing) {
    const Way& way = GetParam();
    edit(mine);
    ASSERT_FALSE(model().hasUnsavedChanges());
    way.give(*this);
    EXPECT_TRUE(fakes.alerts->asked.empty());
    EXPECT_TRUE(way.carriedOut(*this));
    EXPECT_EQ(app::readBytes(script), mine);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, EveryWayAsks,
    ::testing::Values(
        Way{"CloseFile",
            [](AskingFirst& s) { s.delegate->action(Command::closeFile)->trigger(); },
            [](AskingFirst& s) { return s.model().fileURL().isEmpty(); }},
        Way{"Open",
            [](AskingFirst& s) {
                s.dialogs->answers = {s.other};
                s.delegate->action(Command::openDocument)->trigger();
            },
            [](AskingFirst& s) { return s.model().fileURL() == QUrl::fromLocalFile(s.other); }},
        Way{"OpenSample",
            [](AskingFirst& s) { s.delegate->action(Command::openSample)->trigger(); },
            [](AskingFirst& s) {
                return s.model().fileURL().toLocalFile().endsWith("/Sample/screenshots.fremo");
            }},
        Way{"NewFile",
            [](AskingFirst& s) {
                s.dialogs->answers = {s.fresh};
                s.delegate->action(Command::newDocument)->trigger();
            },
            [](AskingFirst& s) { return s.model().fileURL() == QUrl::fromLocalFile(s.fresh); }},
        Way{"FileHandedOverBySecondLaunch",
            [](AskingFirst& s) { s.delegate->openHandedOverFiles({QUrl::fromLocalFile(s.other)}); },
            [](AskingFirst& s) { return s.model().fileURL() == QUrl::fromLocalFile(s.other); }},
        Way{"Quit", [](AskingFirst& s) { s.quitWent = s.quit(); }, [](AskingFirst& s) { return s.quitWent; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AskingFirst, TheQuestionForAFailedSaveNamesTheFileAndTheReason) {
    failToSave();
    delegate->closeFile();
    ASSERT_EQ(fakes.alerts->asked.size(), 1u);
    const auto& asked = fakes.alerts->asked[0];
    EXPECT_EQ(asked.title, "model.unsaved.title screenshots.fremo");
    EXPECT_EQ(asked.message, model().saveProblem() + "\n\nmodel.unsaved.message");
    EXPECT_EQ(asked.answers, (QStringList{"model.unsaved.trySaving", "model.unsaved.discard", "model.cancel"}));
}

TEST_F(AskingFirst, TheQuestionForAnExternalChangeOffersTheAlertsChoiceAndCancel) {
    changeOutside();
    delegate->closeFile();
    ASSERT_EQ(fakes.alerts->asked.size(), 1u);
    const auto& asked = fakes.alerts->asked[0];
    EXPECT_EQ(asked.title, "browser.externalChangeTitle screenshots.fremo");
    EXPECT_EQ(asked.message, "browser.externalChangeMessage");
    EXPECT_EQ(asked.answers, (QStringList{"browser.useFileOnDisk", "browser.keepFremoVersion", "model.cancel"}));
}

TEST_F(AskingFirst, SeveralHandedOverFilesAskOnceAndCancelOpensNone) {
    const QString third = write("third.fremo", "shot third\ncapture window\n");
    failToSave();
    delegate->openHandedOverFiles({QUrl::fromLocalFile(other), QUrl::fromLocalFile(third)});
    EXPECT_EQ(fakes.alerts->asked.size(), 1u);
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(script));
    fakes.alerts->choices = {1};
    delegate->openHandedOverFiles({QUrl::fromLocalFile(other), QUrl::fromLocalFile(third)});
    EXPECT_EQ(fakes.alerts->asked.size(), 2u);
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(third));
}

// Another launch's file is opened for the main window: the question about the text it would replace is over that
// window, as the alert about a file that does not open is.
TEST_F(AskingFirst, TheQuestionBeforeAFileOfAnotherLaunchIsOverTheMainWindow) {
    failToSave();
    QWidget* over = nullptr;
    fakes.alerts->whileAsking = [&] { over = AlertOwner::current(); };
    delegate->acceptLaterLaunch(FakeLaunch::of({other}));
    ASSERT_EQ(fakes.alerts->asked.size(), 1u);
    ASSERT_NE(delegate->window(), nullptr);
    EXPECT_EQ(over, delegate->window());
}

// Another launch's file handed over while the question about the script is up, the user having chosen Close or Quit:
// the launch hears that its file waits for the answer. Once the question is answered the file opens, asking about the
// script first where that is still needed; a Fremo that quits leaves the file to the launch, and a launch whose
// question is cancelled hears that its file was not opened.
struct LaunchDuringTheQuestion {
    const char* name;
    bool quit;                // the question came with quitting (else with closing the script)
    std::deque<int> answers;  // to the question, then to the one about the launch's file
    enum { opened, kept, leftToTheLaunch } outcome;
};

TEST_F(AskingFirst, ALaunchDuringTheQuestionHasItsFileOpenedOnceItIsAnswered) {
    const LaunchDuringTheQuestion cases[] = {
        {"CloseThenDiscard", false, {1}, LaunchDuringTheQuestion::opened},
        {"CloseThenCancelThenDiscard", false, {2, 1}, LaunchDuringTheQuestion::opened},
        {"QuitThenCancelThenDiscard", true, {2, 1}, LaunchDuringTheQuestion::opened},
        {"QuitThenCancelTwice", true, {2, 2}, LaunchDuringTheQuestion::kept},
        {"QuitThenDiscard", true, {1}, LaunchDuringTheQuestion::leftToTheLaunch},
    };
    for (const LaunchDuringTheQuestion& during : cases) {
        SCOPED_TRACE(during.name);
        start();
        failToSave();
        const auto later = FakeLaunch::of({other});
        fakes.alerts->choices = during.answers;
        fakes.alerts->whileAsking = [&] {
            if (fakes.alerts->asked.size() == 1) delegate->acceptLaterLaunch(later);
        };
        if (during.quit)
            quit();
        else
            delegate->closeFile();
        settle();
        EXPECT_EQ(fakes.alerts->asked.size(), during.answers.size());
        EXPECT_TRUE(later->held.contains(LaterLaunch::Hold::question)) << "the launch was not told why it waits";
        EXPECT_EQ(later->taken, during.outcome == LaunchDuringTheQuestion::opened);
        EXPECT_EQ(later->kept, during.outcome == LaunchDuringTheQuestion::kept);
        EXPECT_EQ(delegate->quitAgreed(), during.outcome == LaunchDuringTheQuestion::leftToTheLaunch);
        if (during.outcome == LaunchDuringTheQuestion::opened) {
            EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(other));
        } else {
            EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(script));
            EXPECT_EQ(model().text().toUtf8(), mine);
        }
    }
}

// A launch that has given up has said that its file was not opened: nothing is asked or opened for it, also when it
// gives up while the question about the script is up.
TEST_F(AskingFirst, ALaunchThatGaveUpHasItsFileOpenedByNobody) {
    failToSave();
    const auto gone = FakeLaunch::of({other});
    gone->stillWaiting = false;
    delegate->acceptLaterLaunch(gone);
    EXPECT_TRUE(fakes.alerts->asked.empty());

    const auto givingUp = FakeLaunch::of({other});
    fakes.alerts->whileAsking = [&] { givingUp->stillWaiting = false; };
    fakes.alerts->choices = {1};
    delegate->acceptLaterLaunch(givingUp);
    EXPECT_EQ(fakes.alerts->asked.size(), 1u);
    EXPECT_FALSE(givingUp->taken || gone->taken);
    // Nothing discarded either: the script is open with the user's text.
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(script));
    EXPECT_EQ(model().text().toUtf8(), mine);
}

TEST_F(AskingFirst, ClosingTheLastWindowBringsItBackForTheQuestionAndCancelLeavesItOpen) {
    changeOutside();
    ASSERT_TRUE(delegate->window()->isVisible());
    delegate->window()->close();  // hidden; the program is asked to quit
    EXPECT_FALSE(delegate->window()->isVisible());
    bool shownWhileAsking = false;
    fakes.alerts->whileAsking = [&] { shownWhileAsking = delegate->window()->isVisible(); };
    EXPECT_FALSE(quit());
    EXPECT_TRUE(shownWhileAsking);
    EXPECT_TRUE(delegate->window()->isVisible());
    EXPECT_FALSE(delegate->quitAgreed());
    EXPECT_TRUE(model().externalChange());
    // Asked again, the user keeps Fremo's version: it is written and the program quits.
    fakes.alerts->choices = {1};
    EXPECT_TRUE(quit());
    EXPECT_EQ(app::readBytes(script), mine);
    QEvent again(QEvent::Quit);
    EXPECT_FALSE(delegate->eventFilter(qApp, &again));
    EXPECT_EQ(fakes.alerts->asked.size(), 2u);
}

TEST_F(AskingFirst, QuittingDuringARunStopsTheRunFirstThenAsks) {
    startHeldRun();
    const QString running = model().fileURL().toLocalFile();
    ASSERT_TRUE(app::writeFromAnotherProgram(running, theirs));
    model().setText(QStringLiteral("app Demo.app\n\nshot intro\ncapture window\n# mine\n"));
    model().save();
    ASSERT_TRUE(model().externalChange());
    bool stillRunningWhenAsked = true;
    fakes.alerts->whileAsking = [&] { stillRunningWhenAsked = model().isRunning(); };
    fakes.alerts->choices = {0};  // the file on disk
    QEvent quitEvent(QEvent::Quit);
    EXPECT_TRUE(delegate->eventFilter(qApp, &quitEvent));
    EXPECT_TRUE(delegate->eventFilter(qApp, &quitEvent));  // a second request joins the first
    EXPECT_TRUE(runEnds());
    settle();
    ASSERT_EQ(fakes.alerts->asked.size(), 1u);
    EXPECT_FALSE(stillRunningWhenAsked);
    EXPECT_EQ(model().runLog().filter("model.run.stopping").size(), 1);
    EXPECT_TRUE(delegate->quitAgreed());
    EXPECT_EQ(app::readBytes(running), theirs);
}

TEST_F(AskingFirst, QuittingDuringARunAndCancellingKeepsTheProgramAndTheText) {
    startHeldRun();
    const QString running = model().fileURL().toLocalFile();
    ASSERT_TRUE(app::writeFromAnotherProgram(running, theirs));
    model().setText(QStringLiteral("# mine\n"));
    model().save();
    ASSERT_TRUE(model().externalChange());
    QEvent quitEvent(QEvent::Quit);
    EXPECT_TRUE(delegate->eventFilter(qApp, &quitEvent));
    EXPECT_TRUE(runEnds());
    settle();
    EXPECT_EQ(fakes.alerts->asked.size(), 1u);
    EXPECT_FALSE(delegate->quitAgreed());
    EXPECT_EQ(model().text(), "# mine\n");
    EXPECT_TRUE(model().externalChange());
    EXPECT_EQ(app::readBytes(running), theirs);
}

// A quit (the menu's, the last window's, a terminating signal's) while the script's save is underway waits for it,
// events flowing, and then quits without a question, and without bringing back the window just closed; the text is
// on disk.
TEST_F(AskingFirst, QuittingWhileASaveIsUnderwayWaitsForItAndAsksNothing) {
    auto writer = std::make_shared<app::HeldScriptWriter>();
    fakes.scriptWriter = writer;
    start();
    edit(mine);
    ASSERT_TRUE(model().isSaving());
    delegate->window()->close();
    bool letGo = false;
    QTimer::singleShot(100, delegate.get(), [&] { letGo = writer->write() && writer->report(); });
    QEvent quitEvent(QEvent::Quit);
    EXPECT_TRUE(delegate->eventFilter(qApp, &quitEvent)) << "held back while the save is underway";
    EXPECT_TRUE(app::drainUntil([&] { return delegate->quitAgreed(); }));
    EXPECT_TRUE(letGo);
    EXPECT_TRUE(fakes.alerts->asked.empty());
    EXPECT_FALSE(delegate->window()->isVisible());
    EXPECT_EQ(app::readBytes(script), mine);
}

TEST_F(AskingFirst, TheEndOfTheSessionAsksOnceAndItsAnswerHoldsForItsText) {
    failToSave();
    EXPECT_FALSE(delegate->mayEndSession());  // cancelled: the session does not end
    EXPECT_EQ(fakes.alerts->asked.size(), 1u);
    fakes.alerts->choices = {1};
    EXPECT_TRUE(delegate->mayEndSession());  // discarded
    // The quit that ends the session asks nothing more.
    QEvent quitEvent(QEvent::Quit);
    EXPECT_FALSE(delegate->eventFilter(qApp, &quitEvent));
    EXPECT_EQ(fakes.alerts->asked.size(), 2u);
    // The session went on after all, and the user typed more: that text is asked about again.
    {
        app::PermissionsObeyed obeyed;
        edit("shot more\ncapture window\n");
    }
    EXPECT_FALSE(quit());
    EXPECT_EQ(fakes.alerts->asked.size(), 3u);
    EXPECT_EQ(app::readBytes(script), saved);
}

}  // namespace
