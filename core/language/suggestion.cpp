#include "core/language/suggestion.hpp"

#include "core/language/text.hpp"

namespace fremo {

namespace {

// The characters of a text in a form where equal means canonically equivalent.
std::vector<std::string> comparableCharacters(std::string_view value) {
    std::vector<std::string> result;
    if (text::isAscii(value)) {
        // Only a carriage return and a line feed form a character of two ASCII bytes.
        for (const std::string_view character : text::characters(value)) result.emplace_back(character);
        return result;
    }
    for (const std::string_view character : text::characters(value)) result.push_back(text::nfc(character));
    return result;
}

// The Levenshtein distance between two lists of comparable characters, keeping two rows.
std::size_t distance(const std::vector<std::string>& x, const std::vector<std::string>& y) {
    const std::size_t m = x.size();
    const std::size_t n = y.size();
    if (m == 0) return n;
    if (n == 0) return m;
    std::vector<std::size_t> previous(n + 1);
    std::vector<std::size_t> current(n + 1);
    for (std::size_t j = 0; j <= n; ++j) previous[j] = j;
    for (std::size_t i = 1; i <= m; ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= n; ++j) {
            const std::size_t substitution = previous[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1);
            current[j] = std::min(std::min(previous[j] + 1, current[j - 1] + 1), substitution);
        }
        std::swap(previous, current);
    }
    return previous[n];
}

}  // namespace

std::size_t editDistance(std::string_view a, std::string_view b) {
    return distance(comparableCharacters(a), comparableCharacters(b));
}

std::optional<std::string> suggestion(std::string_view word, const std::vector<std::string>& candidates) {
    if (candidates.empty()) return std::nullopt;
    const std::string lower = text::lowercased(word);
    const std::size_t length = text::characterCount(lower);
    // Only a distance below 3 is ever suggested, and a distance is never smaller than the difference of the two
    // lengths: a candidate 3 or more characters longer or shorter than the word can be passed over. The earliest
    // of the closest candidates is the same either way, so a long word costs only the counting of its characters.
    std::optional<std::vector<std::string>> characters;
    const std::string* best = nullptr;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t candidateLength = text::characterCount(candidate);
        if ((length > candidateLength ? length - candidateLength : candidateLength - length) >= 3) continue;
        if (!characters) characters = comparableCharacters(lower);
        const std::size_t d = distance(*characters, comparableCharacters(candidate));
        if (best == nullptr || d < bestDistance) {
            best = &candidate;
            bestDistance = d;
        }
    }
    if (best != nullptr && bestDistance < 3 && bestDistance < length) return *best;
    return std::nullopt;
}

}  // namespace fremo
