// The source editor with long lines in pieces against the same editor whose lines are never cut: random steps of
// everything a user and the model do to the text, the same steps on both, and after every step the same script text,
// the same caret and selection, and pieces that keep their rules.
//
// The pieces' bounds are made small here, so that a line of a few hundred characters holds many joins and every
// step meets some. FREMO_EDITOR_STEPS sets how many steps to take (3,000 by default, in runs of 150 from seeds of
// their own) and FREMO_EDITOR_SEED runs only the run of that seed: scripts/editor-steps takes as many as asked.
// FREMO_EDITOR_TRACE prints every step as it is taken, for a run that dies before it can tell its last steps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <random>
#include <sstream>

#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "tests/app/window/source/editor_fixture.hpp"

namespace fremo::app {
namespace {

using LineEnd = SourceBridge::LineEnd;

// Pieces of at most a few words: every line longer than 24 characters is shown in pieces.
constexpr LinePieces small{.longest = 24, .target = 12, .shortest = 4, .reach = 6};
// Lines never cut.
constexpr LinePieces never{.longest = 1 << 30, .target = 1 << 29, .shortest = 0, .reach = 0};

// What a user types, one key each: letters, white space of every kind, combining marks, surrogate pairs, a skin
// tone, a joiner, regional indicators, a line separator, CJK and the script's own signs.
const QStringList keys = {
    "a",      "b",      "Z",      "x",      " ",      " ",      "\t",     QString(QChar(0xA0)), QString(QChar(0x2028)),
    QString(QChar(0x301)),        QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x91\x8D"),
    QString::fromUtf8("\xF0\x9F\x8F\xBD"), QString(QChar(0x200D)), QString::fromUtf8("\xF0\x9F\x87\xA9"),
    QString::fromUtf8("\xF0\x9F\x87\xAA"), QString::fromUtf8("\xE4\xB8\xAD"), "\"",    "#",      ".",      "-"};
// Line ends a script may hold.
const QStringList lineEnds = {"\n", "\n", "\n", "\r\n", "\r", QString(QChar(0x2029)), QString(QChar(0xFDD0))};

// The editor, and a stand-in for the model: every edit becomes the model's text and comes back as an update, undo
// and redo step through the texts the model was given, and a grammar insertion is cleared once made.
struct Side {
    FremoTextEditor editor;
    EditorInputs inputs;
    std::vector<QString> undo, redo;

    explicit Side(LinePieces pieces) : editor(nullptr, pieces) {
        editor.resize(420, 300);
        editor.show();
        QObject::connect(&editor, &FremoTextEditor::textEdited, &editor, [this](const QString& text) {
            undo.push_back(inputs.text);
            redo.clear();
            take(text);
        });
        QObject::connect(&editor, &FremoTextEditor::historyStep, &editor, [this](bool undoing) {
            auto& from = undoing ? undo : redo;
            auto& to = undoing ? redo : undo;
            if (from.empty()) return;
            to.push_back(inputs.text);
            take(from.back());
            from.pop_back();
        });
        QObject::connect(&editor, &FremoTextEditor::inserted, &editor, [this] { inputs.insertion.reset(); });
    }

