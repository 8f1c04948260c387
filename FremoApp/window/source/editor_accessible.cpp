#include "FremoApp/window/source/editor_accessible.hpp"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

#include "FremoApp/window/source/fremo_text_editor.hpp"
#include "FremoApp/window/source/source_bridge.hpp"

namespace fremo::app {

namespace {

// The handler that was installed before this interface's, when there was one: every event goes on to it.
QAccessible::UpdateHandler nextHandler = nullptr;

QAccessibleInterface* interfaceFor(const QString&, QObject* object) {
    if (auto* editor = qobject_cast<FremoTextEditor*>(object)) return new EditorAccessible(editor);
    return nullptr;
}

// Where a unit of the text (a word, a sentence, a row) the document's cursor is in begins and ends, in the
// document's positions.
std::pair<int, int> unitAround(QTextDocument* document, int position, QAccessible::TextBoundaryType type) {
    QTextCursor cursor(document);
    cursor.setPosition(position);
    const QPair<int, int> unit = QAccessible::qAccessibleTextBoundaryHelper(cursor, type);
    return {unit.first, unit.second};
}

// A value of a text attribute, its separators escaped.
QString escaped(QString value) {
    for (const QChar sign : {u'\\', u':', u',', u'=', u';', u'"'}) value.replace(sign, QString(u'\\') + sign);
    return value;
}

}  // namespace

EditorAccessible::EditorAccessible(FremoTextEditor* editor) : QAccessibleWidget(editor, QAccessible::EditableText) {}

void EditorAccessible::adopt(FremoTextEditor* editor) {
    static const bool installed = [] {
        QAccessible::installFactory(&interfaceFor);
        return true;
    }();
    (void)installed;
    // On top of whatever handler is there now, which hears every event after it.
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(&EditorAccessible::handle);
    if (before != &EditorAccessible::handle) nextHandler = before;
    // An event sent while the plain-text editor was being made may have had its own interface made for the editor.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(editor);
    if (made && !dynamic_cast<EditorAccessible*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

FremoTextEditor* EditorAccessible::editor() const { return static_cast<FremoTextEditor*>(widget()); }

const SourceBridge& EditorAccessible::bridge() const { return editor()->bridge(); }

// The document position of a script offset; at a join, the next piece's start, where its character is.
int EditorAccessible::position(int offset) const { return bridge().documentPosition(offset); }

void* EditorAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State EditorAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectableText = true;
    state.multiLine = true;
    if (editor()->isReadOnly()) {
        state.readOnly = true;
    } else {
        state.editable = true;
    }
    return state;
}

QString EditorAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) return bridge().scriptText();
    return QAccessibleWidget::text(kind);
}

void EditorAccessible::setText(QAccessible::Text kind, const QString& text) {
    if (kind != QAccessible::Value) {
        QAccessibleWidget::setText(kind, text);
        return;
    }
    replaceText(0, characterCount(), text);
}

QString EditorAccessible::text(int startOffset, int endOffset) const {
    const QString& script = bridge().scriptText();
    const int start = std::clamp(startOffset, 0, static_cast<int>(script.size()));
    const int end = std::clamp(endOffset, start, static_cast<int>(script.size()));
    return script.mid(start, end - start);
}

int EditorAccessible::characterCount() const { return static_cast<int>(bridge().scriptText().size()); }

// A unit of the text around an offset, as script offsets: a character, a word, a sentence and a row as the document's
// cursor finds them; a word or a sentence that meets a join goes on into the piece beyond it; a paragraph is the
// script's line.
std::pair<int, int> EditorAccessible::boundaries(int offset, QAccessible::TextBoundaryType type) const {
    const SourceBridge& bridge = this->bridge();
    if (type == QAccessible::NoBoundary) return {0, characterCount()};
    if (type == QAccessible::ParagraphBoundary) return scriptLine(offset);
    QTextDocument* document = editor()->document();
    auto [first, second] = unitAround(document, position(offset), type);
    if (type == QAccessible::WordBoundary || type == QAccessible::SentenceBoundary) {
        const QTextBlock opening = document->findBlock(first);
        if (first == opening.position() && bridge.followsJoin(opening.blockNumber())) {
            const auto [from, to] = unitAround(document, first - 1, type);
            if (to == first - 1 && from < to) first = from;
        }
        const QTextBlock closing = document->findBlock(second);
        if (second == bridge.endPosition(closing.blockNumber()) && bridge.endsInJoin(closing.blockNumber())) {
            const auto [from, to] = unitAround(document, second + 1, type);
            if (from == second + 1 && to > from) second = to;
        }
    }
    return {bridge.scriptOffset(first), bridge.scriptOffset(second)};
}

