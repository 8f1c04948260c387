#include "FremoApp/window/source/fremo_text_editor.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <iterator>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/window/source/code_points.hpp"
#include "FremoApp/window/source/colouring_layout.hpp"
#include "FremoApp/window/source/common_ends.hpp"
#include "FremoApp/window/source/document_build.hpp"
#include "FremoApp/window/source/editor_accessible.hpp"
#include "FremoApp/window/source/line_direction.hpp"
#include "FremoApp/window/source/line_number_ruler.hpp"
#include "FremoApp/window/source/line_pieces.hpp"
#include "FremoApp/window/source/script_mime_data.hpp"
#include "FremoApp/window/source/shown_joins.hpp"
#include "FremoApp/window/source/text_change_map.hpp"
#include "FremoApp/window/source/word_steps.hpp"
#include "core/editing/snippet_placement.hpp"

namespace fremo::app {

namespace {

constexpr int centringRetries = 20;

// A change that puts in this many characters or more goes into a new document made off the main thread: a
// hundred thousand characters take the main thread about 15 ms, a megabyte ten times as long.
constexpr qsizetype longChange = 100'000;

// The events through which the user changes the text, or acts on where it is: each first waits for a text being
// made, so that it acts on that text.
bool actsOnText(QEvent::Type type) {
    switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::Drop:
    case QEvent::ContextMenu: return true;
    default: return false;
    }
}

// A colour laid over the base colour at the given opacity, made opaque, so that a later background covers an
// earlier one completely (a problem line inside the highlighted section shows only the problem colour).
QColor over(const QColor& base, QColor colour, double opacity) {
    return QColor::fromRgbF(static_cast<float>(base.redF() * (1 - opacity) + colour.redF() * opacity),
                            static_cast<float>(base.greenF() * (1 - opacity) + colour.greenF() * opacity),
                            static_cast<float>(base.blueF() * (1 - opacity) + colour.blueF() * opacity));
}

bool sameOptions(const QTextOption& a, const QTextOption& b) {
    return a.alignment() == b.alignment() && a.wrapMode() == b.wrapMode() && a.flags() == b.flags() &&
           a.tabStopDistance() == b.tabStopDistance() && a.textDirection() == b.textDirection() &&
           a.useDesignMetrics() == b.useDesignMetrics();
}

// Whether a position lies between the two halves of a surrogate pair.
bool splitsPair(const QTextDocument& document, int position) {
    return position > 0 && position < document.characterCount() - 1 &&
           document.characterAt(position - 1).isHighSurrogate() && document.characterAt(position).isLowSurrogate();
}

// A position that does not split a surrogate pair.
int onCharacterBoundary(const QTextDocument& document, int position) {
    return splitsPair(document, position) ? position - 1 : position;
}

bool isMouseEvent(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
           type == QEvent::MouseMove || type == QEvent::MouseButtonRelease;
}

}  // namespace

DocumentBuild::Settings FremoTextEditor::documentSettings(LinePieces pieces) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return {QFontDatabase::systemFont(QFontDatabase::FixedFont), option, 6, look::Palette::current(), pieces};
}

void FremoTextEditor::prepareDocument(const QString& scriptPath) {
    // A file of fewer bytes holds fewer characters.
    if (QFileInfo(scriptPath).size() >= longChange) DocumentBuild::prepare(scriptPath, documentSettings());
}

FremoTextEditor::FremoTextEditor(QWidget* parent, LinePieces pieces)
    : QPlainTextEdit(parent), bridge_(pieces), ownName_(QStringLiteral("editor ") + QUuid::createUuid().toString()) {
    EditorAccessible::adopt(this);
    const DocumentBuild::Settings settings = documentSettings(pieces);
    // The document colours its blocks as they are laid out: a long script goes in without being coloured whole.
    auto* text = new QTextDocument(this);
    colouring_ = new ColouringLayout(text, settings.palette);
    text->setDocumentLayout(colouring_);
    setDocument(text);
    // Undo and redo belong to the model's history; the editor's own would undo behind its back.
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(settings.option.wrapMode());
    setFont(settings.font);
    setTabChangesFocus(false);
    setAccessibleName(AppCopy::text("browser.theFremoFile"));
    document()->setDocumentMargin(settings.margin);
    colouring_->setLinePieces(&bridge_);
    ends_.reset(document(), bridge_);
    ruler_ = new LineNumberRuler(this);
    follow(document());
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &FremoTextEditor::keepCaretOffJoins);
    connect(this, &QPlainTextEdit::updateRequest, ruler_, [this] { ruler_->redraw(); });
    connect(this, &QPlainTextEdit::blockCountChanged, this, &FremoTextEditor::placeRuler);
    placeRuler();
    // The words' colours and the lines' backgrounds are taken again in the new appearance.
    look::onAppearanceChange(this, [this] {
        colouring_->setPalette(look::Palette::current());
        if (painted_) paintBackgrounds(*painted_);
    });
}

FremoTextEditor::~FremoTextEditor() = default;

void FremoTextEditor::apply(const EditorInputs& inputs) {
    // While a document is being made, the newest inputs wait for it.
    if (build_) {
        waiting_ = inputs;
        return;
    }
    // Text: replaced only when the model's differs, so text that comes back after typing leaves the caret alone.
    // A text changed elsewhere (undo, a visual edit, another program's version) keeps the caret and the selection
    // on the characters they were on.
    if (inputs.text != bridge_.scriptText()) {
        if (buildsText(inputs)) return;
        const DocumentBuild::Selection selection = scriptSelection();
        replaceText(inputs.text);
        placeCaret(placed(selection));
        ruler_->redraw();
    }

    const Paint paint{inputs.highlight, inputs.problemLines, inputs.text};
    if (!painted_ || !(*painted_ == paint)) {
        paintBackgrounds(paint);
        painted_ = paint;
    }

    std::optional<SourceJump> jump;
    if (started_) {
        if (inputs.jump && (!jumped_ || inputs.jump->id != *jumped_)) jump = inputs.jump;
    } else {
        // A fresh editor carries out a pending jump only when it places the caret; otherwise it shows the
        // highlighted section.
        started_ = true;
        if (inputs.jump && inputs.jump->caret) {
            jump = inputs.jump;
        } else if (inputs.highlight) {
            jump = SourceJump{QUuid::createUuid(), *inputs.highlight, std::nullopt};
        }
    }
    jumped_ = inputs.jump ? std::optional<QUuid>(inputs.jump->id) : std::nullopt;
    if (jump) carryOut(*jump);

    if (inputs.insertion && (!inserted_ || inputs.insertion->id != *inserted_)) insert(*inputs.insertion);
}

