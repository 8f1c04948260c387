// A plain model of a script as a user of the source editor changes it, for the editor's random steps: what the text
// becomes and where the caret and the selection's anchor go, worked out from what each step means, with Qt's text
// layout of whole lines and the core, and with nothing of the editor's own code.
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
// - A line's direction is that of its first letter written one way or the other (right to left for Hebrew and
//   Arabic), left to right when it has none. Right moves on in a left-to-right line and back in a right-to-left one,
//   Left the other way, and so do the word keys; a selection left without Shift is left at the end the key moves to.
// - Backspace takes out one code point, a surrogate pair whole; Delete and the arrows go by grapheme clusters as a text
//   layout of the whole line finds them, the word keys by words as it reads them; at a line's start or end they take
//   out or cross its line end whole. The layout's rules for a Thai run split the characters of other scripts in it
//   (emoji, flags) between their surrogates: a key the layout takes there goes on to the character's far side, the
//   way it moves, so that the caret never rests inside a character, or steps over the character and those joined to
//   it whole.
// - Deleting to the line's end takes out what lies between the anchor and the end of the caret's line.
// - End and Home go to the end and the start of the caret's row: a row that ends where the next starts holds the caret
//   at its start. End stops before white space that a row ends in, but on the line's last row.
// - A double click selects the word the place is in, as the whole line reads its words; a triple click the whole line
//   with its end. A drag after a double click takes the selection on by words, after a triple click by lines.
// - Cut and copy give Fremo's own text: a paste into the same script puts it back as it was; into another script the
//   line ends that were the source's own end take this script's own end, the others stay. Of other data only plain
//   text goes in (its markdown as written where it has no plain text) as text typed; data without either, or with an
//   empty text, puts nothing in, and the selection stays.
// - A text that takes the editor's place (a change from outside, undo, redo) changes the lines only over the stretch of
//   text that differs, a line end whole. The caret and the anchor stay on their characters: a place goes with the
//   character after it (the last end of a selection with the one before it), and where that character is taken out,
//   as far into what was put in there as it was into what was taken out, and no further than its end. An editor is
//   given the two texts, not the change: where an edit from one to the other as short as any keeps or takes out other
//   characters than the change did, the places that edit gives are as good, and the model takes any of them. Where
//   the step undone or redone moved a stretch of text whole (a drop), a place on the moved characters that goes with
//   them to their other place is as good too: the caret stays on its characters, however far they went. So is a place
//   on the characters they were moved over, which went the other way as far as the moved text is long.
//
// How an editor shows the script matters to some steps: its rows, and whether it may cut a cluster. The model lays out
// each line itself, in the editor's font, text options and width, with the line's direction. A display that cuts a
// long line into pieces starts a row at every piece (a pieced line acts as the same line shown whole, with a wrapped
// row ending at every join); where it cuts is its own choice, which the model takes as given. Such a display may also
// cut a grapheme cluster longer than its bound, and then a key may stop anywhere inside it; every cluster shorter
// than the bound is stepped over whole. A run of regional indicators longer than the bound counts as such a cluster:
// the text layout pairs them into flags from the run's start, which such a display cannot read from far away, so a
// key there may step over one indicator or two. A step whose outcome depends on the display, or that may as well end in
// several ways, leaves each outcome with the displays it may be left in.
#pragma once

