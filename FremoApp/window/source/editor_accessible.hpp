// The source editor as screen readers and screen magnifiers see it, through the accessibility interface.
//
// Its text is the script's text, what the file holds: a long line shown as pieces (line_pieces.hpp) reads as the one
// line it is, since the joins between its pieces stand for no text, and every line keeps its own end. Every offset
// (of a character, the caret, a selection, a unit of text, a change told of) counts UTF-16 units of that text, as
// the script's offsets do (source_bridge.hpp). A paragraph is a line of the script, its end included; a line is a
// row on screen; a word or a sentence goes on across a join into the next piece.
//
// A character's extents are where the editor draws it, on the screen: its row and place in its block's layout, the
// block where painting puts it (the viewport's scrolling, the margins, the line-number ruler beside it). The text
// layout of a plain-text editor puts every block at the top of the document, so the extents the plain-text editor's
// own interface gives are right for the first line alone, and it finds no character at any point. A block on screen
// is placed as painting places it, from the first block on screen down; a block off screen by counting the rows
// between, as the scroll bar counts them. A point finds the character drawn under it, or none. A question costs the
// rows on screen, a block laid out, and look-ups in the bridge's tables; only the whole text is read whole.
//
// The text control tells of each change of the document in the document's positions, joins and all. Each report of
// a source editor is told again in the script's offsets, with the text the change took out and the text it put in,
// once the editor has followed the change and before anything else of the editor is told of: so a change of joins
// alone tells of nothing, and a change in a file of other line ends is told of at its own offset.
#pragma once

#include <QAccessibleWidget>

#include <optional>
#include <utility>

class QTextBlock;
class QTextLine;

namespace fremo::app {

class FremoTextEditor;
class SourceBridge;

class EditorAccessible final : public QAccessibleWidget,
                               public QAccessibleTextInterface,
                               public QAccessibleEditableTextInterface {
public:
    explicit EditorAccessible(FremoTextEditor* editor);

    // Has the editor seen through this interface, and the changes of its text told of in the script's offsets;
    // called as the editor is made. An interface the plain-text editor's base made for it before goes.
    static void adopt(FremoTextEditor* editor);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;

    // The text.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

    // The caret and the selection.
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    int selectionCount() const override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;

    // Where the characters are drawn.
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    // Editing, as typing edits: the editor follows as it follows a key.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    // A change of the document the text control told of, in the script's terms before the editor followed it: where
    // it starts, the text it took out, and how long the script was.
    struct Change {
        int start = 0;
        QString removed;
        qsizetype length = 0;
    };
    // Each event of the application goes on through here: a change of a source editor's text to be told again.
    static void handle(QAccessibleEvent* event);

    FremoTextEditor* editor() const;
    const SourceBridge& bridge() const;
    int position(int offset) const;
    std::pair<int, int> boundaries(int offset, QAccessible::TextBoundaryType type) const;
    std::pair<int, int> scriptLine(int offset) const;
    double blockTop(const QTextBlock& block) const;
    std::optional<std::pair<double, double>> across(const QTextBlock& block, const QTextLine& row, int at) const;
    void hold(int from, int removed);
    void tell();

    std::optional<Change> held_;
};

}  // namespace fremo::app