// Only the changed middle is replaced, so the view keeps its place in a long script, and the pieces of long lines
// the change leaves alone stay as they are.
void FremoTextEditor::replaceText(const QString& text) {
    const QScopedValueRollback<bool> replacing(replacing_, true);
    const QString& script = bridge_.scriptText();
    const auto [prefix, suffix] = commonEnds(script, text);
    // A line end and a character are replaced whole, in the old text and in the new: the edit starts before a carriage
    // return and line feed or a surrogate pair it would start between, and ends after one it would end between, so
    // that the document never holds half of a character the edit changed in part.
    const auto splits = [](const QString& in, qsizetype at) {
        if (at <= 0 || at >= in.size()) return false;
        return (in[at - 1] == u'\r' && in[at] == u'\n') || (in[at - 1].isHighSurrogate() && in[at].isLowSurrogate());
    };
    qsizetype from = prefix, kept = suffix;
    if (splits(script, from) || splits(text, from)) --from;
    if (splits(script, script.size() - kept) || splits(text, text.size() - kept)) --kept;
    const int to = static_cast<int>(script.size() - kept);
    const QString middle = text.mid(from, text.size() - kept - from);
    // The pieces of a long line around the edit stay as they are: at a join the edit starts at the next piece's
    // start and ends at the previous piece's end.
    const int start = bridge_.documentPosition(static_cast<int>(from));
    const int end = std::max(start, bridge_.documentPosition(to, SourceBridge::Side::before));
    QTextCursor edit(document());
    edit.setPosition(start);
    edit.setPosition(end, QTextCursor::KeepAnchor);
    // A text shown before (an undo, a redo) gets the joins it had then, in the lines the change touched.
    const std::optional<std::vector<int>> shown = shown_.of(text);
    insertScript(edit, middle, {});
    if (bridge_.scriptText() == text) {
        if (shown) putBackJoins(*shown, static_cast<int>(from), static_cast<int>(from + middle.size()));
        rememberJoins();
        return;
    }
    // Never expected: the document is given the whole text again.
    const QScopedValueRollback<bool> loading(loading_, true);
    bridge_.load(text);
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    all.insertText(bridge_.documentText());
    ends_.reset(document(), bridge_);
    rememberJoins();
}

void FremoTextEditor::rememberJoins() { shown_.remember(bridge_.scriptText(), joinsOf(0, bridge_.blockCount() - 1)); }

// The script offsets of the joins that end the blocks from `first` to `last`.
std::vector<int> FremoTextEditor::joinsOf(int first, int last) const {
    std::vector<int> joins;
    const std::vector<SourceBridge::LineEnd>& ends = bridge_.lineEnds();
    for (int block = first; block <= last; ++block)
        if (ends[static_cast<std::size_t>(block)] == SourceBridge::LineEnd::join)
            joins.push_back(bridge_.scriptOffset(bridge_.endPosition(block)));
    return joins;
}

// Puts the joins of the lines that hold the script offsets from `from` to `to` where `shown` has them, where each
// still sits between two clusters of its line and leaves no piece longer than a block may be: the stretch between the
// first and the last join that differs goes in again, cut there. Otherwise the joins stay as they are.
void FremoTextEditor::putBackJoins(const std::vector<int>& shown, int from, int to) {
    const int firstBlock = bridge_.firstPiece(document()->findBlock(bridge_.documentPosition(from)).blockNumber());
    const int lastBlock = bridge_.lastPiece(document()->findBlock(bridge_.documentPosition(to)).blockNumber());
    const int lineStart = lineOffsets(firstBlock).first;
    const int lineEnd = lineOffsets(lastBlock).second;
    const std::vector<int> present = joinsOf(firstBlock, lastBlock);
    std::vector<int> wanted;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(wanted),
                 [&](int join) { return join > lineStart && join < lineEnd; });
    if (wanted == present) return;
    // Each line's joins, checked.
    const QStringView script(bridge_.scriptText());
    auto join = wanted.begin();
    for (int block = firstBlock; block <= lastBlock; ++block) {
        const auto [start, end] = lineOffsets(block);
        block = bridge_.lastPiece(block);
        int pieceStart = start;
        for (; join != wanted.end() && *join < end; ++join) {
            if (*join <= pieceStart || *join - pieceStart > bridge_.pieces().longest ||
                !bridge_.pieces().between(script.mid(start, end - start), *join - start))
                return;
            pieceStart = *join;
        }
        if (end - pieceStart > bridge_.pieces().longest) return;
    }
    if (join != wanted.end()) return;
    // The stretch to put in again runs between places where a join stays or the lines begin and end.
    std::vector<int> differ;
    std::set_symmetric_difference(present.begin(), present.end(), wanted.begin(), wanted.end(),
                                  std::back_inserter(differ));
    std::vector<int> bounds;
    std::set_intersection(present.begin(), present.end(), wanted.begin(), wanted.end(), std::back_inserter(bounds));
    const auto before = std::lower_bound(bounds.begin(), bounds.end(), differ.front());
    const auto after = std::upper_bound(bounds.begin(), bounds.end(), differ.back());
    const int stretchStart = before == bounds.begin() ? lineStart : *std::prev(before);
    const int stretchEnd = after == bounds.end() ? lineEnd : *after;
    std::vector<int> cuts;
    for (const int at : wanted)
        if (at > stretchStart && at < stretchEnd) cuts.push_back(at - stretchStart);
    QTextCursor edit(document());
    edit.setPosition(bridge_.documentPosition(stretchStart));
    edit.setPosition(bridge_.documentPosition(stretchEnd, SourceBridge::Side::before), QTextCursor::KeepAnchor);
    insertForm(edit, ShownJoins::formOf(script.mid(stretchStart, stretchEnd - stretchStart), cuts));
}

// The script text with the selection on it, in script offsets.
DocumentBuild::Selection FremoTextEditor::scriptSelection() const {
    return {bridge_.scriptText(), bridge_.scriptOffset(textCursor().anchor()),
            bridge_.scriptOffset(textCursor().position())};
}

// Where a change of the script text from the one given took the selection: its anchor and position.
std::pair<int, int> FremoTextEditor::placed(const DocumentBuild::Selection& selection) const {
    return TextChangeMap(selection.text, bridge_.scriptText(), {selection.anchor, selection.position})
        .mapSelection(selection.anchor, selection.position);
}

// The caret and the selection go to their places in the script text: an anchor and a position.
void FremoTextEditor::placeCaret(std::pair<int, int> selection) {
    QTextCursor caret(document());
    caret.setPosition(onCharacterBoundary(*document(), bridge_.documentPosition(selection.first)));
    caret.setPosition(onCharacterBoundary(*document(), bridge_.documentPosition(selection.second)),
                      QTextCursor::KeepAnchor);
    setTextCursor(caret);
}

// Puts a script text in place of the edit cursor's selection, its long lines in pieces, its line ends their own or
// the file's own as `rewritten` says; the cursor after it is returned.
QTextCursor FremoTextEditor::insertScript(QTextCursor edit, QStringView text, SourceBridge::Rewritten rewritten) {
    if (text.isEmpty() && !edit.hasSelection()) return edit;
    return insertForm(edit, bridge_.formOf(text, rewritten));
}

// Puts a text in the document's form in place of the edit cursor's selection; the cursor after it is returned.
QTextCursor FremoTextEditor::insertForm(QTextCursor edit, const SourceBridge::Form& form) {
    // One change, which the document tells of once what each separator put in stands for is known.
    edit.beginEditBlock();
    edit.removeSelectedText();
    const int from = edit.position();
    edit.insertText(form.text);
    for (const SourceBridge::GivenEnd& end : form.ends) ends_.add(document(), from + end.position, end.end);
    edit.endEditBlock();
    return edit;
}

