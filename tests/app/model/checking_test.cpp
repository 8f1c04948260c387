#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>

#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/script_helpers.hpp"

namespace fremo::app {
namespace {

// Lines (from 1):     1        2                  3   4                5  6          7              8   9
const QByteArray script = "# notes\napp \"/bin/true\"\n\nbefore each shot\nwait 1\n\nshot intro\ncapture window\n\n"
                          // 10           11         12            13  14        15
                          "after each shot\nwait 1\n\nshot outro\ncapture window\n";

class CheckingTest : public OpenScriptFixture {
protected:
    void SetUp() override { openScript(script); }
};

TEST_F(CheckingTest, OnlyTheLastOfQuickEditsAppliesItsResults) {
    QSignalSpy names(model.get(), &AppModel::shotNamesChanged);
    QString text = model->text();
    for (int i = 0; i < 5; ++i) {
        text += QString("\nshot s%1\ncapture window\n").arg(i);
        model->setSourceText(text);
        model->recheck();
        EXPECT_TRUE(model->isChecking());
    }
    EXPECT_EQ(model->sections().size(), 10u);  // at once
    settle(*model);
    EXPECT_FALSE(model->isChecking());
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(model->shotNames().size(), 7);
}

// The problems shown are always those of the newest text: a mistake typed and taken back before its check came
// back never shows, and one left in shows once its check is in, before the rest of the check's results.
TEST_F(CheckingTest, TheProblemsShownAreThoseOfTheNewestText) {
    QSignalSpy problems(model.get(), &AppModel::diagnosticsChanged);
    const std::vector<Diagnostic> before = model->diagnostics();
    const QString clean = model->text();
    QString mistaken = clean;
    mistaken.insert(mistaken.indexOf("capture window"), "x");
    model->setSourceText(mistaken);
    model->recheck();
    model->setSourceText(clean);
    model->recheck();
    settle(*model);
    EXPECT_EQ(problems.count(), 0);
    EXPECT_EQ(model->diagnostics(), before);

    QSignalSpy names(model.get(), &AppModel::shotNamesChanged);
    model->setSourceText(mistaken + "\nshot encore\ncapture window\n");
    model->recheck();
    settle(*model);
    ASSERT_EQ(problems.count(), 1);
    EXPECT_TRUE(std::any_of(model->diagnostics().begin(), model->diagnostics().end(),
                            [](const Diagnostic& problem) { return problem.line == 8; }));
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(model->shotNames(), QStringList({"intro", "outro", "encore"}));
}

// Runs the work at once and counts it.
class CountingExecutor final : public Executor {
public:
    void run(std::function<void()> work) override {
        ++runs;
        work();
    }
    int runs = 0;
};

// A check asked for again before the one running is in, with the same text of the same file (the source editor
// follows the text a file was opened with), leaves that check to finish; a changed text is checked again.
TEST_F(ModelFixture, AskingAgainForTheTextBeingCheckedStartsNoSecondCheck) {
    auto executor = std::make_shared<CountingExecutor>();
    fakes.executor = executor;
    const QString path = QDir(home.path()).filePath("screenshots.fremo");
    writeBytes(path, script);
    auto model = makeModel();
    ASSERT_EQ(model->open(QUrl::fromLocalFile(path)), std::nullopt);
    ASSERT_TRUE(model->isChecking());
    model->recheck();
    EXPECT_EQ(executor->runs, 1);
    settle(*model);
    EXPECT_FALSE(model->isChecking());
    EXPECT_EQ(model->shotNames(), QStringList({"intro", "outro"}));

    model->recheck();  // a check of the same text once the last one is in: the disk may have changed since
    EXPECT_EQ(executor->runs, 2);
    model->setSourceText(model->text() + "\nshot encore\ncapture window\n");
    model->recheck();
    EXPECT_EQ(executor->runs, 3);
    settle(*model);
    EXPECT_EQ(model->shotNames(), QStringList({"intro", "outro", "encore"}));
}

TEST_F(CheckingTest, ASelectedShotThatVanishesFallsBackToTheSetupAndShowsIt) {
    model->setSelection(Selection::shot("outro"));
    const auto jumpBefore = model->sourceJump();
    QString text = model->text();
    text.replace("shot outro", "shot finale");
    model->setSourceText(text);
    model->recheck();
    settle(*model);
    EXPECT_TRUE(model->selection().isSetup());
    ASSERT_TRUE(model->sourceJump());
    EXPECT_NE(model->sourceJump()->id, jumpBefore->id);
    EXPECT_EQ(model->sourceJump()->lines, std::make_pair(0, 2));
    EXPECT_FALSE(model->sourceJump()->caret);
}

TEST_F(CheckingTest, SelectingAShotAsksTheSourceEditorToShowItOnlyWhenItExists) {
    QSignalSpy jumps(model.get(), &AppModel::sourceJumpChanged);
    model->setSelection(Selection::shot("intro"));
    ASSERT_EQ(jumps.count(), 1);
    EXPECT_EQ(model->sourceJump()->lines, std::make_pair(6, 8));
    model->setSelection(Selection::shot("intro"));  // the same: nothing
    EXPECT_EQ(jumps.count(), 1);
    model->setSelection(Selection::shot("typed-just-now"));
    EXPECT_EQ(jumps.count(), 1);
    EXPECT_EQ(model->selection(), Selection::shot("typed-just-now"));
    EXPECT_FALSE(model->selectedSection());
}

TEST_F(CheckingTest, ProblemsBelongToTheShotOrToTheSetup) {
    // One unknown step on each line listed; the check attributes each to a selection.
    QString text = "bogus line one\n\nbefore each shot\nbogus\n\nshot intro\nbogus\n\nafter each shot\nbogus\n\n"
                   "shot outro\ncapture window\nbogus\n";
    model->setSourceText(text);
    model->recheck();
    settle(*model);
    auto lines = [](const std::vector<Diagnostic>& list) {
        std::vector<std::int64_t> found;
        for (const auto& d : list) found.push_back(d.line);
        return found;
    };
    const auto setup = lines(model->problems(Selection::setup()));
    const auto intro = lines(model->problems(Selection::shot("intro")));
    const auto outro = lines(model->problems(Selection::shot("outro")));
    EXPECT_EQ(setup.size() + intro.size() + outro.size(), model->diagnostics().size());
    for (auto line : setup) EXPECT_TRUE(line < 6 || (line >= 9 && line < 12)) << line;
    for (auto line : intro) EXPECT_TRUE(line >= 6 && line < 9) << line;
    for (auto line : outro) EXPECT_GE(line, 12);
    EXPECT_FALSE(setup.empty());
    EXPECT_FALSE(intro.empty());
    EXPECT_FALSE(outro.empty());
    EXPECT_TRUE(model->problems(Selection::shot("nobody")).empty());
}

TEST_F(CheckingTest, ShowingALineInTheSource) {
    struct Case {
        int line;
        Selection before;
        Selection after;
        int index;
    };
    const Case cases[] = {
        {0, Selection::shot("intro"), Selection::setup(), 0},
        {1, Selection::setup(), Selection::setup(), 0},
        {8, Selection::setup(), Selection::shot("intro"), 7},
        {8, Selection::shot("intro"), Selection::shot("intro"), 7},
        {11, Selection::shot("outro"), Selection::setup(), 10},   // a block selects the setup
        {3, Selection::shot("outro"), Selection::shot("outro"), 2},  // a blank line between sections: stays
        {14, Selection::setup(), Selection::shot("outro"), 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        model->setMode(EditorMode::gallery);
        model->setSelection(c.before);
        model->showInSource(c.line);
        EXPECT_EQ(model->mode(), EditorMode::source);
        EXPECT_EQ(model->selection(), c.after);
        ASSERT_TRUE(model->sourceJump());
        EXPECT_EQ(model->sourceJump()->lines, std::make_pair(c.index, c.index + 1));
        EXPECT_EQ(model->sourceJump()->caret, c.index);
    }
}

TEST_F(CheckingTest, ShotNamesMatchInTheirComposedForm) {
    const QString decomposed = QString::fromUtf8("cafe\xCC\x81");  // e + combining acute
    const QString composed = QString::fromUtf8("caf\xC3\xA9");
    model->setSourceText(model->text() + "\nshot " + decomposed + "\ncapture window\n");
    model->recheck();
    settle(*model);
    model->setSelection(Selection::shot(composed));
    ASSERT_TRUE(model->selectedSection());
    model->recheck();
    settle(*model);
    EXPECT_EQ(model->selection(), Selection::shot(composed));
}

// What would make a run lose pictures is a problem before anything runs: a save folder that is a file on disk, and
// a shot named like another shot's picture.
TEST_F(CheckingTest, ASaveFolderThatIsAFileAndTwoShotsSavingOnePictureAreProblems) {
    // The problems about pictures (the script has problems of its own).
    const auto messages = [&] {
        std::vector<std::string> found;
        for (const auto& diagnostic : model->diagnostics())
            if (diagnostic.message.find("picture") != std::string::npos) found.push_back(diagnostic.message);
        return found;
    };
    const std::string clash = "shot \"intro-light\" saves its picture as \"intro-light.png\", as shot \"intro\" on line ";
    // "intro" is shot in light and dark, as the project says: its light picture is "intro-light.png".
    model->setSourceText(model->text() + "\nshot intro-light\nappearance light\ncapture window\n");
    model->recheck();
    settle(*model);
    EXPECT_EQ(messages(), std::vector<std::string>{clash + "7 does. Rename one of them."});

    const QString file = QDir(home.path()).filePath("pictures");
    writeBytes(file, "a file, not a folder");
    model->setSourceText(QString(model->text()).replace("app \"/bin/true\"\n", "app \"/bin/true\"\nsave to pictures\n"));
    model->recheck();
    settle(*model);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "the save folder \"pictures\" is a file: no picture can be saved in it",
                              clash + "8 does. Rename one of them.",
                          }));
    EXPECT_EQ(readBytes(file), "a file, not a folder");
}

}  // namespace
}  // namespace fremo::app
