#include "FremoApp/window/source/source_bridge.hpp"

#include <algorithm>

#include "FremoApp/window/source/common_ends.hpp"

namespace fremo::app {

namespace {

constexpr char16_t separator = u'\u2029';

bool endsLine(SourceBridge::LineEnd end) {
    return end == SourceBridge::LineEnd::lineFeed || end == SourceBridge::LineEnd::carriageReturnLineFeed;
}

int endLength(SourceBridge::LineEnd end) {
    switch (end) {
    case SourceBridge::LineEnd::none:
    case SourceBridge::LineEnd::join: return 0;
    case SourceBridge::LineEnd::carriageReturnLineFeed: return 2;
    default: return 1;
    }
}

}  // namespace

SourceBridge::SourceBridge(LinePieces pieces) : pieces_(pieces) { index(); }

QString SourceBridge::endText(LineEnd end) {
    switch (end) {
    case LineEnd::none:
    case LineEnd::join: return {};
    case LineEnd::lineFeed: return QStringLiteral("\n");
    case LineEnd::carriageReturnLineFeed: return QStringLiteral("\r\n");
    case LineEnd::carriageReturn: return QStringLiteral("\r");
    case LineEnd::paragraph: return QString(QChar(separator));
    case LineEnd::frameStart: return QString(QChar(0xFDD0));
    case LineEnd::frameEnd: return QString(QChar(0xFDD1));
    }
    return {};
}

SourceBridge::Form SourceBridge::formOf(QStringView scriptText, Rewritten rewritten) const {
    Form form;
    form.text.reserve(scriptText.size() + scriptText.size() / pieces_.target + 1);
    const auto addSeparator = [&form](LineEnd end) {
        form.ends.push_back({static_cast<int>(form.text.size()), end});
        form.text.append(QChar(separator));
    };
    // A line too long for one block goes in as its pieces.
    const auto addLine = [&](QStringView line) {
        qsizetype start = 0;
        for (int cut : pieces_.cuts(line)) {
            form.text.append(line.mid(start, cut - start));
            addSeparator(LineEnd::join);
            start = cut;
        }
        form.text.append(line.mid(start));
    };
    const QChar* data = scriptText.data();
    const qsizetype n = scriptText.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        LineEnd end;
        qsizetype length = 1;
        if (c == u'\n') {
            end = LineEnd::lineFeed;
        } else if (c == u'\r') {
            if (i + 1 < n && data[i + 1] == u'\n') {
                end = LineEnd::carriageReturnLineFeed;
                length = 2;
            } else {
                end = LineEnd::carriageReturn;
            }
        } else if (c == separator) {
            end = LineEnd::paragraph;
        } else if (c == 0xFDD0) {
            end = LineEnd::frameStart;
        } else if (c == 0xFDD1) {
            end = LineEnd::frameEnd;
        } else {
            continue;
        }
        addLine(scriptText.mid(start, i - start));
        addSeparator(rewritten.takes(end) ? newLineEnd_ : end);
        i += length - 1;
        start = i + 1;
    }
    addLine(scriptText.mid(start));
    return form;
}

void SourceBridge::load(const QString& scriptText) {
    script_ = scriptText;
    // The text is the bridge's own from here on, with room to grow: the first key would otherwise copy the whole
    // script, shared with the model, on the main thread (a long script is loaded on a worker).
    script_.reserve(script_.size() + 4096);
    Form form = formOf(scriptText, {});
    document_ = std::move(form.text);
    ends_.clear();
    lengths_.clear();
    int start = 0;
    for (const GivenEnd& end : form.ends) {
        ends_.push_back(end.end);
        lengths_.push_back(end.position - start);
        start = end.position + 1;
    }
    ends_.push_back(LineEnd::none);
    lengths_.push_back(static_cast<int>(document_.size()) - start);
    index();
}

void SourceBridge::index() {
    const std::size_t blocks = ends_.size();
    documentStarts_.resize(blocks);
    scriptStarts_.resize(blocks);
    lineOfBlock_.resize(blocks);
    firstBlocks_.clear();
    int document = 0, script = 0;
    int feeds = 0, pairs = 0, returns = 0;
    bool startsLine = true;
    for (std::size_t block = 0; block < blocks; ++block) {
        feeds += ends_[block] == LineEnd::lineFeed;
        pairs += ends_[block] == LineEnd::carriageReturnLineFeed;
        returns += ends_[block] == LineEnd::carriageReturn;
        documentStarts_[block] = document;
        scriptStarts_[block] = script;
        lineOfBlock_[block] = startsLine ? static_cast<int>(firstBlocks_.size()) : -1;
        if (startsLine) firstBlocks_.push_back(static_cast<int>(block));
        document += lengths_[block] + 1;
        script += lengths_[block] + endLength(ends_[block]);
        startsLine = endsLine(ends_[block]);
    }
    // New line breaks take the file's own line end: the most frequent one, a line feed when there is none.
    newLineEnd_ = LineEnd::lineFeed;
    if (pairs > feeds && pairs >= returns) newLineEnd_ = LineEnd::carriageReturnLineFeed;
    else if (returns > feeds && returns > pairs) newLineEnd_ = LineEnd::carriageReturn;
}