bool FremoTextEditor::buildsText(const EditorInputs& inputs) {
    const auto [prefix, suffix] = commonEnds(bridge_.scriptText(), inputs.text);
    if (inputs.text.size() - prefix - suffix < longChange) return false;
    build_ = DocumentBuild::claim(inputs.text);
    if (!build_) {
        const DocumentBuild::Settings settings{document()->defaultFont(), document()->defaultTextOption(),
                                               document()->documentMargin(), look::Palette::current(),
                                               bridge_.pieces()};
        build_ = std::make_unique<DocumentBuild>(inputs.text, settings, scriptSelection());
    }
    // The build is one of the editor's objects: what it delivers is work of the editor's window.
    build_->setParent(this);
    waiting_ = inputs;
    // Queued: the build is let go of once its signal has returned. A prepared build may have finished before the
    // editor claimed it.
    connect(build_.get(), &DocumentBuild::finished, this, &FremoTextEditor::finishTakingText, Qt::QueuedConnection);
    if (build_->isFinished())
        QMetaObject::invokeMethod(this, &FremoTextEditor::finishTakingText, Qt::QueuedConnection);
    return true;
}

void FremoTextEditor::finishTakingText() {
    // Taking one text may start the next, when the model's text changed meanwhile by as much again.
    while (build_) {
        const EditorInputs inputs = *std::exchange(waiting_, std::nullopt);
        if (inputs.text == build_->scriptText()) {
            takeDocument();
        } else {
            build_.reset();  // a text no longer wanted
        }
        apply(inputs);
    }
}

void FremoTextEditor::takeDocument() {
    const std::unique_ptr<DocumentBuild> build = std::move(build_);
    DocumentBuild::Made made = build->take(this);
    QTextDocument* old = document();
    QTextDocument* text = made.document;
    // The document takes what the editor's has, where it was made otherwise (before the editor was, or before the
    // appearance was known); each change lays the document out again.
    if (text->defaultFont() != old->defaultFont()) text->setDefaultFont(old->defaultFont());
    if (!sameOptions(text->defaultTextOption(), old->defaultTextOption()))
        text->setDefaultTextOption(old->defaultTextOption());
    if (text->documentMargin() != old->documentMargin()) text->setDocumentMargin(old->documentMargin());
    made.colouring->setPalette(look::Palette::current());
    made.colouring->setCursorWidth(cursorWidth());

    // Where the selection goes was found with the document, for the text and the selection the editor still has.
    const DocumentBuild::Selection selection = scriptSelection();
    const bool placedAside = made.selection && made.selection->anchor == selection.anchor &&
                             made.selection->position == selection.position && made.selection->text == selection.text;
    const int scrolled = verticalScrollBar()->value();
    // The marks drawn over the old text go with it; they are drawn again on the new one.
    setExtraSelections({});
    painted_.reset();
    colouring_->setLinePieces(nullptr);
    bridge_ = std::move(made.bridge);
    colouring_ = made.colouring;
    colouring_->setLinePieces(&bridge_);
    ends_.reset(text, bridge_);
    // While the view moves between the documents it lays nothing out on its way, as a view that cannot be seen
    // scrolls without measuring what it passes: from the top of the old text, where taking the document lays out its
    // first block alone, to where it was scrolled, before the caret is placed. The first frame lays out what it shows.
    const bool updating = viewport()->updatesEnabled();
    viewport()->setUpdatesEnabled(false);
    verticalScrollBar()->setValue(0);
    {
        // Taking a document lays out the caret's block before the document has the editor's width, and each block
        // laid out then tells of a new size, which lays out blocks from the end of the text, a row each for want of
        // the width, until they fill the view: tens of blocks laid out for nothing. The size is told once the width
        // is set.
        const QSignalBlocker quiet(colouring_);
        setDocument(text);
    }
    follow(text);
    // Deleted off the main thread; a mouse gesture first waits for it (viewportEvent).
    lettingGo_ = DocumentBuild::letGo(old);
    if (const auto shown = shown_.of(bridge_.scriptText()))
        putBackJoins(*shown, 0, static_cast<int>(bridge_.scriptText().size()));
    rememberJoins();
    verticalScrollBar()->setValue(scrolled);
    placeCaret(placedAside ? made.placed : placed(selection));
    // A caret out of view has the view scroll to it; the view stays where it was.
    verticalScrollBar()->setValue(scrolled);
    viewport()->setUpdatesEnabled(updating);
    viewport()->update();
    placeRuler();
    ruler_->redraw();
}

void FremoTextEditor::cut() {
    finishTakingText();
    QPlainTextEdit::cut();
}

void FremoTextEditor::paste() {
    finishTakingText();
    QPlainTextEdit::paste();
    ensureCursorVisible();
}

void FremoTextEditor::follow(QTextDocument* text) {
    connect(text, &QTextDocument::contentsChange, this, &FremoTextEditor::documentChange);
    connect(text, &QTextDocument::contentsChanged, this, &FremoTextEditor::documentEdited);
}

// The document tells of each change before it lays anything out again: the bridge follows at once, so the layout
// knows the pieces of the lines it colours.
void FremoTextEditor::documentChange(int from, int removed, int added) {
    if (loading_) return;
    const QString raw = document()->toRawText();
    const SourceBridge::Stretch stretch = bridge_.stretchOf(raw, SourceBridge::Change{from, removed, added});
    const std::vector<SourceBridge::LineEnd> ends =
        ends_.endsOf(*document(), stretch.first, stretch.first + stretch.added - 1);
    scriptEdited_ |= bridge_.replace(raw, stretch, ends);
    ends_.follow(document(), bridge_);
    const int to = from + added;
    changed_ = changed_ ? std::pair(std::min(changed_->first, from), std::max(changed_->second, to))
                        : std::pair(from, to);
}

void FremoTextEditor::documentEdited() {
    if (shaping_) return;
    if (const auto span = std::exchange(changed_, std::nullopt)) {
        keepPiecesShort(span->first, span->second);
        changed_.reset();  // what the pieces' own changes touched is shaped already
    }
    if (!std::exchange(scriptEdited_, false) || replacing_) return;
    rememberJoins();
    ruler_->redraw();
    emit textEdited(bridge_.scriptText());
}

