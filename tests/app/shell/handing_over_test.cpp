// Scripts handed over by later launches while a panel is up over the open script, while launches do not answer, and
// when they cannot be opened: each change goes to the script it was made for, no launch holds the loop, and a launch
// whose script does not open hears why.
#include <QDialog>
#include <QLabel>

#include <algorithm>
#include <future>

#include "FremoApp/visual/pick/pick_panel.hpp"
#include "tests/app/shell/shell_fixture.hpp"
#include "tests/app/shell/socket_launch.hpp"

using namespace fremo;
using namespace fremo::shell;
using namespace fremo::shell::testing;
using namespace std::chrono_literals;
using Hold = LaterLaunch::Hold;

namespace {

class HandingOver : public ShellFixture {
public:
    // For the table of panels.
    using ShellFixture::delegate;
    using ShellFixture::dialogs;
    using ShellFixture::model;
    QString script = write("screenshots.fremo", "app Demo.app\n\nshot intro\ncapture window\n");
    QString other = write("other.fremo", "app Other.app\n\nshot other\ncapture window\n");
    QString folder = home.path();
    QString bundle = QDir(folder).filePath("build/Other.app");

    bool wasOpened(const QString& path) { return model().recentFiles().contains(QUrl::fromLocalFile(path)); }
};

// A panel up over the open script, put up as the user puts it up; `meanwhile` runs while it is, and it is gone when
// `up` returns.
struct PanelOverTheScript {
    const char* name;
    std::function<void(HandingOver&, const std::function<void()>& meanwhile)> up;
};

const PanelOverTheScript panels[] = {
    {"PathChooser",
     [](HandingOver& s, const std::function<void()>& meanwhile) {
         s.dialogs->answers = {s.bundle};
         s.dialogs->whileShowing = meanwhile;
         // The path is for the script the panel was opened for, which is still the one open.
         EXPECT_EQ(mainViewCommands().choosePath(PathChooser::Kind::app, s.folder), "build/Other.app");
         EXPECT_EQ(s.model().fileURL(), QUrl::fromLocalFile(s.script));
     }},
    {"OpenPanel",
     [](HandingOver& s, const std::function<void()>& meanwhile) {
         s.dialogs->whileShowing = meanwhile;
         s.delegate->action(Command::openDocument)->trigger();
     }},
    {"Sheet",
     [](HandingOver& s, const std::function<void()>& meanwhile) {
         QDialog sheet(s.delegate->window());
         sheet.open();
         meanwhile();
         sheet.close();
     }},
    {"PickPanel",
     [](HandingOver& s, const std::function<void()>& meanwhile) {
         app::pick::FloatingPanel::show("size", "Pick", s.model(), [](auto) { return new QLabel; });
         meanwhile();
         app::pick::FloatingPanel::open().value("size")->close();
     }},
};

TEST_F(HandingOver, AScriptHandedOverWhileAPanelIsUpOverTheOpenOneOpensOnceThePanelHasGone) {
    for (const PanelOverTheScript& panel : panels) {
        SCOPED_TRACE(panel.name);
        launch({script});
        const auto later = FakeLaunch::of({other});
        panel.up(*this, [&] {
            delegate->acceptLaterLaunch(later);
            settle();
            EXPECT_EQ(later->held, QList{Hold::panel}) << "the launch was not told why its script waits";
            EXPECT_FALSE(later->taken);
            EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(script));
        });
        EXPECT_TRUE(app::drainUntil([&] { return later->taken; }));
        EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(other));
    }
}

// Should the open script change while the path chooser's panel is up all the same, the path chosen goes nowhere.
TEST_F(HandingOver, APathChosenOnceAnotherScriptIsOpenGoesNowhere) {
    launch({script});
    dialogs->answers = {bundle};
    dialogs->whileShowing = [&] { EXPECT_FALSE(model().open(QUrl::fromLocalFile(other))); };
    EXPECT_EQ(mainViewCommands().choosePath(PathChooser::Kind::app, folder), std::nullopt);
}

