// The source editor with long lines in pieces, in random steps of everything a user and the model do to the text,
// against a plain model of the script that the same steps change (script_model.hpp) and against the same editor whose
// lines are never cut: after every step each editor's script text, caret and selection are one the script model
// allows it, and the pieces keep their rules.
//
// The script model owes nothing to the editor's code, so a fault that both editors share (in what a separator stands
// for, the bridge, the paste, where the caret goes after an outside change) shows too; it decides every caret itself,
// taking of an editor only which of the outcomes it allows the editor chose. The pieces' bounds are made small here,
// so that a line of a few hundred characters holds many joins and every step meets some; End and Home are pressed
// mostly on a row beside a join. Scripts start with a line feed, a carriage return and line feed or a lone carriage
// return as their own line end and every other kind of separator among their lines. Their lines mix Latin, Arabic
// and Hebrew words, Thai, Devanagari with its conjuncts, emoji, flags and combining marks, some written right to left,
// and hold clusters longer than the pieced editor keeps whole. The steps click twice and three times on words and drag
// on from there, the button held.
//
// FREMO_EDITOR_STEPS sets how many steps to take (3,000 by default, in runs of 150 from seeds of their own) and
// FREMO_EDITOR_SEED runs only the run of that seed: scripts/editor-steps takes as many as asked. FREMO_EDITOR_TRACE
// prints every step as it is taken, for a run that dies before it can tell its last steps. Deleting to the end of the
// line (Ctrl+K) is pressed where the platform binds a key to it: on the test desktop, not offscreen.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QUuid>

#include <algorithm>
#include <array>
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

// The longest grapheme cluster the pieced editor keeps whole: it may cut a longer one, and keys may then stop inside
// it. The script model holds it to this.
constexpr int longestCluster = 16;
// Pieces of at most a few words: every line longer than 24 characters is shown in pieces.
constexpr LinePieces small{.longest = 24, .target = 12, .shortest = 4, .reach = 6, .cluster = longestCluster};
// Lines never cut.
constexpr LinePieces never{.longest = 1 << 30, .target = 1 << 29, .shortest = 0, .reach = 0};

QString units(std::initializer_list<char32_t> codePoints) {
    QString text;
    for (const char32_t c : codePoints) text += QString::fromUcs4(&c, 1);
    return text;
}

// What a user types, one key each: letters, white space of every kind, combining marks, surrogate pairs, a skin
// tone, a joiner, regional indicators, a line separator, CJK, Arabic and Hebrew letters and an Arabic mark, Thai
// letters and signs, Devanagari letters, vowel signs and the virama, and the script's own signs.
const QStringList keys = {
    "a", "b", "Z", "x", " ", " ", "\t", units({0xA0}), units({0x2028}), units({0x301}), units({0x1F600}),
    units({0x1F44D}), units({0x1F3FD}), units({0x200D}), units({0x1F1E9}), units({0x1F1EA}), units({0x4E2D}),
    units({0x627}), units({0x644}), units({0x64E}), units({0x5E9}), units({0x5DC}), units({0xE01}), units({0xE48}),
    units({0xE33}), units({0x915}), units({0x937}), units({0x93F}), units({0x94D}), "\"", "#", ".", "-"};
// Letters of words written right to left, of Thai and of Devanagari, and marks that go on a letter.
const QList<char32_t> arabic = {0x627, 0x628, 0x62A, 0x62C, 0x62D, 0x62F, 0x631, 0x633, 0x639, 0x641, 0x642,
                                0x643, 0x644, 0x645, 0x646, 0x647, 0x648, 0x64A};
