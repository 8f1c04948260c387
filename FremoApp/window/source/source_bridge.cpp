#include "FremoApp/window/source/source_bridge.hpp"

#include <algorithm>

#include "FremoApp/window/source/common_ends.hpp"
#include "FremoApp/window/source/kept_lines.hpp"
#include "FremoApp/window/source/line_pieces.hpp"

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

// The pieces of a text between its block separators.
std::vector<QStringView> segmentsOf(QStringView text) {
    std::vector<QStringView> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QChar(separator)) continue;
        out.push_back(text.mid(start, i - start));
        start = i + 1;
    }
    out.push_back(text.mid(start));
    return out;
}

}  // namespace

SourceBridge::SourceBridge() { index(); }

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

SourceBridge::Form SourceBridge::formOf(QStringView scriptText, bool ownEnds) const {
    Form form;
    form.text.reserve(scriptText.size() + scriptText.size() / LinePieces::target + 1);
    const auto addSeparator = [&form](LineEnd end) {
        form.ends.push_back({static_cast<int>(form.text.size()), end});
        form.text.append(QChar(separator));
    };
    // A line too long for one block goes in as its pieces.
    const auto addLine = [&](QStringView line) {
        qsizetype start = 0;
        for (int cut : LinePieces::cuts(line)) {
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
        addSeparator(ownEnds ? end : newLineEnd_);
        i += length - 1;
        start = i + 1;
    }
    addLine(scriptText.mid(start));
    return form;
}

void SourceBridge::load(const QString& scriptText) {
    script_ = scriptText;
    Form form = formOf(scriptText, true);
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

int SourceBridge::documentPosition(int scriptOffset) const {
    scriptOffset = std::clamp(scriptOffset, 0, static_cast<int>(script_.size()));
    const auto after = std::upper_bound(scriptStarts_.begin(), scriptStarts_.end(), scriptOffset);
    const auto block = static_cast<std::size_t>(std::max(0, static_cast<int>(after - scriptStarts_.begin()) - 1));
    // A place inside a line end is the end of its line.
    return documentStarts_[block] + std::min(scriptOffset - scriptStarts_[block], lengths_[block]);
}

bool SourceBridge::documentChanged(const QString& raw, std::optional<Change> change,
                                   const std::vector<GivenEnd>& given) {
    const int oldLength = static_cast<int>(document_.size());
    const int newLength = static_cast<int>(raw.size());
    const QStringView before(document_);
    const QStringView after(raw);

    // The changed middle: [prefix, oldEnd) of the old text became [prefix, newEnd) of the new one. The document's
    // own account of the change places it where the texts alone could not (a line break typed beside text that
    // repeats); it may count the document's last separator, which its raw text does not hold.
    int prefix = -1, oldEnd = 0, newEnd = 0;
    if (change && change->from >= 0 && change->from <= std::min(oldLength, newLength)) {
        const int from = change->from;
        const int removed = std::clamp(change->removed, 0, oldLength - from);
        const int added = std::clamp(change->added, 0, newLength - from);
        if (oldLength - removed == newLength - added && before.left(from) == after.left(from) &&
            before.mid(from + removed) == after.mid(from + added)) {
            prefix = from;
            oldEnd = from + removed;
            newEnd = from + added;
            // What the span holds unchanged at its ends is no part of the change, unless the editor said what the
            // separators it put in stand for: then the span is what it wrote.
            if (given.empty()) {
                const auto [head, tail] =
                    commonEnds(before.mid(prefix, oldEnd - prefix), after.mid(prefix, newEnd - prefix));
                prefix += static_cast<int>(head);
                oldEnd -= static_cast<int>(tail);
                newEnd -= static_cast<int>(tail);
            }
        }
    }
    if (prefix < 0) {
        const auto [head, tail] = commonEnds(before, after);
        prefix = static_cast<int>(head);
        oldEnd = oldLength - static_cast<int>(tail);
        newEnd = newLength - static_cast<int>(tail);
    }
    if (oldEnd == prefix && newEnd == prefix) return false;  // the same text

    const QStringView oldMiddle = before.mid(prefix, oldEnd - prefix);
    const QStringView newMiddle = after.mid(prefix, newEnd - prefix);
    const int firstBlock = blockAt(prefix);
    const int removedEnds = static_cast<int>(oldMiddle.count(QChar(separator)));

    // What each new separator stands for: what the editor said; else, in a span rewritten whole, the end of the
    // block it ends or begins when that block was there before; else the new line end.
    std::vector<int> positions;
    for (qsizetype i = 0; i < newMiddle.size(); ++i)
        if (newMiddle[i] == QChar(separator)) positions.push_back(prefix + static_cast<int>(i));
    std::vector<std::optional<LineEnd>> kinds(positions.size());
    for (const GivenEnd& end : given) {
        const auto at = std::lower_bound(positions.begin(), positions.end(), end.position);
        if (at != positions.end() && *at == end.position)
            kinds[static_cast<std::size_t>(at - positions.begin())] = end.end;
    }
    if (removedEnds > 0 && std::find(kinds.begin(), kinds.end(), std::nullopt) != kinds.end()) {
        const std::vector<QStringView> olds = segmentsOf(oldMiddle);
        const std::vector<QStringView> news = segmentsOf(newMiddle);
        const auto kept = keptLines(static_cast<int>(olds.size()), static_cast<int>(news.size()), [&](int x, int y) {
            return olds[static_cast<std::size_t>(x)] == news[static_cast<std::size_t>(y)];
        });
        const auto oldEndOf = [&](int x) { return ends_[static_cast<std::size_t>(firstBlock + x)]; };
        for (const auto& [x, y] : kept)
            if (x < removedEnds && y < static_cast<int>(kinds.size()) && !kinds[static_cast<std::size_t>(y)])
                kinds[static_cast<std::size_t>(y)] = oldEndOf(x);
        for (const auto& [x, y] : kept)
            if (x > 0 && y > 0 && !kinds[static_cast<std::size_t>(y - 1)])
                kinds[static_cast<std::size_t>(y - 1)] = oldEndOf(x - 1);
    }

    QString middle;
    middle.reserve(newMiddle.size() + static_cast<qsizetype>(positions.size()));
    qsizetype start = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const qsizetype at = positions[i] - prefix;
        middle.append(newMiddle.mid(start, at - start));
        middle.append(endText(kinds[i].value_or(newLineEnd_)));
        start = at + 1;
    }
    middle.append(newMiddle.mid(start));

    // The blocks the change touched, from the one it starts in to the one it ends in, become those of the new text
    // between the same unchanged separators.
    const int lastBlock = firstBlock + removedEnds;
    const int blocks = blockCount();
    const int oldSeparator = lastBlock + 1 < blocks ? documentStarts_[static_cast<std::size_t>(lastBlock)] +
                                                          lengths_[static_cast<std::size_t>(lastBlock)]
                                                    : oldLength;
    const int newSeparator = oldSeparator + newLength - oldLength;
    std::vector<int> lengths;
    int blockStart = documentStarts_[static_cast<std::size_t>(firstBlock)];
    for (int position : positions) {
        lengths.push_back(position - blockStart);
        blockStart = position + 1;
    }
    lengths.push_back(newSeparator - blockStart);

    const int from = scriptOffset(prefix);
    const int to = scriptOffset(oldEnd);
    const bool changed = QStringView(script_).mid(from, to - from) != middle;
    script_.replace(from, to - from, middle);
    ends_.erase(ends_.begin() + firstBlock, ends_.begin() + lastBlock);
    std::vector<LineEnd> added;
    for (const auto& kind : kinds) added.push_back(kind.value_or(newLineEnd_));
    ends_.insert(ends_.begin() + firstBlock, added.begin(), added.end());
    lengths_.erase(lengths_.begin() + firstBlock, lengths_.begin() + lastBlock + 1);
    lengths_.insert(lengths_.begin() + firstBlock, lengths.begin(), lengths.end());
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

}  // namespace fremo::app