// The script's line around an offset, from its start to the next line's start: its pieces and its end.
std::pair<int, int> EditorAccessible::scriptLine(int offset) const {
    const SourceBridge& bridge = this->bridge();
    const QTextDocument* document = editor()->document();
    const auto [first, last] = bridge.pieceRun(document->findBlock(position(offset)).blockNumber());
    const int start = bridge.scriptOffset(document->findBlockByNumber(first).position());
    const int end = last + 1 < bridge.blockCount() ? bridge.scriptOffset(bridge.endPosition(last) + 1)
                                                   : characterCount();
    return {start, end};
}

QString EditorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                       int* endOffset) const {
    const auto [first, second] = boundaries(offset, boundaryType);
    *startOffset = first;
    *endOffset = second;
    return text(first, second);
}

QString EditorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    const int first = boundaries(offset, boundaryType).first;
    if (first <= 0) {
        *startOffset = *endOffset = 0;
        return {};
    }
    return textAtOffset(first - 1, boundaryType, startOffset, endOffset);
}

QString EditorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const {
    const std::pair<int, int> unit = boundaries(offset, boundaryType);
    std::pair<int, int> next = boundaries(unit.second, boundaryType);
    // A unit that ends before a line end goes on after it.
    if (next == unit) next = boundaries(boundaries(unit.second, QAccessible::CharBoundary).second, boundaryType);
    if (next.first < unit.second) next = {characterCount(), characterCount()};
    *startOffset = next.first;
    *endOffset = next.second;
    return text(next.first, next.second);
}

// The whole text is in the editor's one font; the colours of its words are the layout's, no format of the text.
QString EditorAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    if (offset < 0 || offset > characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = characterCount();
    const QFont font = editor()->font();
    QString out = QStringLiteral("font-family:\"%1\";").arg(escaped(font.family()));
    if (const int size = static_cast<int>(font.pointSize()); size > 0)
        out += QStringLiteral("font-size:%1pt;").arg(size);
    out += font.weight() > QFont::Normal ? QStringLiteral("font-weight:bold;") : QStringLiteral("font-weight:normal;");
    out += font.style() == QFont::StyleItalic    ? QStringLiteral("font-style:italic;")
           : font.style() == QFont::StyleOblique ? QStringLiteral("font-style:oblique;")
                                                 : QStringLiteral("font-style:normal;");
    return out;
}

int EditorAccessible::cursorPosition() const { return bridge().scriptOffset(editor()->textCursor().position()); }

void EditorAccessible::setCursorPosition(int position) {
    QTextCursor cursor = editor()->textCursor();
    cursor.setPosition(this->position(position));
    editor()->setTextCursor(cursor);
}

int EditorAccessible::selectionCount() const { return editor()->textCursor().hasSelection() ? 1 : 0; }

void EditorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = editor()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) return;
    *startOffset = bridge().scriptOffset(cursor.selectionStart());
    *endOffset = bridge().scriptOffset(cursor.selectionEnd());
}

void EditorAccessible::addSelection(int startOffset, int endOffset) { setSelection(0, startOffset, endOffset); }

void EditorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    QTextCursor cursor = editor()->textCursor();
    cursor.clearSelection();
    editor()->setTextCursor(cursor);
}

void EditorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    QTextCursor cursor = editor()->textCursor();
    cursor.setPosition(position(startOffset));
    cursor.setPosition(position(endOffset), QTextCursor::KeepAnchor);
    editor()->setTextCursor(cursor);
}

// Where painting puts the top of a block, in the viewport's coordinates: from the first block on screen down, each
// block as high as its layout, while the blocks are on screen; beyond them, and above the first, by the rows between,
// each as high as a row of the editor's font, as the scroll bar counts them.
double EditorAccessible::blockTop(const QTextBlock& block) const {
    FremoTextEditor* editor = this->editor();
    QAbstractTextDocumentLayout* layout = editor->document()->documentLayout();
    const double row = QFontMetricsF(editor->font()).lineSpacing();
    QTextBlock shown = editor->firstVisibleBlock();
    double top = editor->contentOffset().y();
    if (block.blockNumber() < shown.blockNumber())
        return top - (shown.firstLineNumber() - block.firstLineNumber()) * row;
    const double bottom = editor->viewport()->height();
    while (shown.isValid() && shown.blockNumber() < block.blockNumber()) {
        if (top > bottom) return top + (block.firstLineNumber() - shown.firstLineNumber()) * row;
        top += layout->blockBoundingRect(shown).height();
        shown = shown.next();
    }
    return top;
}