const QList<char32_t> arabicMarks = {0x64E, 0x64F, 0x650, 0x651, 0x652};
const QList<char32_t> hebrew = {0x5D0, 0x5D1, 0x5D2, 0x5D3, 0x5D4, 0x5D5, 0x5DB, 0x5DC, 0x5DE, 0x5E0, 0x5E1, 0x5E9};
const QList<char32_t> thai = {0xE01, 0xE02, 0xE04, 0xE07, 0xE08, 0xE19, 0xE21, 0xE23, 0xE25, 0xE2A, 0xE2B, 0xE2D};
const QList<char32_t> thaiSigns = {0xE31, 0xE34, 0xE35, 0xE38, 0xE48, 0xE49, 0xE33, 0xE32, 0xE40};
const QList<char32_t> devanagari = {0x915, 0x916, 0x917, 0x91A, 0x91C, 0x91F, 0x924, 0x926, 0x928, 0x92A,
                                    0x92C, 0x92E, 0x92F, 0x930, 0x932, 0x935, 0x936, 0x937, 0x938, 0x939};
const QList<char32_t> devanagariVowels = {0x93E, 0x93F, 0x940, 0x941, 0x942, 0x947, 0x948, 0x94B, 0x902};
const QList<char32_t> accents = {0x301, 0x300, 0x302, 0x308, 0x323};
const QList<char32_t> people = {0x1F468, 0x1F469, 0x1F467, 0x1F466};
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

// How an editor lays out its rows, its settings read from its document and from the width its first row is laid out
// to: what the script model lays its lines out with.
ScriptModel::Display displayOf(const FremoTextEditor& editor, std::function<std::vector<int>(int)> joins,
                               int longest) {
    const QTextDocument& document = *editor.document();
    const QTextBlock first = document.firstBlock();
    document.documentLayout()->blockBoundingRect(first);  // lays the block out
    return {document.defaultFont(),       document.defaultTextOption(), first.layout()->lineAt(0).width(),
            document.documentMargin(),    std::move(joins),             longest};
}

// Where the caret at a document position is drawn in an editor's viewport: on its row, halfway down.
QPointF pointOf(const FremoTextEditor& editor, int position) {
    QTextCursor cursor(editor.document());
    cursor.setPosition(position);
    const QRect caret = editor.cursorRect(cursor);
    return {static_cast<qreal>(caret.left()), static_cast<qreal>(caret.center().y())};
}

void sendMouse(FremoTextEditor& editor, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, editor.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(editor.viewport(), &event);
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
            // The editors' rows are as wide as their viewports, narrower while they show a scroll bar.
            model_.setDisplays({displayOf(pieced_.editor, [this](int line) { return joinsOf(line); }, longestCluster),
                                displayOf(plain_.editor, {}, 0)});
            std::string problem = takeStep();
            QCoreApplication::processEvents();
            if (problem.empty()) problem = compare();
            if (!problem.empty())
                return "after step " + std::to_string(step + 1) + ": " + problem + "\nsteps:\n" + history() +
                       "the pieced editor's blocks before the last step, the caret's marked:\n" + before;
        }
        return {};
    }

