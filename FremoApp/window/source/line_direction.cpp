#include "FremoApp/window/source/line_direction.hpp"

#include <QStringView>
#include <QTextDocument>

#include <atomic>
#include <cstdint>

#include "FremoApp/window/source/code_points.hpp"
#include "FremoApp/window/source/source_bridge.hpp"

namespace fremo::app {

namespace {

std::atomic<long long> directionUnitsRead{0};

// What a piece's own letters say of a direction: nothing, one, or, for the layout, that an isolate comes before any
// such letter, so that the line must be read whole.
enum class Seen : std::uint8_t { nothing, leftToRight, rightToLeft, isolate };

struct Said final : QTextBlockUserData {
    Seen layout = Seen::nothing;
    Seen cursor = Seen::nothing;
    // The piece's first code point of a script of its own, and its last that gives its script.
    std::optional<char32_t> firstLetter;
    std::optional<char32_t> lastLetter;
};

Seen strong(QChar::Direction direction) {
    switch (direction) {
    case QChar::DirL: return Seen::leftToRight;
    case QChar::DirR:
    case QChar::DirAL: return Seen::rightToLeft;
    default: return Seen::nothing;
    }
}

const Said& saidBy(QTextBlock block) {
    if (const auto* said = dynamic_cast<const Said*>(block.userData())) return *said;
    auto* said = new Said;
    const QString text = block.text();
    qsizetype at = 0;
    for (; at < text.size(); ++at) {
        char32_t c = text[at].unicode();
        if (text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[at], text[at + 1]);
            ++at;
        }
        const QChar::Direction direction = QChar::direction(c);
        if (said->cursor == Seen::nothing) said->cursor = strong(direction);
        if (said->layout == Seen::nothing) {
            said->layout = direction == QChar::DirLRI || direction == QChar::DirRLI || direction == QChar::DirFSI
                               ? Seen::isolate
                               : strong(direction);
        }
        if (!said->firstLetter && hasScript(c)) said->firstLetter = c;
        if (said->cursor != Seen::nothing && said->layout != Seen::nothing && said->firstLetter) break;
    }
    directionUnitsRead += at;
    // The last, read back from the end no further than the first.
    if (said->firstLetter) {
        qsizetype back = text.size();
        while (!said->lastLetter && back > 0) {
            back = codePointBefore(text, back);
            if (givesScript(codePointAt(text, back))) said->lastLetter = codePointAt(text, back);
        }
        directionUnitsRead += text.size() - back;
    }
    block.setUserData(said);
    return *said;
}

}  // namespace

Qt::LayoutDirection LineDirection::of(const QTextBlock& block, const SourceBridge& pieces, Reading reading) {
    // The pieces go by their numbers, which the bridge's joins give: asking a block for its number, or for the block
    // before it, walks the document's tree, and a line of short pieces (a long cluster) has thousands.
    const int number = block.blockNumber();
    const int firstNumber = pieces.firstPiece(number);
    QTextBlock piece = firstNumber == number ? block : block.document()->findBlockByNumber(firstNumber);
    const QTextBlock first = piece;
    for (int at = firstNumber; piece.isValid(); piece = piece.next(), ++at) {
        const Said& said = saidBy(piece);
        switch (reading == Reading::layout ? said.layout : said.cursor) {
        case Seen::leftToRight: return Qt::LeftToRight;
        case Seen::rightToLeft: return Qt::RightToLeft;
        case Seen::isolate: {
            // The line read whole, isolates and all.
            const int last = pieces.lastPiece(at);
            const int start = pieces.scriptOffset(first.position());
            const int end = pieces.scriptOffset(pieces.endPosition(last));
            return QStringView(pieces.scriptText()).mid(start, end - start).isRightToLeft() ? Qt::RightToLeft
                                                                                             : Qt::LeftToRight;
        }
        case Seen::nothing: break;
        }
        if (!pieces.endsInJoin(at)) break;
    }
    return Qt::LeftToRight;
}

std::optional<LineDirection::ScriptLetter> LineDirection::scriptLetter(const QTextBlock& block,
                                                                       const SourceBridge& pieces) {
    QTextBlock piece = block;
    while (pieces.followsJoin(piece.blockNumber())) {
        piece = piece.previous();
        if (const std::optional<char32_t> last = saidBy(piece).lastLetter) return ScriptLetter{*last, false};
    }
    for (; piece.isValid(); piece = piece.next()) {
        if (const std::optional<char32_t> first = saidBy(piece).firstLetter) return ScriptLetter{*first, piece == block};
        if (!pieces.endsInJoin(piece.blockNumber())) break;
    }
    return std::nullopt;
}

long long LineDirection::unitsRead() { return directionUnitsRead; }

void LineDirection::forget(QTextBlock block) {
    if (block.userData()) block.setUserData(nullptr);
}

}  // namespace fremo::app