#include <QFont>
#include <QString>
#include <QStringView>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cstdint>
#include <functional>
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

    // A stretch of text a step moved whole (a drop): `length` units at `from` in the text before the step are at `to`
    // in the text after it.
    struct Move {
        int from = 0;
        int to = 0;
        int length = 0;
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

    // How an editor shows the script: the font, text options and width its rows are laid out in, and where the rows
    // of its text begin (all its settings, taken as given); where its pieces after the first begin in a line (none
    // for a display that never cuts lines); the length of cluster it may cut (0 for none).
    struct Display {
        QFont font;
        QTextOption option;
        qreal width = 0;
        qreal margin = 0;
        std::function<std::vector<int>(int line)> joins;
        int longestCluster = 0;
    };

    // What a step may have left: a state of the model, and the displays (a bit each, in the order given) it may be
    // left in.
    struct Outcome;

    // `script` tells this script from others in Fremo's own text.
    explicit ScriptModel(int script = 0);

    // A text as a file is read; its own line end.
    static Lines read(QStringView text);
    static QString endText(End end);
    static End ownEnd(const Lines& lines);
    // Whether a line is written right to left: whether its first letter written one way or the other is.
    static bool rightToLeft(QStringView line);

    void setDisplays(std::vector<Display> displays) { displays_ = std::move(displays); }

    // The first text, the caret at its start, no history.
    void load(const QString& text);

    const QString& text() const { return text_; }
    const Lines& lines() const { return lines_; }
    End ownEnd() const { return ownEnd(lines_); }
    int caret() const { return caret_; }
    int anchor() const { return anchor_; }
    // The line a place is on, and where that line starts.
    int lineAt(int offset) const;
    int lineStart(int line) const { return starts_[static_cast<std::size_t>(line)]; }
    int lineEnd(int line) const { return lineStart(line) + lineLength(line); }
    // The place a caret at an offset is at: a place inside a line end is the end of its line.
    int place(int offset) const;
    // Whether a place lies between two grapheme clusters of its line, as the text layout of the whole line finds them.
    bool betweenClusters(int offset) const;
    // The grapheme cluster of the line that holds [from, to): its start and end in the script.
    std::pair<int, int> clusterAround(int from, int to) const;
    // The first of the places of a line that lies inside a character, or inside a grapheme cluster of at most
    // `longest` units that is no part of a longer run of regional indicators; -1 where none does.
    int joinInsideCluster(int line, const std::vector<int>& joins, int longest) const;
    // The run of regional indicators (the halves of flags) that a place is in or at an end of: its start and its end.
    std::pair<int, int> indicatorsAround(int offset) const;
    // The rows of a line in a display.
    std::vector<Row> rows(int line, std::size_t display) const;
    // A word of a line as a double click selects it: from where and to where, script offsets.
    std::pair<int, int> wordAt(int offset) const;

    // The outcomes of the last step; one, in every display, where the step left no doubt.
    std::vector<Outcome> outcomes() const;
    // The first outcome of the last step that holds this text and selection and may be left in the display, or -1.
    int outcomeOf(std::size_t display, const QString& text, int anchor, int caret) const;
    // The model takes that outcome.
    void choose(int outcome);

    Clipboard clipboard;

    // The steps.
    void take(int anchor, int caret);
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
    void rowEnd(bool selecting);
    void rowStart(bool selecting);
    void cut();
    void copy();
    void paste();
    void drop(int at);  // the selection dragged and dropped at a place of the text
    void insertSnippet(const QString& snippet);
    void changeOutside(const std::vector<Change>& changes);
    void undo();
    void redo();
    // A double click at a place, then, where given, a drag with the button held to another place.
    void doubleClick(int at, std::optional<int> to = std::nullopt);
    // Whether a drag after a double click at one place to another ends the same way however an editor weighs where
    // the mouse is within the word it reaches (its own margin counted or not, a pixel more or less), in every
    // display: the only drags the model asks of an editor.
    bool clearWordDrag(int at, int to) const;
    // A triple click at a place, then, where given, a drag with the button held to another place.
    void tripleClick(int at, std::optional<int> to = std::nullopt);

private:
    // A text as other programs take it: each line end a line feed.
    static QString withLineFeeds(QStringView text);
    void index();
    int lineLength(int line) const { return static_cast<int>(lines_[static_cast<std::size_t>(line)].text.size()); }
    const QString& lineText(int line) const { return lines_[static_cast<std::size_t>(line)].text; }
    int selectionStart() const { return std::min(anchor_, caret_); }
    int selectionEnd() const { return std::max(anchor_, caret_); }
    // [from, to) replaced by lines, the caret after them; one step of the history when the text changed.
    void edit(int from, int to, Lines put);
    void splice(int from, int to, Lines put);
    void remember(const QString& before, std::optional<Move> moved = std::nullopt);
    void moveTo(int position, bool selecting);
    void putText(const QString& text);
    // A text of the history, and what the step between it and the text beside it moved, as the earlier of the two
    // became the later.
    struct Step {
        QString text;
        std::optional<Move> moved;
    };
    void stepThrough(std::vector<Step>& from, std::vector<Step>& to, bool back);
    Lines ownEnds(Lines lines) const;
    bool lineRightToLeft(int offset) const { return rightToLeft(lineText(lineAt(offset))); }
    // Where a key that moves by words takes the caret: within its line as the text layout of the whole line moves,
    // over the line end whole at the line's start or end.
    int wordFrom(int position, bool forward) const;
    // Where a key that moves by grapheme clusters may take the caret in a display: first where the text layout of the
    // whole line moves it (past a surrogate pair it steps into), then, inside a cluster the display may cut, every
    // place between code points on the way.
    std::vector<int> clusterStops(int position, bool forward, const Display& display) const;
    void moveByClusters(bool forward, bool selecting);
    void deleteTo(int target);
    void rowKey(bool end, bool selecting);
    // The text becomes `text`; the anchor and the caret go wherever a shortest edit, or the change when known, takes
    // them, or with the characters a step moved.
    void replaceText(const QString& text, const std::optional<std::vector<Change>>& changes,
                     std::optional<Move> moved = std::nullopt);
    void wordDrag(int to, std::pair<int, int> word, const Display& display);
    // Each display's outcome of a step made on a copy of the model; several for one display where `step` leaves more
    // than one.
    void branch(const std::function<std::vector<ScriptModel>(const ScriptModel&, const Display&)>& step);
    void offer(std::vector<ScriptModel> states);

    int script_;
    Lines lines_{Line{}};
    QString text_;
    std::vector<int> starts_{0};
    int caret_ = 0;
    int anchor_ = 0;
    std::vector<Step> undo_, redo_;
    std::vector<Display> displays_;
    std::vector<Outcome> others_;    // the outcomes of the last step besides this state
    unsigned displaysOfThis_ = ~0u;  // the displays this state may be left in
};

struct ScriptModel::Outcome {
    ScriptModel state;
    unsigned displays = ~0u;
};

}  // namespace fremo::app
