// One keystroke in the source editor of the whole application: Fremo's delegate with its window, menus, status bar,
// shots sidebar and preview panel over the real model, the script and its pictures as after a run (every shot
// with its light and dark picture and its fingerprint stored). A key goes to the editor as the user types it, once
// everything the last one set off is done. Two times are taken, as the user meets them:
// - the time of each iteration: from the key to the window painted again with the character, the text stored and
//   handed to the script's writer (what the main thread does before the typed character shows; what waits for the
//   repaint, and the writer's own thread, are left out);
// - `problems_ms`: from the key until the script's check on the model's thread pool is taken and the views and
//   menus that follow it are painted again (when a mistake would show in the problems row).
//
// Scripts: 10 KB; 1 MB of about 10,000 shots (with 20,000 pictures, made once in build/bench/bench-data). The
// same projects as the typing benchmark that presses keys from outside, so the two sets of figures can be read
// side by side.
//
// On the test desktop the window is a real X11 window:
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_keystroke
// Without a display it paints offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/emergency_break.hpp"
#include "FremoApp/model/services/live_script_writer.hpp"
#include "FremoApp/model/services/live_services.hpp"
#include "FremoApp/shell/app_delegate.hpp"
#include "FremoApp/shell/dialogs.hpp"
#include "FremoApp/shell/main_window.hpp"
#include "FremoApp/shell/menu_bar_item.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "bench/support/projects.hpp"
#include "platform/system/memory.hpp"
#include "platform/system/preferences.hpp"
#include "tests/app/model/fakes.hpp"

namespace {

using namespace fremo;
using namespace std::chrono_literals;

// No panel opens, no tray item shows and no hot key is taken: the benchmark types only.
class NoDialogs final : public shell::FileDialogs {
public:
    std::optional<QString> openScript() override { return std::nullopt; }
    std::optional<QString> saveNewScript(const QString&) override { return std::nullopt; }
    std::optional<QString> choosePath(const shell::PathChooser::PanelSetup&, const QString&) override {
        return std::nullopt;
    }
};

class NoStatusItem final : public shell::StatusItem {
public:
    void setIcon(const QIcon&) override {}
    void setToolTip(const QString&) override {}
    void setVisible(bool shown) override { visible_ = shown; }
    bool isVisible() const override { return visible_; }
    void popUp(QMenu&) override {}

private:
    bool visible_ = false;
};

class NoHotKeys final : public app::HotKeyBackend {
public:
    int install(std::function<void(std::uint32_t, std::uint32_t)>) override { return 0; }
    void uninstall() override {}
    bool registerHotKey(const app::GlobalShortcut&, std::uint32_t, std::uint32_t) override { return true; }
    void unregisterHotKey() override {}
};

// Fremo as the program makes it, on a prepared project, its script open in the source editor.
struct Application {
    journeys::JourneyUser user;
    bench::Project project;
    app::FakeServices fakes;
    std::unique_ptr<shell::AppDelegate> delegate;
    app::FremoTextEditor* editor = nullptr;
    QString problem;

    explicit Application(const bench::ProjectShape& shape) {
        project = bench::prepare(shape, user);
        auto preferences = std::make_shared<plat::FilePreferences>(user.root() + "/config/fremo/preferences");
        // The checks run on a pool of the model's own, and the saves on the script's writer, as in the program.
        fakes.executor = std::make_shared<app::ThreadPoolExecutor>();
        fakes.scriptWriter = std::make_shared<app::SerialScriptWriter>();
        app::AppServices services = fakes.services(preferences, "org.fremo.Fremo",
                                                   QString::fromStdString(user.project()), {});
        shell::ShellServices shellServices;
        shellServices.dialogs = std::make_shared<NoDialogs>();
        shellServices.makeStatusItem = [] { return std::make_unique<NoStatusItem>(); };
        shellServices.makeEmergencyBreak = [defaults = services.defaults](std::function<void()> trigger) {
            return std::make_unique<app::EmergencyBreak>(std::move(trigger), defaults, std::make_unique<NoHotKeys>());
        };
        shellServices.setClipboardText = [](const QString&) {};
        shellServices.openUrl = [](const QUrl&) {};
        delegate = std::make_unique<shell::AppDelegate>(std::make_unique<app::AppModel>(std::move(services)),
                                                        std::move(shellServices));
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        settle();
        QWidget* window = delegate->window();
        if (!window || delegate->model().fileURL().isEmpty()) {
            problem = QStringLiteral("Fremo did not open the script");
            return;
        }
        for (auto* candidate : window->findChildren<app::FremoTextEditor*>())
            if (candidate->isVisible()) editor = candidate;
        if (!editor) {
            problem = QStringLiteral("the source editor is not showing");
            return;
        }
        editor->setFocus();
        editor->moveCursor(QTextCursor::Start);
        settle();
    }
    ~Application() {
        delegate.reset();
        static_cast<app::ThreadPoolExecutor&>(*fakes.executor).waitForDone();
    }

    // Until the model's check is taken and its save has reported, the events they queued are handled and the window
    // is painted again.
    void settle() {
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        } while ((delegate->model().isChecking() || delegate->model().isSaving()) && waited.elapsed() < 60'000);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (QWidget* window = delegate->window()) window->repaint();
    }
};

// When the window has been painted again since it was armed: the repaint it waits for is carried out here, and its
// end noted. What the key left for after the repaint (the check, the menus, the views that count the shots) is not
// part of that time.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget* window) : window_(window) { window_->installEventFilter(this); }
    void arm(const QElapsedTimer& timer) {
        timer_ = &timer;
        paintedAt_.reset();
    }
    std::optional<qint64> paintedAt() const { return paintedAt_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::UpdateRequest || passing_ || !timer_ || paintedAt_)
            return false;
        passing_ = true;
        QCoreApplication::sendEvent(window_, event);
        passing_ = false;
        paintedAt_ = timer_->nsecsElapsed();
        return true;
    }

private:
    QWidget* window_;
    const QElapsedTimer* timer_ = nullptr;
    std::optional<qint64> paintedAt_;
    bool passing_ = false;
};

// A space at the start of the first line (a note), then the backspace that takes it away, and so on: the script
// keeps its size and its shots.
void Keystroke(benchmark::State& state, const bench::ProjectShape& shape) {
    Application application(shape);
    if (!application.problem.isEmpty()) {
        state.SkipWithError(application.problem.toStdString().c_str());
        return;
    }
    bool typing = true;
    double problems = 0;
    PaintWatch watch(application.delegate->window());
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        watch.arm(timer);
        QTest::keyClick(application.editor, typing ? Qt::Key_Space : Qt::Key_Backspace);
        typing = !typing;
        // The key's own work is done; what it posted is handled, the editor's repaint among it.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.SetIterationTime(static_cast<double>(watch.paintedAt().value_or(timer.nsecsElapsed())) / 1e9);
        application.settle();
        problems += static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    application.settle();
    state.counters["problems_ms"] = benchmark::Counter(problems, benchmark::Counter::kAvgIterations);
    state.counters["shots"] = static_cast<double>(application.delegate->model().shotNames().size());
    state.counters["pictures"] = static_cast<double>(application.delegate->model().gallery().pictures.size());
    if (application.user.readScript().size() != application.project.text.size() + (typing ? 0 : 1))
        state.SkipWithError("the script on disk is not the text typed");
}
BENCHMARK_CAPTURE(Keystroke, script_10kb, bench::smallScript())->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(Keystroke, script_1mb_10000_shots, bench::largeScript())
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    plat::keepWorkingMemory();  // as the program does
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