private:
    // The script model's displays: the pieced editor's, then the other's.
    static constexpr std::size_t piecedDisplay = 0, plainDisplay = 1;

    std::mt19937 random_;
    Side pieced_{small};
    Side plain_{never};
    ScriptModel model_{0};
    FremoTextEditor other_{nullptr, never};  // another script, whose own text is pasted here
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

    QString letters(const QList<char32_t>& from, int count) {
        QString text;
        for (int i = 0; i < count; ++i) text += units({oneOf(from)});
        return text;
    }

    // A grapheme cluster longer than the pieced editor keeps whole: a letter with many accents, a chain of people
    // joined into one, or Devanagari consonants joined by the virama.
    QString longCluster() {
        const int length = longestCluster + 1 + below(24);
        QString text;
        switch (below(3)) {
        case 0:
            text = "e";
            while (text.size() < length) text += units({oneOf(accents)});
            break;
        case 1:
            text = units({oneOf(people)});
            while (text.size() < length) text += units({0x200D, oneOf(people)});
            break;
        default:
            while (text.size() + 1 < length) text += units({oneOf(devanagari), 0x94D});
            text += units({oneOf(devanagari)});
            break;
        }
        return text;
    }

    // A word of a writing system other than Latin, a space after it: Arabic with its marks now and then, Hebrew, Thai
    // (which has no spaces between its words), Devanagari of syllables with their conjuncts and vowel signs.
    QString foreignWord() {
        QString word;
        switch (below(4)) {
        case 0:
            for (int i = 2 + below(6); i > 0; --i)
                word += units({oneOf(arabic)}) + (chance(15) ? units({oneOf(arabicMarks)}) : QString());
            return word + " ";
        case 1: return letters(hebrew, 2 + below(5)) + " ";
        case 2:
            for (int i = 2 + below(8); i > 0; --i)
                word += units({oneOf(thai)}) + (chance(40) ? units({oneOf(thaiSigns)}) : QString());
            return word;
        default:
            for (int i = 1 + below(4); i > 0; --i) {
                word += units({oneOf(devanagari)});
                if (chance(30)) word += units({0x94D, oneOf(devanagari)});
                if (chance(50)) word += units({oneOf(devanagariVowels)});
            }
            return word + " ";
        }
    }

    // Text of words, runs without a break, clusters, flags, keys and words of other writing systems, some of them
    // written right to left; line ends among it when asked for.
    QString newText(int length, bool withLineEnds) {
        QString text;
        while (text.size() < length) {
            switch (below(20)) {
            case 0:
            case 1:
            case 2: text += QString(1 + below(8), QChar(u'a' + below(26))) + " "; break;
            case 3: text += QString(8 + below(40), u'x'); break;
            case 4: text += "e" + letters(accents, 1 + below(4)); break;
            case 5: text += units({0x1F44D, 0x1F3FD}); break;  // a thumb and its tone
            case 6: text += units({0x1F1E9, 0x1F1EA}); break;  // a flag
            case 7: text += units({oneOf(people), 0x200D, oneOf(people), 0x200D, oneOf(people)}); break;
            case 8:
            case 9: text += oneOf(keys); break;
            case 10: text += longCluster(); break;
            case 11:
                for (int i = 3 + below(9); i > 0; --i) text += units({0x1F1E6 + static_cast<char32_t>(below(26))});
                break;
            default: text += foreignWord(); break;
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
                const QString start = chance(30) ? letters(chance(60) ? arabic : hebrew, 2 + below(4)) + " " : "";
                script += ends[line] + start + newText(isLong ? 30 + below(300) : below(20), false);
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

    // One step, the same on both sides and in the model; what a step of several found, if anything.
    std::string takeStep() {
        const int kind = below(100);
        if (kind < 6) {
            click();
        } else if (kind < 14) {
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
        } else if (kind < 44) {
            return pressKeys();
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
                if (model_.anchor() == model_.caret()) return {};  // in the middle of a line end
            }
            const bool cutting = chance(50);
            const int at = somewhere();
            log(std::string(cutting ? "cut" : "copy") + ", paste at " + std::to_string(at) + " (as it was then)");
            if (cutting) model_.cut(); else model_.copy();
            const int place = onCodePoint(std::min(at, length()));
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
            if (model_.anchor() == model_.caret()) return {};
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
        return {};
    }

    // Keys that edit or move by characters, words and lines, pressed once or a few times; the editors are compared with
    // the script model after each press.
    std::string pressKeys() {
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
            QCoreApplication::processEvents();
            if (std::string problem = compare(); !problem.empty()) return problem;
        }
        return {};
    }

    // End, Home, Shift+End or Shift+Home, mostly on a row of the pieced editor beside a join. Each editor's caret
    // goes where the rows the script model lays out for it take it.
    void pressRowKey() {
        if (chance(70)) besideJoin();
        const bool end = chance(50), selecting = chance(40);
        log(std::string(selecting ? "Shift+" : "") + (end ? "End" : "Home"));
        if (end) model_.rowEnd(selecting); else model_.rowStart(selecting);
        for (Side* side : {&pieced_, &plain_})
            QTest::keyClick(&side->editor, end ? Qt::Key_End : Qt::Key_Home,
                            selecting ? Qt::ShiftModifier : Qt::NoModifier);
    }

    // Where the pieces after the first of each line of the pieced editor start in the line: its own choice, which the
    // script model takes as given. None where its lines are not the script model's.
    std::vector<std::vector<int>> joins() const {
        std::vector<std::vector<int>> lines;
        for (const std::vector<QTextBlock>& pieces : blocksOfLines(*pieced_.editor.document(), model_)) {
            std::vector<int>& joins = lines.emplace_back();
            int start = 0;
            for (std::size_t piece = 0; piece + 1 < pieces.size(); ++piece)
                joins.push_back(start += pieces[piece].length() - 1);
        }
        return lines;
    }
    std::vector<int> joinsOf(int line) const {
        const std::vector<std::vector<int>> lines = joins();
        return line < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(line)] : std::vector<int>{};
    }

    // Puts the caret on the last row of a piece of the pieced editor, or the first row of the next piece, as the script
    // model lays them out.
    void besideJoin() {
        std::vector<int> lines;
        for (int line = 0; line < static_cast<int>(model_.lines().size()); ++line)
            if (!joinsOf(line).empty()) lines.push_back(line);
        if (lines.empty()) return;
        const int line = lines[static_cast<std::size_t>(below(static_cast<int>(lines.size())))];
        const std::vector<int> joins = joinsOf(line);
        const int join = joins[static_cast<std::size_t>(below(static_cast<int>(joins.size())))];
        const bool before = chance(50);
        for (const ScriptModel::Row& row : model_.rows(line, piecedDisplay)) {
            if ((before ? row.end : row.start) != join || row.end == row.start) continue;
            const int at = onCodePoint(model_.lineStart(line) + row.start + below(row.end - row.start));
            log(std::string("caret on the row ") + (before ? "before" : "after") + " the join at " +
                std::to_string(model_.lineStart(line) + join) + ": " + std::to_string(at));
            select(at, at);
            return;
        }
    }

    // A place inside a word of the text, between two of its clusters, where a click finds that word: not at its ends,
    // and in a word written one way.
    std::optional<int> insideWord() {
        for (int tries = 0; tries < 20; ++tries) {
            const int at = somewhere();
            if (!model_.betweenClusters(at)) continue;
            const auto [first, last] = model_.wordAt(at);
            if (first >= at || last <= at) continue;
            bool leftToRight = false, rightToLeft = false;
            for (const QChar c : model_.text().mid(first, last - first)) {
                leftToRight |= c.direction() == QChar::DirL;
                rightToLeft |= c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
            }
            if (!(leftToRight && rightToLeft)) return at;
        }
        return std::nullopt;
    }

    // A double or a triple click on a word, where the caret at its place is drawn; half the time a drag after it to
    // another place, the button held: by words to a place inside a word after a double click (where the script model
    // can say where it ends), by lines to any place after a triple click.
    void click() {
        std::optional<int> at = insideWord();
        if (!at) return;
        const bool triple = chance(35);
        std::optional<int> to;
        if (chance(50)) {
            to = triple ? std::optional<int>(model_.place(somewhere())) : insideWord();
            if (to && !triple && !model_.clearWordDrag(*at, *to)) to.reset();
        }
        // First the caret at the place, so that nothing is selected under the mouse and the place is in view. Each
        // editor is clicked where it draws the caret at the place, and only where it finds the place there (in a row of
        // both directions, a place at the end of one run may be drawn where another is). A press soon after a double
        // click and near it is a third click: each editor is first double clicked in the other quarter of its view, so
        // that the gesture's first press is a first click whatever the last gesture was. Where to drag to is found once
        // the editors have scrolled to what the clicks selected.
        log("select " + std::to_string(*at) + ".." + std::to_string(*at));
        select(*at, *at);
        const auto aimed = [](FremoTextEditor& editor, int offset) -> std::optional<QPointF> {
            const int position = editor.bridge().documentPosition(offset);
            const QPointF point = pointOf(editor, position);
            if (editor.cursorForPosition(point.toPoint()).position() != position) return std::nullopt;
            return point;
        };
        std::vector<QPointF> presses;
        for (Side* side : {&pieced_, &plain_}) {
            FremoTextEditor& editor = side->editor;
            editor.ensureCursorVisible();
            const std::optional<QPointF> press = aimed(editor, *at);
            if (!press) return;
            const QRect view = editor.viewport()->rect();
            const QPointF elsewhere(press->x() < view.center().x() ? view.width() * 3 / 4 : view.width() / 4,
                                    press->y() < view.center().y() ? view.height() * 3 / 4 : view.height() / 4);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                            QEvent::MouseButtonPress, QEvent::MouseButtonDblClick,
                                            QEvent::MouseButtonRelease})
                sendMouse(editor, type, elsewhere, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
            side->select(*at, *at);
            if (aimed(editor, *at) != press) return;
            presses.push_back(*press);
        }
        log(std::string(triple ? "triple" : "double") + " click at " + std::to_string(*at));
        const std::array<Side*, 2> sides{&pieced_, &plain_};
        for (std::size_t side = 0; side < sides.size(); ++side) {
            FremoTextEditor& editor = sides[side]->editor;
            sendMouse(editor, QEvent::MouseButtonPress, presses[side], Qt::LeftButton);
            sendMouse(editor, QEvent::MouseButtonRelease, presses[side], Qt::NoButton);
            sendMouse(editor, QEvent::MouseButtonPress, presses[side], Qt::LeftButton);
            sendMouse(editor, QEvent::MouseButtonDblClick, presses[side], Qt::LeftButton);
            if (triple) {
                sendMouse(editor, QEvent::MouseButtonRelease, presses[side], Qt::NoButton);
                sendMouse(editor, QEvent::MouseButtonPress, presses[side], Qt::LeftButton);
            }
        }
        std::vector<QPointF> releases = presses;
        for (std::size_t side = 0; to && side < sides.size(); ++side) {
            const std::optional<QPointF> release = aimed(sides[side]->editor, *to);
            if (release) releases[side] = *release; else to.reset();
        }
        if (to) log("drag to " + std::to_string(*to));
        for (std::size_t side = 0; side < sides.size(); ++side) {
            FremoTextEditor& editor = sides[side]->editor;
            if (to) sendMouse(editor, QEvent::MouseMove, releases[side], Qt::LeftButton);
            sendMouse(editor, QEvent::MouseButtonRelease, releases[side], Qt::NoButton);
        }
        if (triple) model_.tripleClick(*at, to); else model_.doubleClick(*at, to);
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

    // What an editor left that the script model does not allow it, against the first outcome it allows.
    std::string unlike(const Side& side, std::size_t display, const char* name, const QString& other) {
        const std::vector<ScriptModel::Outcome> outcomes = model_.outcomes();
        std::vector<const ScriptModel*> allowed;
        for (const ScriptModel::Outcome& outcome : outcomes)
            if ((outcome.displays & (1u << display)) != 0) allowed.push_back(&outcome.state);
        const ScriptModel& expected = *allowed.front();
        const QString& text = side.editor.scriptText();
        if (text != expected.text()) {
            return differ((std::string(name) + "'s text and the script model's").c_str(), text, expected.text()) +
                   (other == expected.text() ? " (the other editor has the script model's)"
                    : other == text          ? " (the other editor has the same)"
                                             : "");
        }
        std::ostringstream problem;
        problem << name << "'s selection is " << side.anchor() << ".." << side.caret()
                << " where the script model's is " << expected.anchor() << ".." << expected.caret();
        if (allowed.size() > 1) problem << " or one of " << allowed.size() - 1 << " more";
        problem << ": " << escaped(text, expected.caret());
        return problem.str();
    }

    std::string compare() {
        const QString& pieced = pieced_.editor.scriptText();
        const QString& plain = plain_.editor.scriptText();
        const int piecedOutcome = model_.outcomeOf(piecedDisplay, pieced, pieced_.anchor(), pieced_.caret());
        const int plainOutcome = model_.outcomeOf(plainDisplay, plain, plain_.anchor(), plain_.caret());
        if (piecedOutcome < 0) return unlike(pieced_, piecedDisplay, "the pieced editor", plain);
        if (plainOutcome < 0) return unlike(plain_, plainDisplay, "the editor without pieces", pieced);
        model_.choose(piecedOutcome);
        // Where the editors took different outcomes, as good as each other, the one without pieces goes on from the
        // pieced editor's.
        if (plainOutcome != piecedOutcome) {
            plain_.undo = pieced_.undo;
            plain_.redo = pieced_.redo;
            if (plain != model_.text()) plain_.take(model_.text());
            plain_.select(model_.anchor(), model_.caret());
        }
        if (pieced_.inputs.text != pieced || plain_.inputs.text != plain_.editor.scriptText())
            return "the model's text is not the editor's";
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

    // No piece is longer than a block may be, every join sits between two grapheme clusters of its line but in a
    // cluster longer than the pieced editor keeps whole (a long run of regional indicators among them), and never
    // inside a character; the caret never rests at a piece's end.
    std::string piecesKeepTheirRules() {
        const FremoTextEditor& editor = pieced_.editor;
        for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
            if (block.length() - 1 > small.longest)
                return "block " + std::to_string(block.blockNumber()) + " is longer than a piece may be";
            const int separator = block.position() + block.length() - 1;
            if (editor.bridge().endsInJoin(block.blockNumber()) &&
                (editor.textCursor().position() == separator || editor.textCursor().anchor() == separator))
                return "the caret rests at the end of block " + std::to_string(block.blockNumber());
        }
        const std::vector<std::vector<int>> lines = joins();
        for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
            const int join = model_.joinInsideCluster(line, lines[static_cast<std::size_t>(line)], longestCluster);
            if (join >= 0) {
                const int at = model_.lineStart(line) + join;
                const auto [from, to] = model_.clusterAround(at, at);
                return "the join at " + std::to_string(at) + " is inside a cluster of " + std::to_string(to - from) +
                       " units: " + escaped(model_.text(), at);
            }
        }
        return {};
    }
};

