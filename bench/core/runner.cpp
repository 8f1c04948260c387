// A whole run of 200 shots in light and dark against minimal ports in virtual time: what the runner itself costs
// (planning, launches, steps, polls, names and log lines), without any real waiting.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "core/language/parser.hpp"
#include "core/runner/runner.hpp"

namespace {

using namespace fremo;

struct World {
    std::int64_t now = 0;
    int nextPid = 100;
    std::size_t lines = 0;
    std::size_t pictures = 0;
};

struct Launcher : AppLauncher {
    World& w;
    explicit Launcher(World& world) : w(world) {}
    LaunchedProcess launch(const std::string&, const std::vector<std::string>&,
                           const std::map<std::string, std::string>&, Appearance, const std::string&) override {
        return {w.nextPid++};
    }
    bool isRunning(const LaunchedProcess&) override { return true; }
    std::optional<std::string> endedEarlyNote(const LaunchedProcess&) override { return std::nullopt; }
    void terminate(const LaunchedProcess&) override {}
};

struct Windows : WindowLocator {
    std::optional<WindowInfo> window(std::int32_t, const std::optional<std::string>&) override {
        return WindowInfo{7, {{100, 100}, {800, 600}}};
    }
};

struct UI : UIDriver {
    World& w;
    explicit UI(World& world) : w(world) {}
    void resizeWindow(std::int32_t, const WindowSize&) override {}
    // The label shows up half a second after it is first looked for, so every click polls a few times.
    std::optional<ElementFrame> locateElement(std::int32_t, const std::string&) override {
        if (w.now % 1'000'000'000 < 500'000'000) return std::nullopt;
        return ElementFrame{{10, 20}, {30, 40}};
    }
    std::vector<std::string> allLabels(std::int32_t) override { return {"Save", "Open"}; }
    void click(const Point2&) override {}
    void movePointer(const Frame&) override {}
    Point2 pointerPosition() override { return {500, 400}; }
    void movePointer(const Point2&) override {}
    void doubleClick(const Point2&) override {}
    void typeText(const std::string&) override {}
    bool focusedElementAcceptsText(std::int32_t) override { return true; }
    void press(const KeyCombo&) override {}
    bool ownsPoint(const Point2&, std::int32_t) override { return true; }
    bool receivesKeys(std::int32_t) override { return true; }
    std::optional<Point2> clickMenuBarItem(std::int32_t) override { return Point2{1200, 0}; }
};

struct Capture : Capturer {
    std::shared_ptr<const Bitmap> bitmap = std::make_shared<Bitmap>(Bitmap{1600, 1200, {}});
    CapturedImage captureWindow(std::int64_t) override { return {bitmap, 2.0}; }
    CapturedImage captureScreenRect(const Frame&, std::int32_t, Desktop) override { return {bitmap, 2.0}; }
    CapturedImage captureFullScreen(const Point2&, std::int32_t, Desktop) override { return {bitmap, 2.0}; }
};

struct Images : ImageWriter {
    World& w;
    explicit Images(World& world) : w(world) {}
    void write(const CapturedImage&, const std::string&, OutputFormat) override { ++w.pictures; }
    CapturedImage mask(const CapturedImage& window, const CapturedImage&) override { return window; }
    CapturedImage crop(const CapturedImage& image, const Frame&) override { return image; }
    CapturedImage load(const std::string&) override { return {}; }
    CapturedImage compose(const CapturedImage& capture, const CapturedImage&, const Placement&, bool) override {
        return capture;
    }
};

struct Files : FileCopying {
    void copyItem(const std::string&, const std::string&) override {}
    bool fileExists(const std::string&) override { return true; }
    void createDirectory(const std::string&) override {}
};

struct Temp : TempDirectoryProviding {
    int next = 0;
    std::string makeTemporaryDirectory() override { return "/tmp/fremo-" + std::to_string(++next); }
    void removeItem(const std::string&) override {}
};

struct VirtualClock : Clock {
    World& w;
    explicit VirtualClock(World& world) : w(world) {}
    void sleep(double seconds) override { w.now += std::llround(seconds * 1e9); }
    Instant now() override { return {w.now}; }
};

struct Mac : SystemAppearance {
    Appearance shown = Appearance::light;
    Appearance current() override { return shown; }
    SystemAppearanceSetting setting() override { return SystemAppearanceSetting::fixed(shown); }
    void set(Appearance appearance) override { shown = appearance; }
    void restore(const SystemAppearanceSetting& setting) override { shown = setting.appearance(); }
};

struct CountingLog : RunnerLog {
    World& w;
    explicit CountingLog(World& world) : w(world) {}
    void log(const std::string& message, std::optional<LineNumber>) override { w.lines += message.size() > 0; }
};

std::string script(int shots) {
    std::string text = "app App.app\nappearance light and dark\nbefore each shot\nwait 0.1 seconds\n";
    for (int i = 0; i < shots; ++i) {
        text += "shot screen " + std::to_string(i) + "\n";
        text += "click \"Save\"\npress cmd+s\ntype \"hello\"\nresize window 800 x 600\ncapture window\n";
    }
    return text;
}

void BM_RunTwoHundredShotsInTwoAppearances(benchmark::State& state) {
    const FremoFile file = FremoParser::parse(script(200), "/s").file;
    std::size_t pictures = 0;
    for (auto _ : state) {
        World world;
        auto stop = std::make_shared<StopSignal>();
        RunnerPorts ports{std::make_shared<Launcher>(world), std::make_shared<Windows>(),
                          std::make_shared<UI>(world),       std::make_shared<Capture>(),
                          std::make_shared<Images>(world),   std::make_shared<Files>(),
                          std::make_shared<Temp>(),          std::make_shared<VirtualClock>(world),
                          std::make_shared<Mac>(),           stop};
        CountingLog log(world);
        RunReport report = Runner::run(file, {}, ports, log);
        benchmark::DoNotOptimize(report);
        pictures = world.pictures;
    }
    state.counters["pictures"] = static_cast<double>(pictures);
}
BENCHMARK(BM_RunTwoHundredShotsInTwoAppearances)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
