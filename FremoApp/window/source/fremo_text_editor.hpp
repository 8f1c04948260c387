// The plain-text editor of the script in source mode.
//
// It shows the model's text, colours it, marks the selected section's lines and the problem lines, numbers the
// lines, and carries out the model's one-shot requests (jumps and insertions) once each, by their id. It keeps no
// script state of its own: every change the user makes leaves as `textEdited` with the whole new script text,
// byte for byte what the file holds apart from the change; undo and redo leave as `historyStep`.
//
// A long new text (a large script opened) goes into a new document made on a worker thread (document_build.hpp)
// while the window goes on; until the editor takes it, the inputs wait with it, and whatever the user does to the
// text (a key, a click, a drop, the edit menu's cut and paste) first waits for it, so nothing typed meanwhile is
// lost or goes into the text being replaced.
//
// A long line is shown as pieces (line_pieces.hpp) that the editor keeps short as the line is edited: a piece that
// grows too long is cut again, one that shrinks joins a neighbour, a join an edit left inside a grapheme cluster
// moves out of it, and long text pasted or inserted goes in already cut, so no key lays out more than a piece. The
// joins between pieces are no text: the caret never rests at the end of a piece (the same place as the next piece's
// start), every key that edits or moves by characters or words, or acts on the line, acts on the line as if it were
// one block, and a piece's last row is a wrapped row of that block: End, Up, Down and the page keys leave the caret
// where they leave it at the end of a wrapped row. Every piece is laid out, and the caret moves through it, in its
// line's direction (line_direction.hpp). The mouse's gestures that select by words and by lines (a double click, a
// triple click, and a drag after either) select the line's words and the whole line, across joins. A text shown
// before that comes back (an undo, a redo) gets its joins back where they were (shown_joins.hpp). What each block
// separator stands for is known at every change (known_ends.hpp).
//
// In every line the caret and the selection's ends stay off the middle of a surrogate pair, where the text layout's
// rules for a Thai run put cursor positions too, and Delete takes such a pair whole: no half of a character is left.
// Among the characters of no script of their own that a piece begins with (marks after a Thai letter before the join),
// the arrows and Delete go by the clusters of the whole line, whose script the piece alone does not know.
//
// Nothing but plain text goes in (script_mime_data.hpp), and data that gives none changes nothing. What a selection
// gives out is the script's own text: to other programs each line end a line feed, to Fremo itself (a paste, a drop)
// byte for byte what the file holds. Back into the same script it goes in byte for byte; into another, the line ends
// that were its script's own take the own end of the script it goes into. The same script is the same file (its
// canonical path), whichever editor shows it; a script not saved yet is the editor's own. Text from other programs
// goes in with the file's own line end, and so does a line break typed, with or without Shift.
#pragma once

#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/source/document_build.hpp"
#include "FremoApp/window/source/known_ends.hpp"
#include "FremoApp/window/source/line_pieces.hpp"
#include "FremoApp/window/source/shown_joins.hpp"
#include "FremoApp/window/source/source_bridge.hpp"

namespace fremo::app {

class ColouringLayout;
class LineNumberRuler;

using LineSpan = std::pair<int, int>;  // half-open range of zero-based line indexes

// What the editor is given on every update.
struct EditorInputs {
    QString text;
    std::optional<LineSpan> highlight;
    std::optional<SourceJump> jump;
    QSet<int> problemLines;
    std::optional<SourceInsertion> insertion;
};

class FremoTextEditor final : public QPlainTextEdit {
    Q_OBJECT

public:
    // `pieces`: the bounds of a long line's pieces.
    explicit FremoTextEditor(QWidget* parent = nullptr, LinePieces pieces = {});
    ~FremoTextEditor() override;

    // Brings the editor in step with its inputs: the text (only when it differs), the colours and backgrounds
    // (only when something they show changed), a new jump and a new insertion.
    void apply(const EditorInputs& inputs);

    // The script text as the editor holds it, with every line's own end.
    const QString& scriptText() const { return bridge_.scriptText(); }
    const SourceBridge& bridge() const { return bridge_; }
    // For tests: what the document's separators are known to stand for.
    const KnownEnds& knownEnds() const { return ends_; }

    LineNumberRuler* ruler() const { return ruler_; }

    // The file of the script the editor shows (empty for a script not saved yet): what tells Fremo's own text pasted
    // back into the same script from text of another script.
    void setScriptPath(const QString& path) { scriptPath_ = path; }

    // The document range (start, end) that the lines cover, line ends included; a range that begins beyond the
    // last line is empty at the end of the text.
    std::pair<int, int> characters(LineSpan lines) const;

    // Where the viewport's top goes so that a target `top`..`top + height` is centred in `visible` of `content`
    // (all in pixels): a target taller than the view shows its top 20 pixels below the edge.
    static double centredTop(double top, double height, double visible, double content);

    // For tests: how many times centring has been tried since the last jump, and how often the backgrounds were
    // painted.
    int centringAttempts() const { return centringAttempts_; }
    int paintCount() const { return paintCount_; }
    // For tests: how many characters the document's layout has laid out, each block counted whole.
    long long laidOutCharacters() const;

