// The model's side of a run: from run(only:) to the runner's first call with every warning silenced (the parse,
// the runner's questions, the second check and the ports, with fake ports and runner), and recording the outcome
// of a run of 200 shots in two appearances (failures, fingerprints and their preference, notices, new files).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include "FremoApp/model/app_model.hpp"
#include "tests/app/model/fakes.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

constexpr int shotCount = 200;

QString scriptOf(int shots) {
    QString text = QStringLiteral("app Demo.app\nsave to shots\nwait for window up to 20 seconds\n\n");
    for (int i = 0; i < shots; ++i)
        text += QStringLiteral("shot shot%1\nclick \"Button %1\"\nwait for \"Done %1\"\ntype \"hello\"\ncapture window\n\n")
                    .arg(i);
    return text;
}

struct Bench {
    QTemporaryDir home;
    std::shared_ptr<plat::FakePreferences> preferences = std::make_shared<plat::FakePreferences>();
    FakeServices fakes;
    std::shared_ptr<FakePortsFactory> ports = std::make_shared<FakePortsFactory>();
    std::shared_ptr<FakeRunEngine> engine = std::make_shared<FakeRunEngine>();
    std::unique_ptr<AppModel> model;

    explicit Bench(int shots) {
        QDir(home.path()).mkpath(QStringLiteral("Demo.app"));
        fakes.ports = ports;
        fakes.engine = engine;
        for (const char* key : {"suppressHandsOffWarning", "suppressCleanDesktopWarning", "suppressDarkMacWarning"})
            preferences->domains["org.fremo.Fremo"][key] = plat::PlistValue(true);
        preferences->domains["org.fremo.Fremo"]["disableEscapingPathWarnings"] = plat::PlistValue(true);
        auto services = fakes.services(preferences, "org.fremo.Fremo", home.path(), {});
        services.fileExisting = std::make_shared<LiveFileExisting>();
        model = std::make_unique<AppModel>(services);
        ModelTestAccess::openText(*model, home.filePath(QStringLiteral("screenshots.fremo")), scriptOf(shots));
    }
};

void RunToFirstRunnerCall(benchmark::State& state) {
    Bench bench(static_cast<int>(state.range(0)));
    std::chrono::steady_clock::time_point called;
    bool reached = false;
    bench.engine->onRun = [&] {
        called = std::chrono::steady_clock::now();
        reached = true;
    };
    for (auto _ : state) {
        reached = false;
        const auto start = std::chrono::steady_clock::now();
        bench.model->run(std::nullopt);
        while (!reached) QCoreApplication::processEvents();
        state.SetIterationTime(std::chrono::duration<double>(called - start).count());
        while (bench.model->isRunning()) QCoreApplication::processEvents();
    }
}
BENCHMARK(RunToFirstRunnerCall)->Arg(10)->Arg(shotCount)->UseManualTime()->Unit(benchmark::kMillisecond);

void RecordOutcomeOf200Shots(benchmark::State& state) {
    Bench bench(shotCount);
    const QString text = bench.model->text();
    // Real pictures for the light/dark comparison, which reads the first pair.
    const QString light = bench.home.filePath(QStringLiteral("light.png"));
    const QString dark = bench.home.filePath(QStringLiteral("dark.png"));
    for (const auto& path : {light, dark}) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(300 * 1024, 'p'));
    }
    RunReport report;
    for (Appearance appearance : {Appearance::light, Appearance::dark})
        for (int i = 0; i < shotCount; ++i) {
            ShotResult result;
            result.shotName = "shot" + std::to_string(i);
            result.appearance = appearance;
            result.savedFiles = {(appearance == Appearance::light ? light : dark).toStdString()};
            if (i % 10 == 3) result.failure = "failed: no label \"Button\"";
            if (i % 7 == 0) result.notices = {"the window is smaller than asked"};
            report.results.push_back(result);
        }
    for (auto _ : state) ModelTestAccess::recordRunEnd(*bench.model, report, text);
}
BENCHMARK(RecordOutcomeOf200Shots)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fremo::app

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
