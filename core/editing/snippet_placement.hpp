#pragma once
// Where a snippet dropped into the source editor goes, so that it never breaks the line under the caret.

#include <cstdint>
#include <string>

namespace fremo {

// A range of the editor's text, counted in UTF-16 code units as the text editor counts positions.
struct TextRange {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

namespace SnippetPlacement {

struct Plan {
    TextRange range;   // what to replace
    std::string text;  // what to put there
    bool operator==(const Plan&) const = default;
};

// Plans the insertion of `snippet` into `text` (UTF-8) for the editor's current selection. A selection that
// reaches outside the text is clamped to it first.
Plan plan(const std::string& snippet, const std::string& text, TextRange selection);

}  // namespace SnippetPlacement
}  // namespace fremo
