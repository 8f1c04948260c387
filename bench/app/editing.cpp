// One keystroke in the source editor on a script at the reader's size limit and on a small one: the model stores
// the text, saves it (read, compare, write) and checks it again (sections at once, then the two turns of the check).
// And another program's rewrite of the script, as the model takes it in.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <ctime>
#include <string>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/services/live_services.hpp"
#include "platform/system/memory.hpp"
#include "tests/app/model/fakes.hpp"

namespace {

using namespace fremo;
using namespace fremo::app;

// A script of exactly `size` bytes made of settings, blocks and shots of varied steps, padded with notes.
QByteArray script(std::size_t size) {
    std::string text =
        "# Screenshots of the demo application.\napp \"/usr/bin/true\"\nsave to pictures\nappearance light and dark\n"
        "wait for window up to 20 seconds\n\nstartup\nresize window 1280 x 800\npress cmd+1\n\n"
        "before each shot\npress escape without focus\n\nafter each shot\npress escape\n";
    static const char* const bodies[] = {
        "click \"Search\"\ntype \"hello world\"\npress return\nwait for \"Results\" up to 20 seconds\ncapture window\n",
        "press cmd+,\nwait for \"General\"\nclick \"Advanced\"\nwait 0.5 seconds\ncapture window \"Advanced\"\n",
        "# A popover over the toolbar.\nclick at 120 40\nwait 0.5 seconds\ncapture window with overlay\n",
        "appearance dark\nrestart no\nclick \"\xC3\x9C" "bersicht\"\npress cmd+shift+k\ncapture full screen\n",
    };
    for (int shot = 1;; ++shot) {
        std::string block = "\n# Shot number " + std::to_string(shot) + ".\nshot " + std::to_string(shot) +
                            "-main-window\n" + bodies[shot % 4];
        if (text.size() + block.size() + 1 > size) break;
        text += block;
    }
    text += "\n";
    while (text.size() < size) {
        const std::size_t left = size - text.size();
        text += left > 80 ? "# " + std::string(77, '-') + "\n" : std::string(left, '#');
    }
    return QByteArray::fromStdString(text);
}

struct Document {
    QTemporaryDir home;
    FakeServices fakes;
    std::unique_ptr<AppModel> model;
    explicit Document(std::size_t size, FakeServices services = {}) : fakes(std::move(services)) {
        const QString path = QDir(home.path()).filePath("screenshots.fremo");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(script(size));
        file.close();
        QDir(home.path()).mkpath("pictures");
        model = std::make_unique<AppModel>(
            fakes.services(std::make_shared<plat::FakePreferences>(), "org.fremo.Bench", home.path(), {}));
        if (model->open(QUrl::fromLocalFile(path))) std::abort();
        finishCheck();
    }
    void finishCheck() {
        while (model->isChecking()) QCoreApplication::processEvents();
    }
    // A keystroke at the end of the first line: a character deleted, then typed again, so the text never grows
    // past the reader's limit.
    void type(int n) {
        QString text = model->text();
        const auto at = text.indexOf(u'\n');
        if (n % 2) text.remove(at - 1, 1);
        else text.insert(at - 1, u'x');
        model->setSourceText(text);
    }
};

void keystrokeSave(benchmark::State& state) {
    Document document(static_cast<std::size_t>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        document.type(++n);
        const auto start = std::chrono::steady_clock::now();
        document.model->save();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (document.model->externalChange() || !document.model->saveProblem().isEmpty()) state.SkipWithError("not saved");
}
BENCHMARK(keystrokeSave)->Arg(10'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

void keystrokeCheck(benchmark::State& state) {
    Document document(static_cast<std::size_t>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        document.type(++n);
        const auto start = std::chrono::steady_clock::now();
        document.model->recheck();
        document.finishCheck();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["shots"] = static_cast<double>(document.model->shotNames().size());
}
BENCHMARK(keystrokeCheck)->Arg(10'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole road of one keystroke: store, save, check.
void keystroke(benchmark::State& state) {
    Document document(static_cast<std::size_t>(state.range(0)));
    int n = 0;
    for (auto _ : state) {
        document.type(++n);
        document.model->save();
        document.model->recheck();
        document.finishCheck();
    }
}
BENCHMARK(keystroke)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

double mainThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Another program rewrites the whole script: every `wait 0.5 seconds` becomes `wait 0.6 seconds`, and back. The
// model's own part of taking it in: the main thread's processor time from the look at the disk that finds the file
// settled until the new text is stored and its check has come back, as in the program: the read of the file taken
// in, the text stored with its sections, and the check's three results taken. The file's reading, decoding and
// sections, and the check itself, run on pool threads, as the program's executor runs them, and their time is not
// counted; neither is the main thread's waiting for them.
void outsideChange(benchmark::State& state) {
    FakeServices fakes;
    fakes.executor = std::make_shared<ThreadPoolExecutor>();
    Document document(static_cast<std::size_t>(state.range(0)), fakes);
    const QString path = document.model->fileURL().toLocalFile();
    const QByteArray first = script(static_cast<std::size_t>(state.range(0)));
    QByteArray second = first;
    second.replace("wait 0.5 seconds", "wait 0.6 seconds");
    bool taken = false;
    QObject::connect(document.model.get(), &AppModel::textChanged, [&] { taken = true; });
    int n = 0;
    for (auto _ : state) {
        taken = false;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(++n % 2 ? second : first);
        file.close();
        document.model->checkDisk();
        document.fakes.clock->advance(AppModel::outsideChangeSettling);
        const double start = mainThreadSeconds();
        document.model->checkDisk();
        while (!taken || document.model->isChecking()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime(mainThreadSeconds() - start);
    }
    if (document.model->text().toUtf8() != (n % 2 ? second : first)) state.SkipWithError("not taken in");
}
BENCHMARK(outsideChange)->Arg(10'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    fremo::plat::keepWorkingMemory();  // as the program does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