int SourceBridge::blockAt(int documentPosition) const {
    const auto after = std::upper_bound(documentStarts_.begin(), documentStarts_.end(), documentPosition);
    return std::max(0, static_cast<int>(after - documentStarts_.begin()) - 1);
}

int SourceBridge::scriptOffset(int documentPosition) const {
    documentPosition = std::clamp(documentPosition, 0, static_cast<int>(document_.size()));
    const int block = blockAt(documentPosition);
    const auto at = static_cast<std::size_t>(block);
    return scriptStarts_[at] + documentPosition - documentStarts_[at];
}

int SourceBridge::documentPosition(int scriptOffset, Side side) const {
    scriptOffset = std::clamp(scriptOffset, 0, static_cast<int>(script_.size()));
    const auto after = std::upper_bound(scriptStarts_.begin(), scriptStarts_.end(), scriptOffset);
    const auto block = static_cast<std::size_t>(std::max(0, static_cast<int>(after - scriptStarts_.begin()) - 1));
    if (side == Side::before && block > 0 && scriptStarts_[block] == scriptOffset && ends_[block - 1] == LineEnd::join)
        return endPosition(static_cast<int>(block) - 1);
    // A place inside a line end is the end of its line.
    return documentStarts_[block] + std::min(scriptOffset - scriptStarts_[block], lengths_[block]);
}

SourceBridge::Stretch SourceBridge::stretchOf(const QString& raw, std::optional<Change> change) const {
    const int oldLength = static_cast<int>(document_.size());
    const int newLength = static_cast<int>(raw.size());
    const QStringView before(document_);
    const QStringView after(raw);

    // The changed middle: [from, oldEnd) of the old text became [from, newEnd) of the new one.
    int from = -1, oldEnd = 0, newEnd = 0;
    if (change && change->from >= 0 && change->from <= std::min(oldLength, newLength)) {
        const int removed = std::clamp(change->removed, 0, oldLength - change->from);
        const int added = std::clamp(change->added, 0, newLength - change->from);
        if (oldLength - removed == newLength - added && before.left(change->from) == after.left(change->from) &&
            before.mid(change->from + removed) == after.mid(change->from + added)) {
            from = change->from;
            oldEnd = from + removed;
            newEnd = from + added;
        }
    }
    if (from < 0) {
        const auto [head, tail] = commonEnds(before, after);
        from = static_cast<int>(head);
        oldEnd = oldLength - static_cast<int>(tail);
        newEnd = newLength - static_cast<int>(tail);
    }
    Stretch stretch;
    stretch.first = blockAt(from);
    stretch.removed = blockAt(oldEnd) - stretch.first + 1;
    const int start = documentStarts_[static_cast<std::size_t>(stretch.first)];
    stretch.added = static_cast<int>(after.mid(start, newEnd - start).count(QChar(separator))) + 1;
    return stretch;
}

bool SourceBridge::replace(const QString& raw, const Stretch& stretch, const std::vector<LineEnd>& ends) {
    const auto first = static_cast<std::size_t>(stretch.first);
    const auto last = static_cast<std::size_t>(stretch.first + stretch.removed - 1);
    Q_ASSERT(ends.size() == static_cast<std::size_t>(stretch.added));

    // The new blocks' lengths, and their script text: each block's text and what its separator stands for.
    const QStringView after(raw);
    std::vector<int> lengths;
    lengths.reserve(ends.size());
    QString middle;
    qsizetype at = documentStarts_[first];
    for (const LineEnd end : ends) {
        qsizetype next = end == LineEnd::none ? after.size() : after.indexOf(QChar(separator), at);
        if (next < 0) next = after.size();
        lengths.push_back(static_cast<int>(next - at));
        middle.append(after.mid(at, next - at));
        middle.append(endText(end));
        at = next + 1;
    }

    const int from = scriptStarts_[first];
    const int to = scriptStarts_[last] + lengths_[last] + endLength(ends_[last]);
    const bool changed = QStringView(script_).mid(from, to - from) != middle;
    if (changed) script_.replace(from, to - from, middle);
    ends_.erase(ends_.begin() + stretch.first, ends_.begin() + stretch.first + stretch.removed);
    ends_.insert(ends_.begin() + stretch.first, ends.begin(), ends.end());
    lengths_.erase(lengths_.begin() + stretch.first, lengths_.begin() + stretch.first + stretch.removed);
    lengths_.insert(lengths_.begin() + stretch.first, lengths.begin(), lengths.end());
    document_ = raw;
    index();
    return changed;
}

int SourceBridge::blockOfLine(int line) const {
    if (line <= 0) return 0;
    if (line >= lineCount()) return blockCount();
    return firstBlocks_[static_cast<std::size_t>(line)];
}

int SourceBridge::lineOfBlock(int block) const {
    return lineOfBlock_[static_cast<std::size_t>(std::clamp(block, 0, blockCount() - 1))];
}

int SourceBridge::lineCount() const { return static_cast<int>(firstBlocks_.size()); }

bool SourceBridge::endsInJoin(int block) const {
    return block >= 0 && block < blockCount() && ends_[static_cast<std::size_t>(block)] == LineEnd::join;
}

int SourceBridge::firstPiece(int block) const {
    while (followsJoin(block)) --block;
    return block;
}

int SourceBridge::lastPiece(int block) const {
    while (endsInJoin(block)) ++block;
    return block;
}

}  // namespace fremo::app
