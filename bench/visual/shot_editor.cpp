// The shot editor on a shot of 200 steps: building it until it is on screen, and drawing it again after one edit
// of the script.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/shot_editor.hpp"
#include "bench/support/widgets_main.hpp"
#include "tests/app/model/fakes.hpp"

namespace fremo::app::visual {
namespace {

// A shot with a few settings and 200 steps of every common kind.
QString script() {
    QString text = "app \"Demo.app\"\nsave to \"shots\"\n\nshot long\n  appearance light and dark\n  background \"desk.png\"\n  place center\n";
    for (int i = 0; text.count('\n') < 206; ++i) {
        switch (i % 8) {
            case 0: text += QString("  click \"Button %1\"\n").arg(i); break;
            case 1: text += "  wait 0.5 seconds\n"; break;
            case 2: text += QString("  type \"Text number %1\"\n").arg(i); break;
            case 3: text += "  press cmd+shift+s\n"; break;
            case 4: text += QString("  wait for \"Label %1\" up to 5 seconds\n").arg(i); break;
            case 5: text += "  resize window 800 x 600\n"; break;
            case 6: text += QString("  double click at %1 %2\n").arg(i).arg(i * 2); break;
            case 7: text += "  click menu bar item\n"; break;
        }
    }
    return text + "  capture window\n";
}

// A model with the script open, and the window the main window hosts the editor in: a scroll area of 900 x 700.
struct Host {
    QTemporaryDir home;
    std::shared_ptr<plat::FakePreferences> preferences = std::make_shared<plat::FakePreferences>();
    FakeServices fakes;
    std::unique_ptr<AppModel> model;
    QScrollArea scroll;
    QWidget* column = nullptr;
    QString text = script();

    Host() {
        AppCopy::useKeysAsTexts(true);
        model = std::make_unique<AppModel>(fakes.services(preferences, "org.fremo.Fremo", home.path(), {}));
        const QString path = home.filePath("screenshots.fremo");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        file.close();
        if (model->open(QUrl::fromLocalFile(path))) std::abort();
        scroll.setWidgetResizable(true);
        scroll.resize(900, 700);
        column = new QWidget;
        column->setLayout(new QVBoxLayout);
        scroll.setWidget(column);
        scroll.show();
        QCoreApplication::processEvents();
    }
    ShotEditorView* build() {
        auto* editor = new ShotEditorView(*model, "long", {}, column);
        column->layout()->addWidget(editor);
        return editor;
    }
    // What reaches the screen: the scroll area's visible part, laid out and painted.
    void draw() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        benchmark::DoNotOptimize(scroll.grab());
    }
};

Host& host() { return bench::sharedUntilApplicationEnd<Host>(); }

void BM_ShotEditorBuild200Steps(benchmark::State& state) {
    auto& h = host();
    for (auto _ : state) {
        auto* editor = h.build();
        h.draw();
        state.PauseTiming();
        if (editor->stepCards().size() != 200) state.SkipWithError("wrong number of cards");
        delete editor;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShotEditorBuild200Steps)->Unit(benchmark::kMillisecond)->Iterations(10);

// One step's text changes in the model (as after an edit in a field, or a keystroke in the source editor): the
// editor finds its cards again, updates the one changed, and the visible part is drawn. Editing a step in the
// middle, as a user scrolled there would.
void BM_ShotEditorRedrawAfterEdit(benchmark::State& state) {
    auto& h = host();
    auto* editor = h.build();
    h.draw();
    const auto cards = editor->stepCards();
    h.scroll.ensureWidgetVisible(cards[100]);
    h.draw();
    const QString edited = QString(h.text).replace("Button 96", "Button 96 edited");
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        h.model->setText(flip ? edited : h.text);
        h.draw();
    }
    if (editor->stepCards() != cards) state.SkipWithError("cards lost their identity");
    delete editor;
}
BENCHMARK(BM_ShotEditorRedrawAfterEdit)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fremo::app::visual