// After an edit, the blocks it touched are pieces of the right length again: a join the edit left inside a grapheme
// cluster (a combining mark typed at a piece's start, a cluster put back by an undo) moves out of it, a piece grown
// longer than a block may be, or holding too much of a long cluster, is cut, a piece shrunk below the shortest joins
// its shorter neighbour in the line.
// Putting joins in or taking them out changes no script text, and the caret and the selection stay on their
// characters.
void FremoTextEditor::keepPiecesShort(int from, int to) {
    {
        const QScopedValueRollback<bool> shaping(shaping_, true);
        QTextDocument* text = document();
        const LinePieces& pieces = bridge_.pieces();
        int lowest = text->findBlock(from).blockNumber();
        int number = text->findBlock(to).blockNumber();
        if (lowest < 0) lowest = 0;
        if (number < 0) number = text->blockCount() - 1;
        // The joins on either side of the blocks touched, and those whose places are read from text the edit changed
        // (line_pieces.hpp): the joins within reach after its end and, where it lies within reach of its line's start,
        // every join from that start.
        const int firstPiece = bridge_.firstPiece(lowest);
        const int edited = bridge_.scriptOffset(from), editEnd = bridge_.scriptOffset(to);
        lowest = std::max(0, lowest - 1);
        if (edited - bridge_.scriptOffset(text->findBlockByNumber(firstPiece).position()) <= pieces.lookBack())
            lowest = std::min(lowest, firstPiece);
        while (bridge_.endsInJoin(number + 1) &&
               bridge_.scriptOffset(bridge_.endPosition(number + 1)) <= editEnd + pieces.lookBack())
            ++number;
        std::vector<int> longClusterJoins;  // where the joins inside long clusters are, in the script
        while (moveJoinsOutOfClusters(lowest, number, longClusterJoins)) {}
        // Joins taken out leave fewer blocks.
        number = std::min(number, bridge_.blockCount() - 1);
        while (number >= lowest) {
            const QTextBlock block = text->findBlockByNumber(number);
            const int length = block.length() - 1;
            // Cut as a part of its line, whose clusters are read as in the whole line: a block longer than a block may
            // be, or one that holds too much of a long cluster.
            const auto [lineStart, lineEnd] = lineOffsets(number);
            const int blockStart = bridge_.scriptOffset(block.position());
            const QStringView line = QStringView(bridge_.scriptText()).mid(lineStart, lineEnd - lineStart);
            const std::vector<int> cuts = pieces.cuts(line, blockStart - lineStart, blockStart + length - lineStart);
            if (!cuts.empty()) {
                for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut)
                    insertJoin(block.position() + *cut - (blockStart - lineStart));
                --number;
                continue;
            }
            // A piece of a long cluster joins no neighbour inside the cluster, unless nothing is left of it.
            const auto joinable = [&](int join) {
                const int at = bridge_.scriptOffset(bridge_.endPosition(join));
                return length == 0 || std::find(longClusterJoins.begin(), longClusterJoins.end(), at) ==
                                          longClusterJoins.end();
            };
            const bool afterJoin = length < pieces.shortest && bridge_.followsJoin(number) && joinable(number - 1);
            const bool beforeJoin = length < pieces.shortest && bridge_.endsInJoin(number) && joinable(number);
            if (!afterJoin && !beforeJoin) {
                --number;
                continue;
            }
            // Joined to the shorter neighbour: the join between them goes, and the joined block is looked at again.
            const int previous = afterJoin ? block.previous().length() : INT_MAX;
            const int next = beforeJoin ? block.next().length() : INT_MAX;
            QTextCursor join(text);
            if (previous <= next) {
                join.setPosition(block.position() - 1);
                --number;
                lowest = std::min(lowest, number);
            } else {
                join.setPosition(block.position() + length);
            }
            join.deleteChar();
        }
    }
    keepCaretOffJoins();
}

// Moves each join from block `first` to block `last` that sits inside a grapheme cluster to the end of that cluster,
// or takes it out when the cluster runs to the end of the next piece. Whether it moved one; when it moved none, the
// script offsets of those of them inside long clusters are in `longClusterJoins`.
bool FremoTextEditor::moveJoinsOutOfClusters(int first, int last, std::vector<int>& longClusterJoins) {
    longClusterJoins.clear();
    for (int number = std::min(last, bridge_.blockCount() - 1); number >= first; --number) {
        if (!bridge_.endsInJoin(number)) continue;
        const int at = bridge_.scriptOffset(bridge_.endPosition(number));
        const LinePieces::Place place = placeOfJoin(number);
        if (place == LinePieces::Place::past) longClusterJoins.push_back(at);
        if (place != LinePieces::Place::inside) continue;
        QTextCursor join(document());
        join.setPosition(bridge_.endPosition(number));
        join.deleteChar();
        // The cluster's end: the next place after the join's where a piece may begin, in the block it joined.
        const auto [start, lineEnd] = lineOffsets(number);
        const int blockEnd = bridge_.scriptOffset(bridge_.endPosition(number)) - start;
        const QStringView line = QStringView(bridge_.scriptText()).mid(start, lineEnd - start);
        const int end = bridge_.pieces().nextBetween(line, at - start + 1, blockEnd);
        if (end < blockEnd) insertJoin(bridge_.documentPosition(start + end));
        return true;
    }
    return false;
}

// What the place of the join that ends the block is in its line: between two grapheme clusters, inside one, or inside
// a long one.
LinePieces::Place FremoTextEditor::placeOfJoin(int block) const {
    const auto [start, end] = lineOffsets(block);
    const int at = bridge_.scriptOffset(bridge_.endPosition(block));
    return bridge_.pieces().placeAt(QStringView(bridge_.scriptText()).mid(start, end - start), at - start);
}

// The script offsets of the start and the end of the line the block is a piece of.
std::pair<int, int> FremoTextEditor::lineOffsets(int block) const {
    const auto [first, last] = bridge_.pieceRun(block);
    return {bridge_.scriptOffset(document()->findBlockByNumber(first).position()),
            bridge_.scriptOffset(bridge_.endPosition(last))};
}

void FremoTextEditor::insertJoin(int position) {
    QTextCursor cursor(document());
    cursor.setPosition(position);
    cursor.beginEditBlock();
    cursor.insertBlock();
    ends_.add(document(), position, SourceBridge::LineEnd::join);
    cursor.endEditBlock();
}

bool FremoTextEditor::atPieceEnd(int position) const {
    const QTextBlock block = document()->findBlock(position);
    return block.isValid() && position == block.position() + block.length() - 1 &&
           bridge_.endsInJoin(block.blockNumber());
}

// Where a key that moves the caret leaves it when it reaches the end of a piece: keys moving back, up or down, and to
// the row's end, each as it leaves a caret at the end of a wrapped row. Every other key, an edit above all, leaves it
// at the next piece's start.
FremoTextEditor::Lean FremoTextEditor::leanOf(QKeyEvent* event) {
    static const std::pair<QKeySequence::StandardKey, Lean> keys[] = {
        {QKeySequence::MoveToPreviousChar, Lean::back},    {QKeySequence::SelectPreviousChar, Lean::back},
        {QKeySequence::MoveToNextLine, Lean::column},      {QKeySequence::SelectNextLine, Lean::column},
        {QKeySequence::MoveToPreviousLine, Lean::column},  {QKeySequence::SelectPreviousLine, Lean::column},
        {QKeySequence::MoveToNextPage, Lean::column},      {QKeySequence::SelectNextPage, Lean::column},
        {QKeySequence::MoveToPreviousPage, Lean::column},  {QKeySequence::SelectPreviousPage, Lean::column},
        {QKeySequence::MoveToEndOfLine, Lean::rowEnd},     {QKeySequence::SelectEndOfLine, Lean::rowEnd}};
    for (const auto& [key, lean] : keys)
        if (event->matches(key)) return lean;
    return Lean::forward;
}

