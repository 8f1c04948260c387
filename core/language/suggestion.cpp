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

}  // namespace

std::size_t editDistance(std::string_view a, std::string_view b) {
    const std::vector<std::string> x = comparableCharacters(a);
    const std::vector<std::string> y = comparableCharacters(b);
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

std::optional<std::string> suggestion(std::string_view word, const std::vector<std::string>& candidates) {
    if (candidates.empty()) return std::nullopt;
    const std::string lower = text::lowercased(word);
    const std::string* best = nullptr;
    std::size_t bestDistance = 0;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = editDistance(lower, candidate);
        if (best == nullptr || distance < bestDistance) {
            best = &candidate;
            bestDistance = distance;
        }
    }
    if (bestDistance < 3 && bestDistance < text::characterCount(lower)) return *best;
    return std::nullopt;
}

}  // namespace fremo