// From where to where across its row the character at a place of a block is drawn, in the block's layout: its whole
// grapheme cluster; a line's end, a space wide after the row's last character. None at the end of a piece, where
// nothing of the script is, and at the end of the text.
std::optional<std::pair<double, double>> EditorAccessible::across(const QTextBlock& block, const QTextLine& row,
                                                                  int at) const {
    const QTextLayout* layout = block.layout();
    if (at >= block.length() - 1) {
        if (bridge().endsInJoin(block.blockNumber()) || !block.next().isValid()) return std::nullopt;
        const double left = row.cursorToX(at);
        return std::pair(left, left + QFontMetricsF(editor()->font()).horizontalAdvance(u' '));
    }
    const int start = layout->isValidCursorPosition(at) ? at : layout->previousCursorPosition(at);
    const double a = row.cursorToX(start);
    const double b = row.cursorToX(layout->nextCursorPosition(start));
    return std::pair(std::min(a, b), std::max(a, b));
}

QRect EditorAccessible::characterRect(int offset) const {
    if (offset < 0 || offset >= characterCount()) return {};
    FremoTextEditor* editor = this->editor();
    const int at = position(offset);
    const QTextBlock block = editor->document()->findBlock(at);
    if (!block.isValid()) return {};
    // The block's layout, made (and coloured) as painting makes it, if it is not yet.
    editor->document()->documentLayout()->blockBoundingRect(block);
    const QTextLayout* layout = block.layout();
    const QTextLine row = layout->lineForTextPosition(at - block.position());
    if (!row.isValid()) return {};
    const std::optional<std::pair<double, double>> span = across(block, row, at - block.position());
    if (!span) return {};
    const QPointF origin = QPointF(editor->contentOffset().x(), blockTop(block)) + layout->position();
    const QRectF drawn(QPointF(origin.x() + span->first, origin.y() + row.y()),
                       QPointF(origin.x() + span->second, origin.y() + row.y() + row.height()));
    QRect rect = drawn.toAlignedRect();
    rect.moveTopLeft(editor->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int EditorAccessible::offsetAtPoint(const QPoint& point) const {
    FremoTextEditor* editor = this->editor();
    const QPoint inView = editor->viewport()->mapFromGlobal(point);
    if (!editor->viewport()->rect().contains(inView)) return -1;
    QAbstractTextDocumentLayout* documentLayout = editor->document()->documentLayout();
    double top = editor->contentOffset().y();
    for (QTextBlock block = editor->firstVisibleBlock(); block.isValid() && top <= inView.y(); block = block.next()) {
        const double height = documentLayout->blockBoundingRect(block).height();
        if (inView.y() >= top + height) {
            top += height;
            continue;
        }
        const QTextLayout* layout = block.layout();
        const QPointF at = QPointF(inView) - QPointF(editor->contentOffset().x(), top) - layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine row = layout->lineAt(i);
            if (at.y() < row.y() || at.y() >= row.y() + row.height()) continue;
            const int place = row.xToCursor(at.x(), QTextLine::CursorOnCharacter);
            const std::optional<std::pair<double, double>> span = across(block, row, place);
            if (!span || at.x() < span->first || at.x() >= span->second) return -1;
            return bridge().scriptOffset(block.position() + place);
        }
        return -1;
    }
    return -1;
}

// As the plain-text editor's own interface: the view is not moved for a reader.
void EditorAccessible::scrollToSubstring(int, int) {}

void EditorAccessible::deleteText(int startOffset, int endOffset) { replaceText(startOffset, endOffset, {}); }

void EditorAccessible::insertText(int offset, const QString& text) { replaceText(offset, offset, text); }

void EditorAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    FremoTextEditor* editor = this->editor();
    // As a key does, it acts on a text being made.
    editor->finishTakingText();
    QTextCursor cursor(editor->document());
    cursor.setPosition(position(startOffset));
    cursor.setPosition(position(std::max(startOffset, endOffset)), QTextCursor::KeepAnchor);
    cursor.insertText(text);
}