// The caret and the selection's ends rest on the script's characters: never between the two halves of a surrogate
// pair, nor at the end of a piece.
// The text layout's rules for a Thai run give a cursor position inside each surrogate pair in the run (an emoji, a
// flag), where text typed would leave half a character. A key that moves the caret there takes it on to the pair's far
// side, the way it moved; anything else, to the pair's start. (A click never finds such a position: the layout's hit
// test goes to the edges of the pair's glyph.)
// The end of a piece and the start of the next are one place of the script: the caret and the selection's ends are
// kept at the start, where an edit (Delete taking a piece's last character) leaves them. Where a key or the mouse
// moved the caret to the end of a piece, it goes where it goes at the end of a wrapped row of a line in one block, so
// that it stays on the row it was moved to (a piece's last row) where it would stay on that row (`Lean`).
void FremoTextEditor::keepCaretOffJoins() {
    if (placingCaret_ || shaping_) return;
    QTextCursor cursor = textCursor();
    const bool selected = cursor.hasSelection();
    const int position = outOfPair(cursor.position());
    const int anchor = selected ? outOfPair(cursor.anchor()) : position;
    int placed = position;
    if (atPieceEnd(position)) {
        placed = position + 1;
        const QString row = lean_ == Lean::rowEnd ? document()->findBlock(position).text() : QString();
        const bool back = lean_ == Lean::back || lean_ == Lean::column ||
                          (lean_ == Lean::rowEnd && !row.isEmpty() && row.back().isSpace());
        if (back) {
            QTextCursor before(document());
            before.setPosition(position);
            if (before.movePosition(QTextCursor::PreviousCharacter) && !atPieceEnd(before.position()))
                placed = onCharacterBoundary(*document(), before.position());
        }
    }
    const int anchored = !selected ? placed : atPieceEnd(anchor) ? anchor + 1 : anchor;
    if (anchored == cursor.anchor() && placed == cursor.position()) return;
    const int column = cursor.verticalMovementX();
    const QScopedValueRollback<bool> placing(placingCaret_, true);
    cursor.setPosition(anchored);
    cursor.setPosition(placed, QTextCursor::KeepAnchor);
    if (lean_ == Lean::column) cursor.setVerticalMovementX(column);
    setTextCursor(cursor);
}

// Where the caret goes from a position inside a surrogate pair (`keepCaretOffJoins`); any other position stays.
int FremoTextEditor::outOfPair(int position) const {
    if (!splitsPair(*document(), position)) return position;
    if (keyFrom_) return position > *keyFrom_ ? position + 1 : position - 1;
    return position - 1;
}

