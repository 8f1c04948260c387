// Opening the example project (examples/demo/screenshots.fremo beside the demo application) in Fremo's main
// window, as the welcome screen's Open does once a file is chosen: from the open to the window painted again
// with the split view, the script checked. Budget 300 ms. The model has the test fakes for its services (no
// runs, every permission granted); the views are the real ones.
//
// On the test desktop the window is a real X11 window:
//   tests/desktop/with-desktop --tools build/tests/desktop/tools -- build/bench/fremo_bench_open_project
// Without a display it paints offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main_view.hpp"
#include "tests/app/model/fakes.hpp"

namespace {

using namespace fremo;
using namespace fremo::app;

struct MainWindow {
    QTemporaryDir home;
    FakeServices fakes;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QWidget> window;
    QUrl script;

    MainWindow() {
        QDir(home.path()).mkpath(QStringLiteral("project"));
        const QString path = QDir(home.path()).filePath(QStringLiteral("project/screenshots.fremo"));
        QFile::copy(QStringLiteral(FREMO_EXAMPLE_SCRIPT), path);
        std::filesystem::create_directory_symlink(FREMO_DEMO_APP_BUNDLE,
                                                  QDir(home.path()).filePath("project/DemoApp.app").toStdString());
        script = QUrl::fromLocalFile(path);
        model = std::make_unique<AppModel>(
            fakes.services(std::make_shared<plat::FakePreferences>(), "org.fremo.Bench", home.path(), {}));
        window = std::make_unique<QWidget>();
        window::ShellCommands commands;
        QWidget* view = window::makeMainView(*model, commands, window.get());
        view->resize(1280, 820);
        window->resize(1280, 820);
        window->show();
        settle();
    }
    void settle() {
        QElapsedTimer waited;
        waited.start();
        while ((model->isChecking() || waited.elapsed() < 20) && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
    }
};

void OpenExampleProject(benchmark::State& state) {
    MainWindow main;
    for (auto _ : state) {
        if (auto error = main.model->open(main.script)) {
            state.SkipWithError(error->toStdString().c_str());
            return;
        }
        while (main.model->isChecking()) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        main.window->repaint();
        state.PauseTiming();
        if (!main.model->diagnostics().empty()) {
            state.SkipWithError("the example has problems");
            return;
        }
        main.model->closeFile();
        main.window->repaint();
        main.settle();
        state.ResumeTiming();
    }
}
BENCHMARK(OpenExampleProject)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
