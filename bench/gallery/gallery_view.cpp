// The gallery with 1,000 shots (2,000 pictures of 2880 x 1800): its first screen, scrolling a screen once the
// thumbnails are cached, and the picture viewer stepping to the next picture.
#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include "FremoApp/gallery/gallery_view.hpp"
#include "FremoApp/gallery/image_viewer.hpp"
#include "tests/app/model/fakes.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

// A save folder of 1,000 shots, each light and dark, every picture a real 2880 x 1800 PNG.
struct SaveFolder {
    QTemporaryDir folder;
    std::vector<ExpectedPicture> expected;
    QStringList paths;
    SaveFolder() {
        QImage image(2880, 1800, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
        const QString first = folder.filePath(QStringLiteral("first.png"));
        image.save(first, "PNG");
        for (int shot = 0; shot < 1000; ++shot) {
            const std::string name = "shot " + std::to_string(shot);
            for (auto appearance : {Appearance::light, Appearance::dark}) {
                const std::string file = name + (appearance == Appearance::light ? "-light.png" : "-dark.png");
                expected.push_back({name, appearance, file});
                const QString path = folder.filePath(QString::fromStdString(file));
                QFile::link(first, path);
                paths << path;
            }
        }
    }
};

SaveFolder& saveFolder() {
    static SaveFolder folder;
    return folder;
}

struct Gallery1000 {
    std::shared_ptr<plat::FakePreferences> preferences = std::make_shared<plat::FakePreferences>();
    FakeServices fakes;
    std::unique_ptr<AppModel> model;
    Gallery1000() {
        auto& save = saveFolder();
        model = std::make_unique<AppModel>(fakes.services(preferences, "org.fremo.Fremo", save.folder.path(), {}));
        ModelTestAccess::setSaveFolder(*model, save.folder.path());
        ModelTestAccess::setExpectedPictures(*model, save.expected);
        refreshedGallery(*model);
    }
};

// Waits until every face on screen has its thumbnail.
bool visibleLoaded(GalleryView& view) {
    auto* scroll = view.findChild<QScrollArea*>();
    const QRect visible(QPoint(0, scroll->verticalScrollBar()->value()), scroll->viewport()->size());
    for (auto* cell : view.cells()) {
        if (!cell->geometry().intersects(visible)) continue;
        for (auto* face : cell->card()->faces()) {
            face->load();
            if (face->state() == PictureFace::State::loading) return false;
        }
    }
    return true;
}

// Sleeps in the event loop between checks, so the waiting takes no processor from the readers.
void waitLoaded(GalleryView& view) {
    while (!visibleLoaded(view)) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// The view made, laid out and drawn: what the user sees before the thumbnails arrive.
void BM_FirstScreenDrawn(benchmark::State& state) {
    Gallery1000 gallery;
    for (auto _ : state) {
        GalleryView view(*gallery.model);
        view.resize(1200, 800);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_FirstScreenDrawn)->Unit(benchmark::kMillisecond)->Iterations(5);

// Until every picture on the first screen shows its thumbnail, decoded anew (a new revision each time).
void BM_FirstScreenWithThumbnails(benchmark::State& state) {
    Gallery1000 gallery;
    for (auto _ : state) {
        refreshedGallery(*gallery.model);
        GalleryView view(*gallery.model);
        view.resize(1200, 800);
        view.show();
        QCoreApplication::processEvents();
        view.grab();
        waitLoaded(view);
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_FirstScreenWithThumbnails)->Unit(benchmark::kMillisecond)->Iterations(5);

// One screen further down (or back up), thumbnails cached, drawn.
void BM_ScrollAScreenCached(benchmark::State& state) {
    Gallery1000 gallery;
    GalleryView view(*gallery.model);
    view.resize(1200, 800);
    view.show();
    QCoreApplication::processEvents();
    auto* scroll = view.findChild<QScrollArea*>();
    auto* bar = scroll->verticalScrollBar();
    const int page = scroll->viewport()->height();
    // Warm the cache for the screens the loop visits.
    for (int screen = 0; screen < 4; ++screen) {
        bar->setValue(screen * page);
        scroll->viewport()->repaint();
        waitLoaded(view);
    }
    int screen = 0, step = 1;
    for (auto _ : state) {
        if (screen + step < 0 || screen + step > 3) step = -step;
        screen += step;
        bar->setValue(screen * page);
        scroll->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollAScreenCached)->Unit(benchmark::kMillisecond);

void BM_ViewerNextPicture(benchmark::State& state) {
    auto& save = saveFolder();
    ImageViewer::show(save.paths, 0, nullptr);
    auto* viewer = ImageViewer::window();
    for (auto _ : state) {
        // A person steps at most a few times a second: the viewer reads the neighbours ahead meanwhile.
        state.PauseTiming();
        QDeadlineTimer pause(600);
        while (!pause.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.ResumeTiming();
        QTest::keyClick(viewer, Qt::Key_Right);
        viewer->repaint();
    }
    viewer->close();
}
BENCHMARK(BM_ViewerNextPicture)->Unit(benchmark::kMillisecond)->Iterations(20);

// An arrow key held down: the key repeats every 33 ms, faster than the neighbours can be read ahead.
void BM_ViewerNextPictureKeyHeld(benchmark::State& state) {
    auto& save = saveFolder();
    ImageViewer::show(save.paths, 0, nullptr);
    auto* viewer = ImageViewer::window();
    for (auto _ : state) {
        state.PauseTiming();
        QDeadlineTimer pause(33);
        while (!pause.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.ResumeTiming();
        QTest::keyClick(viewer, Qt::Key_Right);
        viewer->repaint();
    }
    viewer->close();
}
BENCHMARK(BM_ViewerNextPictureKeyHeld)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace fremo::app
