// A plain model of a script as a user of the source editor changes it, for the editor's random steps: what the text
// becomes and where the caret and the selection's anchor go, worked out from what each step means, with Qt's text
// rules and the core, and with nothing of the editor's own code.
//
// The script is a list of lines, each with its text and what ends it: a line feed, a carriage return and a line feed
// (one end), a lone carriage return, a paragraph separator or a frame mark (U+FDD0, U+FDD1), each of which ends a
// line in the editor; a line separator (U+2028) and a no-break space are characters of their line. A text that comes
// whole (the first one, another program's, Fremo's own) is read as a file is read, a carriage return and a line feed
// together one end. Edits act on lines as a text control acts on its paragraphs: a line end taken out joins two
// lines, a line break put in splits one, so a lone carriage return and a line feed that an edit brings together stay
// two ends.
//
// The rules the model follows:
// - The file's own line end is the one most of its line ends are (line feeds, pairs and lone carriage returns
//   counted); on a tie a line feed, then a pair; a line feed when there is none. A line break typed (Return,
//   Shift+Return, Enter, in an input method's commit) writes it, and so does each line end of text from another
//   program.
// - Backspace takes out one code point, a surrogate pair whole; Delete and the arrows go by grapheme clusters, the
//   word keys by words as a text layout of the whole line reads them; at a line's start or end they take out or cross
//   its line end whole. Deleting to the line's end takes out what lies between the anchor and the end of the caret's
//   line.
// - End and Home go to the end and the start of the caret's row, as the rows they are given lie: a row that ends where
//   the next starts holds the caret at its start. End stops before white space that a row ends in, but on the line's
//   last row.
// - Cut and copy give Fremo's own text: a paste into the same script puts it back as it was; into another script the
//   line ends that were the source's own end take this script's own end, the others stay. Of other data only plain
//   text goes in (its markdown as written where it has no plain text) as text typed; data without either, or with an
//   empty text, puts nothing in, and the selection stays.
// - A text that takes the editor's place (a change from outside, undo, redo) changes the lines only over the stretch of
//   text that differs, a line end whole. The caret and the anchor stay on their characters; where a change could as
//   well have taken or put in the characters beside one of them, the model cannot say where it goes. An editor is given
//   the two texts, not the change: where an edit from one to the other as short as any keeps other characters around
//   the caret than the change did, the place that edit gives is as good.
#pragma once

#include <QString>
#include <QStringView>
#include <QTextLayout>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace fremo::app {

class ScriptModel {
public:
    enum class End : std::uint8_t { none, lineFeed, pair, carriageReturn, paragraph, frameStart, frameEnd };
    struct Line {
        QString text;
        End end = End::none;
    };
    using Lines = std::vector<Line>;

    // One stretch of text replaced: [from, to) of the text before, by `text`.
    struct Change {
        int from = 0;
        int to = 0;
        QString text;
    };

    // A row of a line as it is laid out: where it starts and ends in the line, the white space it ends in included.
    struct Row {
        int start = 0;
        int end = 0;
    };

    // What the clipboard holds.
    struct Clipboard {
        std::optional<QString> plain;   // plain text
        std::optional<QString> script;  // Fremo's own text, as the script held it
        int source = -1;                // the script it came from
        End sourceEnd = End::lineFeed;  // that script's own line end when it was copied
    };

    // `script` tells this script from others in Fremo's own text.
    explicit ScriptModel(int script = 0) : script_(script) {}

    // A text as a file is read; its own line end.
    static Lines read(QStringView text);
    static QString endText(End end);
    static End ownEnd(const Lines& lines);

    // The first text, the caret at its start, no history.
    void load(const QString& text);

    const QString& text() const { return text_; }
    const Lines& lines() const { return lines_; }
    End ownEnd() const { return ownEnd(lines_); }
    int caret() const { return caret_; }
    int anchor() const { return anchor_; }
    // Whether the last step left the caret and the anchor where the model can say; the editor's are taken where not.
    bool caretKnown() const { return caretKnown_; }
    bool anchorKnown() const { return anchorKnown_; }
    void take(int anchor, int caret);
    // Where the last step was a text that took the editor's place: whether an edit from the text before to that text, as
    // short as any, takes the anchor's or the caret's place before to `place` (what lay before and after it then lies
    // before and after it now).
    bool shortestEditTakesAnchor(int place) const { return replaced_ && shortestEditTakes(replaced_->anchor, place); }
    bool shortestEditTakesCaret(int place) const { return replaced_ && shortestEditTakes(replaced_->caret, place); }
    // The line a place is on, and where that line starts.
    int lineAt(int offset) const;
    int lineStart(int line) const { return starts_[static_cast<std::size_t>(line)]; }
    // The place a caret at an offset is at: a place inside a line end is the end of its line.
    int place(int offset) const;

    Clipboard clipboard;

    // The steps.
    void select(int anchor, int caret);
    void type(QStringView text);  // keys typed, or an input method's commit
    void lineBreak();
    void backspace();
    void deleteForward();
    void deleteWordBack();
    void deleteWordForward();
    void deleteToLineEnd();
    void left(bool selecting);
    void right(bool selecting);
    void wordLeft(bool selecting);
    void wordRight(bool selecting);
    void rowEnd(const std::vector<Row>& rows, bool selecting);
    void rowStart(const std::vector<Row>& rows, bool selecting);
    void cut();
    void copy();
    void paste();
    void drop(int at);  // the selection dragged and dropped at a place of the text
    void insertSnippet(const QString& snippet);
    void changeOutside(const std::vector<Change>& changes);
    void undo();
    void redo();

private:
    // A text as other programs take it: each line end a line feed.
    static QString withLineFeeds(QStringView text);
    void index();
    int lineLength(int line) const { return static_cast<int>(lines_[static_cast<std::size_t>(line)].text.size()); }
    int lineEnd(int line) const { return lineStart(line) + lineLength(line); }
    int selectionStart() const { return std::min(anchor_, caret_); }
    int selectionEnd() const { return std::max(anchor_, caret_); }
    // [from, to) replaced by lines, the caret after them; one step of the history when the text changed.
    void edit(int from, int to, Lines put);
    void splice(int from, int to, Lines put);
    void remember(const QString& before);
    int stepFrom(int position, bool forward, QTextLayout::CursorMode mode) const;
    void deleteTo(int target);
    void moveTo(int position, bool selecting);
    void putText(const QString& text);
    void replaceText(const QString& text, const std::vector<Change>& changes);
    void stepThrough(std::vector<QString>& from, std::vector<QString>& to);
    Lines ownEnds(Lines lines) const;
    static std::size_t rowOf(const std::vector<Row>& rows, int column);
    static std::optional<int> placeAfter(int place, QStringView before, const std::vector<Change>& changes);
    bool shortestEditTakes(int from, int to) const;

    // The text a text that took the editor's place replaced, and the anchor and the caret in it, until the next step.
    struct Replaced {
        QString text;
        int anchor = 0;
        int caret = 0;
    };
    std::optional<Replaced> replaced_;

    int script_;
    Lines lines_{Line{}};
    QString text_;
    std::vector<int> starts_{0};
    int caret_ = 0;
    int anchor_ = 0;
    bool caretKnown_ = true;
    bool anchorKnown_ = true;
    std::vector<QString> undo_, redo_;
};

}  // namespace fremo::app
