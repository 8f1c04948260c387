#include "FremoApp/window/source/source_bridge.hpp"

#include <algorithm>

#include "FremoApp/window/source/common_ends.hpp"

namespace fremo::app {

namespace {

constexpr char16_t separator = u'\u2029';

bool endsLine(SourceBridge::LineEnd end) {
    return end == SourceBridge::LineEnd::lineFeed || end == SourceBridge::LineEnd::carriageReturnLineFeed;
}

int separatorsIn(QStringView text) { return static_cast<int>(text.count(QChar(separator))); }

}  // namespace

QString SourceBridge::endText(LineEnd end) {
    switch (end) {
    case LineEnd::none: return {};
    case LineEnd::lineFeed: return QStringLiteral("\n");
    case LineEnd::carriageReturnLineFeed: return QStringLiteral("\r\n");
    case LineEnd::carriageReturn: return QStringLiteral("\r");
    case LineEnd::paragraph: return QString(QChar(separator));
    case LineEnd::frameStart: return QString(QChar(0xFDD0));
    case LineEnd::frameEnd: return QString(QChar(0xFDD1));
    }
    return {};
}

void SourceBridge::load(const QString& scriptText) {
    script_ = scriptText;
    document_.clear();
    document_.reserve(scriptText.size());
    ends_.clear();
    int feeds = 0, pairs = 0, returns = 0;
    const QChar* data = scriptText.constData();
    const qsizetype n = scriptText.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = data[i].unicode();
        LineEnd end;
        qsizetype length = 1;
        if (c == u'\n') {
            end = LineEnd::lineFeed;
            ++feeds;
        } else if (c == u'\r') {
            if (i + 1 < n && data[i + 1] == u'\n') {
                end = LineEnd::carriageReturnLineFeed;
                length = 2;
                ++pairs;
            } else {
                end = LineEnd::carriageReturn;
                ++returns;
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
        document_.append(data + start, i - start);
        document_.append(QChar(separator));
        ends_.push_back(end);
        i += length - 1;
        start = i + 1;
    }
    document_.append(data + start, n - start);
    ends_.push_back(LineEnd::none);
    // New line breaks take the file's own line end: the most frequent one, a line feed when there is none.
    newLineEnd_ = LineEnd::lineFeed;
    if (pairs > feeds && pairs >= returns) newLineEnd_ = LineEnd::carriageReturnLineFeed;
    else if (returns > feeds && returns > pairs) newLineEnd_ = LineEnd::carriageReturn;
    recount();
}

void SourceBridge::recount() {
    extraUnits_ = 0;
    continuations_ = 0;
    for (std::size_t i = 0; i + 1 < ends_.size(); ++i) {
        if (ends_[i] == LineEnd::carriageReturnLineFeed) ++extraUnits_;
        if (!endsLine(ends_[i])) ++continuations_;
    }
}

int SourceBridge::scriptOffset(int documentPosition) const {
    documentPosition = std::clamp(documentPosition, 0, static_cast<int>(document_.size()));
    if (extraUnits_ == 0) return documentPosition;
    const int blocksBefore = separatorsIn(QStringView(document_).left(documentPosition));
    int extra = 0;
    for (int i = 0; i < blocksBefore; ++i) extra += ends_[static_cast<std::size_t>(i)] == LineEnd::carriageReturnLineFeed;
    return documentPosition + extra;
}

int SourceBridge::documentPosition(int scriptOffset) const {
    scriptOffset = std::clamp(scriptOffset, 0, static_cast<int>(script_.size()));
    if (extraUnits_ == 0) return scriptOffset;
    // Walk the blocks: each block's text is as long in both, its end one unit in the document.
    int script = 0;
    int document = 0;
    std::size_t block = 0;
    const qsizetype n = document_.size();
    while (true) {
        const qsizetype next = document_.indexOf(QChar(separator), document);
        const int blockLength = static_cast<int>((next < 0 ? n : next) - document);
        if (scriptOffset <= script + blockLength || next < 0) return document + std::min(scriptOffset - script, blockLength);
        const int endLength = static_cast<int>(endText(ends_[block]).size());
        if (scriptOffset < script + blockLength + endLength) return document + blockLength;  // inside a line end
        script += blockLength + endLength;
        document += blockLength + 1;
        ++block;
    }
}

bool SourceBridge::documentChanged(const QString& raw) {
    const qsizetype oldLength = document_.size();
    const qsizetype newLength = raw.size();
    const auto [prefix, suffix] = commonEnds(document_, raw);
    if (prefix == oldLength && oldLength == newLength) return false;  // the same text
    const QStringView oldMiddle = QStringView(document_).mid(prefix, oldLength - suffix - prefix);
    const QStringView newMiddle = QStringView(raw).mid(prefix, newLength - suffix - prefix);

    const int firstEnd = separatorsIn(QStringView(document_).left(prefix));
    const int removedEnds = separatorsIn(oldMiddle);
    const int addedEnds = separatorsIn(newMiddle);
    const int from = scriptOffset(static_cast<int>(prefix));
    const int to = scriptOffset(static_cast<int>(oldLength - suffix));

    QString middle;
    middle.reserve(newMiddle.size() + addedEnds);
    const QString newEnd = endText(newLineEnd_);
    qsizetype start = 0;
    for (qsizetype i = 0; i < newMiddle.size(); ++i) {
        if (newMiddle[i] != QChar(separator)) continue;
        middle.append(newMiddle.mid(start, i - start));
        middle.append(newEnd);
        start = i + 1;
    }
    middle.append(newMiddle.mid(start));

    script_.replace(from, to - from, middle);
    const auto at = ends_.begin() + firstEnd;
    ends_.erase(at, at + removedEnds);
    ends_.insert(ends_.begin() + firstEnd, static_cast<std::size_t>(addedEnds), newLineEnd_);
    document_ = raw;
    recount();
    return true;
}

int SourceBridge::blockOfLine(int line) const {
    const int blocks = static_cast<int>(ends_.size());
    if (line <= 0) return 0;
    if (continuations_ == 0) return std::min(line, blocks);
    int current = 0;
    for (int block = 0; block + 1 < blocks; ++block) {
        if (endsLine(ends_[static_cast<std::size_t>(block)]) && ++current == line) return block + 1;
    }
    return blocks;
}

int SourceBridge::lineOfBlock(int block) const {
    if (continuations_ == 0) return block;
    int line = 0;
    for (int i = 0; i < block && i + 1 < static_cast<int>(ends_.size()); ++i) {
        if (endsLine(ends_[static_cast<std::size_t>(i)])) ++line;
    }
    if (block > 0 && !endsLine(ends_[static_cast<std::size_t>(block - 1)])) return -1;
    return line;
}

int SourceBridge::lineCount() const {
    return static_cast<int>(ends_.size()) - continuations_;
}

}  // namespace fremo::app