namespace {

// An event goes on as it would have gone without this interface's handler: to the handler installed before it, or
// else to the platform's accessibility, through the call that reached the handler made again with the handler out of
// the way. That call applies a change of a table's model to the table before any handler hears of it, and the
// platform does nothing more with it: made again, it would apply the change twice.
void pass(QAccessibleEvent* event) {
    if (nextHandler) {
        nextHandler(event);
        return;
    }
    if (event->type() == QAccessible::TableModelChanged) return;
    const QAccessible::UpdateHandler handler = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(handler);
}

}  // namespace

void EditorAccessible::handle(QAccessibleEvent* event) {
    auto* editor = qobject_cast<FremoTextEditor*>(event->object());
    auto* accessible = editor ? dynamic_cast<EditorAccessible*>(QAccessible::queryAccessibleInterface(editor)) : nullptr;
    if (!accessible) {
        pass(event);
        return;
    }
    // A change held is told of before anything that came after it.
    accessible->tell();
    const SourceBridge& bridge = accessible->bridge();
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* change = static_cast<QAccessibleTextInsertEvent*>(event);
        accessible->hold(change->changePosition(), 0);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* change = static_cast<QAccessibleTextRemoveEvent*>(event);
        accessible->hold(change->changePosition(), static_cast<int>(change->textRemoved().size()));
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* change = static_cast<QAccessibleTextUpdateEvent*>(event);
        accessible->hold(change->changePosition(), static_cast<int>(change->textRemoved().size()));
        return;
    }
    case QAccessible::TextSelectionChanged: {
        auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
        if (selection->selectionStart() >= 0)
            selection->setSelection(bridge.scriptOffset(selection->selectionStart()),
                                    bridge.scriptOffset(selection->selectionEnd()));
        selection->setCursorPosition(bridge.scriptOffset(selection->cursorPosition()));
        break;
    }
    case QAccessible::TextCaretMoved: {
        auto* caret = static_cast<QAccessibleTextCursorEvent*>(event);
        caret->setCursorPosition(bridge.scriptOffset(caret->cursorPosition()));
        break;
    }
    default: break;
    }
    pass(event);
}

// The text control tells of a change of the document before the editor follows it: the bridge still holds the text
// before the change, which gives where it starts and what it took out. What it put in is known once the editor has
// followed it, when the document has told of the whole change, or anything else of the editor is told of.
void EditorAccessible::hold(int from, int removed) {
    const SourceBridge& bridge = this->bridge();
    const int length = static_cast<int>(bridge.documentText().size());
    const int start = bridge.scriptOffset(std::min(from, length));
    const int end = bridge.scriptOffset(std::min(from + removed, length));
    held_ = Change{start, bridge.scriptText().mid(start, end - start), bridge.scriptText().size()};
    QObject::connect(
        editor()->document(), &QTextDocument::contentsChanged, editor(), [this] { tell(); },
        Qt::SingleShotConnection);
}

// A change held, told of in the script's offsets: the text it put in is what the script grew by beyond what the
// change took out. The document's account of a change may be wider than the change: what the texts taken out and put
// in share at their ends is not told of, and a change of joins alone, which changes no text, is not told of at all.
void EditorAccessible::tell() {
    if (!held_) return;
    const Change change = *std::exchange(held_, std::nullopt);
    const QString& script = bridge().scriptText();
    const qsizetype added = script.size() - change.length + change.removed.size();
    if (added < 0 || change.start + added > script.size()) return;
    QStringView removed = change.removed;
    QStringView inserted = QStringView(script).mid(change.start, added);
    // Never half of a surrogate pair: a pair the ends share in part is told of whole.
    qsizetype head = 0;
    while (head < removed.size() && head < inserted.size() && removed[head] == inserted[head]) ++head;
    if (head > 0 && removed[head - 1].isHighSurrogate()) --head;
    removed = removed.mid(head);
    inserted = inserted.mid(head);
    qsizetype tail = 0;
    while (tail < removed.size() && tail < inserted.size() &&
           removed[removed.size() - 1 - tail] == inserted[inserted.size() - 1 - tail])
        ++tail;
    if (tail > 0 && removed[removed.size() - tail].isLowSurrogate()) --tail;
    removed.chop(tail);
    inserted.chop(tail);
    const int start = change.start + static_cast<int>(head);
    if (removed.isEmpty() && inserted.isEmpty()) return;
    if (removed.isEmpty()) {
        QAccessibleTextInsertEvent event(editor(), start, inserted.toString());
        pass(&event);
    } else if (inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(editor(), start, removed.toString());
        pass(&event);
    } else {
        QAccessibleTextUpdateEvent event(editor(), start, removed.toString(), inserted.toString());
        pass(&event);
    }
}

}  // namespace fremo::app