// The script's name in Fremo's own text: its file's canonical path (the path as given while the file is not on disk),
// or for a script not saved yet, the editor's own name, which no path is.
QString FremoTextEditor::scriptName() const {
    if (scriptPath_.isEmpty()) return ownName_;
    const QFileInfo file(scriptPath_);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

// A selection gives out the script's text (script_mime_data.hpp); a join gives nothing.
QMimeData* FremoTextEditor::createMimeDataFromSelection() const {
    const QTextCursor selection = textCursor();
    const int from = bridge_.scriptOffset(selection.selectionStart());
    const int to = bridge_.scriptOffset(selection.selectionEnd());
    return ScriptMimeData::make(QStringView(bridge_.scriptText()).mid(from, to - from), bridge_.newLineEnd(),
                                scriptName());
}

// Only plain text goes in (script_mime_data.hpp), for a paste, a drop and the primary selection alike: Fremo's own
// text of this script as it was, of another script with the line ends that were its own end as the file's own, other
// text with each line end the file's own. Data that gives no text puts nothing in and takes nothing out.
std::optional<FremoTextEditor::Incoming> FremoTextEditor::incoming(const QMimeData& data) const {
    if (const std::optional<ScriptMimeData::Own> own = ScriptMimeData::own(data)) {
        if (own->text.isEmpty()) return std::nullopt;
        if (own->script == scriptName()) return Incoming{own->text, {}};
        return Incoming{own->text, {.kind = own->ownEnd}};
    }
    QString text = ScriptMimeData::plainText(data);
    if (text.isEmpty()) return std::nullopt;
    return Incoming{std::move(text), {.all = true}};
}

// The paste menu item and a drop ask first; a paste asks for nothing and may be handed data that gives no text.
bool FremoTextEditor::canInsertFromMimeData(const QMimeData* source) const {
    return source && incoming(*source);
}

// Long lines go in in pieces; the caret goes after the text.
void FremoTextEditor::insertFromMimeData(const QMimeData* source) {
    if (!source) return;
    if (const std::optional<Incoming> in = incoming(*source)) insertScript(textCursor(), in->text, in->rewritten);
}

std::pair<int, int> FremoTextEditor::characters(LineSpan lines) const {
    const int length = static_cast<int>(bridge_.documentText().size());
    const int blocks = document()->blockCount();
    const int first = bridge_.blockOfLine(lines.first);
    if (first >= blocks || lines.second <= lines.first) {
        const int start = first >= blocks ? length : document()->findBlockByNumber(first).position();
        return {start, start};
    }
    const int start = document()->findBlockByNumber(first).position();
    const int afterLast = bridge_.blockOfLine(lines.second);
    const int end = afterLast >= blocks ? length : document()->findBlockByNumber(afterLast).position();
    return {std::min(start, end), std::max(start, end)};
}

void FremoTextEditor::paintBackgrounds(const Paint& paint) {
    ++paintCount_;
    const look::Palette colours = look::Palette::current();
    const QColor base = colours.textBackground;
    QList<QTextEdit::ExtraSelection> selections;
    auto add = [&](LineSpan lines, const QColor& colour) {
        auto [start, end] = characters(lines);
        if (end <= start) return;  // lines beyond the text
        // The background covers the lines' rows, not the row that follows their last line end.
        if (document()->findBlock(end).position() == end) --end;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        selection.cursor.setPosition(start);
        selection.cursor.setPosition(end, QTextCursor::KeepAnchor);
        selection.format.setBackground(colour);
        selection.format.setProperty(QTextFormat::FullWidthSelection, true);
        selections.append(selection);
    };
    if (paint.highlight) add(*paint.highlight, over(base, colours.accent, 0.12));
    QList<int> problems(paint.problems.begin(), paint.problems.end());
    std::sort(problems.begin(), problems.end());
    for (int line : problems) add({line, line + 1}, over(base, colours.red, 0.18));
    setExtraSelections(selections);
    if (ruler_->problemLines() != paint.problems) ruler_->setProblemLines(paint.problems);
}

void FremoTextEditor::carryOut(const SourceJump& jump) {
    const std::pair<int, int> range = characters(jump.lines);
    QTimer::singleShot(0, this, [this, jump, range] {
        if (jump.caret) {
            QTextCursor caret(document());
            caret.setPosition(characters({*jump.caret, *jump.caret + 1}).first);
            setTextCursor(caret);
            setFocus(Qt::OtherFocusReason);
        }
        centringAttempts_ = 0;
        centre(range, centringRetries);
    });
}

double FremoTextEditor::centredTop(double top, double height, double visible, double content) {
    const double target = height > visible ? top - 20 : top + height / 2 - visible / 2;
    return std::min(std::max(content - visible, 0.0), std::max(target, 0.0));
}

void FremoTextEditor::centre(std::pair<int, int> range, int attempts) {
    ++centringAttempts_;
    if (viewport()->height() > 0 && viewport()->width() > 0) {
        // The view scrolls by rows of text: the maths runs in pixels over rows of one height.
        const QTextBlock first = document()->findBlock(range.first);
        const QTextBlock last = document()->findBlock(std::max(range.first, range.second - 1));
        const double row = std::max(1, fontMetrics().lineSpacing());
        const double top = first.firstLineNumber() * row;
        const double bottom = (last.firstLineNumber() + std::max(1, last.lineCount())) * row;
        const double content = document()->lineCount() * row;
        const double target = centredTop(top, bottom - top, viewport()->height(), content);
        verticalScrollBar()->setValue(static_cast<int>(target / row + 0.5));
        return;
    }
    if (attempts > 0) QTimer::singleShot(0, this, [this, range, attempts] { centre(range, attempts - 1); });
}

void FremoTextEditor::insert(const SourceInsertion& insertion) {
    inserted_ = insertion.id;
    setFocus(Qt::OtherFocusReason);
    const QTextCursor current = textCursor();
    const int from = bridge_.scriptOffset(current.selectionStart());
    const int to = bridge_.scriptOffset(current.selectionEnd());
    const SnippetPlacement::Plan plan = SnippetPlacement::plan(
        insertion.text.toStdString(), bridge_.scriptText().toStdString(), TextRange{from, to - from});
    QTextCursor edit(document());
    edit.setPosition(bridge_.documentPosition(static_cast<int>(plan.range.location)));
    edit.setPosition(bridge_.documentPosition(static_cast<int>(plan.range.location + plan.range.length)),
                     QTextCursor::KeepAnchor);
    // Through the document like typing: the change leaves as textEdited and is saved and checked as such.
    setTextCursor(insertScript(edit, QString::fromStdString(plan.text), {.all = true}));
    QTimer::singleShot(0, this, [this] { emit inserted(); });
}

bool FremoTextEditor::event(QEvent* event) {
    if (build_ && actsOnText(event->type())) finishTakingText();
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            event->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

bool FremoTextEditor::viewportEvent(QEvent* event) {
    if (build_ && actsOnText(event->type())) finishTakingText();
    // The text control may still hold a cursor of the document shown before, which a mouse gesture would use.
    if (isMouseEvent(event->type())) lettingGo_.finish();
    // A click or a drag stays on the row it points at.
    const QScopedValueRollback<Lean> lean(lean_, isMouseEvent(event->type()) ? Lean::back : lean_);
    // The pieces of long lines about to be drawn keep their glyphs, for this drawing and the next.
    if (event->type() == QEvent::Paint) {
        const int bottom = static_cast<QPaintEvent*>(event)->rect().bottom();
        for (QTextBlock block = firstVisibleBlock(); block.isValid(); block = block.next()) {
            colouring_->keepGlyphs(block);
            if (blockBoundingGeometry(block).translated(contentOffset()).bottom() >= bottom) break;
        }
    }
    return QPlainTextEdit::viewportEvent(event);
}

// The text control selects by words and by lines within a block. In a line shown as pieces, what it selected is put
// right once it has done: the word under the mouse is the line's word, the line is the whole script line with its end,
// and a drag after either extends the first selection by the line's words or by whole lines, as the control does in a
// line in one block. Elsewhere the control's own selection stands.
void FremoTextEditor::mouseDoubleClickEvent(QMouseEvent* event) {
    const QTextCursor hit = cursorForPosition(event->position().toPoint());
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton) return;
    clickedTwice_ = std::pair(event->position().toPoint(), QDeadlineTimer(QApplication::doubleClickInterval()));
    const int block = hit.blockNumber();
    // The control selects a word where the caret's row holds text.
    const QTextLine row = hit.block().layout()->lineForTextPosition(hit.positionInBlock());
    if (inPieces(block) && row.isValid() && row.textLength() > 0) {
        const auto [start, end] = lineOffsets(block);
        const QStringView line = QStringView(bridge_.scriptText()).mid(start, end - start);
        const auto [from, to] = WordSteps::wordAt(line, bridge_.scriptOffset(hit.position()) - start);
        selectScript(start + from, start + to);
    }
    const QTextCursor selected = textCursor();
    gesture_ = Gesture{false, bridge_.scriptOffset(selected.anchor()), bridge_.scriptOffset(selected.position())};
}

void FremoTextEditor::mousePressEvent(QMouseEvent* event) {
    const bool third = event->button() == Qt::LeftButton && clickedTwice_ && !clickedTwice_->second.hasExpired() &&
                       (event->position().toPoint() - clickedTwice_->first).manhattanLength() <
                           QApplication::startDragDistance();
    clickedTwice_.reset();
    gesture_.reset();
    // The line of the caret, at the end of what the double click selected, as the control takes it.
    const int block = textCursor().blockNumber();
    if (third && inPieces(block)) {
        // A word across a join may end on a row out of view, and selecting it scrolled the view: the control then
        // takes the same place of the screen for another place of the text and the press for a first click, which
        // inside the selection waits for a drag and leaves the caret where the button is let go. It gets the press
        // without the selection; the line is selected here.
        QTextCursor caret = textCursor();
        caret.clearSelection();
        setTextCursor(caret);
    }
    QPlainTextEdit::mousePressEvent(event);
    if (!third) return;
    // Elsewhere the control selected the caret's block and its end.
    if (inPieces(block)) {
        const auto [first, last] = bridge_.pieceRun(block);
        const int end = bridge_.endPosition(last);
        selectScript(bridge_.scriptOffset(document()->findBlockByNumber(first).position()),
                     bridge_.scriptOffset(last + 1 < bridge_.blockCount() ? end + 1 : end));
    }
    const QTextCursor selected = textCursor();
    gesture_ = Gesture{true, bridge_.scriptOffset(selected.anchor()), bridge_.scriptOffset(selected.position())};
}

void FremoTextEditor::mouseMoveEvent(QMouseEvent* event) {
    const QTextCursor before = textCursor();
    // What the mouse is over, found before the control, extending its selection, may scroll the view.
    const QTextCursor hit = cursorForPosition(event->position().toPoint());
    QPlainTextEdit::mouseMoveEvent(event);
    if (!gesture_ || !(event->buttons() & Qt::LeftButton)) return;
    const int anchor = document()->findBlock(bridge_.documentPosition(gesture_->anchor)).blockNumber();
    const int position = document()->findBlock(bridge_.documentPosition(gesture_->position)).blockNumber();
    if (!inPieces(hit.blockNumber()) && !inPieces(anchor) && !inPieces(position)) return;
    if (const auto selection = extended(*gesture_, hit, event->position().x())) {
        selectScript(selection->first, selection->second);
    } else if (textCursor() != before) {
        setTextCursor(before);
    }
}

void FremoTextEditor::mouseReleaseEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) gesture_.reset();
}

