#pragma once

// The name suggestion for a word the language does not know.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fremo {

// The Levenshtein distance between two texts, counted in characters (grapheme clusters compared for canonical
// equivalence); every insertion, deletion and substitution costs 1.
std::size_t editDistance(std::string_view a, std::string_view b);

// The candidate closest to the lower-cased word (the earliest one on a tie), when its distance is below 3 and
// below the lower-cased word's number of characters; none otherwise.
std::optional<std::string> suggestion(std::string_view word, const std::vector<std::string>& candidates);

}  // namespace fremo