// A drop undone or redone in the script model and in both editors, the caret first put at a place: the editors' caret
// goes to the place expected, one the script model allows, which the model then takes.
void undoOrRedoADrop(ScriptModel& model, Side& pieced, Side& plain, QKeySequence::StandardKey sequence, int caret,
                     int expected) {
    SCOPED_TRACE(sequence == QKeySequence::Undo ? "undo" : "redo");
    model.select(caret, caret);
    if (sequence == QKeySequence::Undo) model.undo(); else model.redo();
    for (Side* side : {&pieced, &plain}) {
        side->select(caret, caret);
        QTest::keySequence(&side->editor, QKeySequence::keyBindings(sequence).first());
        ASSERT_EQ(side->editor.scriptText(), model.text());
        EXPECT_EQ(side->caret(), expected);
        EXPECT_EQ(side->anchor(), expected);
        const std::size_t display = side == &pieced ? 0 : 1;
        EXPECT_GE(model.outcomeOf(display, model.text(), side->anchor(), side->caret()), 0);
    }
    const int outcome = model.outcomeOf(0, model.text(), expected, expected);
    ASSERT_GE(outcome, 0);
    model.choose(outcome);
}

// Text dragged elsewhere, the caret then put on it, and the drag undone and redone: the caret goes with the moved
// characters in lines in pieces as in lines uncut, and the script model allows it, though an edit as short as any
// would take them out and put them in again (they are fewer than those they were moved over). The text dragged is a
// line, or the end of a long line, lines the script holds once and the start of another long line, moved over lines
// it holds many times into a third long line.
TEST(EditorSteps, TheCaretOnTextDraggedElsewhereGoesWithItWhenTheDragIsUndoneAndRedone) {
    const auto words = [](const char* word) { return QString(word).repeated(12); };
    const QString greek = "\u03A9\u03A8\u03A6";
    const QString lines = "\nclick \"one\"\nclick \"two\"\n# " + words("cd ");
    struct Case {
        const char* name;
        QString script;
        QString dragged;     // the text dragged, its first in the script
        QString dropBefore;  // dropped before the first of this after it
        int into = 0;        // the caret's place in the dragged text once it is dropped
    };
    const std::vector<Case> cases = {
        {"a line dragged below the lines after it", "app \"Demo\"\nclick \"m\"\nwait 1\nwait 2\ncapture window\n",
         "click \"m\"\n", "capture window", 7},
        {"lines between two long lines dragged into a third", "# " + words("ab ") + greek + lines + "end\n" +
             QString("wait 1\n").repeated(12) + "# " + words("ef ") + "c\n",
         greek + lines, "c\n", static_cast<int>(greek.size() + lines.size()) - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Side pieced(small), plain(never);
        ScriptModel model;
        model.load(c.script);
        for (Side* side : {&pieced, &plain}) side->take(c.script);
        const int from = static_cast<int>(c.script.indexOf(c.dragged));
        const int to = from + static_cast<int>(c.dragged.size());
        const int drop = static_cast<int>(c.script.indexOf(c.dropBefore, to));
        const int dropped = drop - (to - from);
        ASSERT_GE(from, 0);
        ASSERT_GT(drop, to);
        model.select(from, to);
        model.drop(drop);
        for (Side* side : {&pieced, &plain}) {
            side->select(from, to);
            dropSelection(side->editor, side->editor.bridge().documentPosition(drop));
            ASSERT_EQ(side->editor.scriptText(), model.text());
        }
        // Back, from the moved text's new place to its old one, and on again.
        undoOrRedoADrop(model, pieced, plain, QKeySequence::Undo, dropped + c.into, from + c.into);
        undoOrRedoADrop(model, pieced, plain, QKeySequence::Redo, from + c.into, dropped + c.into);
    }
}

// A line dragged to the middle of an earlier line, the caret left after it, on the text it was moved over, and the
// drag undone and redone: the caret stays on that text in lines in pieces as in lines uncut, though the line dragged
// holds spaces like those the text starts with, and the script model allows it.
TEST(EditorSteps, TheCaretOnTextADragMovedOverStaysOnItWhenTheDragIsUndoneAndRedone) {
    const QString over = "  wait 2\nwait 3\n", dragged = "# a b c d e f g h i j k\n";
    const QString script = "wait 1" + over + dragged + "wait 4\n";
    const int drop = 6, from = drop + static_cast<int>(over.size());
    const int to = from + static_cast<int>(dragged.size()), length = to - from;
    Side pieced(small), plain(never);
    ScriptModel model;
    model.load(script);
    model.select(from, to);
    model.drop(drop);
    for (Side* side : {&pieced, &plain}) {
        side->take(script);
        side->select(from, to);
        dropSelection(side->editor, side->editor.bridge().documentPosition(drop));
        ASSERT_EQ(side->editor.scriptText(), model.text());
        ASSERT_EQ(side->caret(), drop + length);
    }
    undoOrRedoADrop(model, pieced, plain, QKeySequence::Undo, drop + length, drop);
    undoOrRedoADrop(model, pieced, plain, QKeySequence::Redo, drop, drop + length);
}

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
