// A model with a fake runner whose pick launches answer what each test sets, and helpers for the pick panels.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>

#include "FremoApp/visual/pick/area_overlay.hpp"
#include "FremoApp/visual/pick/pick_panel.hpp"
#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app::pick {

// The window size a fake pick session reads, changed by the test while the panel polls.
struct LiveSize {
    std::mutex mutex;
    std::optional<Size2> size;
    std::atomic<int> reads{0};
    void set(std::optional<Size2> value) {
        std::lock_guard<std::mutex> guard(mutex);
        size = value;
    }
    std::optional<Size2> read() {
        ++reads;
        std::lock_guard<std::mutex> guard(mutex);
        return size;
    }
};

class PickFixture : public ModelFixture {
protected:
    std::shared_ptr<FakePortsFactory> ports = std::make_shared<FakePortsFactory>();
    std::shared_ptr<FakeRunEngine> engine = std::make_shared<FakeRunEngine>();
    std::shared_ptr<LiveSize> live = std::make_shared<LiveSize>();

    void SetUp() override {
        fakes.ports = ports;
        fakes.engine = engine;
        fakes.executor = std::make_shared<ThreadExecutor>();
        QDir(home.path()).mkpath(QStringLiteral("Demo.app"));
        engine->session.result.labels = {"Open", "Save", "Save As…"};
        engine->session.onRefresh = [] { return PickedLabels{{"Again", "Save Again"}, std::nullopt}; };
        auto size = live;
        engine->session.onWindowSize = [size] { return size->read(); };
    }

    void TearDown() override {
        AreaOverlay::cancelShown();
        for (const auto& panel : FloatingPanel::open())
            if (panel) panel->close();
        drain();
    }

    std::unique_ptr<AppModel> openModel(
        const QString& text = QStringLiteral("app Demo.app\n\nshot intro\ncapture window\n")) {
        auto model = makeModel();
        ModelTestAccess::openText(*model, home.filePath(QStringLiteral("screenshots.fremo")), text);
        return model;
    }

    // A picture of the whole display, without its pixels (shown grey).
    static CapturedImage picture(int width, int height) {
        auto bitmap = std::make_shared<Bitmap>();
        bitmap->width = width;
        bitmap->height = height;
        return CapturedImage{bitmap, 1.0};
    }
};

}  // namespace fremo::app::pick