// Every launch waiting is offered its turn at once, and is not waited for by the loop: one that does not answer holds
// back only the launches after it, until it answers; the scripts of those that do not agree are opened by nobody.
TEST_F(HandingOver, LaunchesThatDoNotAnswerHoldBackOnlyTheLaunchesAfterThem) {
    launch({script});
    std::vector<std::shared_ptr<FakeLaunch>> slow;
    for (const char* name : {"late.fremo", "gone.fremo", "silent.fremo"}) {
        slow.push_back(FakeLaunch::of({write(name)}));
        slow.back()->answersAtOnce = false;
        delegate->acceptLaterLaunch(slow.back());
    }
    const auto answering = FakeLaunch::of({other});
    delegate->acceptLaterLaunch(answering);
    ASSERT_TRUE(std::all_of(slow.begin(), slow.end(), [](const auto& launch) { return bool(launch->unanswered); }))
        << "a launch was not offered its turn while one before it had not answered";
    EXPECT_FALSE(answering->taken) << "a launch's script was opened before those of the launches before it";

    slow[1]->unanswered(false);
    slow[0]->unanswered(true);
    EXPECT_TRUE(slow[0]->taken);
    EXPECT_FALSE(answering->taken);
    slow[2]->unanswered(false);
    EXPECT_TRUE(answering->taken);
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(other));
    EXPECT_TRUE(wasOpened(slow[0]->files()[0].toLocalFile()));
    EXPECT_FALSE(wasOpened(slow[1]->files()[0].toLocalFile()) || wasOpened(slow[2]->files()[0].toLocalFile()));
}

// Launches stopped at their wait, at the real socket: each is offered its turn while the others still wait for theirs,
// so that the loop goes on meanwhile, and a launch after them has its script opened once they have gone.
TEST_F(HandingOver, LaunchesStoppedAtTheirWaitAreWaitedForTogetherAndNotByTheLoop) {
    launch({"--separate"});
    QTemporaryDir meeting;
    const QString socket = QDir(meeting.path()).filePath("fremo.socket");
    SingleInstance instance(socket);
    ASSERT_EQ(instance.start({}), SingleInstance::Start::instance);
    instance.serve([this](std::shared_ptr<LaterLaunch> launch) { delegate->acceptLaterLaunch(std::move(launch)); });

    std::vector<int> stopped;
    for (const char* name : {"a.fremo", "b.fremo", "c.fremo"}) {
        stopped.push_back(launchAtTheSocket(socket, "[\"" + write(name).toUtf8() + "\"]"));
        EXPECT_EQ(heard(stopped.back()), "wait");
        EXPECT_EQ(heard(stopped.back()), "ready");
    }
    for (const int launch : stopped)
        EXPECT_FALSE(hungUp(launch)) << "a launch was given up on before the next was offered its turn";
    auto later = std::async(std::launch::async, [socket, file = QUrl::fromLocalFile(other)] {
        return SingleInstance(socket).start({file}, 3s);
    });
    EXPECT_FALSE(app::drainUntil([&] { return later.wait_for(0s) == std::future_status::ready; }, 300))
        << "the later launch did not wait for those before it";
    for (const int launch : stopped) ::close(launch);
    ASSERT_TRUE(app::drainUntil([&] { return later.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(later.get(), SingleInstance::Start::handedOver);
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(other));
    EXPECT_EQ(model().recentFiles(), QList{QUrl::fromLocalFile(other)}) << "a script of a launch that went was opened";
}

// A launch whose script does not open hears why in the sentence a first Fremo shows when it starts with that script,
// before the alert, which waits for the user.
TEST_F(HandingOver, ALaunchWhoseScriptDoesNotOpenHearsWhyAsAFirstFremoSaysIt) {
    const QString missing = QDir(folder).filePath("no-such-script.fremo");
    launch({missing});
    ASSERT_EQ(fakes.alerts->errors.size(), 1u);
    const QString firstSays = fakes.alerts->errors[0].first;
    fakes.alerts->errors.clear();

    launch({script});
    const auto later = FakeLaunch::of({missing});
    bool heardBeforeTheAlert = false;
    fakes.alerts->whileShowingError = [&] { heardBeforeTheAlert = later->taken; };
    delegate->acceptLaterLaunch(later);
    ASSERT_EQ(fakes.alerts->errors.size(), 1u);
    EXPECT_EQ(fakes.alerts->errors[0].first, firstSays);
    EXPECT_TRUE(heardBeforeTheAlert);
    EXPECT_EQ(later->failures, QStringList{firstSays});
    EXPECT_EQ(model().fileURL(), QUrl::fromLocalFile(script));
}

}  // namespace
