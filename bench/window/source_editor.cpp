// The source editor on long scripts: opening with colours, a keystroke until the view has repainted, scrolling
// a page, the colouring of a whole text, and taking in a text another program changed, with where the caret goes;
// opening a script under a line of a million units in each writing system (bench/support/writing.hpp), a key near
// that line's end, the first key there after opening, and Backspace after the first flag of a long run of flags.
#include <benchmark/benchmark.h>

#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>

#include "FremoApp/window/source/colouring.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "FremoApp/window/source/line_number_ruler.hpp"
#include "FremoApp/window/source/text_change_map.hpp"
#include "bench/support/writing.hpp"

namespace fremo::app {
namespace {

QString script(int bytes) {
    QString text;
    text.reserve(bytes + 200);
    text += "app \"Demo\"\nsave to \"shots\"\n\nbefore each shot\n  wait 1 seconds\n";
    for (int shot = 0; text.size() < bytes; ++shot) {
        text += QString("\nshot screen-%1\n").arg(shot);
        text += QString("  click \"Open item %1\"  # the list\n").arg(shot);
        text += "  type \"some text with \\\"quotes\\\" in it\"\n";
        text += "  wait 2 seconds\n  capture window\n";
    }
    return text;
}

// An editor on screen that answers each edit the way the source editor view does: the edit comes back as the
// model's text.
struct Editor {
    FremoTextEditor editor;
    EditorInputs inputs;
    explicit Editor(const QString& text) {
        editor.resize(900, 700);
        editor.show();
        QObject::connect(&editor, &FremoTextEditor::textEdited, &editor, [this](const QString& edited) {
            inputs.text = edited;
            editor.apply(inputs);
        });
        inputs.text = text;
        inputs.highlight = LineSpan{100, 140};
        inputs.problemLines = {120, 2000};
        editor.apply(inputs);
        QCoreApplication::processEvents();
    }
};

void BM_OpenWithColours(benchmark::State& state) {
    const QString text = script(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Editor editor(text);
        editor.editor.viewport()->repaint();
        benchmark::DoNotOptimize(editor.editor.document()->blockCount());
    }
}
BENCHMARK(BM_OpenWithColours)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A letter typed at the caret and taken away again by turns, each until the view has repainted.
void typeByTurns(Editor& editor, const QTextCursor& caret, benchmark::State& state) {
    editor.editor.setTextCursor(caret);
    editor.editor.centerCursor();
    bool typing = true;
    for (auto _ : state) {
        QTest::keyClick(&editor.editor, typing ? Qt::Key_X : Qt::Key_Backspace);
        typing = !typing;
        editor.editor.viewport()->repaint();
        editor.editor.ruler()->repaint();
    }
}

void BM_Keystroke(benchmark::State& state) {
    Editor editor(script(static_cast<int>(state.range(0))));
    QTextDocument* document = editor.editor.document();
    typeByTurns(editor, QTextCursor(document->findBlockByNumber(document->blockCount() / 2)), state);
}
BENCHMARK(BM_Keystroke)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A short script whose last line, a note, runs on in one writing system for `units` UTF-16 units.
QString longLineScript(const bench::Writing& writing, int units) {
    return "app \"Demo\"\nshot one\n  capture window\n# " +
           QString::fromStdString(bench::runOf(writing, static_cast<std::size_t>(units))) + "\n";
}

const bench::Writing& writingOf(benchmark::State& state) {
    const bench::Writing& writing = bench::writings[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(std::string(writing.name) + ", " + std::to_string(state.range(1)) + " units");
    return writing;
}

void BM_OpenLongLine(benchmark::State& state) {
    const QString text = longLineScript(writingOf(state), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        Editor editor(text);
        editor.editor.finishTakingText();
        editor.editor.viewport()->repaint();
        benchmark::DoNotOptimize(editor.editor.document()->blockCount());
    }
}
BENCHMARK(BM_OpenLongLine)
    ->ArgsProduct({benchmark::CreateDenseRange(0, bench::writings.size() - 1, 1), {1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A place some hundred units before the end of the line, between two of its repetitions.
QTextCursor nearTheEnd(const Editor& editor, const bench::Writing& writing) {
    const int each = static_cast<int>(bench::utf16Units(writing.text));
    const int at = static_cast<int>(editor.inputs.text.size()) - 1 - each * (100 / each + 1);
    QTextCursor caret(editor.editor.document());
    caret.setPosition(editor.editor.bridge().documentPosition(at));
    return caret;
}

// Keys near the end of the line: in a line of a million units, and in one of a few thousand (one block, not cut),
// which costs what the writing costs to lay out and draw.
void BM_KeyInLongLine(benchmark::State& state) {
    const bench::Writing& writing = writingOf(state);
    Editor editor(longLineScript(writing, static_cast<int>(state.range(1))));
    editor.editor.finishTakingText();
    typeByTurns(editor, nearTheEnd(editor, writing), state);
}
BENCHMARK(BM_KeyInLongLine)
    ->ArgsProduct({benchmark::CreateDenseRange(0, bench::writings.size() - 1, 1), {4'000, 1'000'000}})
    ->Unit(benchmark::kMillisecond);

// The first key after opening, near the end of a line of a million units once the view shows it there, until the view
// has repainted: whatever opening leaves to the first edit is paid here.
void BM_FirstKeyInLongLine(benchmark::State& state) {
    const bench::Writing& writing = writingOf(state);
    const QString text = longLineScript(writing, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<Editor>(text);
        editor->editor.finishTakingText();
        editor->editor.viewport()->repaint();
        editor->editor.setTextCursor(nearTheEnd(*editor, writing));
        editor->editor.centerCursor();
        editor->editor.viewport()->repaint();
        state.ResumeTiming();
        QTest::keyClick(&editor->editor, Qt::Key_X);
        editor->editor.viewport()->repaint();
        editor->editor.ruler()->repaint();
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstKeyInLongLine)
    ->ArgsProduct({benchmark::CreateDenseRange(0, bench::writings.size() - 1, 1), {1'000'000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Backspace after the first flag of a line of a million units of flags, and the regional indicator it took out typed
// again, by turns, each until the view has repainted: each edit pairs every indicator after it otherwise.
void BM_BackspaceAfterTheFirstFlag(benchmark::State& state) {
    const auto flags = std::find_if(bench::writings.begin(), bench::writings.end(),
                                    [](const bench::Writing& writing) { return writing.name == "flags"; });
    state.SetLabel("flags, " + std::to_string(state.range(0)) + " units");
    Editor editor(longLineScript(*flags, static_cast<int>(state.range(0))));
    editor.editor.finishTakingText();
    // After the first flag: the run starts after the last line's "# ".
    const int afterFirstFlag = static_cast<int>(editor.inputs.text.lastIndexOf("# ")) + 2 + 4;
    QTextCursor caret(editor.editor.document());
    caret.setPosition(editor.editor.bridge().documentPosition(afterFirstFlag));
    editor.editor.setTextCursor(caret);
    editor.editor.centerCursor();
    const QString indicator = QString::fromUtf8("\xF0\x9F\x87\xAA");
    bool deleting = true;
    for (auto _ : state) {
        if (deleting) QTest::keyClick(&editor.editor, Qt::Key_Backspace);
        else QTest::sendKeyEvent(QTest::Click, &editor.editor, Qt::Key_unknown, indicator, Qt::NoModifier);
        deleting = !deleting;
        editor.editor.viewport()->repaint();
        editor.editor.ruler()->repaint();
    }
}
BENCHMARK(BM_BackspaceAfterTheFirstFlag)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ScrollPage(benchmark::State& state) {
    Editor editor(script(1'000'000));
    QScrollBar* bar = editor.editor.verticalScrollBar();
    int direction = 1;
    for (auto _ : state) {
        if (bar->value() + bar->pageStep() > bar->maximum()) direction = -1;
        if (bar->value() - bar->pageStep() < 0) direction = 1;
        bar->setValue(bar->value() + direction * bar->pageStep());
        editor.editor.viewport()->repaint();
        editor.editor.ruler()->repaint();
    }
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond);

void BM_ColoursOfWholeText(benchmark::State& state) {
    const QString text = script(1'000'000);
    for (auto _ : state) benchmark::DoNotOptimize(colours(text).size());
}
BENCHMARK(BM_ColoursOfWholeText)->Unit(benchmark::kMillisecond);

// An outside change of a script of a million units taken in by the editor on screen, the caret and a selection placed:
// the main thread's processor time from the model's new text to the editor's first paint of it, a document made for it
// on a worker included, and the deleting of what the worker leaves of the old document to the main thread (its waiting
// is not, the worker's own time neither: the worker also finds where the caret and the selection go, and deletes the
// old document's layouts). The changes:
// - in two places far apart (three letters a tenth of the way in, a shot added at its end);
// - on every line ("  " made " ");
// - 30,000 units put in beside another change in the caret's line;
// - a line of a million units of one letter, changed in 240 places;
// - another editor's search and replace of `wait 2 seconds` with `wait 3 seconds` in every shot;
// - every line of a script of short lines changed in one place;
// - two long lines around a line kept, changed in 20,000 places;
// - one long line changed in 5,000, 10,000 and 100,000 places.
struct OutsideChange {
    QString before, after;
    int anchor = 0, caret = 0;  // in the text before
    std::string label;
};

// A note line of `units` units of words of one to nine letters, and its line end.
QString wordsLine(int units) {
    QString line = "# ";
    for (int i = 0; line.size() < units; ++i) line += QString(1 + i % 9, QChar(u'a' + i % 26)) + u' ';
    return line.left(units) + u'\n';
}
// [from, to) of a text changed in `places` places spread evenly over it: a letter made upper case, a space an underscore.
void changeLetters(QString& text, int from, int to, int places) {
    const int step = std::max(1, (to - from) / places);
    for (int at = from + step / 2, done = 0; at < to && done < places; at += step, ++done)
        text[at] = text[at] == u' ' ? u'_' : text[at].toUpper();
}

OutsideChange outsideChange(int which) {
    OutsideChange c;
    const auto middleOf = [&](const QString& text, const QString& what) {
        return static_cast<int>(text.indexOf(what, text.size() / 2));
    };
    switch (which) {
    case 0:
        c.before = script(1'000'000);
        c.after = QString(c.before).insert(100'000, "QQQ") + "shot added\n  capture window\n";
        c.label = "two places";
        break;
    case 1:
        c.before = script(1'000'000);
        c.after = QString(c.before).replace("  ", " ");
        c.label = "every line";
        break;
    case 2: {
        c.before = script(1'000'000);
        const int line = static_cast<int>(c.before.lastIndexOf(u'\n', 500'000)) + 1;
        c.after = QString(c.before).insert(line + 4, "QQQ").insert(line + 2, QString(30'000, u'k'));
        c.anchor = c.caret = line + 8;
        c.label = "30,000 units put in beside another change";
        break;
    }
    case 3:
        c.before = "# " + QString(999'998, u'x');
        c.after = c.before;
        for (int i = 0; i < 240; ++i) c.after[1'000 + i * 4'000] = u'y';
        c.label = "one letter, 240 places";
        break;
    case 4:
        c.before = script(1'000'000);
        c.after = QString(c.before).replace("wait 2 seconds", "wait 3 seconds");
        c.caret = middleOf(c.before, "wait 2 seconds") + 7;
        c.anchor = middleOf(c.before, "capture window") - 100;
        c.label = "wait 2 seconds made wait 3 seconds in every shot";
        break;
    case 5:
        c.before = "app \"Demo\"\n";
        for (int i = 0; c.before.size() < 1'000'000; ++i) c.before += QString("  wait %1\n").arg(i % 10);
        c.after = QString(c.before).replace("  wait", "  Wait");
        c.caret = middleOf(c.before, "wait") + 2;
        c.anchor = c.caret - 40;
        c.label = "every short line changed in one place";
        break;
    case 6: {
        const QString line = wordsLine(499'990);
        c.before = line + "shot kept\n" + line;
        c.after = c.before;
        changeLetters(c.after, 0, static_cast<int>(line.size()) - 1, 10'000);
        changeLetters(c.after, static_cast<int>(c.before.size() - line.size()), static_cast<int>(c.before.size()) - 1,
                      10'000);
        c.caret = 250'001;
        c.anchor = static_cast<int>(line.size()) + 3;
        c.label = "two long lines around a line kept, 20,000 places";
        break;
    }
    default: {
        const int places = which == 7 ? 5'000 : which == 8 ? 10'000 : 100'000;
        c.before = "app \"Demo\"\nshot one\n  capture window\n" + wordsLine(999'950);
        c.after = c.before;
        changeLetters(c.after, 40, static_cast<int>(c.before.size()) - 1, places);
        c.caret = 500'001;
        c.anchor = 499'001;
        c.label = "one long line, " + std::to_string(places) + " places";
        break;
    }
    }
    if (c.anchor == 0 && c.caret == 0) {
        c.anchor = 400'000;
        c.caret = 500'000;
    }
    return c;
}

double mainThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void BM_CaretAfterAnOutsideChange(benchmark::State& state) {
    const OutsideChange change = outsideChange(static_cast<int>(state.range(0)));
    state.SetLabel(change.label);
    for (auto _ : state) {
        auto editor = std::make_unique<Editor>(change.before);
        editor->editor.finishTakingText();
        QTextCursor selection(editor->editor.document());
        selection.setPosition(editor->editor.bridge().documentPosition(change.anchor));
        selection.setPosition(editor->editor.bridge().documentPosition(change.caret), QTextCursor::KeepAnchor);
        editor->editor.setTextCursor(selection);
        // What opening left to do (showing the highlighted lines) is done before the change comes.
        QCoreApplication::processEvents();
        editor->editor.viewport()->repaint();
        const QPointer<QTextDocument> old = editor->editor.document();
        const double start = mainThreadMilliseconds();
        editor->inputs.text = change.after;
        editor->editor.apply(editor->inputs);
        while (editor->editor.scriptText() != change.after)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        editor->editor.viewport()->repaint();
        // What is left of the old document, when a new one replaced it, is deleted on the main thread in a turn of its
        // own: counted too.
        while (old && old != editor->editor.document()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.SetIterationTime((mainThreadMilliseconds() - start) / 1e3);
        editor.reset();
    }
}
BENCHMARK(BM_CaretAfterAnOutsideChange)
    ->DenseRange(0, 9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The comparison alone, for the same changes: where the caret and the selection go, the characters compared counted.
void BM_OutsideChangeComparison(benchmark::State& state) {
    const OutsideChange change = outsideChange(static_cast<int>(state.range(0)));
    state.SetLabel(change.label);
    long long steps = 0;
    for (auto _ : state) {
        const TextChangeMap map(change.before, change.after, {change.anchor, change.caret});
        benchmark::DoNotOptimize(map.mapSelection(change.anchor, change.caret));
        steps = map.characterSteps();
    }
    state.counters["characters compared"] = static_cast<double>(steps);
}
BENCHMARK(BM_OutsideChangeComparison)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fremo::app
