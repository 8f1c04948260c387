// The source editor with long lines in pieces, in random steps of everything a user and the model do to the text,
// against a plain model of the script that the same steps change (script_model.hpp) and against the same editor whose
// lines are never cut: after every step the script text, the caret and the selection are the script model's, both
// editors agree, and the pieces keep their rules.
//
// The script model owes nothing to the editor's code, so a fault that both editors share (in what a separator stands
// for, the bridge, the paste) shows too. The pieces' bounds are made small here, so that a line of a few hundred
// characters holds many joins and every step meets some; End and Home are pressed mostly on a row beside a join.
// Scripts start with a line feed, a carriage return and line feed or a lone carriage return as their own line end and
// every other kind of separator among their lines.
//
// FREMO_EDITOR_STEPS sets how many steps to take (3,000 by default, in runs of 150 from seeds of their own) and
// FREMO_EDITOR_SEED runs only the run of that seed: scripts/editor-steps takes as many as asked. FREMO_EDITOR_TRACE
// prints every step as it is taken, for a run that dies before it can tell its last steps. Deleting to the end of the
// line (Ctrl+K) is pressed where the platform binds a key to it: on the test desktop, not offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <utility>

#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "tests/app/window/source/editor_fixture.hpp"
#include "tests/app/window/source/script_model.hpp"

namespace fremo::app {
namespace {

using End = ScriptModel::End;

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
const QStringList lineEnds = {"\n",   "\n", "\n", "\r\n", "\r", QString(QChar(0x2029)), QString(QChar(0xFDD0)),
                              QString(QChar(0xFDD1))};
// Line breaks an input method commits.
const QStringList breaks = {"\n", "\r\n", "\r", QString(QChar(0x2029))};
// What the outside changes around the caret put in: characters the scripts never hold otherwise.
const QStringList marks = {"%", "%%", "=+=", ""};

// The editor, and a stand-in for the model: every edit becomes the model's text and comes back as an update, undo
// and redo step through the texts the model was given, and a grammar insertion is cleared once made.
struct Side {
    FremoTextEditor editor;
    EditorInputs inputs;
    std::vector<QString> undo, redo;

    explicit Side(LinePieces pieces) : editor(nullptr, pieces) {
        editor.resize(420, 200);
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

std::string printable(const QString& text) { return escaped(text, -1); }

// The blocks of each of the script model's lines in an editor's document: one a line, or a long line's pieces one
// after the other. Empty where the blocks' lengths are not the lines'.
std::vector<std::vector<QTextBlock>> blocksOfLines(const QTextDocument& document, const ScriptModel& model) {
    std::vector<std::vector<QTextBlock>> lines;
    QTextBlock block = document.begin();
    for (const ScriptModel::Line& line : model.lines()) {
        std::vector<QTextBlock>& blocks = lines.emplace_back();
        qsizetype held = 0;
        do {
            if (!block.isValid()) return {};
            held += block.length() - 1;
            blocks.push_back(block);
            block = block.next();
        } while (held < line.text.size());
        if (held != line.text.size()) return {};
    }
    if (block.isValid()) return {};
    return lines;
}

// The rows of a line as the document lays out its blocks, in offsets of the line.
std::vector<ScriptModel::Row> rowsOf(const QTextDocument& document, const std::vector<QTextBlock>& blocks) {
    std::vector<ScriptModel::Row> rows;
    int start = 0;
    for (const QTextBlock& block : blocks) {
        document.documentLayout()->blockBoundingRect(block);  // lays the block out
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine row = layout->lineAt(i);
            rows.push_back({start + row.textStart(), start + row.textStart() + row.textLength()});
        }
        start += block.length() - 1;
    }
    return rows;
}

class Steps {
public:
    explicit Steps(unsigned seed) : random_(seed) {}

