#include "FremoApp/window/source/shown_joins.hpp"

#include <QHash>

#include <algorithm>
#include <climits>

namespace fremo::app {

namespace {

std::size_t hashOf(QStringView text) { return qHash(text, 0); }

}  // namespace

void ShownJoins::remember(QStringView text, std::vector<int> joins) {
    const std::size_t hash = hashOf(text);
    const auto same = std::find_if(shown_.begin(), shown_.end(), [&](const Shown& shown) {
        return shown.hash == hash && shown.length == text.size();
    });
    if (same != shown_.end()) shown_.erase(same);
    shown_.push_front({hash, text.size(), std::move(joins)});
    if (shown_.size() > kept_) shown_.pop_back();
}

std::optional<std::vector<int>> ShownJoins::of(QStringView text) const {
    const std::size_t hash = hashOf(text);
    for (const Shown& shown : shown_)
        if (shown.hash == hash && shown.length == text.size()) return shown.joins;
    return std::nullopt;
}

SourceBridge::Form ShownJoins::formOf(QStringView text, const std::vector<int>& joins) {
    // The text's lines whole, each line end a separator.
    const SourceBridge::Form whole =
        SourceBridge(LinePieces{.longest = INT_MAX, .target = INT_MAX, .shortest = 0, .reach = 0}).formOf(text, {});
    SourceBridge::Form form;
    form.text.reserve(whole.text.size() + static_cast<qsizetype>(joins.size()));
    qsizetype copied = 0;  // of the whole form's text
    int pairs = 0;         // the carriage returns and line feeds passed, one separator each
    auto end = whole.ends.begin();
    const auto passEnd = [&] {
        form.ends.push_back({end->position + static_cast<int>(form.text.size() - copied), end->end});
        if (end->end == SourceBridge::LineEnd::carriageReturnLineFeed) ++pairs;
        ++end;
    };
    for (const int join : joins) {
        while (end != whole.ends.end() && end->position + pairs < join) passEnd();
        const qsizetype at = join - pairs;
        form.text.append(QStringView(whole.text).mid(copied, at - copied));
        copied = at;
        form.ends.push_back({static_cast<int>(form.text.size()), SourceBridge::LineEnd::join});
        form.text.append(QChar::ParagraphSeparator);
    }
    while (end != whole.ends.end()) passEnd();
    form.text.append(QStringView(whole.text).mid(copied));
    return form;
}

}  // namespace fremo::app