// Where a drag to a place of the text, the mouse at `x` over it, extends a gesture's selection (anchor and position, in
// script offsets), as the text control extends it in a line in one block; none where it leaves the selection as it is.
std::optional<std::pair<int, int>> FremoTextEditor::extended(const Gesture& gesture, const QTextCursor& hit,
                                                             qreal x) const {
    const int at = bridge_.scriptOffset(hit.position());
    const int start = std::min(gesture.anchor, gesture.position);
    const int end = std::max(gesture.anchor, gesture.position);
    // Inside the first selection, that selection.
    if (at >= start && at <= end) return std::pair(gesture.anchor, gesture.position);
    if (gesture.byLines) {
        const auto [first, last] = bridge_.pieceRun(hit.blockNumber());
        if (at < gesture.position)
            return std::pair(end, bridge_.scriptOffset(document()->findBlockByNumber(first).position()));
        const int lineEnd = bridge_.endPosition(last);
        return std::pair(start, bridge_.scriptOffset(last + 1 < bridge_.blockCount() ? lineEnd + 1 : lineEnd));
    }
    if (start == end) return std::nullopt;
    // By words: to the start or the end of the word the point is over, whichever is nearer, where the word is on one
    // row and the point over it.
    const auto [lineStart, lineEnd] = lineOffsets(hit.blockNumber());
    const QStringView line = QStringView(bridge_.scriptText()).mid(lineStart, lineEnd - lineStart);
    const std::optional<int> wordStart = WordSteps::startOfWord(line, at - lineStart);
    if (!wordStart) return std::nullopt;
    const std::optional<int> wordEnd = WordSteps::endOfWord(line, *wordStart);
    if (!wordEnd || *wordEnd == *wordStart) return std::nullopt;
    const auto placed = [this](int offset) {
        QTextCursor cursor(document());
        cursor.setPosition(bridge_.documentPosition(offset));
        return cursor;
    };
    const QTextCursor from = placed(lineStart + *wordStart);
    const QTextCursor to = placed(lineStart + *wordEnd);
    const auto rowOf = [](const QTextCursor& cursor) {
        return std::pair(cursor.blockNumber(),
                         cursor.block().layout()->lineForTextPosition(cursor.positionInBlock()).lineNumber());
    };
    if (rowOf(from) != rowOf(to)) return std::nullopt;
    const qreal fromX = cursorRect(from).x(), toX = cursorRect(to).x();
    if (x < fromX || x > toX) return std::nullopt;
    return std::pair(at < gesture.position ? end : start, lineStart + (x - fromX < toX - x ? *wordStart : *wordEnd));
}

bool FremoTextEditor::inPieces(int block) const { return bridge_.followsJoin(block) || bridge_.endsInJoin(block); }

// Selects the script from one offset to another, and offers the selection as the primary selection, as the text
// control does for a selection made with the mouse.
void FremoTextEditor::selectScript(int anchor, int position) {
    QTextCursor cursor(document());
    cursor.setPosition(bridge_.documentPosition(anchor));
    cursor.setPosition(bridge_.documentPosition(position), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection() && cursor.hasSelection())
        clipboard->setMimeData(createMimeDataFromSelection(), QClipboard::Selection);
}

void FremoTextEditor::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Undo)) {
        emit historyStep(true);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Redo)) {
        emit historyStep(false);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        // A line break with Shift is a line break: the script's line end, as without.
        textCursor().insertBlock();
        event->accept();
        ensureCursorVisible();
        return;
    }
    // A move that ends inside a surrogate pair goes on the way it went.
    const QScopedValueRollback<std::optional<int>> from(keyFrom_, textCursor().position());
    if (deletesWholeCharacter(event) || deletesToLineEnd(event) || editsAcrossJoins(event)) {
        event->accept();
        ensureCursorVisible();
        return;
    }
    const QScopedValueRollback<Lean> lean(lean_, leanOf(event));
    QPlainTextEdit::keyPressEvent(event);
}

// Delete takes out the character after the caret, as far as the text cursor's next position; where that lies inside
// a surrogate pair (in a Thai run), the whole pair, so that no half of it is left. Whether the key was taken.
bool FremoTextEditor::deletesWholeCharacter(QKeyEvent* event) {
    if (!event->matches(QKeySequence::Delete) || textCursor().hasSelection()) return false;
    QTextCursor next = textCursor();
    if (const std::optional<int> inLine = clusterStepInLine(next.position(), true)) {
        next.setPosition(splitsPair(*document(), *inLine) ? *inLine + 1 : *inLine, QTextCursor::KeepAnchor);
    } else {
        if (!next.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor) ||
            !splitsPair(*document(), next.position()))
            return false;
        next.setPosition(next.position() + 1, QTextCursor::KeepAnchor);
    }
    next.removeSelectedText();
    return true;
}

// Where a move by one grapheme cluster from a position goes in a piece that begins with characters of no script of
// their own (marks, white space, digits, emoji), while it moves among them. The text layout gives such characters the
// script of the letter before them in the line, or at the line's start of the first letter after them, however far
// that lies, which the piece laid out alone need not hold: after a Thai letter every mark of another script, every
// joiner and every half of an emoji is a cluster of its own in the whole line, while the piece takes the marks it
// begins with for one and a chain of emoji joined by joiners for one. There the clusters are read as the text layout
// reads them in the whole line, from the nearest letter before the piece that gives its script (at most a block's
// length back: past that, from there, with the letter that decides their script put before what is read) to well past
// the place, where a cluster too long to end there may be cut anyway (line_pieces.hpp). None where the piece's own
// layout moves the caret as the whole line's does.
std::optional<int> FremoTextEditor::clusterStepInLine(int position, bool forward) const {
    QTextBlock block = document()->findBlock(position);
    // A move back from a piece's start goes through the piece before.
    if (!forward && position == block.position() && bridge_.followsJoin(block.blockNumber())) block = block.previous();
    if (!inPieces(block.blockNumber())) return std::nullopt;
    const QString piece = block.text();
    const int column = std::min(position - block.position(), static_cast<int>(piece.size()));
    if (forward ? column >= piece.size() : column <= 0) return std::nullopt;
    // The piece's leading characters of no script, as far as the move reads them: from the caret's character on
    // forward, from the character before that back.
    const int reach = forward ? column : column - 2;
    for (qsizetype at = 0; at <= reach && at < piece.size();) {
        const char32_t c = codePointAt(piece, at);
        if (givesScript(c)) return std::nullopt;
        at += QChar::requiresSurrogates(c) ? 2 : 1;
    }
    // A line's first piece reads its leading characters as the whole line does where it holds their letter.
    const std::optional<LineDirection::ScriptLetter> letter = LineDirection::scriptLetter(block, bridge_);
    if (!bridge_.followsJoin(block.blockNumber()) && (!letter || letter->inBlock)) return std::nullopt;
    const auto [lineStart, lineEnd] = lineOffsets(block.blockNumber());
    const QStringView line = QStringView(bridge_.scriptText()).mid(lineStart, lineEnd - lineStart);
    const LinePieces& pieces = bridge_.pieces();
    const int from = bridge_.scriptOffset(position) - lineStart;
    int begin = bridge_.scriptOffset(block.position()) - lineStart;
    const int farthest = std::max(0, begin - pieces.longest);
    while (begin > farthest) {
        begin = static_cast<int>(codePointBefore(line, begin));
        if (givesScript(codePointAt(line, begin))) break;
    }
    const int end = std::min(static_cast<int>(line.size()), from + 2 * pieces.cluster + 2);
    // The letter that decides goes before what is read where what is read does not hold it: past a block's length
    // back, or at the line's start, when the line's first letter comes later.
    const auto holdsFirstLetter = [&] {
        for (int at = begin; at < end; at += QChar::requiresSurrogates(codePointAt(line, at)) ? 2 : 1)
            if (hasScript(codePointAt(line, at))) return true;
        return false;
    };
    QString read;
    if (letter && (begin > 0 ? !givesScript(codePointAt(line, begin)) : !holdsFirstLetter()))
        read = QString::fromUcs4(&letter->letter, 1);
    const auto put = static_cast<int>(read.size());
    read += line.mid(begin, end - begin);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, read);
    clusters.setPosition(from - begin + put);
    const qsizetype to = forward ? clusters.toNextBoundary() : clusters.toPreviousBoundary();
    if (to < 0) return std::nullopt;
    return bridge_.documentPosition(lineStart + begin + std::max(0, static_cast<int>(to) - put));
}

