// The gallery's costs: scanning a save folder, making and finding thumbnails, and the time from a picture
// written into the save folder to the model's catalogue holding it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <random>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/gallery.hpp"
#include "FremoApp/model/services/live_services.hpp"
#include "platform/system/preferences.hpp"

namespace {

using namespace fremo;
using namespace fremo::app;

// A save folder with 1,000 shots, each light and dark, every picture present.
struct SaveFolder {
    QTemporaryDir folder;
    std::vector<ExpectedPicture> expected;
    SaveFolder() {
        for (int shot = 0; shot < 1000; ++shot) {
            const std::string name = "shot " + std::to_string(shot);
            for (auto appearance : {Appearance::light, Appearance::dark}) {
                const std::string file = name + (appearance == Appearance::light ? "-light.png" : "-dark.png");
                expected.push_back({name, appearance, file});
                QFile out(folder.filePath(QString::fromStdString(file)));
                out.open(QIODevice::WriteOnly);
                out.write("png");
            }
        }
    }
};

void BM_ScanSaveFolderOf2000Pictures(benchmark::State& state) {
    static SaveFolder save;
    for (auto _ : state) {
        auto gallery = Gallery::scan(save.folder.path(), save.expected, {});
        benchmark::DoNotOptimize(gallery);
    }
}
BENCHMARK(BM_ScanSaveFolderOf2000Pictures)->Unit(benchmark::kMillisecond);

// A screenshot-like picture: flat areas with some detail, as a window capture has; opaque, so written as RGB
// as the picture writer writes captures.
QString writeScreenshot(const QTemporaryDir& folder) {
    QImage image(2880, 1800, QImage::Format_RGB32);
    image.fill(QColor(236, 236, 236));
    std::mt19937 random(7);
    for (int y = 100; y < 1700; y += 24)
        for (int x = 200; x < 2600; ++x)
            if (random() % 3 == 0) image.setPixel(x, y + static_cast<int>(random() % 12), qRgb(30, 30, 30));
    const QString path = folder.filePath(QStringLiteral("screenshot.png"));
    image.save(path, "PNG");
    return path;
}

void BM_ThumbnailFirstRequest(benchmark::State& state) {
    static QTemporaryDir folder;
    static const QString path = writeScreenshot(folder);
    qint64 revision = 1'000'000;
    for (auto _ : state) {
        auto image = Thumbnails::image(path, 220, ++revision);  // a new revision: read from the file
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ThumbnailFirstRequest)->Unit(benchmark::kMillisecond);

// A screen of thumbnails read side by side, as the gallery's reader threads read them when it appears: 32 pictures
// of 1280 x 800, each read anew, on as many threads as the gallery uses.
void BM_ThumbnailsSideBySide(benchmark::State& state) {
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString big = writeScreenshot(folder);
        const QString small = folder.filePath(QStringLiteral("small.png"));
        QImage(big).scaled(1280, 800).save(small, "PNG");
        return small;
    }();
    QThreadPool readers;
    readers.setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
    qint64 revision = 2'000'000;
    for (auto _ : state) {
        ++revision;
        for (int picture = 0; picture < 32; ++picture)
            readers.start([revision, picture] { benchmark::DoNotOptimize(Thumbnails::image(path, 160 + picture, revision)); });
        readers.waitForDone(-1);
    }
}
BENCHMARK(BM_ThumbnailsSideBySide)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailCached(benchmark::State& state) {
    static QTemporaryDir folder;
    static const QString path = writeScreenshot(folder);
    const qint64 revision = 9'000'000;
    Thumbnails::image(path, 220, revision);
    for (auto _ : state) {
        auto image = Thumbnails::image(path, 220, revision);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ThumbnailCached)->Unit(benchmark::kMicrosecond);

class NoPermissions final : public PermissionProbe {
public:
    bool accessibilityTrusted(bool) override { return true; }
    bool screenCaptureAllowed() override { return true; }
    bool requestScreenCapture() override { return true; }
    Automation automation(bool) override { return Automation::granted; }
    bool launchAppearanceService() override { return true; }
};

}  // namespace

namespace fremo::app {
// Reaches the members a check would set, for this measurement only.
class ModelTestAccess {
public:
    static void prepare(AppModel& model, const QString& folder, std::vector<ExpectedPicture> expected) {
        model.saveFolder_ = QUrl::fromLocalFile(folder);
        model.expectedPictures_ = std::make_shared<const std::vector<ExpectedPicture>>(std::move(expected));
    }
};
}  // namespace fremo::app

namespace {

void BM_PictureWrittenToGallery(benchmark::State& state) {
    static SaveFolder save;
    AppServices services;
    services.defaults = std::make_shared<UserDefaults>(std::make_shared<plat::FakePreferences>(), "org.fremo.Fremo");
    services.permissions = std::make_shared<NoPermissions>();
    services.applicationSupportFolder = save.folder.path();
    services.executor = std::make_shared<ThreadPoolExecutor>();
    AppModel model(services);
    ModelTestAccess::prepare(model, save.folder.path(), save.expected);
    model.refreshGallery();
    QDeadlineTimer read(5000);
    while (model.imageRevision() == 0 && !read.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QString target = save.folder.filePath(QStringLiteral("shot 500-light.png"));
    const QString staging = save.folder.filePath(QStringLiteral(".staging"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(target);
        QDeadlineTimer settle(2000);
        while (model.gallery().pictures[1000].modified && !settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QFile out(staging);
        out.open(QIODevice::WriteOnly);
        out.write("picture");
        out.close();
        state.ResumeTiming();
        // Written as the picture writer does: a finished file moved into place.
        QFile::rename(staging, target);
        QDeadlineTimer deadline(2000);
        while (!model.gallery().pictures[1000].modified && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}
BENCHMARK(BM_PictureWrittenToGallery)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
