// The source editor as a screen reader asks it, on a script of a megabyte scrolled to its middle and on a line of a
// million units: the extents of characters on screen, far above and far below (and the first extents asked for in a
// piece of the long line), the character at a point, and the row, the word and the line around an offset.
#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QCoreApplication>
#include <QScrollBar>

#include <memory>
#include <vector>

#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "bench/support/widgets_main.hpp"

namespace fremo::app {
namespace {

QString shortLines(int units) {
    QString text;
    while (text.size() < units) text += QStringLiteral("  click \"Open item %1\"  # the list\n").arg(text.size());
    return text;
}

QString longLine(int units) {
    QString text = "# ";
    for (int i = 0; text.size() < units; ++i) text += QString(1 + i % 9, QChar(u'a' + i % 26)) + u' ';
    return text.left(units) + "\nwait 1 seconds\n";
}

// An editor on screen showing a text, scrolled to its middle, and its accessible text.
struct Shown {
    FremoTextEditor editor;
    QAccessibleTextInterface* text = nullptr;
    explicit Shown(const QString& script) {
        editor.resize(900, 700);
        editor.show();
        EditorInputs inputs;
        inputs.text = script;
        editor.apply(inputs);
        editor.finishTakingText();
        editor.verticalScrollBar()->setValue(editor.verticalScrollBar()->maximum() / 2);
        editor.viewport()->repaint();
        QCoreApplication::processEvents();
        text = QAccessible::queryAccessibleInterface(&editor)->textInterface();
    }
};

template <int units, bool oneLine>
Shown& shown() {
    struct Made : Shown {
        Made() : Shown(oneLine ? longLine(units) : shortLines(units)) {}
    };
    return bench::sharedUntilApplicationEnd<Made>();
}

// Offsets over the whole text, a thousand of them, in an order that goes back and forth.
std::vector<int> spread(int count) {
    std::vector<int> offsets;
    for (int i = 0; i < 1000; ++i) offsets.push_back(static_cast<int>((i * 7919LL) % count));
    return offsets;
}

void characterExtents(benchmark::State& state, Shown& shown) {
    const std::vector<int> offsets = spread(shown.text->characterCount());
    // Each block asked about is laid out once, as a view that shows it once lays it out.
    for (const int offset : offsets) shown.text->characterRect(offset);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(shown.text->characterRect(offsets[i++ % offsets.size()]));
}

void BM_CharacterExtents(benchmark::State& state) { characterExtents(state, shown<1'000'000, false>()); }
BENCHMARK(BM_CharacterExtents)->Unit(benchmark::kMicrosecond);

void BM_CharacterExtentsInALongLine(benchmark::State& state) { characterExtents(state, shown<1'000'000, true>()); }
BENCHMARK(BM_CharacterExtentsInALongLine)->Unit(benchmark::kMicrosecond);

// The first question about a piece of a long line far from the view: the piece is laid out, and coloured, which reads
// its whole line once, as showing it does.
void BM_FirstExtentsInALongLine(benchmark::State& state) {
    const QString script = longLine(1'000'000);
    for (auto _ : state) {
        state.PauseTiming();
        auto made = std::make_unique<Shown>(script);
        state.ResumeTiming();
        benchmark::DoNotOptimize(made->text->characterRect(900'000));
        state.PauseTiming();
        made.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstExtentsInALongLine)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OffsetAtPoint(benchmark::State& state) {
    Shown& shown = ::fremo::app::shown<1'000'000, false>();
    const QRect view(shown.editor.viewport()->mapToGlobal(QPoint(0, 0)), shown.editor.viewport()->size());
    std::vector<QPoint> points;
    for (int i = 0; i < 1000; ++i)
        points.push_back(view.topLeft() + QPoint(i * 37 % view.width(), i * 53 % view.height()));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(shown.text->offsetAtPoint(points[i++ % points.size()]));
}
BENCHMARK(BM_OffsetAtPoint)->Unit(benchmark::kMicrosecond);

void around(benchmark::State& state, Shown& shown, QAccessible::TextBoundaryType type) {
    const std::vector<int> offsets = spread(shown.text->characterCount());
    std::size_t i = 0;
    int start = 0, end = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(shown.text->textAtOffset(offsets[i++ % offsets.size()], type, &start, &end));
}

void BM_RowAround(benchmark::State& state) { around(state, shown<1'000'000, false>(), QAccessible::LineBoundary); }
BENCHMARK(BM_RowAround)->Unit(benchmark::kMicrosecond);

void BM_WordAroundInALongLine(benchmark::State& state) {
    around(state, shown<1'000'000, true>(), QAccessible::WordBoundary);
}
BENCHMARK(BM_WordAroundInALongLine)->Unit(benchmark::kMicrosecond);

void BM_LineAroundInALongLine(benchmark::State& state) {
    around(state, shown<1'000'000, true>(), QAccessible::ParagraphBoundary);
}
BENCHMARK(BM_LineAroundInALongLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fremo::app