// In a line shown as pieces, keys act on the line as one block would: Backspace at a piece's start deletes the
// previous piece's last character, the moves by characters and words go the way the line's direction takes them (in a
// right-to-left line, Right moves back through the text, whatever the piece's own letters), the word moves and deletes
// go by the line's words. Whether the key was taken.
bool FremoTextEditor::editsAcrossJoins(QKeyEvent* event) {
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const int number = block.blockNumber();
    if (!bridge_.followsJoin(number) && !bridge_.endsInJoin(number)) return false;
    const int position = cursor.position();
    const bool pieceStart = cursor.positionInBlock() == 0 && bridge_.followsJoin(number);
    if (!cursor.hasSelection() && pieceStart && event->key() == Qt::Key_Backspace &&
        !(event->modifiers() & ~Qt::ShiftModifier)) {
        QTextCursor before(document());
        before.setPosition(position - 1);
        before.deletePreviousChar();
        return true;
    }
    struct CharacterKey {
        QKeySequence::StandardKey key;
        bool next;
        bool select;
    };
    static const CharacterKey characterKeys[] = {
        {QKeySequence::MoveToNextChar, true, false},
        {QKeySequence::MoveToPreviousChar, false, false},
        {QKeySequence::SelectNextChar, true, true},
        {QKeySequence::SelectPreviousChar, false, true},
    };
    for (const CharacterKey& character : characterKeys) {
        if (!event->matches(character.key)) continue;
        const bool forward = character.next != rightToLeft(number);
        // A move back that reaches the end of the piece before goes on over its last character, as over a join.
        const QScopedValueRollback<Lean> lean(lean_, forward ? Lean::forward : Lean::back);
        const std::optional<int> inLine =
            character.select || !cursor.hasSelection() ? clusterStepInLine(position, forward) : std::nullopt;
        if (inLine)
            cursor.setPosition(*inLine, character.select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        else
            cursor.movePosition(forward ? QTextCursor::NextCharacter : QTextCursor::PreviousCharacter,
                                character.select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        return true;
    }
    struct WordKey {
        QKeySequence::StandardKey key;
        bool forward;
        bool select;
        bool remove;
    };
    static const WordKey wordKeys[] = {
        {QKeySequence::MoveToNextWord, true, false, false},     {QKeySequence::MoveToPreviousWord, false, false, false},
        {QKeySequence::SelectNextWord, true, true, false},      {QKeySequence::SelectPreviousWord, false, true, false},
        {QKeySequence::DeleteEndOfWord, true, false, true},     {QKeySequence::DeleteStartOfWord, false, false, true},
    };
    for (const WordKey& word : wordKeys) {
        if (!event->matches(word.key)) continue;
        // A selection is deleted whole; at the line's ends a word move goes on to the next or previous line.
        if (word.remove && cursor.hasSelection()) return false;
        const bool forward = word.remove ? word.forward : word.forward != rightToLeft(number);
        const auto [lineStart, lineEnd] = lineOffsets(number);
        const int offset = bridge_.scriptOffset(position);
        if (offset == (forward ? lineEnd : lineStart)) {
            if (word.remove) return false;
            cursor.movePosition(forward ? QTextCursor::NextWord : QTextCursor::PreviousWord,
                                word.select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
            setTextCursor(cursor);
            return true;
        }
        const int target = bridge_.documentPosition(wordStep(position, forward));
        if (word.remove) {
            QTextCursor range(document());
            range.setPosition(position);
            range.setPosition(target, QTextCursor::KeepAnchor);
            range.removeSelectedText();
            return true;
        }
        cursor.setPosition(target, word.select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(cursor);
        return true;
    }
    return false;
}

// Deleting to the end of the line deletes from the caret, or from a selection's anchor, to the end of the caret's line
// (its last piece), in a line of either direction. (The text control, one character before a block's end, takes the
// character a move to the right reaches: in a right-to-left line the one before the caret.) Whether the key was
// taken.
bool FremoTextEditor::deletesToLineEnd(QKeyEvent* event) {
    if (!event->matches(QKeySequence::DeleteEndOfLine)) return false;
    QTextCursor cursor = textCursor();
    cursor.setPosition(bridge_.endPosition(bridge_.lastPiece(cursor.blockNumber())), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    setTextCursor(cursor);
    return true;
}

// Whether the caret moves through the block's line from right to left, as the text cursor takes a line in one block:
// by the document's direction where it has one, else by the line's first letter of a strong direction.
bool FremoTextEditor::rightToLeft(int block) const {
    const Qt::LayoutDirection given = document()->defaultTextOption().textDirection();
    if (given != Qt::LayoutDirectionAuto) return given == Qt::RightToLeft;
    return LineDirection::of(document()->findBlockByNumber(block), bridge_, LineDirection::Reading::cursor) ==
           Qt::RightToLeft;
}

// The script offset a word move from a place in a line shown as pieces reaches, as the text layout of the whole line
// as one block would move it (word_steps.hpp).
int FremoTextEditor::wordStep(int position, bool forward) const {
    const auto [lineStart, lineEnd] = lineOffsets(document()->findBlock(position).blockNumber());
    const QStringView line = QStringView(bridge_.scriptText()).mid(lineStart, lineEnd - lineStart);
    return lineStart + WordSteps::step(line, bridge_.scriptOffset(position) - lineStart, forward);
}

void FremoTextEditor::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    placeRuler();
}

long long FremoTextEditor::laidOutCharacters() const { return colouring_->laidOutCharacters(); }

void FremoTextEditor::placeRuler() {
    const int thickness = ruler_->thickness();
    if (viewportMargins().left() != thickness) setViewportMargins(thickness, 0, 0, 0);
    const QRect area = contentsRect();
    ruler_->setGeometry(area.left(), area.top(), thickness, area.height());
}

}  // namespace fremo::app
