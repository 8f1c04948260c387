#include "FremoApp/window/source/text_change_map.hpp"

#include <algorithm>

#include "FremoApp/window/source/common_ends.hpp"
#include "FremoApp/window/source/kept_lines.hpp"

namespace fremo::app {

namespace {

bool endsLine(QChar c) { return c == u'\n' || c == u'\r' || c == u'\u2029'; }

// The starts of the lines of `text`, and its length last; a line keeps its end.
std::vector<int> lineStarts(QStringView text) {
    std::vector<int> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i)
        if (endsLine(text[i])) starts.push_back(static_cast<int>(i + 1));
    if (starts.back() != text.size()) starts.push_back(static_cast<int>(text.size()));
    return starts;
}

}  // namespace

TextChangeMap::TextChangeMap(QStringView before, QStringView after)
    : beforeLength_(static_cast<int>(before.size())), afterLength_(static_cast<int>(after.size())) {
    const auto [prefix, suffix] = commonEnds(before, after);

    auto add = [&](int from, int to, int length) {
        if (length <= 0) return;
        if (!same_.empty() && same_.back().before + same_.back().length == from &&
            same_.back().after + same_.back().length == to) {
            same_.back().length += length;
        } else {
            same_.push_back({from, to, length});
        }
    };
    add(0, 0, static_cast<int>(prefix));
    const QStringView oldMiddle = before.mid(prefix, before.size() - suffix - prefix);
    const QStringView newMiddle = after.mid(prefix, after.size() - suffix - prefix);
    const std::vector<int> oldLines = lineStarts(oldMiddle);
    const std::vector<int> newLines = lineStarts(newMiddle);
    const auto line = [](QStringView text, const std::vector<int>& starts, int index) {
        return text.mid(starts[static_cast<std::size_t>(index)],
                        starts[static_cast<std::size_t>(index) + 1] - starts[static_cast<std::size_t>(index)]);
    };
    const int oldCount = static_cast<int>(oldLines.size()) - 1;
    const int newCount = static_cast<int>(newLines.size()) - 1;
    const auto kept = keptLines(oldCount, newCount, [&](int a, int b) {
        return line(oldMiddle, oldLines, a) == line(newMiddle, newLines, b);
    });
    for (const auto& [a, b] : kept) {
        add(static_cast<int>(prefix) + oldLines[static_cast<std::size_t>(a)],
            static_cast<int>(prefix) + newLines[static_cast<std::size_t>(b)],
            static_cast<int>(line(oldMiddle, oldLines, a).size()));
    }
    add(static_cast<int>(before.size() - suffix), static_cast<int>(after.size() - suffix), static_cast<int>(suffix));
}

int TextChangeMap::map(int position) const {
    position = std::clamp(position, 0, beforeLength_);
    int beforeEnd = 0, afterEnd = 0;  // where the previous run of the same text ends
    for (const Same& run : same_) {
        if (position < run.before) return afterEnd + std::min(position - beforeEnd, run.after - afterEnd);
        if (position <= run.before + run.length) return run.after + (position - run.before);
        beforeEnd = run.before + run.length;
        afterEnd = run.after + run.length;
    }
    return afterEnd + std::min(position - beforeEnd, afterLength_ - afterEnd);
}

}  // namespace fremo::app