    // Takes `count` steps; an empty string when the editors did what the script model did after each, else what
    // differed and the steps that led there.
    std::string run(int count) {
        const QString script = newScript(oneOf(QList<End>{End::lineFeed, End::pair, End::carriageReturn}));
        log("a script of " + std::to_string(script.size()) + " units");
        model_.load(script);
        QApplication::clipboard()->setText({});
        model_.clipboard.plain = QString();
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
    ScriptModel model_{0};
    FremoTextEditor other_{nullptr, never};  // another script, whose own text is pasted here
    std::string plainProblem_;                // what a step found of the editor without pieces on its own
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

    // A script whose own line end is `own`, at least twice among its lines' ends, with every other kind once; some of
    // its lines long, when asked for.
    QString newScript(End own, bool withLongLines = true) {
        QStringList ends;
        for (const End end : {End::lineFeed, End::pair, End::carriageReturn, End::paragraph, End::frameStart,
                              End::frameEnd})
            if (end != own) ends << ScriptModel::endText(end);
        for (int i = 2 + below(3); i > 0; --i) ends << ScriptModel::endText(own);
        for (;;) {
            std::shuffle(ends.begin(), ends.end(), random_);
            QString script = "app \"Demo\"";
            for (qsizetype line = 0; line < ends.size(); ++line) {
                const bool isLong = withLongLines && (line == 0 || chance(10));
                script += ends[line] + newText(isLong ? 30 + below(300) : below(20), false);
            }
            if (chance(50)) script += ScriptModel::endText(own);
            // Where a carriage return and a line feed meet, they are one end.
            if (ScriptModel::ownEnd(ScriptModel::read(script)) == own) return script;
        }
    }

    int length() const { return static_cast<int>(model_.text().size()); }
    // A place no caret can split: the start of a surrogate pair rather than its middle.
    static int onCodePoint(const QString& text, int at) {
        return at > 0 && at < text.size() && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate() ? at - 1 : at;
    }
    int onCodePoint(int at) const { return onCodePoint(model_.text(), at); }
    int somewhere() { return onCodePoint(below(length() + 1)); }

    void select(int anchor, int position) {
        model_.select(anchor, position);
        for (Side* side : {&pieced_, &plain_}) side->select(anchor, position);
    }

    // One step, the same on both sides and in the model.
    void takeStep() {
        const int kind = below(100);
        if (kind < 12) {
            // The caret or a selection put somewhere; in the pieced editor at the end of a piece as often as at
            // the start of the next, the same place of the script.
            const int anchor = somewhere();
            const int position = chance(50) ? anchor : somewhere();
            log("select " + std::to_string(anchor) + ".." + std::to_string(position));
            select(anchor, position);
            if (chance(50)) atPieceEnd();
        } else if (kind < 26) {
            QString typed;
            for (int i = 1 + below(3); i > 0; --i) typed += oneOf(keys);
            log("type " + printable(typed));
            for (qsizetype at = 0; at < typed.size();) {
                const qsizetype units = typed[at].isHighSurrogate() ? 2 : 1;
                model_.type(typed.mid(at, units));
                for (Side* side : {&pieced_, &plain_}) sendText(&side->editor, typed.mid(at, units));
                at += units;
            }
        } else if (kind < 46) {
            pressKeys();
        } else if (kind < 54) {
            pressRowKey();
        } else if (kind < 59) {
            const bool undoing = chance(70);
            log(undoing ? "undo" : "redo");
            if (undoing) model_.undo(); else model_.redo();
            const QKeySequence sequence =
                QKeySequence::keyBindings(undoing ? QKeySequence::Undo : QKeySequence::Redo).first();
            for (Side* side : {&pieced_, &plain_}) QTest::keySequence(&side->editor, sequence);
        } else if (kind < 65) {
            // A selection cut, or copied, then pasted where the caret goes next: Fremo's own text comes back as it
            // was.
            if (model_.anchor() == model_.caret()) {
                const int from = onCodePoint(below(length()));
                const int to = onCodePoint(std::min(length(), from + 1 + below(40)));
                log("select " + std::to_string(from) + ".." + std::to_string(to));
                select(from, to);
                if (model_.anchor() == model_.caret()) return;  // in the middle of a line end
            }
            const bool cutting = chance(50);
            const int at = somewhere();
            log(std::string(cutting ? "cut" : "copy") + ", paste at " + std::to_string(at) + " (as it was then)");
            if (cutting) model_.cut(); else model_.copy();
            const int place = std::min(at, length());
            model_.select(place, place);
            model_.paste();
            for (Side* side : {&pieced_, &plain_}) {
                if (cutting) side->editor.cut(); else side->editor.copy();
                side->select(place, place);
                side->editor.paste();
            }
        } else if (kind < 68) {
            // Text from another program, with line ends of every kind.
            const QString text = newText(below(40), true);
            log("paste from elsewhere: " + printable(text));
            QApplication::clipboard()->setText(text);
            model_.clipboard = {};
            model_.clipboard.plain = text;
            model_.paste();
            for (Side* side : {&pieced_, &plain_}) side->editor.paste();
        } else if (kind < 71) {
            pasteWithoutPlainText();
        } else if (kind < 75) {
            pasteFromAnotherScript();
        } else if (kind < 79) {
            // An input method's commit of text with line breaks in it, in place of the selection.
            QString text = newText(below(8), false) + oneOf(breaks) + newText(below(8), false);
            if (chance(30)) text += oneOf(breaks);
            log("input method commits " + printable(text));
            model_.type(text);
            for (Side* side : {&pieced_, &plain_}) {
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(&side->editor, &commit);
            }
        } else if (kind < 84) {
            // A selection dragged elsewhere, as a drop makes the move: one change that takes the selection out and
            // puts it in at the drop's place.
            if (model_.anchor() == model_.caret()) return;
            const int from = std::min(model_.anchor(), model_.caret()), to = std::max(model_.anchor(), model_.caret());
            int drop = below(length() - (to - from) + 1);
            if (drop > from) drop += to - from;
            drop = onCodePoint(drop);
            log("drag " + std::to_string(from) + ".." + std::to_string(to) + " to " + std::to_string(drop));
            model_.drop(drop);
            for (Side* side : {&pieced_, &plain_})
                dropSelection(side->editor, side->editor.bridge().documentPosition(drop));
        } else if (kind < 88) {
            const QString snippet = chance(50) ? "wait 1" : "click \"" + newText(4 + below(30), false) + "\"";
            log("grammar insertion " + printable(snippet));
            model_.insertSnippet(snippet);
            const SourceInsertion insertion{QUuid::createUuid(), snippet};
            for (Side* side : {&pieced_, &plain_}) {
                side->inputs.insertion = insertion;
                side->editor.apply(side->inputs);
            }
            QCoreApplication::processEvents();
        } else {
            changeOutside();
        }
    }

    // Keys that edit or move by characters, words and lines, pressed once or a few times.
    void pressKeys() {
        struct Key {
            const char* name;
            QKeyCombination combination;
            std::function<void(ScriptModel&)> meaning;
        };
        static const std::vector<Key> presses = [] {
            std::vector<Key> list = {
                {"Return", Qt::Key_Return, &ScriptModel::lineBreak},
                {"Shift+Return", Qt::ShiftModifier | Qt::Key_Return, &ScriptModel::lineBreak},
                {"Enter", Qt::KeypadModifier | Qt::Key_Enter, &ScriptModel::lineBreak},
                {"Backspace", Qt::Key_Backspace, &ScriptModel::backspace},
                {"Delete", Qt::Key_Delete, &ScriptModel::deleteForward},
                {"Ctrl+Backspace", Qt::ControlModifier | Qt::Key_Backspace, &ScriptModel::deleteWordBack},
                {"Ctrl+Delete", Qt::ControlModifier | Qt::Key_Delete, &ScriptModel::deleteWordForward},
                {"Left", Qt::Key_Left, [](ScriptModel& m) { m.left(false); }},
                {"Right", Qt::Key_Right, [](ScriptModel& m) { m.right(false); }},
                {"Shift+Left", Qt::ShiftModifier | Qt::Key_Left, [](ScriptModel& m) { m.left(true); }},
                {"Shift+Right", Qt::ShiftModifier | Qt::Key_Right, [](ScriptModel& m) { m.right(true); }},
                {"Ctrl+Left", Qt::ControlModifier | Qt::Key_Left, [](ScriptModel& m) { m.wordLeft(false); }},
                {"Ctrl+Right", Qt::ControlModifier | Qt::Key_Right, [](ScriptModel& m) { m.wordRight(false); }},
                {"Ctrl+Shift+Left", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Left,
                 [](ScriptModel& m) { m.wordLeft(true); }},
                {"Ctrl+Shift+Right", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Right,
                 [](ScriptModel& m) { m.wordRight(true); }},
            };
            // Deleting to the line's end, with a selection or without, where a key does it.
            const QList<QKeySequence> toLineEnd = QKeySequence::keyBindings(QKeySequence::DeleteEndOfLine);
            if (!toLineEnd.isEmpty()) list.push_back({"delete to the line's end", toLineEnd.first()[0],
                                                      &ScriptModel::deleteToLineEnd});
            return list;
        }();
        const Key& key = presses[static_cast<std::size_t>(below(static_cast<int>(presses.size())))];
        const int times = 1 + (chance(30) ? below(4) : 0);
        log(std::string(key.name) + " x" + std::to_string(times));
        for (int i = 0; i < times; ++i) {
            key.meaning(model_);
            for (Side* side : {&pieced_, &plain_})
                QTest::keyClick(&side->editor, key.combination.key(), key.combination.keyboardModifiers());
        }
    }

    // End, Home, Shift+End or Shift+Home, mostly on a row of the pieced editor beside a join. Each editor's caret
    // goes where its own rows take it; the script model's rows are the pieced editor's, which end at the joins too.
    void pressRowKey() {
        if (chance(70)) besideJoin();
        const bool end = chance(50), selecting = chance(40);
        log(std::string(selecting ? "Shift+" : "") + (end ? "End" : "Home"));
        const int line = model_.lineAt(model_.caret());
        ScriptModel plain = model_;
        for (auto [model, side] : {std::pair{&model_, &pieced_}, std::pair{&plain, &plain_}}) {
            const auto blocks = blocksOfLines(*side->editor.document(), model_);
            if (blocks.empty()) return;  // the texts differ, which the comparison tells
            const auto rows = rowsOf(*side->editor.document(), blocks[static_cast<std::size_t>(line)]);
            if (end) model->rowEnd(rows, selecting); else model->rowStart(rows, selecting);
            QTest::keyClick(&side->editor, end ? Qt::Key_End : Qt::Key_Home,
                            selecting ? Qt::ShiftModifier : Qt::NoModifier);
        }
        if (plain_.caret() != plain.caret() || plain_.anchor() != plain.anchor()) {
            plainProblem_ = "the editor without pieces put its selection at " + std::to_string(plain_.anchor()) +
                            ".." + std::to_string(plain_.caret()) + " where its rows take it to " +
                            std::to_string(plain.anchor()) + ".." + std::to_string(plain.caret());
        }
        // From here on it has the pieced editor's caret, whose rows are other ones.
        plain_.select(model_.anchor(), model_.caret());
    }

    // Puts the caret on the last row of a piece of the pieced editor, or the first row of the next piece.
    void besideJoin() {
        const auto blocks = blocksOfLines(*pieced_.editor.document(), model_);
        std::vector<int> lines;
        for (std::size_t line = 0; line < blocks.size(); ++line)
            if (blocks[line].size() > 1) lines.push_back(static_cast<int>(line));
        if (lines.empty()) return;
        const int line = lines[static_cast<std::size_t>(below(static_cast<int>(lines.size())))];
        const std::vector<QTextBlock>& pieces = blocks[static_cast<std::size_t>(line)];
        const auto rows = rowsOf(*pieced_.editor.document(), pieces);
        // The joins: where each piece after the first starts in the line.
        std::vector<int> joins;
        int start = 0;
        for (std::size_t piece = 0; piece + 1 < pieces.size(); ++piece)
            joins.push_back(start += pieces[piece].length() - 1);
        const int join = joins[static_cast<std::size_t>(below(static_cast<int>(joins.size())))];
        const bool before = chance(50);
        for (const ScriptModel::Row& row : rows) {
            if ((before ? row.end : row.start) != join || row.end == row.start) continue;
            const int at = onCodePoint(model_.lineStart(line) + row.start + below(row.end - row.start));
            log(std::string("caret on the row ") + (before ? "before" : "after") + " the join at " +
                std::to_string(model_.lineStart(line) + join) + ": " + std::to_string(at));
            select(at, at);
            return;
        }
    }

    // Data in the clipboard that holds no plain text, or holds it beside another kind: only plain text goes in, the
    // plain text of the data, else its markdown as written; nothing else, and the selection then stays as it was.
    void pasteWithoutPlainText() {
        const int variant = below(6);
        static const char* const names[] = {"markdown", "HTML", "an image", "markdown and plain text",
                                            "HTML and plain text", "nothing"};
        const QString plain = newText(below(30), true);
        const QString markdown = "# Title\n\n* one\n* two " + newText(below(30), true);
        auto* data = new QMimeData;
        if (variant == 0 || variant == 3) data->setData("text/markdown", markdown.toUtf8());
        if (variant == 1 || variant == 4) data->setHtml("<p><b>bold</b> and <i>not</i></p>");
        if (variant == 2) {
            QImage image(4, 4, QImage::Format_RGB32);
            image.fill(Qt::red);
            data->setImageData(image);
        }
        if (variant == 3 || variant == 4) data->setText(plain);
        model_.clipboard = {};
        if (variant == 0) model_.clipboard.plain = markdown;
        if (variant == 3 || variant == 4) model_.clipboard.plain = plain;
        log(std::string("paste ") + names[variant] + ": " + printable(model_.clipboard.plain.value_or(QString())));
        QApplication::clipboard()->setMimeData(data);
        model_.paste();
        for (Side* side : {&pieced_, &plain_}) side->editor.paste();
    }

    // Fremo's own text copied from the editor of another script, whose own line end is another, and pasted here.
    void pasteFromAnotherScript() {
        QList<End> others;
        for (const End end : {End::lineFeed, End::pair, End::carriageReturn})
            if (end != model_.ownEnd()) others << end;
        const QString script = newScript(oneOf(others), false);
        ScriptModel source(1);
        source.load(script);
        const int from = onCodePoint(script, below(static_cast<int>(script.size())));
        const int to = onCodePoint(script, std::min(static_cast<int>(script.size()), from + 1 + below(80)));
        const bool backwards = chance(50);
        source.select(backwards ? to : from, backwards ? from : to);
        if (source.anchor() == source.caret()) return;  // in the middle of a line end
        source.copy();
        log("paste from another script, whose own end is " + printable(ScriptModel::endText(source.ownEnd())) +
            ": " + printable(source.clipboard.script.value_or(QString())));
        EditorInputs inputs;
        inputs.text = script;
        other_.apply(inputs);
        QTextCursor selection(other_.document());
        selection.setPosition(other_.bridge().documentPosition(source.anchor()));
        selection.setPosition(other_.bridge().documentPosition(source.caret()), QTextCursor::KeepAnchor);
        other_.setTextCursor(selection);
        other_.copy();
        model_.clipboard = source.clipboard;
        model_.paste();
        for (Side* side : {&pieced_, &plain_}) side->editor.paste();
    }

    // The model's text changes under the editor in two places at once (a visual edit, another program's version):
    // often on either side of the caret in its line, else anywhere.
    void changeOutside() {
        std::vector<ScriptModel::Change> changes;
        const int caret = model_.caret(), line = model_.lineAt(caret);
        const int start = model_.lineStart(line);
        const int end = start + static_cast<int>(model_.lines()[static_cast<std::size_t>(line)].text.size());
        if (chance(50) && caret > start && caret < end) {
            const int first = onCodePoint(start + below(caret - start));
            const int second = onCodePoint(caret + 1 + below(end - caret));
            changes.push_back({first, onCodePoint(std::min(caret, first + below(4))), oneOf(marks)});
            changes.push_back({second, onCodePoint(std::min(end, second + below(4))), oneOf(marks)});
        } else {
            std::vector<int> places;
            for (int i = 0; i < 4; ++i) places.push_back(somewhere());
            std::sort(places.begin(), places.end());
            for (int i = 0; i < 4; i += 2) {
                const int from = places[static_cast<std::size_t>(i)];
                const int to = onCodePoint(std::min(places[static_cast<std::size_t>(i) + 1], from + below(60)));
                changes.push_back({from, to, newText(chance(20) ? 40 + below(120) : below(20), true)});
            }
        }
        std::string what = "the model's text changes:";
        for (const ScriptModel::Change& change : changes)
            what += " " + std::to_string(change.from) + ".." + std::to_string(change.to) + " becomes " +
                    printable(change.text) + ";";
        log(what);
        model_.changeOutside(changes);
        for (Side* side : {&pieced_, &plain_}) {
            if (side->inputs.text == model_.text()) continue;
            side->undo.push_back(side->inputs.text);
            side->redo.clear();
            side->take(model_.text());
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

    static std::string differ(const char* what, const QString& actual, const QString& expected) {
        int at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
        return std::string(what) + " differ at " + std::to_string(at) + ": " + escaped(actual, at) + " where " +
               escaped(expected, at) + " was expected";
    }

    std::string compare() {
        const QString& pieced = pieced_.editor.scriptText();
        const QString& plain = plain_.editor.scriptText();
        std::ostringstream problem;
        if (pieced != model_.text()) {
            return differ("the pieced editor's text and the script model's", pieced, model_.text()) +
                   (plain == model_.text() ? " (the editor without pieces has the script model's)"
                    : plain == pieced      ? " (the editor without pieces has the same)"
                                           : "");
        }
        if (plain != pieced) return differ("the script texts", plain, pieced);
        if (pieced_.inputs.text != pieced || plain_.inputs.text != plain) return "the model's text is not the editor's";
        // Where the script model cannot say where the caret went, it takes the editor's; so it does where an edit as
        // short as any from the text before the last step to the text after it puts the caret where the editor did.
        const bool anchorAsGood = !model_.anchorKnown() || (pieced_.anchor() != model_.anchor() &&
                                                            model_.shortestEditTakesAnchor(pieced_.anchor()));
        const bool caretAsGood = !model_.caretKnown() ||
                                 (pieced_.caret() != model_.caret() && model_.shortestEditTakesCaret(pieced_.caret()));
        model_.take(anchorAsGood ? pieced_.anchor() : model_.anchor(), caretAsGood ? pieced_.caret() : model_.caret());
        if (pieced_.caret() != model_.caret() || pieced_.anchor() != model_.anchor()) {
            problem << "the pieced editor's selection is " << pieced_.anchor() << ".." << pieced_.caret()
                    << " where the script model's is " << model_.anchor() << ".." << model_.caret() << ": "
                    << escaped(pieced, model_.caret());
            return problem.str();
        }
        if (!plainProblem_.empty()) return std::exchange(plainProblem_, {});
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
        // The editor's lines are the script model's, a block each: their texts are, and so are their lengths.
        const QTextDocument& document = *plain_.editor.document();
        bool sameLines = document.blockCount() == static_cast<int>(model_.lines().size());
        for (QTextBlock block = document.begin(); sameLines && block.isValid(); block = block.next())
            sameLines = block.length() - 1 == model_.lines()[static_cast<std::size_t>(block.blockNumber())].text.size();
        if (!sameLines) return "the editor's lines are not the script model's " + std::to_string(model_.lines().size());
        return piecesKeepTheirRules();
    }

    std::string piecesKeepTheirRules() {
        FremoTextEditor& editor = pieced_.editor;
        const SourceBridge& bridge = editor.bridge();
        std::optional<QTextBoundaryFinder> clusters;  // of the line the block is a piece of
        int lineStart = 0;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
            const int number = block.blockNumber();
            if (block.length() - 1 > small.longest)
                return "block " + std::to_string(number) + " is longer than a piece may be";
            if (!bridge.endsInJoin(number)) {
                clusters.reset();
                continue;
            }
            // The join sits between two grapheme clusters of its line.
            if (!clusters) {
                int last = number;
                while (bridge.endsInJoin(last)) ++last;
                lineStart = bridge.scriptOffset(block.position());
                const int end = bridge.scriptOffset(bridge.endPosition(last));
                clusters.emplace(QTextBoundaryFinder::Grapheme, bridge.scriptText().mid(lineStart, end - lineStart));
            }
            clusters->setPosition(bridge.scriptOffset(bridge.endPosition(number)) - lineStart);
            if (!clusters->isAtBoundary())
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

TEST(EditorSteps, ThePiecedEditorDoesWhatTheStepsMeanAndWhatTheyDoToALineWithoutPieces) {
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
