#include "tests/app/window/source/script_model.hpp"

#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>

#include "core/editing/snippet_placement.hpp"
#include "tests/app/window/source/every_shortest_edit.hpp"

namespace fremo::app {

ScriptModel::Lines ScriptModel::read(QStringView text) {
    Lines lines{Line{}};
    for (qsizetype i = 0; i < text.size(); ++i) {
        End end = End::none;
        switch (text[i].unicode()) {
        case u'\n': end = End::lineFeed; break;
        case u'\r':
            end = i + 1 < text.size() && text[i + 1] == u'\n' ? End::pair : End::carriageReturn;
            if (end == End::pair) ++i;
            break;
        case 0x2029: end = End::paragraph; break;
        case 0xFDD0: end = End::frameStart; break;
        case 0xFDD1: end = End::frameEnd; break;
        default: lines.back().text.append(text[i]); continue;
        }
        lines.back().end = end;
        lines.push_back({});
    }
    return lines;
}

QString ScriptModel::endText(End end) {
    switch (end) {
    case End::none: return {};
    case End::lineFeed: return QStringLiteral("\n");
    case End::pair: return QStringLiteral("\r\n");
    case End::carriageReturn: return QStringLiteral("\r");
    case End::paragraph: return QString(QChar(0x2029));
    case End::frameStart: return QString(QChar(0xFDD0));
    case End::frameEnd: return QString(QChar(0xFDD1));
    }
    return {};
}

ScriptModel::End ScriptModel::ownEnd(const Lines& lines) {
    int feeds = 0, pairs = 0, returns = 0;
    for (const Line& line : lines) {
        feeds += line.end == End::lineFeed;
        pairs += line.end == End::pair;
        returns += line.end == End::carriageReturn;
    }
    if (feeds >= pairs && feeds >= returns) return End::lineFeed;
    return pairs >= returns ? End::pair : End::carriageReturn;
}

QString ScriptModel::withLineFeeds(QStringView text) {
    QString out;
    for (const Line& line : read(text)) out += line.text + (line.end == End::none ? QString() : QStringLiteral("\n"));
    return out;
}

void ScriptModel::load(const QString& text) {
    lines_ = read(text);
    index();
    take(0, 0);
    undo_.clear();
    redo_.clear();
}

void ScriptModel::index() {
    text_.clear();
    starts_.clear();
    for (const Line& line : lines_) {
        starts_.push_back(static_cast<int>(text_.size()));
        text_ += line.text + endText(line.end);
    }
}

int ScriptModel::lineAt(int offset) const {
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
}

void ScriptModel::take(int anchor, int caret) {
    anchor_ = anchor;
    caret_ = caret;
    anchorKnown_ = caretKnown_ = true;
    replaced_.reset();
}

bool ScriptModel::shortestEditTakes(int from, int to) const {
    return replaced_ && someShortestEditTakes(replaced_->text, text_, from, to);
}

// A place inside a line end is the end of its line.
int ScriptModel::place(int offset) const {
    offset = std::clamp(offset, 0, static_cast<int>(text_.size()));
    return std::min(offset, lineEnd(lineAt(offset)));
}

void ScriptModel::select(int anchor, int caret) { take(place(anchor), place(caret)); }

void ScriptModel::splice(int from, int to, Lines put) {
    const int first = lineAt(from), last = lineAt(to);
    const Line& lastLine = lines_[static_cast<std::size_t>(last)];
    put.front().text.prepend(lines_[static_cast<std::size_t>(first)].text.left(from - lineStart(first)));
    put.back().text.append(lastLine.text.mid(to - lineStart(last)));
    put.back().end = lastLine.end;
    lines_.erase(lines_.begin() + first, lines_.begin() + last + 1);
    lines_.insert(lines_.begin() + first, put.begin(), put.end());
    index();
}

void ScriptModel::remember(const QString& before) {
    if (before == text_) return;
    undo_.push_back(before);
    redo_.clear();
}

void ScriptModel::edit(int from, int to, Lines put) {
    const QString before = text_;
    int length = 0;
    for (const Line& line : put) length += static_cast<int>(line.text.size() + endText(line.end).size());
    splice(from, to, std::move(put));
    take(from + length, from + length);
    remember(before);
}

ScriptModel::Lines ScriptModel::ownEnds(Lines lines) const {
    const End own = ownEnd();
    for (Line& line : lines)
        if (line.end != End::none) line.end = own;
    return lines;
}

void ScriptModel::putText(const QString& text) { edit(selectionStart(), selectionEnd(), ownEnds(read(text))); }

void ScriptModel::type(QStringView text) { putText(text.toString()); }

void ScriptModel::lineBreak() { edit(selectionStart(), selectionEnd(), {Line{{}, ownEnd()}, Line{}}); }

void ScriptModel::moveTo(int position, bool selecting) {
    caret_ = position;
    if (!selecting) anchor_ = position;
}

// Where a key that moves by grapheme clusters or words takes the caret: within its line to the next cluster boundary
// or word as the text layout of the whole line moves, over the line end whole at the line's start or end.
int ScriptModel::stepFrom(int position, bool forward, QTextLayout::CursorMode mode) const {
    const int line = lineAt(position);
    const int column = position - lineStart(line);
    if (forward && column == lineLength(line))
        return line + 1 < static_cast<int>(lines_.size()) ? lineStart(line + 1) : position;
    if (!forward && column == 0) return line > 0 ? lineEnd(line - 1) : position;
    const QString& text = lines_[static_cast<std::size_t>(line)].text;
    if (mode == QTextLayout::SkipCharacters) {
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
        clusters.setPosition(column);
        return lineStart(line) + static_cast<int>(forward ? clusters.toNextBoundary() : clusters.toPreviousBoundary());
    }
    const QTextLayout layout(text);
    return lineStart(line) +
           (forward ? layout.nextCursorPosition(column, mode) : layout.previousCursorPosition(column, mode));
}

// The selection when there is one, else from the caret to the place a key's move takes it.
void ScriptModel::deleteTo(int target) {
    if (anchor_ != caret_) return edit(selectionStart(), selectionEnd(), {Line{}});
    edit(std::min(caret_, target), std::max(caret_, target), {Line{}});
}

// One code point: a surrogate pair whole, a cluster's marks one at a time; at a line's start its line end.
void ScriptModel::backspace() {
    int from = caret_ - 1;
    if (caret_ == lineStart(lineAt(caret_))) from = stepFrom(caret_, false, QTextLayout::SkipCharacters);
    else if (from > 0 && text_[from].isLowSurrogate() && text_[from - 1].isHighSurrogate()) --from;
    deleteTo(from);
}

void ScriptModel::deleteForward() { deleteTo(stepFrom(caret_, true, QTextLayout::SkipCharacters)); }

void ScriptModel::deleteWordBack() { deleteTo(stepFrom(caret_, false, QTextLayout::SkipWords)); }

void ScriptModel::deleteWordForward() { deleteTo(stepFrom(caret_, true, QTextLayout::SkipWords)); }

// The caret goes to the end of its line, the anchor staying, and what lies between them goes.
void ScriptModel::deleteToLineEnd() {
    const int end = lineEnd(lineAt(caret_));
    const int from = std::min(anchor_, end), to = std::max(anchor_, end);
    edit(from, to, {Line{}});
}

// Without Shift a selection is left at its start or its end.
void ScriptModel::left(bool selecting) {
    if (!selecting && anchor_ != caret_) return moveTo(selectionStart(), false);
    moveTo(stepFrom(caret_, false, QTextLayout::SkipCharacters), selecting);
}

void ScriptModel::right(bool selecting) {
    if (!selecting && anchor_ != caret_) return moveTo(selectionEnd(), false);
    moveTo(stepFrom(caret_, true, QTextLayout::SkipCharacters), selecting);
}

void ScriptModel::wordLeft(bool selecting) {
    moveTo(stepFrom(caret_, false, QTextLayout::SkipWords), selecting);
}

void ScriptModel::wordRight(bool selecting) {
    moveTo(stepFrom(caret_, true, QTextLayout::SkipWords), selecting);
}

// The caret's row: the one it is inside of, or that starts at it (the place where one row ends and the next starts
// is on the next); at the line's end, the last.
std::size_t ScriptModel::rowOf(const std::vector<Row>& rows, int column) {
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (rows[row].end > column) return row;
    return rows.empty() ? 0 : rows.size() - 1;
}

void ScriptModel::rowEnd(const std::vector<Row>& rows, bool selecting) {
    const int line = lineAt(caret_);
    if (rows.empty() || lineLength(line) == 0) return moveTo(lineEnd(line), selecting);
    const std::size_t row = rowOf(rows, caret_ - lineStart(line));
    int end = lineStart(line) + rows[row].end;
    if (row + 1 < rows.size() && rows[row].end > rows[row].start && text_[end - 1].isSpace()) --end;
    moveTo(end, selecting);
}

void ScriptModel::rowStart(const std::vector<Row>& rows, bool selecting) {
    const int line = lineAt(caret_);
    if (rows.empty()) return moveTo(lineStart(line), selecting);
    moveTo(lineStart(line) + rows[rowOf(rows, caret_ - lineStart(line))].start, selecting);
}

void ScriptModel::copy() {
    if (anchor_ == caret_) return;
    const QString selected = text_.mid(selectionStart(), selectionEnd() - selectionStart());
    clipboard = Clipboard{withLineFeeds(selected), selected, script_, ownEnd()};
}

void ScriptModel::cut() {
    if (anchor_ == caret_) return;
    copy();
    edit(selectionStart(), selectionEnd(), {Line{}});
}

void ScriptModel::paste() {
    if (clipboard.script) {
        Lines lines = read(*clipboard.script);
        if (clipboard.source != script_) {
            const End own = ownEnd();
            for (Line& line : lines)
                if (line.end == clipboard.sourceEnd) line.end = own;
        }
        edit(selectionStart(), selectionEnd(), std::move(lines));
    } else if (clipboard.plain && !clipboard.plain->isEmpty()) {
        putText(*clipboard.plain);
    }
}

void ScriptModel::drop(int at) {
    at = place(at);
    const QString before = text_;
    const int from = selectionStart(), to = selectionEnd();
    const QString moved = text_.mid(from, to - from);
    splice(from, to, {Line{}});
    const int into = at <= from ? at : at - (to - from);
    splice(into, into, read(moved));
    take(into + static_cast<int>(moved.size()), into + static_cast<int>(moved.size()));
    remember(before);
}

void ScriptModel::insertSnippet(const QString& snippet) {
    const SnippetPlacement::Plan plan =
        SnippetPlacement::plan(snippet.toStdString(), text_.toStdString(),
                               TextRange{selectionStart(), selectionEnd() - selectionStart()});
    const int from = static_cast<int>(plan.range.location);
    edit(from, from + static_cast<int>(plan.range.length), ownEnds(read(QString::fromStdString(plan.text))));
}

// Where a place of the text before the changes is after them, when the changes leave no doubt: not inside a change,
// nor beside one among characters like those it took out or put in, which it could as well have taken from or put on
// the place's other side, nor between a carriage return and a line feed that ends of their own left side by side (to
// the text alone they are one line end).
std::optional<int> ScriptModel::placeAfter(int place, QStringView before, const std::vector<Change>& changes) {
    if (place > 0 && place < before.size() && before[place - 1] == u'\r' && before[place] == u'\n') return std::nullopt;
    int shift = 0;
    for (const Change& change : changes) {
        QStringView removed = before.mid(change.from, change.to - change.from);
        QStringView put(change.text);
        qsizetype head = 0, tail = 0;
        while (head < removed.size() && head < put.size() && removed[head] == put[head]) ++head;
        while (tail < removed.size() - head && tail < put.size() - head &&
               removed[removed.size() - 1 - tail] == put[put.size() - 1 - tail])
            ++tail;
        removed = removed.mid(head, removed.size() - head - tail);
        put = put.mid(head, put.size() - head - tail);
        if (removed.isEmpty() && put.isEmpty()) continue;
        const auto alike = [&](QChar c) { return removed.contains(c) || put.contains(c); };
        qsizetype low = change.from + head, high = change.to - tail;
        while (low > 0 && alike(before[low - 1])) --low;
        while (high < before.size() && alike(before[high])) ++high;
        if (place < low) return place + shift;
        if (place <= high) return std::nullopt;
        shift += static_cast<int>(put.size() - removed.size());
    }
    return place + shift;
}

// The lines change only over the stretch of text that differs, widened so that it splits no carriage return and line
// feed pair, in the text before or after.
void ScriptModel::replaceText(const QString& text, const std::vector<Change>& changes) {
    const QString before = text_;
    const qsizetype shorter = std::min(before.size(), text.size());
    qsizetype head = 0, tail = 0;
    while (head < shorter && before[head] == text[head]) ++head;
    while (tail < shorter - head && before[before.size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
    const std::vector<Change> changed =
        changes.empty() ? std::vector<Change>{{static_cast<int>(head), static_cast<int>(before.size() - tail),
                                               text.mid(head, text.size() - tail - head)}}
                        : changes;
    const auto splits = [](const QString& in, qsizetype at) {
        return at > 0 && at < in.size() && in[at - 1] == u'\r' && in[at] == u'\n';
    };
    if (splits(before, head) || splits(text, head)) --head;
    if (splits(before, before.size() - tail) || splits(text, text.size() - tail)) --tail;
    splice(static_cast<int>(head), static_cast<int>(before.size() - tail),
           read(text.mid(head, text.size() - tail - head)));
    Q_ASSERT(text_ == text);
    replaced_ = Replaced{before, anchor_, caret_};
    const std::optional<int> anchor = placeAfter(anchor_, before, changed);
    const std::optional<int> caret = placeAfter(caret_, before, changed);
    anchor_ = anchor.value_or(0);
    caret_ = caret.value_or(0);
    anchorKnown_ = anchor.has_value();
    caretKnown_ = caret.has_value();
}

void ScriptModel::changeOutside(const std::vector<Change>& changes) {
    const QString before = text_;
    QString text = before;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        text.replace(change->from, change->to - change->from, change->text);
    replaceText(text, changes);
    remember(before);
}

void ScriptModel::undo() { stepThrough(undo_, redo_); }

void ScriptModel::redo() { stepThrough(redo_, undo_); }

// The text last put on one history takes the text's place, which goes on the other.
void ScriptModel::stepThrough(std::vector<QString>& from, std::vector<QString>& to) {
    if (from.empty()) return;
    to.push_back(text_);
    const QString text = from.back();
    from.pop_back();
    replaceText(text, {});
}

}  // namespace fremo::app