    // What a new editor's document is made with: the fixed-width system font, wrapping at the editor's width, a
    // margin of 6, the current colours and the pieces' bounds (a document made for an editor before it exists uses
    // the same).
    static DocumentBuild::Settings documentSettings(LinePieces pieces = {});
    // Starts making the document of a script file about to open in a new editor, when it is long enough to be
    // made aside (document_build.hpp).
    static void prepareDocument(const QString& scriptPath);

    // A long text's document is being made; the editor shows the text it had until it takes it.
    bool isTakingText() const { return build_ != nullptr; }
    // Takes the document being made, waiting for it if need be, and brings the editor in step with its inputs.
    void finishTakingText();

public slots:
    // The edit menu reaches the focused editor's cut and paste by name; like keys, they wait for a text being made.
    void cut();
    void paste();

signals:
    void textEdited(const QString& text);
    void inserted();
    void historyStep(bool undoing);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    friend class LineNumberRuler;
    friend class EditorAccessible;

    struct Paint {
        std::optional<LineSpan> highlight;
        QSet<int> problems;
        QString text;
        bool operator==(const Paint&) const = default;
    };

    // Where the caret goes from the end of a piece, which shows as the end of a wrapped row of its line: on to the next
    // piece's start (the same place of the script); back one character, as a key moving back or a click after the
    // row's end leaves it in a wrapped row; the same, keeping the column that Up, Down and the page keys go on in; or,
    // as End leaves it at the end of a wrapped row, before the row's last character when that is white space, and
    // otherwise on to the next piece's start.
    enum class Lean { forward, back, column, rowEnd };
    static Lean leanOf(QKeyEvent* event);

    // What a double click (by words) or a triple click (by lines) selected first, in script offsets: a drag while the
    // button is held extends it by words or by lines.
    struct Gesture {
        bool byLines = false;
        int anchor = 0;
        int position = 0;
    };

    void replaceText(const QString& text);
    DocumentBuild::Selection scriptSelection() const;
    std::pair<int, int> placed(const DocumentBuild::Selection& selection) const;
    void placeCaret(std::pair<int, int> selection);
    QTextCursor insertScript(QTextCursor edit, QStringView text, SourceBridge::Rewritten rewritten);
    QTextCursor insertForm(QTextCursor edit, const SourceBridge::Form& form);
    void rememberJoins();
    std::vector<int> joinsOf(int first, int last) const;
    void putBackJoins(const std::vector<int>& shown, int from, int to);
    QString scriptName() const;
    struct Incoming {
        QString text;
        SourceBridge::Rewritten rewritten;
    };
    std::optional<Incoming> incoming(const QMimeData& data) const;
    bool buildsText(const EditorInputs& inputs);
    void takeDocument();
    void follow(QTextDocument* text);
    void documentChange(int from, int removed, int added);
    void keepPiecesShort(int from, int to);
    bool moveJoinsOutOfClusters(int first, int last, std::vector<int>& longClusterJoins);
    LinePieces::Place placeOfJoin(int block) const;
    void insertJoin(int position);
    bool atPieceEnd(int position) const;
    void keepCaretOffJoins();
    int outOfPair(int position) const;
    bool deletesWholeCharacter(QKeyEvent* event);
    std::optional<int> clusterStepInLine(int position, bool forward) const;
    bool deletesToLineEnd(QKeyEvent* event);
    bool editsAcrossJoins(QKeyEvent* event);
    std::pair<int, int> lineOffsets(int block) const;
    int wordStep(int position, bool forward) const;
    bool rightToLeft(int block) const;
    bool inPieces(int block) const;
    void selectScript(int anchor, int position);
    std::optional<std::pair<int, int>> extended(const Gesture& gesture, const QTextCursor& hit, qreal x) const;
    void paintBackgrounds(const Paint& paint);
    void carryOut(const SourceJump& jump);
    void centre(std::pair<int, int> range, int attempts);
    void insert(const SourceInsertion& insertion);
    void documentEdited();
    void placeRuler();

    SourceBridge bridge_;
    QString scriptPath_;
    const QString ownName_;  // the name of a script not saved yet: this editor's own
    LineNumberRuler* ruler_ = nullptr;
    ColouringLayout* colouring_ = nullptr;  // the document's layout
    std::optional<Paint> painted_;
    std::unique_ptr<DocumentBuild> build_;
    DocumentBuild::LetGo lettingGo_;  // the document shown before the one the editor took last
    std::optional<EditorInputs> waiting_;  // the newest inputs, kept while a document is being made
    std::optional<QUuid> jumped_;
    std::optional<QUuid> inserted_;
    bool started_ = false;
    bool replacing_ = false;
    bool loading_ = false;                           // the document is being given the bridge's whole text
    bool shaping_ = false;                           // pieces are being cut or joined
    bool scriptEdited_ = false;                      // the script text changed since the last edit was reported
    std::optional<std::pair<int, int>> changed_;     // the document span changed since then
    KnownEnds ends_;                                 // what the document's separators stand for
    ShownJoins shown_;                               // where the joins were in the texts shown lately
    Lean lean_ = Lean::forward;
    std::optional<int> keyFrom_;  // while a key is taken: where the caret was before it
    bool placingCaret_ = false;
    std::optional<Gesture> gesture_;                              // while the button is held after the gesture
    std::optional<std::pair<QPoint, QDeadlineTimer>> clickedTwice_;  // where, and until when, a press is a third click
    int centringAttempts_ = 0;
    int paintCount_ = 0;
};

}  // namespace fremo::app
