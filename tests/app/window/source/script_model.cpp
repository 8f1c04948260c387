#include "tests/app/window/source/script_model.hpp"

#include <QTextLine>

#include <memory>

#include "core/editing/snippet_placement.hpp"
#include "tests/app/window/source/every_shortest_edit.hpp"

namespace fremo::app {

namespace {

using With = ShortestEditPlaces::With;

// Whether a place splits a surrogate pair.
bool splitsPair(QStringView text, int at) {
    return at > 0 && at < text.size() && text[at - 1].isHighSurrogate() && text[at].isLowSurrogate();
}

// A regional indicator (the half of a flag) as a surrogate pair at `at`.
bool isIndicator(QStringView text, qsizetype at) {
    return at >= 0 && at + 1 < text.size() && text[at].unicode() == 0xD83C && text[at + 1].unicode() >= 0xDDE6 &&
           text[at + 1].unicode() <= 0xDDFF;
}

// The signs the text layout ends a word at, as it reads words: the ASCII punctuation and symbols but the underscore.
bool isSign(QChar c) { return QStringView(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\").contains(c); }

// A line laid out in rows as a display shows it: each piece from its start at the display's width, in the line's
// direction. A display that never cuts lines lays the line out whole.
class LaidOutLine {
public:
    LaidOutLine(const QString& line, const std::vector<int>& joins, const ScriptModel::Display& display) {
        QTextOption option = display.option;
        option.setTextDirection(ScriptModel::rightToLeft(line) ? Qt::RightToLeft : Qt::LeftToRight);
        std::vector<int> bounds{0};
        for (const int join : joins)
            if (join > bounds.back() && join < line.size()) bounds.push_back(join);
        bounds.push_back(static_cast<int>(line.size()));
        for (std::size_t piece = 0; piece + 1 < bounds.size(); ++piece) {
            const int start = bounds[piece], end = bounds[piece + 1];
            auto layout = std::make_unique<QTextLayout>(line.mid(start, end - start), display.font);
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
                row.setLineWidth(display.width);
                rows_.push_back({start + row.textStart(), start + row.textStart() + row.textLength(), piece,
                                 row.lineNumber()});
            }
            layout->endLayout();
            pieces_.push_back({start, std::move(layout)});
        }
    }

    std::vector<ScriptModel::Row> rows() const {
        std::vector<ScriptModel::Row> out;
        for (const LaidRow& row : rows_) out.push_back({row.start, row.end});
        return out;
    }

    // The row a place is on: the one it is inside of, or that starts at it (so a place where one row ends and the
    // next starts, a join among them, is on the next); at the line's end, the last.
    std::size_t rowOf(int column) const {
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (rows_[row].end > column) return row;
        return rows_.size() - 1;
    }

    // Where a place is drawn on a row, from the start of the row's box.
    qreal x(int column, std::size_t row) const {
        const LaidRow& laid = rows_[row];
        const Piece& piece = pieces_[laid.piece];
        return piece.layout->lineAt(laid.number).cursorToX(column - piece.start);
    }

private:
    struct LaidRow {
        int start = 0;
        int end = 0;
        std::size_t piece = 0;
        int number = 0;  // in its piece
    };
    struct Piece {
        int start = 0;
        std::unique_ptr<QTextLayout> layout;
    };
    std::vector<Piece> pieces_;
    std::vector<LaidRow> rows_;
};

std::vector<int> joinsOf(const ScriptModel::Display& display, int line) {
    return display.joins ? display.joins(line) : std::vector<int>{};
}

// The places of the text before that the changes took out or kept, and where they are after them: each change without
// what its ends kept, and changes that touch one stretch.
struct Stretch {
    int from = 0;  // taken out: [from, to) of the text before
    int to = 0;
    int put = 0;   // where what was put in there starts in the text after
    int length = 0;
};

std::vector<Stretch> stretchesOf(QStringView before, const std::vector<ScriptModel::Change>& changes) {
    std::vector<Stretch> stretches;
    int shift = 0;
    for (const ScriptModel::Change& change : changes) {
        QStringView removed = before.mid(change.from, change.to - change.from);
        QStringView put(change.text);
        qsizetype head = 0, tail = 0;
        while (head < removed.size() && head < put.size() && removed[head] == put[head]) ++head;
        while (tail < removed.size() - head && tail < put.size() - head &&
               removed[removed.size() - 1 - tail] == put[put.size() - 1 - tail])
            ++tail;
        const Stretch stretch{change.from + static_cast<int>(head), change.to - static_cast<int>(tail),
                              change.from + static_cast<int>(head) + shift,
                              static_cast<int>(put.size() - head - tail)};
        shift += stretch.length - (stretch.to - stretch.from);
        if (stretch.from == stretch.to && stretch.length == 0) continue;
        if (!stretches.empty() && stretches.back().to == stretch.from) {
            stretches.back().to = stretch.to;
            stretches.back().length += stretch.length;
        } else {
            stretches.push_back(stretch);
        }
    }
    return stretches;
}

// Where the changes themselves take a place of the text before, by the rule the shortest edits keep places by
// (every_shortest_edit.hpp).
int placeByChanges(int place, With with, QStringView before, const std::vector<ScriptModel::Change>& changes) {
    if (with == With::next && place >= before.size()) with = With::previous;
    if (with == With::previous && place <= 0) return 0;
    const int character = with == With::next ? place : place - 1;
    int shift = 0;
    for (const Stretch& stretch : stretchesOf(before, changes)) {
        if (character < stretch.from) break;
        if (character < stretch.to) {
            if (with == With::previous && place == stretch.to) return stretch.put + stretch.length;
            return stretch.put + std::min(place - stretch.from, stretch.length);
        }
        shift = stretch.put + stretch.length - stretch.to;
    }
    return place + shift;
}

}  // namespace

ScriptModel::ScriptModel(int script) : script_(script) {}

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

bool ScriptModel::rightToLeft(QStringView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line[i].unicode();
        if (splitsPair(line, static_cast<int>(i + 1))) {
            c = QChar::surrogateToUcs4(line[i], line[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirL: return false;
        case QChar::DirR:
        case QChar::DirAL: return true;
        default: break;
        }
    }
    return false;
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
}

// A place inside a line end is the end of its line.
int ScriptModel::place(int offset) const {
    offset = std::clamp(offset, 0, static_cast<int>(text_.size()));
    return std::min(offset, lineEnd(lineAt(offset)));
}

bool ScriptModel::betweenClusters(int offset) const {
    const int line = lineAt(offset);
    return QTextLayout(lineText(line)).isValidCursorPosition(offset - lineStart(line));
}

std::pair<int, int> ScriptModel::clusterAround(int from, int to) const {
    const int line = lineAt(from), start = lineStart(line);
    const QTextLayout layout(lineText(line));
    int first = from - start, last = to - start;
    if (!layout.isValidCursorPosition(first)) first = layout.previousCursorPosition(first);
    if (!layout.isValidCursorPosition(last)) last = layout.nextCursorPosition(last);
    return {start + first, start + last};
}

std::pair<int, int> ScriptModel::indicatorsAround(int offset) const {
    int from = offset, to = offset;
    while (isIndicator(text_, from - 2)) from -= 2;
    while (isIndicator(text_, to)) to += 2;
    return {from, to};
}

int ScriptModel::joinInsideCluster(int line, const std::vector<int>& joins, int longest) const {
    const QString& text = lineText(line);
    const QTextLayout layout(text);
    for (const int join : joins) {
        if (splitsPair(text, join)) return join;
        if (layout.isValidCursorPosition(join)) continue;
        const int start = layout.previousCursorPosition(join), end = layout.nextCursorPosition(join);
        const auto [first, last] = indicatorsAround(lineStart(line) + join);
        if (end - start <= longest && last - first <= longest) return join;
    }
    return -1;
}

std::vector<ScriptModel::Row> ScriptModel::rows(int line, std::size_t display) const {
    const Display& shown = displays_[display];
    return LaidOutLine(lineText(line), joinsOf(shown, line), shown).rows();
}

// From a place inside a word, as a text cursor selects the word under it: back to where a word move back from just
// after the place goes, then on over the word characters or the signs found there; at the line's start, or at its end
// after white space or a sign, nothing.
std::pair<int, int> ScriptModel::wordAt(int offset) const {
    const int line = lineAt(offset), start = lineStart(line);
    const QString& text = lineText(line);
    const int length = static_cast<int>(text.size());
    int first = offset - start;
    if (first > 0 && !(first == length && (text[first - 1].isSpace() || isSign(text[first - 1]))))
        first = QTextLayout(text).previousCursorPosition(first < length ? first + 1 : first, QTextLayout::SkipWords);
    int last = first;
    if (last < length && isSign(text[last])) {
        while (last < length && isSign(text[last])) ++last;
    } else {
        while (last < length && !text[last].isSpace() && !isSign(text[last])) ++last;
    }
    return {start + first, start + last};
}

std::vector<ScriptModel::Outcome> ScriptModel::outcomes() const {
    ScriptModel self = *this;
    self.others_.clear();
    self.displaysOfThis_ = ~0u;
    std::vector<Outcome> all{{self, displaysOfThis_}};
    all.insert(all.end(), others_.begin(), others_.end());
    return all;
}

int ScriptModel::outcomeOf(std::size_t display, const QString& text, int anchor, int caret) const {
    const unsigned bit = 1u << display;
    const auto holds = [&](const ScriptModel& state, unsigned displays) {
        return (displays & bit) != 0 && state.text_ == text && state.anchor_ == anchor && state.caret_ == caret;
    };
    if (holds(*this, displaysOfThis_)) return 0;
    for (std::size_t other = 0; other < others_.size(); ++other)
        if (holds(others_[other].state, others_[other].displays)) return static_cast<int>(other) + 1;
    return -1;
}

void ScriptModel::choose(int outcome) {
    if (outcome > 0) {
        ScriptModel chosen = others_[static_cast<std::size_t>(outcome) - 1].state;
        *this = std::move(chosen);
    }
    others_.clear();
    displaysOfThis_ = ~0u;
}

void ScriptModel::branch(const std::function<std::vector<ScriptModel>(const ScriptModel&, const Display&)>& step) {
    const std::vector<Display> displays = displays_.empty() ? std::vector<Display>{Display{}} : displays_;
    std::vector<Outcome> found;
    for (std::size_t display = 0; display < displays.size(); ++display) {
        for (ScriptModel& state : step(*this, displays[display])) {
            state.others_.clear();
            const auto same = std::find_if(found.begin(), found.end(), [&](const Outcome& outcome) {
                return outcome.state.text_ == state.text_ && outcome.state.anchor_ == state.anchor_ &&
                       outcome.state.caret_ == state.caret_;
            });
            if (same != found.end()) same->displays |= 1u << display;
            else found.push_back({std::move(state), 1u << display});
        }
    }
    ScriptModel first = found.front().state;
    *this = std::move(first);
    displaysOfThis_ = found.front().displays;
    others_.assign(found.begin() + 1, found.end());
}

void ScriptModel::offer(std::vector<ScriptModel> states) {
    for (ScriptModel& state : states) state.others_.clear();
    ScriptModel first = states.front();
    std::vector<Outcome> others;
    for (std::size_t i = 1; i < states.size(); ++i) others.push_back({std::move(states[i]), ~0u});
    *this = std::move(first);
    displaysOfThis_ = ~0u;
    others_ = std::move(others);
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

void ScriptModel::remember(const QString& before, std::optional<Move> moved) {
    if (before == text_) return;
    undo_.push_back({before, moved});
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

int ScriptModel::wordFrom(int position, bool forward) const {
    const int line = lineAt(position);
    const int column = position - lineStart(line);
    if (forward && column == lineLength(line))
        return line + 1 < static_cast<int>(lines_.size()) ? lineStart(line + 1) : position;
    if (!forward && column == 0) return line > 0 ? lineEnd(line - 1) : position;
    const QTextLayout layout(lineText(line));
    return lineStart(line) + (forward ? layout.nextCursorPosition(column, QTextLayout::SkipWords)
                                      : layout.previousCursorPosition(column, QTextLayout::SkipWords));
}

std::vector<int> ScriptModel::clusterStops(int position, bool forward, const Display& display) const {
    const int line = lineAt(position), start = lineStart(line);
    const int column = position - start;
    if (forward && column == lineLength(line))
        return {line + 1 < static_cast<int>(lines_.size()) ? lineStart(line + 1) : position};
    if (!forward && column == 0) return {line > 0 ? lineEnd(line - 1) : position};
    const QString& text = lineText(line);
    const QTextLayout layout(text);
    int target = forward ? layout.nextCursorPosition(column) : layout.previousCursorPosition(column);
    std::vector<int> stops;
    // Where the layout steps into a character (its rules for a Thai run do so with the characters of other scripts in
    // the run, such as emoji and flags), the key goes on to the character's far side; a display may as well step over
    // that character and those joined to it whole.
    if (splitsPair(text, target)) {
        target += forward ? 1 : -1;
        const auto joined = [&](int at) {  // the length of the character that goes on from `at`, where it may be joined
            const int from = forward ? at : at - 1;
            if (from < 0 || from >= text.size()) return 0;
            const char16_t c = text[from].unicode();
            if (c == 0x200D || c == 0xFE0E || c == 0xFE0F) return 1;
            return (forward ? splitsPair(text, at + 1) : splitsPair(text, at - 1)) ? 2 : 0;
        };
        for (int at = column, length = joined(at); length > 0; length = joined(at)) {
            at += forward ? length : -length;
            if (at != target) stops.push_back(start + at);
        }
    }
    stops.insert(stops.begin(), start + target);
    if (display.longestCluster <= 0) return stops;
    const auto [from, to] = clusterAround(start + std::min(column, target), start + std::max(column, target));
    if (to - from > display.longestCluster) {
        for (int at = std::min(column, target) + 1; at < std::max(column, target); ++at)
            if (!splitsPair(text, at)) stops.push_back(start + at);
    }
    // Within a long run of regional indicators, one or two of them.
    const auto [first, last] = indicatorsAround(position);
    if (last - first > display.longestCluster) {
        for (const int step : {2, 4}) {
            const int at = position + (forward ? step : -step);
            if (at >= first && at <= last && at != start + target) stops.push_back(at);
        }
    }
    return stops;
}

// Without Shift a selection is left at the end the key moves to.
void ScriptModel::moveByClusters(bool forward, bool selecting) {
    if (!selecting && anchor_ != caret_) return moveTo(forward ? selectionEnd() : selectionStart(), false);
    branch([&](const ScriptModel& from, const Display& display) {
        std::vector<ScriptModel> states;
        for (const int stop : from.clusterStops(from.caret_, forward, display)) {
            states.push_back(from);
            states.back().moveTo(stop, selecting);
        }
        return states;
    });
}

// The selection when there is one, else from the caret to the place a key's move takes it.
void ScriptModel::deleteTo(int target) {
    if (anchor_ != caret_) return edit(selectionStart(), selectionEnd(), {Line{}});
    edit(std::min(caret_, target), std::max(caret_, target), {Line{}});
}

// One code point: a surrogate pair whole, a cluster's marks one at a time; at a line's start its line end.
void ScriptModel::backspace() {
    const int line = lineAt(caret_);
    int from = caret_ - 1;
    if (caret_ == lineStart(line)) from = line > 0 ? lineEnd(line - 1) : caret_;
    else if (splitsPair(text_, from)) --from;
    deleteTo(from);
}

void ScriptModel::deleteForward() {
    if (anchor_ != caret_) return deleteTo(caret_);
    branch([&](const ScriptModel& from, const Display& display) {
        std::vector<ScriptModel> states;
        for (const int stop : from.clusterStops(from.caret_, true, display)) {
            states.push_back(from);
            states.back().deleteTo(stop);
        }
        return states;
    });
}

void ScriptModel::deleteWordBack() { deleteTo(wordFrom(caret_, false)); }

void ScriptModel::deleteWordForward() { deleteTo(wordFrom(caret_, true)); }

// The caret goes to the end of its line, the anchor staying, and what lies between them goes.
void ScriptModel::deleteToLineEnd() {
    const int end = lineEnd(lineAt(caret_));
    const int from = std::min(anchor_, end), to = std::max(anchor_, end);
    edit(from, to, {Line{}});
}

void ScriptModel::left(bool selecting) { moveByClusters(lineRightToLeft(caret_), selecting); }

void ScriptModel::right(bool selecting) { moveByClusters(!lineRightToLeft(caret_), selecting); }

void ScriptModel::wordLeft(bool selecting) { moveTo(wordFrom(caret_, lineRightToLeft(caret_)), selecting); }

void ScriptModel::wordRight(bool selecting) { moveTo(wordFrom(caret_, !lineRightToLeft(caret_)), selecting); }

void ScriptModel::rowKey(bool end, bool selecting) {
    branch([&](const ScriptModel& from, const Display& display) {
        ScriptModel state = from;
        const int line = from.lineAt(from.caret_), start = from.lineStart(line);
        const LaidOutLine laid(from.lineText(line), joinsOf(display, line), display);
        const std::vector<Row> rows = laid.rows();
        const Row& row = rows[laid.rowOf(from.caret_ - start)];
        int to = start + (end ? row.end : row.start);
        if (from.lineLength(line) == 0) to = start;
        else if (end && &row != &rows.back() && row.end > row.start && from.text_[to - 1].isSpace()) --to;
        state.moveTo(to, selecting);
        return std::vector<ScriptModel>{state};
    });
}

void ScriptModel::rowEnd(bool selecting) { rowKey(true, selecting); }

void ScriptModel::rowStart(bool selecting) { rowKey(false, selecting); }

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
    remember(before, Move{from, into, to - from});
}

void ScriptModel::insertSnippet(const QString& snippet) {
    const SnippetPlacement::Plan plan =
        SnippetPlacement::plan(snippet.toStdString(), text_.toStdString(),
                               TextRange{selectionStart(), selectionEnd() - selectionStart()});
    const int from = static_cast<int>(plan.range.location);
    edit(from, from + static_cast<int>(plan.range.length), ownEnds(read(QString::fromStdString(plan.text))));
}

// The lines change only over the stretch of text that differs, widened so that it splits no carriage return and line
// feed pair, in the text before or after. The selection's first end goes with the character after it, its last end
// with the one before it, the caret alone with the one after it; each wherever the change given (or, where none is, the
// edit between what the texts share at their start and end), or an edit as short as any, takes it.
void ScriptModel::replaceText(const QString& text, const std::optional<std::vector<Change>>& changes,
                              std::optional<Move> moved) {
    const QString before = text_;
    const qsizetype shorter = std::min(before.size(), text.size());
    qsizetype head = 0, tail = 0;
    while (head < shorter && before[head] == text[head]) ++head;
    while (tail < shorter - head && before[before.size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
    const std::vector<Change> changed =
        changes ? *changes
                : std::vector<Change>{{static_cast<int>(head), static_cast<int>(before.size() - tail),
                                       text.mid(head, text.size() - tail - head)}};
    const auto splits = [](const QString& in, qsizetype at) {
        return at > 0 && at < in.size() && in[at - 1] == u'\r' && in[at] == u'\n';
    };
    if (splits(before, head) || splits(text, head)) --head;
    if (splits(before, before.size() - tail) || splits(text, text.size() - tail)) --tail;
    splice(static_cast<int>(head), static_cast<int>(before.size() - tail),
           read(text.mid(head, text.size() - tail - head)));
    Q_ASSERT(text_ == text);

    const ShortestEditPlaces shortest(before, text);
    const auto placesOf = [&](int place, With with) {
        std::vector<int> places{placeByChanges(place, with, before, changed)};
        for (const int other : shortest.placesOf(place, with))
            if (std::find(places.begin(), places.end(), other) == places.end()) places.push_back(other);
        // A place on moved characters may go with them, and so may a place on the characters they were moved over,
        // which went the other way by as many units.
        const int character = with == With::next ? place : place - 1;
        if (moved) {
            const int end = moved->from + moved->length;
            std::optional<int> other;
            if (character >= moved->from && character < end) other = moved->to + place - moved->from;
            else if (character >= moved->to && character < moved->from) other = place + moved->length;
            else if (character >= end && character < moved->to + moved->length) other = place - moved->length;
            if (other && std::find(places.begin(), places.end(), *other) == places.end()) places.push_back(*other);
        }
        // The caret never splits a character, nor a carriage return and line feed.
        for (int& at : places) at = this->place(splitsPair(text_, at) ? at - 1 : at);
        return places;
    };
    const bool selection = anchor_ != caret_;
    const std::vector<int> firsts = placesOf(selectionStart(), With::next);
    const std::vector<int> lasts = selection ? placesOf(selectionEnd(), With::previous) : firsts;
    std::vector<ScriptModel> states;
    for (const int first : firsts) {
        for (const int last : lasts) {
            if (!selection && last != first) continue;
            const int end = std::max(first, last);
            ScriptModel state = *this;
            if (anchor_ <= caret_) state.take(first, end); else state.take(end, first);
            if (std::none_of(states.begin(), states.end(), [&](const ScriptModel& s) {
                    return s.anchor_ == state.anchor_ && s.caret_ == state.caret_;
                }))
                states.push_back(std::move(state));
        }
    }
    offer(std::move(states));
}

void ScriptModel::changeOutside(const std::vector<Change>& changes) {
    const QString before = text_;
    QString text = before;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        text.replace(change->from, change->to - change->from, change->text);
    replaceText(text, changes);
    remember(before);
    for (Outcome& other : others_) other.state.remember(before);
}

void ScriptModel::undo() { stepThrough(undo_, redo_, true); }

void ScriptModel::redo() { stepThrough(redo_, undo_, false); }

// The text last put on one history takes the text's place, which goes on the other; going back, what the step moved
// goes back to where it was.
void ScriptModel::stepThrough(std::vector<Step>& from, std::vector<Step>& to, bool back) {
    if (from.empty()) return;
    const Step step = from.back();
    from.pop_back();
    to.push_back({text_, step.moved});
    std::optional<Move> moved = step.moved;
    if (moved && back) moved = Move{moved->to, moved->from, moved->length};
    replaceText(step.text, std::nullopt, moved);
}

void ScriptModel::doubleClick(int at, std::optional<int> to) {
    const std::pair<int, int> word = wordAt(place(at));
    take(word.first, word.second);
    if (!to) return;
    branch([&](const ScriptModel& from, const Display& display) {
        ScriptModel state = from;
        state.wordDrag(*to, word, display);
        return std::vector<ScriptModel>{state};
    });
}

// As a text control takes the selection on from a word selected by a double click: back to the word's end, or on from
// its start, to the start or the end of the word the mouse is in, whichever the mouse is nearer; nothing changes while
// the mouse is in that word, or where the word it reaches lies on two rows, or the mouse outside it. The mouse is
// where the caret at `to` is drawn, and the text control weighs it a margin to the right.
void ScriptModel::wordDrag(int to, std::pair<int, int> word, const Display& display) {
    to = place(to);
    if (to >= word.first && to <= word.second) return;
    const int line = lineAt(to), start = lineStart(line), length = lineLength(line);
    const int column = to - start;
    const QString& text = lineText(line);
    if (column == 0 || (column == length && (text[column - 1].isSpace() || isSign(text[column - 1])))) return;
    const auto [first, last] = wordAt(to);
    if (last == first) return;
    const LaidOutLine laid(text, joinsOf(display, line), display);
    const std::size_t row = laid.rowOf(first - start);
    if (laid.rowOf(last - start) != row) return;
    const qreal mouse = display.margin + laid.x(column, laid.rowOf(column));
    const qreal left = laid.x(first - start, row), right = laid.x(last - start, row);
    if (mouse < left || mouse > right) return;
    take(to < word.second ? word.second : word.first, mouse - left < right - mouse ? first : last);
}

bool ScriptModel::clearWordDrag(int at, int to) const {
    const std::pair<int, int> word = wordAt(place(at));
    to = place(to);
    if (to >= word.first && to <= word.second) return true;
    const int line = lineAt(to), start = lineStart(line);
    const auto [first, last] = wordAt(to);
    if (first >= to || last <= to || rightToLeft(lineText(line))) return false;
    for (const QChar c : text_.mid(first, last - first))
        if (c.direction() == QChar::DirR || c.direction() == QChar::DirAL) return false;
    constexpr qreal pixel = 3;
    for (const Display& display : displays_) {
        const std::vector<int> joins = joinsOf(display, line);
        const auto inWord = [&](int join) { return join > first - start && join <= last - start; };
        if (std::any_of(joins.begin(), joins.end(), inWord)) return false;
        const LaidOutLine laid(lineText(line), joins, display);
        const std::size_t row = laid.rowOf(first - start);
        if (laid.rowOf(last - start) != row || laid.rowOf(to - start) != row) return false;
        const qreal left = laid.x(first - start, row), right = laid.x(last - start, row);
        const qreal mouse = laid.x(to - start, row);
        if (mouse - pixel < left || mouse + display.margin + pixel > right) return false;
        // How much nearer the word's end the mouse is than its start, with the margin and without.
        const qreal nearer = (mouse - left) - (right - mouse);
        const qreal weighed = nearer + 2 * display.margin;
        if (std::abs(nearer) < pixel || std::abs(weighed) < pixel || (nearer < 0) != (weighed < 0)) return false;
    }
    return true;
}

// As a text control takes the selection on from a line selected by a triple click: back to its end, or on from its
// start, to the start of the line the mouse is in, or the start of the line after it.
void ScriptModel::tripleClick(int at, std::optional<int> to) {
    const auto after = [&](int line) {
        return line + 1 < static_cast<int>(lines_.size()) ? lineStart(line + 1) : lineEnd(line);
    };
    const int line = lineAt(place(at));
    const int start = lineStart(line), end = after(line);
    take(start, end);
    if (!to) return;
    const int mouse = place(*to);
    if (mouse >= start && mouse <= end) return;
    if (mouse < start) take(end, lineStart(lineAt(mouse)));
    else take(start, after(lineAt(mouse)));
}

}  // namespace fremo::app