    void take(const QString& text) {
        inputs.text = text;
        editor.apply(inputs);
    }
    int offset(int position) const { return editor.bridge().scriptOffset(position); }
    int caret() const { return offset(editor.textCursor().position()); }
    int anchor() const { return offset(editor.textCursor().anchor()); }
    void select(int anchor, int position) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(editor.bridge().documentPosition(anchor));
        cursor.setPosition(editor.bridge().documentPosition(position), QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }
};

void sendText(QWidget* widget, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// The text around a place, escaped, with the place marked.
std::string escaped(const QString& text, int at, int around = 30) {
    std::string out;
    const int from = at < 0 ? 0 : std::max(0, at - around);
    const int to = at < 0 ? static_cast<int>(text.size()) : std::min(static_cast<int>(text.size()), at + around);
    for (int i = from; i < to; ++i) {
        if (i == at) out += "|";
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else out += "\\u" + QString::number(c, 16).rightJustified(4, u'0').toStdString();
    }
    if (at == to) out += "|";
    return out;
}

class Steps {
public:
    explicit Steps(unsigned seed) : random_(seed) {}

    // Takes `count` steps; an empty string when both editors agreed after each, else what differed and the steps
    // that led there.
    std::string run(int count) {
        const QString script = newScript();
        log("a script of " + std::to_string(script.size()) + " units");
        for (Side* side : {&pieced_, &plain_}) side->take(script);
        if (std::string problem = compare(); !problem.empty()) return problem;
        for (int step = 0; step < count; ++step) {
            const std::string before = blocksAroundCaret();
            takeStep();
            QCoreApplication::processEvents();
            if (std::string problem = compare(); !problem.empty())
                return "after step " + std::to_string(step + 1) + ": " + problem + "\nsteps:\n" + history() +
                       "the pieced editor's blocks before the last step, the caret's marked:\n" + before;
        }
        return {};
    }

private:
    std::mt19937 random_;
    Side pieced_{small};
    Side plain_{never};
    std::deque<std::string> log_;
    const bool trace_ = std::getenv("FREMO_EDITOR_TRACE") != nullptr;

    int below(int n) { return n <= 0 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    const T& oneOf(const QList<T>& list) {
        return list[below(static_cast<int>(list.size()))];
    }

    void log(std::string what) {
        if (trace_) std::fprintf(stderr, "%s\n", what.c_str());
        log_.push_back(std::move(what));
        if (log_.size() > 12) log_.pop_front();
    }
    std::string history() const {
        std::string out;
        for (const std::string& line : log_) out += "  " + line + "\n";
        return out;
    }

    // Text of words, runs without a break, clusters and keys; line ends among it when asked for.
    QString newText(int length, bool withLineEnds) {
        QString text;
        while (text.size() < length) {
            switch (below(6)) {
            case 0: text += QString(1 + below(8), QChar(u'a' + below(26))) + " "; break;
            case 1: text += QString(8 + below(40), u'x'); break;
            case 2: text += QString::fromUtf8("e\xCC\x81"); break;
            case 3: text += QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"); break;  // a thumb and its tone
            case 4: text += QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"); break;  // a flag
            default: text += oneOf(keys); break;
            }
            if (withLineEnds && chance(8)) text += oneOf(lineEnds);
        }
        return text;
    }

    QString newScript() {
        QString script;
        const int lines = 2 + below(4);
        for (int line = 0; line < lines; ++line) {
            const bool isLong = line == 1 || chance(30);
            script += (line == 0 ? "app \"Demo\"" : newText(isLong ? 30 + below(300) : below(20), false));
            if (line + 1 < lines || chance(50)) script += oneOf(lineEnds);
        }
        return script;
    }

    int length() const { return static_cast<int>(pieced_.editor.scriptText().size()); }
    // A place no caret can split: the start of a surrogate pair rather than its middle.
    int onCodePoint(int at) const {
        const QString& text = pieced_.editor.scriptText();
        return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate() ? at - 1 : at;
    }

    // One step, the same on both sides.
    void takeStep() {
        const int kind = below(100);
        if (kind < 14) {
            // The caret or a selection put somewhere; in the pieced editor at the end of a piece as often as at
            // the start of the next, the same place of the script.
            const int anchor = onCodePoint(below(length() + 1));
            const int position = chance(50) ? anchor : onCodePoint(below(length() + 1));
            log("select " + std::to_string(anchor) + ".." + std::to_string(position));
            for (Side* side : {&pieced_, &plain_}) side->select(anchor, position);
            if (chance(50)) atPieceEnd();
        } else if (kind < 34) {
            QString typed;
            for (int i = 1 + below(3); i > 0; --i) typed += oneOf(keys);
            log("type " + typed.toStdString());
            for (Side* side : {&pieced_, &plain_})
                for (qsizetype at = 0; at < typed.size();) {
                    const qsizetype units = typed[at].isHighSurrogate() ? 2 : 1;
                    sendText(&side->editor, typed.mid(at, units));
                    at += units;
                }
        } else if (kind < 62) {
            struct Key {
                const char* name;
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
            };
            static const Key presses[] = {
                {"Return", Qt::Key_Return, Qt::NoModifier},
                {"Shift+Return", Qt::Key_Return, Qt::ShiftModifier},
                {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
                {"Delete", Qt::Key_Delete, Qt::NoModifier},
                {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier},
                {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier},
                {"Left", Qt::Key_Left, Qt::NoModifier},
                {"Right", Qt::Key_Right, Qt::NoModifier},
                {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier},
                {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
                {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier},
                {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier},
                {"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
                {"Ctrl+Shift+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
            };
            const Key& key = presses[below(static_cast<int>(std::size(presses)))];
            const int times = 1 + (chance(30) ? below(4) : 0);
            log(std::string(key.name) + " x" + std::to_string(times));
            for (Side* side : {&pieced_, &plain_})
                for (int i = 0; i < times; ++i) QTest::keyClick(&side->editor, key.key, key.modifiers);
        } else if (kind < 70) {
            const bool undoing = chance(70);
            log(undoing ? "undo" : "redo");
            const QKeySequence sequence =
                QKeySequence::keyBindings(undoing ? QKeySequence::Undo : QKeySequence::Redo).first();
            for (Side* side : {&pieced_, &plain_}) QTest::keySequence(&side->editor, sequence);
        } else if (kind < 78) {
            // Cut, or copy, then paste where the caret goes next: Fremo's own text comes back as it was.
            const bool cutting = chance(50);
            const int at = onCodePoint(below(length() + 1));
            log(std::string(cutting ? "cut" : "copy") + ", paste at " + std::to_string(at) + " (as it was then)");
            for (Side* side : {&pieced_, &plain_}) {
                if (cutting) side->editor.cut(); else side->editor.copy();
                const int place = std::min(at, static_cast<int>(side->editor.scriptText().size()));
                side->select(place, place);
                side->editor.paste();
            }
        } else if (kind < 82) {
            // Text from another program, with line ends of every kind.
            const QString text = newText(below(40), true);
            log("paste from elsewhere: " + text.toStdString());
            for (Side* side : {&pieced_, &plain_}) {
                QApplication::clipboard()->setText(text);
                side->editor.paste();
            }
        } else if (kind < 88) {
            // A selection dragged elsewhere, as a drop makes the move: one change that takes the selection out and
            // puts it in at the drop's place.
            const QTextCursor selection = pieced_.editor.textCursor();
            if (!selection.hasSelection()) return;
            const int from = pieced_.offset(selection.selectionStart()), to = pieced_.offset(selection.selectionEnd());
            int drop = below(length() - (to - from) + 1);
            if (drop > from) drop += to - from;
            drop = onCodePoint(drop);
            log("drag " + std::to_string(from) + ".." + std::to_string(to) + " to " + std::to_string(drop));
            for (Side* side : {&pieced_, &plain_})
                dropSelection(side->editor, side->editor.bridge().documentPosition(drop));
        } else if (kind < 92) {
            const QString snippet = chance(50) ? "wait 1" : "click \"" + newText(4 + below(30), false) + "\"";
            log("grammar insertion " + snippet.toStdString());
            const SourceInsertion insertion{QUuid::createUuid(), snippet};
            for (Side* side : {&pieced_, &plain_}) {
                side->inputs.insertion = insertion;
                side->editor.apply(side->inputs);
            }
            QCoreApplication::processEvents();
        } else {
            // The model's text changes under the editor (a visual edit, a reload): a stretch replaced.
            const int from = onCodePoint(below(length() + 1));
            const int to = onCodePoint(std::min(length(), from + below(60)));
            const QString text = newText(chance(20) ? 40 + below(120) : below(20), true);
            QString changed = pieced_.editor.scriptText();
            changed.replace(from, to - from, text);
            log("the model's text: " + std::to_string(from) + ".." + std::to_string(to) + " becomes " +
                text.toStdString());
            for (Side* side : {&pieced_, &plain_}) {
                side->undo.push_back(side->inputs.text);
                side->redo.clear();
                side->take(changed);
            }
        }
    }

    // The pieced editor's blocks of the caret's line, each with what ends it, the caret's place marked.
    std::string blocksAroundCaret() const {
        const FremoTextEditor& editor = pieced_.editor;
        const int caret = editor.textCursor().position();
        std::string out;
        const QTextBlock at = editor.document()->findBlock(caret);
        for (QTextBlock block = at.previous().isValid() ? at.previous() : at;
             block.isValid() && block.blockNumber() <= at.blockNumber() + 1; block = block.next()) {
            const int marked = block == at ? caret - block.position() : -1;
            out += "  [" + escaped(block.text(), marked, 1 << 20) + "] " +
                   std::to_string(static_cast<int>(editor.bridge().lineEnds()[block.blockNumber()])) + "\n";
        }
        return out;
    }

    // Puts the pieced editor's caret at the end of a piece instead of the start of the next, where it is there.
    void atPieceEnd() {
        FremoTextEditor& editor = pieced_.editor;
        const int position = editor.textCursor().position();
        if (!editor.bridge().followsJoin(editor.document()->findBlock(position).blockNumber())) return;
        if (editor.document()->findBlock(position).position() != position) return;
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(cursor.anchor());
        cursor.setPosition(position - 1, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }

    std::string compare() {
        const QString& pieced = pieced_.editor.scriptText();
        const QString& plain = plain_.editor.scriptText();
        std::ostringstream problem;
        if (pieced != plain) {
            int at = 0;
            while (at < pieced.size() && at < plain.size() && pieced[at] == plain[at]) ++at;
            problem << "the script texts differ at " << at << ": pieced " << escaped(pieced, at) << ", plain "
                    << escaped(plain, at);
            return problem.str();
        }
        if (pieced_.inputs.text != pieced || plain_.inputs.text != plain) return "the model's text is not the editor's";
        if (pieced_.caret() != plain_.caret() || pieced_.anchor() != plain_.anchor()) {
            problem << "the carets differ: pieced " << pieced_.anchor() << ".." << pieced_.caret() << ", plain "
                    << plain_.anchor() << ".." << plain_.caret() << " in " << escaped(pieced, plain_.caret());
            return problem.str();
        }
        for (Side* side : {&pieced_, &plain_}) {
            const FremoTextEditor& editor = side->editor;
            if (editor.bridge().documentText() != editor.document()->toRawText())
                return "the bridge's document text is not the document's";
            if (editor.bridge().blockCount() != editor.document()->blockCount())
                return "the bridge counts other blocks than the document";
        }
        return piecesKeepTheirRules();
    }

    std::string piecesKeepTheirRules() {
        FremoTextEditor& editor = pieced_.editor;
        const SourceBridge& bridge = editor.bridge();
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
            const int number = block.blockNumber();
            if (block.length() - 1 > small.longest)
                return "block " + std::to_string(number) + " is longer than a piece may be";
            if (!bridge.endsInJoin(number)) continue;
            // The join sits between two grapheme clusters of its line.
            int first = number;
            while (bridge.followsJoin(first)) --first;
            const int start = bridge.scriptOffset(editor.document()->findBlockByNumber(first).position());
            const int at = bridge.scriptOffset(bridge.endPosition(number));
            int last = number;
            while (bridge.endsInJoin(last)) ++last;
            const int end = bridge.scriptOffset(bridge.endPosition(last));
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, bridge.scriptText().mid(start, end - start));
            finder.setPosition(at - start);
            if (!finder.isAtBoundary())
                return "the join after block " + std::to_string(number) + " is inside a cluster";
            const int separator = block.position() + block.length() - 1;
            if (editor.textCursor().position() == separator || editor.textCursor().anchor() == separator)
                return "the caret rests at the end of block " + std::to_string(number);
        }
        return {};
    }
};

int setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

TEST(EditorSteps, ThePiecedEditorDoesWhatTheSameStepsDoToALineWithoutPieces) {
    constexpr int perRun = 150;
    const int steps = setting("FREMO_EDITOR_STEPS", 3000);
    const int only = setting("FREMO_EDITOR_SEED", -1);
    const unsigned first = only >= 0 ? static_cast<unsigned>(only) : 1u;
    const int runs = only >= 0 ? 1 : std::max(1, steps / perRun);
    for (int run = 0; run < runs; ++run) {
        const unsigned seed = first + static_cast<unsigned>(run);
        const std::string problem = Steps(seed).run(only >= 0 ? steps : perRun);
        ASSERT_TRUE(problem.empty()) << "seed " << seed << " (FREMO_EDITOR_SEED=" << seed << "), " << problem;
    }
}

}  // namespace
}  // namespace fremo::app
