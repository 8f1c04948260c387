#include "core/language/parser.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <span>

#include "core/language/grammar.hpp"
#include "core/language/suggestion.hpp"
#include "core/language/text.hpp"

namespace fremo {

namespace {

using Outcome = FremoParser::Outcome;

// A run of consecutive words of a line.
struct Words {
    const std::string_view* first = nullptr;
    std::size_t count = 0;

    Words() = default;
    Words(std::span<const std::string_view> words) : first(words.data()), count(words.size()) {}
    Words(const std::vector<std::string_view>& words) : first(words.data()), count(words.size()) {}
    Words(const std::string_view* first, std::size_t count) : first(first), count(count) {}

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::string_view operator[](std::size_t i) const { return first[i]; }
    std::string_view back() const { return first[count - 1]; }
    // The words from `from` on (none when `from` is past the end).
    Words from(std::size_t from) const {
        return from >= count ? Words(first + count, 0) : Words(first + from, count - from);
    }
    // `n` words from `from` on (fewer at the end).
    Words slice(std::size_t from, std::size_t n) const {
        const Words rest = this->from(from);
        return Words(rest.first, std::min(n, rest.count));
    }
    std::string joined() const { return text::joined(first, count); }
};


// True when the word, lower-cased, is the keyword (a lower-case ASCII text). While the word's bytes are ASCII they
// stand where their lower case stands, so a difference there decides; a word with other characters is
// lower-cased in full (the Kelvin sign, for one, lower-cases to "k").
// The full lower-casing stays out of line, so that the common ASCII comparison is small enough to be inlined.
[[gnu::noinline]] bool lowercasedIs(std::string_view word, std::string_view keyword) {
    return text::lowercased(word) == keyword;
}

inline bool isKeyword(std::string_view word, std::string_view keyword) {
    const std::size_t n = word.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = word[i];
        if (!text::isAsciiByte(c)) return lowercasedIs(word, keyword);
        if (i >= keyword.size()) return false;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
        if (c != keyword[i]) return false;
    }
    return n == keyword.size();
}

// The lower case of an ASCII word, written to `buffer` (which has room for the word).
std::string_view asciiLowercased(std::string_view word, char* buffer) {
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        buffer[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    return std::string_view(buffer, word.size());
}

// The lower case of a word: in a small buffer for a short ASCII word, as nearly all the words of a key combination
// are, and in a string otherwise. It refers to its own buffer, so it is never copied.
class Lowercased {
public:
    explicit Lowercased(std::string_view word) {
        if (word.size() <= sizeof buffer && text::isAscii(word)) {
            lower = asciiLowercased(word, buffer);
        } else {
            full = text::lowercased(word);
            lower = full;
        }
    }
    Lowercased(const Lowercased&) = delete;
    Lowercased& operator=(const Lowercased&) = delete;

    std::string_view text() const { return lower; }

private:
    char buffer[16];
    std::string full;
    std::string_view lower;
};

// True when the words, lower-cased, are exactly the keywords.
bool areKeywords(Words words, std::initializer_list<std::string_view> keywords) {
    if (words.size() != keywords.size()) return false;
    std::size_t i = 0;
    for (const std::string_view keyword : keywords) {
        if (!isKeyword(words[i++], keyword)) return false;
    }
    return true;
}

// The outcomes are made in place inside the optional that the reading of a line returns: a step is a large value,
// and every move of it costs a visit of its cases.
std::optional<Outcome> diagnosticOutcome(const LineWords& raw, std::string message) {
    return std::optional<Outcome>(std::in_place,
                                  Outcome::Diagnostic{Diagnostic(raw.number, std::move(message), std::string(raw.text))});
}
// The step is made in place from its case, so that it is moved as little as possible.
template <class Case>
std::optional<Outcome> stepOutcome(Case&& c) {
    return std::optional<Outcome>(std::in_place, Outcome::Step{Step(std::forward<Case>(c))});
}
template <class Case>
std::optional<Outcome> settingOrStepOutcome(Case&& c) {
    return std::optional<Outcome>(std::in_place, Outcome::SettingOrStep{Step(std::forward<Case>(c))});
}
std::optional<Outcome> settingOnlyOutcome(std::string key) {
    return std::optional<Outcome>(std::in_place, Outcome::SettingOnly{std::move(key)});
}

// A number of the language: what the C reader takes whole, but never a value that cannot be meant. "nan", "inf"
// and a number too large for a double (1e999 reads as an infinity) are no numbers, wherever a number stands, so a
// wait, a limit, a size or a point is always finite.
std::optional<double> numberOf(std::string_view word) {
    const auto value = text::readNumber(word);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<Point2> pointOf(Words words) {
    if (words.size() != 2) return std::nullopt;
    const auto x = numberOf(words[0]);
    if (!x) return std::nullopt;
    const auto y = numberOf(words[1]);
    if (!y) return std::nullopt;
    return Point2{*x, *y};
}

std::optional<Size2> sizeOf(Words words) {
    if (words.size() != 3 || !isKeyword(words[1], "x")) return std::nullopt;
    const auto width = numberOf(words[0]);
    if (!width) return std::nullopt;
    const auto height = numberOf(words[2]);
    if (!height) return std::nullopt;
    return Size2{*width, *height};
}

std::optional<double> durationOf(Words words) {
    if (words.size() != 2) return std::nullopt;
    if (!isKeyword(words[1], "second") && !isKeyword(words[1], "seconds")) return std::nullopt;
    return numberOf(words[0]);
}

std::optional<Placement> placementOf(Words words) {
    if (areKeywords(words, {"center"})) return Placement::center();
    if (words.size() == 3 && isKeyword(words[0], "at")) {
        if (const auto p = pointOf(words.from(1))) return Placement::at(*p);
    }
    return std::nullopt;
}

// A size at a point, "W x H at X Y": the six words from `from` on; none when they are not one.
std::optional<std::pair<Size2, Point2>> rectangleAt(Words words, std::size_t from) {
    if (words.size() < from + 6) return std::nullopt;
    const auto size = sizeOf(words.slice(from, 3));
    if (!size || !isKeyword(words[from + 3], "at")) return std::nullopt;
    const auto point = pointOf(words.slice(from + 4, 2));
    if (!point) return std::nullopt;
    return std::make_pair(*size, *point);
}

std::optional<ClickTarget> clickTarget(Words rest) {
    if (!rest.empty() && isKeyword(rest[0], "at")) {
        if (const auto p = pointOf(rest.from(1))) return ClickTarget::point(*p);
        return std::nullopt;
    }
    if (rest.size() == 1) return ClickTarget::label(std::string(rest[0]));
    return std::nullopt;
}

std::optional<Outcome> clickOutcome(Words rest, const LineWords& raw) {
    if (areKeywords(rest, {"menu", "bar", "item"})) return stepOutcome(Step::ClickMenuBarItem{raw.number});
    if (auto target = clickTarget(rest)) return stepOutcome(Step::Click{std::move(*target), raw.number});
    return std::nullopt;
}

// "up to N seconds" after a wait for something, or nothing: the limit; none when the words are anything else.
std::optional<double> waitLimit(Words words) {
    if (words.empty()) return 10.0;
    if (words.size() != 4 || !isKeyword(words[0], "up") || !isKeyword(words[1], "to")) return std::nullopt;
    return durationOf(words.from(2));
}

std::optional<Outcome> waitOutcome(Words rest, const LineWords& raw) {
    if (rest.empty() || !isKeyword(rest[0], "for")) {
        if (const auto seconds = durationOf(rest)) return stepOutcome(Step::Wait{*seconds, raw.number});
        return diagnosticOutcome(raw, "expected \"wait N seconds\"");
    }
    if (rest.size() == 1) return diagnosticOutcome(raw, "expected \"wait for \"Label\"\"");
    if (isKeyword(rest[1], "window")) {
        if (const auto limit = waitLimit(rest.from(2))) return std::optional<Outcome>(std::in_place, Outcome::WaitForWindow{*limit});
        return diagnosticOutcome(raw, "expected \"wait for window up to N seconds\"");
    }
    if (const auto limit = waitLimit(rest.from(2))) return stepOutcome(Step::WaitFor{std::string(rest[1]), *limit, raw.number});
    return diagnosticOutcome(raw, "expected \"wait for \"Label\" up to N seconds\"");
}

// The parts of a key combination: split at every "+" character, empty parts dropped. The list is reused from call
// to call.
const std::vector<std::string_view>& comboParts(std::string_view word) {
    thread_local std::vector<std::string_view> parts;
    text::splitAtCharacter(word, '+', parts);
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](std::string_view part) { return part.empty(); }),
                parts.end());
    return parts;
}

bool isOneCharacter(std::string_view word) {
    if (word.size() == 1) return true;
    if (text::isAscii(word)) return false;
    return text::characterCount(word) == 1;
}

bool containsWord(const std::vector<std::string>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::optional<Outcome> pressOutcome(Words rest, const LineWords& raw) {
    Words combination = rest;
    bool withoutFocus = false;
    if (rest.size() == 3 && isKeyword(rest[1], "without") && isKeyword(rest[2], "focus")) {
        combination = rest.slice(0, 1);
        withoutFocus = true;
    }
    if (combination.size() != 1) return diagnosticOutcome(raw, "expected \"press cmd+shift+k [without focus]\"");
    const std::vector<std::string_view>& parts = comboParts(combination[0]);
    if (parts.empty()) return diagnosticOutcome(raw, "expected \"press cmd+shift+k\"");
    KeyCombo combo;
    combo.withoutFocus = withoutFocus;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const Lowercased lower(parts[i]);
        // The modifiers are looked for first, as they are far more common; no held key has a modifier's name.
        if (const auto modifier = modifierFromRawValue(lower.text())) {
            combo.modifiers.insert(*modifier);
        } else if (containsWord(FremoParser::heldKeys(), lower.text())) {
            combo.held.emplace_back(lower.text());
        } else {
            return diagnosticOutcome(raw, "unknown modifier \"" + std::string(parts[i]) + "\"");
        }
    }
    const std::string_view last = parts.back();
    const Lowercased key(last);
    if (!isOneCharacter(last) && !containsWord(FremoParser::namedKeys(), key.text())) {
        return diagnosticOutcome(raw, "unknown key name \"" + std::string(last) + "\"");
    }
    combo.key = std::string(key.text());
    return stepOutcome(Step::Press{std::move(combo), raw.number});
}

std::optional<Outcome> captureOutcome(Words rest, const LineWords& raw) {
    static const char* const subjectMessage = "expected \"capture window | capture screen | capture full screen\"";
    static const char* const extraText = "unexpected extra text at the end of the line";
    if (rest.empty()) return diagnosticOutcome(raw, subjectMessage);
    if (rest.size() >= 3 && isKeyword(rest[rest.size() - 2], "as")) {
        return diagnosticOutcome(
            raw, "\"as <name>\" is gone: a shot takes one picture, named after the shot. Start a new shot instead.");
    }
    const std::string_view kind = rest[0];
    auto captured = [&](Capture::Subject subject) {
        return stepOutcome(Step::Capture{Capture{std::move(subject), raw.number}});
    };
    if (isKeyword(kind, "window")) {
        Capture::Window window;
        std::size_t cursor = 1;
        if (rest.size() > 1 && !isKeyword(rest[1], "area") && !isKeyword(rest[1], "with")) {
            window.title = std::string(rest[1]);
            cursor = 2;
        }
        if (cursor < rest.size() && isKeyword(rest[cursor], "area")) {
            const auto rectangle = rectangleAt(rest, cursor + 1);
            if (!rectangle) return diagnosticOutcome(raw, "expected \"capture window area W x H at X Y\"");
            window.area = Capture::Rectangle{rectangle->first, rectangle->second};
            cursor += 7;
        }
        if (cursor < rest.size() && isKeyword(rest[cursor], "with")) {
            if (cursor + 1 >= rest.size() || !isKeyword(rest[cursor + 1], "overlay")) {
                return diagnosticOutcome(raw, "expected \"capture window with overlay\"");
            }
            window.withOverlay = true;
            cursor += 2;
        }
        if (cursor < rest.size()) return diagnosticOutcome(raw, extraText);
        return captured(std::move(window));
    } else if (isKeyword(kind, "screen")) {
        const auto rectangle = rectangleAt(rest, 1);
        if (!rectangle) return diagnosticOutcome(raw, "expected \"capture screen W x H at X Y\"");
        if (rest.size() > 7) return diagnosticOutcome(raw, extraText);
        return captured(Capture::Screen{rectangle->first, rectangle->second});
    } else if (isKeyword(kind, "full")) {
        if (rest.size() < 2 || !isKeyword(rest[1], "screen")) {
            return diagnosticOutcome(raw, "expected \"capture full screen\"");
        }
        if (rest.size() > 2) return diagnosticOutcome(raw, extraText);
        return captured(Capture::FullScreen{});
    }
    return diagnosticOutcome(raw, subjectMessage);
}

std::optional<Outcome> copyOutcome(Words rest, const LineWords& raw) {
    std::size_t separator = rest.size();
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (isKeyword(rest[i], "to")) {
            separator = i;
            break;
        }
    }
    if (separator == rest.size() || separator == 0 || separator + 1 == rest.size()) {
        return diagnosticOutcome(raw, "expected \"copy <path> to <path>\"");
    }
    std::string source = rest.slice(0, separator).joined();
    std::string destination = rest.from(separator + 1).joined();
    const bool sourceHasTmp = text::findCharacters(source, "{tmp}") != std::string::npos;
    const bool destinationHasTmp = text::findCharacters(destination, "{tmp}") != std::string::npos;
    if (sourceHasTmp || (destinationHasTmp && !FremoParser::isTempSubpath(destination))) {
        return diagnosticOutcome(
            raw, "\"{tmp}\" may only start the destination, as in \"{tmp}/data\", with no \"..\" after it");
    }
    return settingOrStepOutcome(Step::Copy{std::move(source), std::move(destination), raw.number});
}

std::optional<Outcome> appearanceOutcome(Words rest, const LineWords& raw) {
    if (areKeywords(rest, {"light"})) return settingOrStepOutcome(Step::Appearance{{Appearance::light}, raw.number});
    if (areKeywords(rest, {"dark"})) return settingOrStepOutcome(Step::Appearance{{Appearance::dark}, raw.number});
    if (areKeywords(rest, {"light", "and", "dark"}) || areKeywords(rest, {"dark", "and", "light"})) {
        return settingOrStepOutcome(Step::Appearance{{Appearance::light, Appearance::dark}, raw.number});
    }
    return diagnosticOutcome(raw, "expected \"light\", \"dark\" or \"light and dark\"");
}

std::optional<Outcome> argumentOutcome(Words rest, const LineWords& raw) {
    if (rest.empty()) return diagnosticOutcome(raw, "expected \"argument -Name value\"");
    Argument argument;
    argument.key = rest[0];
    for (std::size_t i = 1; i < rest.size(); ++i) argument.values.emplace_back(rest[i]);
    return settingOrStepOutcome(Step::Argument{std::move(argument), raw.number});
}

std::optional<Outcome> environmentOutcome(Words rest, const LineWords& raw) {
    if (rest.size() < 2) return diagnosticOutcome(raw, "expected \"environment NAME value\"");
    return settingOrStepOutcome(Step::Environment{KeyValue{std::string(rest[0]), rest.from(1).joined()}, raw.number});
}

std::optional<Outcome> resizeOutcome(Words rest, const LineWords& raw) {
    if (rest.empty() || !isKeyword(rest[0], "window")) return std::nullopt;
    const Words size = rest.from(1);
    if (areKeywords(size, {"maximized"})) return stepOutcome(Step::ResizeWindow{WindowSize::maximized(), raw.number});
    if (areKeywords(size, {"full", "screen"})) {
        return stepOutcome(Step::ResizeWindow{WindowSize::fullScreen(), raw.number});
    }
    // A window is at least one point wide and high: a smaller size is no size.
    if (const auto points = sizeOf(size); points && points->width >= 1 && points->height >= 1) {
        return stepOutcome(Step::ResizeWindow{WindowSize::points(*points), raw.number});
    }
    return diagnosticOutcome(
        raw, "expected \"resize window W x H\", \"resize window maximized\" or \"resize window full screen\"");
}

enum class Instruction {
    app,
    save,
    switchMac,
    output,
    background,
    place,
    shadow,
    restart,
    appearance,
    desktop,
    argument,
    environment,
    copy,
    wait,
    click,
    doubleClick,
    press,
    type,
    resize,
    capture
};

std::optional<Instruction> instructionOf(std::string_view first) {
    // Decided by the first letter, then one comparison (or two).
    if (first.empty()) return std::nullopt;
    auto is = [&](std::string_view word, Instruction instruction) -> std::optional<Instruction> {
        if (first == word) return instruction;
        return std::nullopt;
    };
    switch (first[0]) {
        case 'a':
            if (first.size() == 3) return is("app", Instruction::app);
            if (first.size() == 10) return is("appearance", Instruction::appearance);
            return is("argument", Instruction::argument);
        case 'b':
            return is("background", Instruction::background);
        case 'c':
            if (first.size() == 7) return is("capture", Instruction::capture);
            if (first.size() == 5) return is("click", Instruction::click);
            return is("copy", Instruction::copy);
        case 'd':
            if (first.size() == 6) return is("double", Instruction::doubleClick);
            return is("desktop", Instruction::desktop);
        case 'e':
            return is("environment", Instruction::environment);
        case 'o':
            return is("output", Instruction::output);
        case 'p':
            if (first.size() == 5 && first[1] == 'l') return is("place", Instruction::place);
            return is("press", Instruction::press);
        case 'r':
            if (first.size() == 6) return is("resize", Instruction::resize);
            return is("restart", Instruction::restart);
        case 's':
            if (first.size() == 4) return is("save", Instruction::save);
            if (first.size() == 6 && first[1] == 'w') return is("switch", Instruction::switchMac);
            return is("shadow", Instruction::shadow);
        case 't':
            return is("type", Instruction::type);
        case 'w':
            return is("wait", Instruction::wait);
        default:
            return std::nullopt;
    }
}

// The instruction a first word names, compared lower-cased; an ASCII word is lower-cased in a small buffer.
std::optional<Instruction> instructionOfWord(std::string_view word) {
    constexpr std::size_t longest = 11;  // "environment"
    if (!text::isAscii(word)) return instructionOf(text::lowercased(word));
    if (word.size() > longest) return std::nullopt;
    char lower[longest];
    return instructionOf(asciiLowercased(word, lower));
}

bool isKnownFirstWord(const std::vector<std::string>& knownFirstWords, const std::string& word) {
    // The list is sorted by character codes; a list that is not still works, more slowly.
    if (std::binary_search(knownFirstWords.begin(), knownFirstWords.end(), word)) return true;
    return !std::is_sorted(knownFirstWords.begin(), knownFirstWords.end()) && containsWord(knownFirstWords, word);
}

}  // namespace

const std::vector<std::string>& FremoParser::heldKeys() {
    static const std::vector<std::string> keys = {"f13", "f14", "f15", "f16", "f17", "f18", "f19", "f20", "capslock"};
    return keys;
}

const std::vector<std::string>& FremoParser::namedKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names = {"return", "escape", "tab", "space", "delete", "up", "down", "left", "right"};
        for (int i = 1; i <= 20; ++i) names.push_back("f" + std::to_string(i));
        return names;
    }();
    return keys;
}

namespace {

std::vector<std::string_view> viewsOf(const std::vector<std::string>& words) {
    return std::vector<std::string_view>(words.begin(), words.end());
}

}  // namespace

std::optional<Placement> FremoParser::placement(const std::vector<std::string>& words) {
    return placementOf(viewsOf(words));
}
std::optional<double> FremoParser::duration(const std::vector<std::string>& words) {
    return durationOf(viewsOf(words));
}
std::optional<Point2> FremoParser::point(const std::vector<std::string>& words) { return pointOf(viewsOf(words)); }
std::optional<Size2> FremoParser::size(const std::vector<std::string>& words) { return sizeOf(viewsOf(words)); }

bool FremoParser::isTempSubpath(std::string_view destination) {
    static constexpr std::string_view tmp = "{tmp}";
    if (destination != tmp && !text::beginsWithCharacters(destination, "{tmp}/")) return false;
    const std::string_view rest = destination.substr(tmp.size());
    if (text::findCharacters(rest, tmp) != std::string_view::npos) return false;
    // The parts between the "/" characters; none may be "..".
    thread_local std::vector<std::string_view> parts;
    text::splitAtCharacter(rest, '/', parts);
    return std::find(parts.begin(), parts.end(), "..") == parts.end();
}

bool FremoParser::isShotNameCharacter(char32_t scalar) {
    return scalar == ' ' || scalar == '-' || scalar == '_' || text::isLetterMarkOrNumber(scalar);
}

namespace {

// A RawLine seen as a LineWords, its words' views in `views`.
LineWords lineWordsOf(const RawLine& raw, std::vector<std::string_view>& views) {
    views.assign(raw.words.begin(), raw.words.end());
    return LineWords{raw.number, raw.text, views};
}

// `otherFirstWords` is a list of known first words other than the grammar's, or null for the grammar's.
std::optional<Outcome> parseLineWords(const LineWords& raw, const std::vector<std::string>* otherFirstWords) {
    if (raw.words.empty()) return std::nullopt;
    // Every instruction's word is among the grammar's known first words; another list is looked through.
    if (otherFirstWords != nullptr && !isKnownFirstWord(*otherFirstWords, text::lowercased(raw.words[0]))) {
        return std::nullopt;
    }
    const Words rest = Words(raw.words).from(1);

    const auto instruction = instructionOfWord(raw.words[0]);
    if (!instruction) return std::nullopt;  // "shot" and the block headers' words are no instructions of their own
    switch (*instruction) {
        case Instruction::app:
            return settingOnlyOutcome("app");
        case Instruction::save: {
            if (!rest.empty() && isKeyword(rest[0], "to")) return settingOnlyOutcome("save to");
            return std::nullopt;
        }
        case Instruction::switchMac: {
            if (areKeywords(rest, {"mac", "appearance"})) return settingOnlyOutcome("switch mac appearance");
            return diagnosticOutcome(raw, "expected \"switch mac appearance\"");
        }
        case Instruction::output: {
            if (rest.size() == 2 && isKeyword(rest[0], "format") &&
                (isKeyword(rest[1], "png") || isKeyword(rest[1], "jpeg") || isKeyword(rest[1], "webp"))) {
                return settingOnlyOutcome("output format");
            }
            return diagnosticOutcome(raw, "expected \"output format png | jpeg | webp\"");
        }
        case Instruction::background: {
            if (rest.empty()) {
                return diagnosticOutcome(raw, "expected \"background <path to image> | background none\"");
            }
            std::string path = rest.joined();
            std::optional<std::string> value;
            if (!isKeyword(path, "none")) value = std::move(path);
            return settingOrStepOutcome(Step::Background{std::move(value), raw.number});
        }
        case Instruction::place: {
            if (const auto p = placementOf(rest)) return settingOrStepOutcome(Step::Place{*p, raw.number});
            return diagnosticOutcome(raw, "expected \"place center | place at X Y\"");
        }
        case Instruction::shadow: {
            if (areKeywords(rest, {"on"})) return settingOrStepOutcome(Step::Shadow{true, raw.number});
            if (areKeywords(rest, {"off"})) return settingOrStepOutcome(Step::Shadow{false, raw.number});
            return diagnosticOutcome(raw, "expected \"shadow on | shadow off\"");
        }
        case Instruction::restart: {
            if (areKeywords(rest, {"yes"})) return settingOrStepOutcome(Step::Restart{true, raw.number});
            if (areKeywords(rest, {"no"})) return settingOrStepOutcome(Step::Restart{false, raw.number});
            return diagnosticOutcome(raw, "expected \"restart yes | restart no\"");
        }
        case Instruction::appearance:
            return appearanceOutcome(rest, raw);
        case Instruction::desktop: {
            if (areKeywords(rest, {"clean"})) return settingOrStepOutcome(Step::Desktop{Desktop::clean, raw.number});
            if (areKeywords(rest, {"as", "is"})) return settingOrStepOutcome(Step::Desktop{Desktop::asIs, raw.number});
            return diagnosticOutcome(raw, "expected \"desktop clean | desktop as is\"");
        }
        case Instruction::argument:
            return argumentOutcome(rest, raw);
        case Instruction::environment:
            return environmentOutcome(rest, raw);
        case Instruction::copy:
            return copyOutcome(rest, raw);
        case Instruction::wait:
            return waitOutcome(rest, raw);
        case Instruction::click:
            return clickOutcome(rest, raw);
        case Instruction::doubleClick: {
            if (rest.empty() || !isKeyword(rest[0], "click")) return std::nullopt;
            if (auto target = clickTarget(rest.from(1))) {
                return stepOutcome(Step::DoubleClick{std::move(*target), raw.number});
            }
            return std::nullopt;
        }
        case Instruction::press:
            return pressOutcome(rest, raw);
        case Instruction::type: {
            if (rest.size() == 1) return stepOutcome(Step::Type{std::string(rest[0]), raw.number});
            return diagnosticOutcome(raw, "expected \"type \"text\"\"");
        }
        case Instruction::resize:
            return resizeOutcome(rest, raw);
        case Instruction::capture:
            return captureOutcome(rest, raw);
    }
    return std::nullopt;
}

void applyLine(const LineWords& raw, FremoSettings& settings, std::vector<fremo::Diagnostic>& diagnostics) {
    if (raw.words.empty()) return;
    const std::string first = text::lowercased(raw.words[0]);
    const Words words(raw.words);
    if (first == "app") {
        std::string value = words.from(1).joined();
        if (value.empty()) {
            diagnostics.emplace_back(raw.number, "expected \"app <path to .app>\"", std::string(raw.text));
            return;
        }
        settings.app = std::move(value);
        settings.appLine = raw.number;
    } else if (first == "save") {
        std::string value = words.from(2).joined();
        if (value.empty()) {
            diagnostics.emplace_back(raw.number, "expected \"save to <folder>\"", std::string(raw.text));
            return;
        }
        settings.saveTo = std::move(value);
    } else if (first == "switch") {
        settings.switchMacAppearance = true;
    } else if (first == "output") {
        if (words.size() < 3) return;
        if (const auto format = outputFormatFromRawValue(text::lowercased(words[2]))) settings.outputFormat = *format;
    }
}

// True when the lower-cased first word of a line is the beginning of a block header.
bool beginsBlockHeader(std::string_view first) {
    const auto begins = [&](std::string_view header) { return header.substr(0, first.size()) == first; };
    return !first.empty() && (begins("startup") || begins("before each shot") || begins("after each shot"));
}

std::optional<Stage> blockHeaderOf(Words words) {
    if (words.empty()) return std::nullopt;
    // Every header form begins with a first word that is the beginning of a header; most lines are not. An ASCII
    // first word must then begin with the initial of one, and is lower-cased in a small buffer.
    const std::string_view written = words[0];
    if (written.empty()) return std::nullopt;
    if (text::isAscii(written)) {
        const char initial = static_cast<char>(written[0] | 0x20);
        if (initial != 's' && initial != 'b' && initial != 'a') return std::nullopt;
        constexpr std::size_t longest = 16;  // "before each shot"
        if (written.size() > longest) return std::nullopt;
        char lower[longest];
        if (!beginsBlockHeader(asciiLowercased(written, lower))) return std::nullopt;
    } else if (!beginsBlockHeader(text::lowercased(written))) {
        return std::nullopt;
    }
    if (const auto stage = Stages::block(std::span<const std::string_view>(words.first, words.count))) return stage;
    if (isKeyword(words[0], "startup")) return Stage::afterLaunch;
    const Words firstThree = words.slice(0, 3);
    if (areKeywords(firstThree, {"before", "each", "shot"})) return Stage::beforeEachShot;
    if (areKeywords(firstThree, {"after", "each", "shot"})) return Stage::afterEachShot;
    return std::nullopt;
}

fremo::Diagnostic unknownInstructionOf(const LineWords& raw) {
    const std::string word = raw.words.empty() ? std::string() : std::string(raw.words[0]);
    std::string message = "\"" + word + "\" is not an instruction.";
    if (const auto suggested = suggestion(word, Grammar::knownFirstWords())) {
        message += " Did you mean \"" + *suggested + "\"?";
    }
    return fremo::Diagnostic(raw.number, std::move(message), std::string(raw.text));
}

}  // namespace

std::optional<FremoParser::Outcome> FremoParser::parseLine(const RawLine& raw,
                                                           const std::vector<std::string>& knownFirstWords) {
    std::vector<std::string_view> views;
    const bool grammars = &knownFirstWords == &Grammar::knownFirstWords();
    return parseLineWords(lineWordsOf(raw, views), grammars ? nullptr : &knownFirstWords);
}

void FremoParser::apply(const RawLine& raw, FremoSettings& settings, std::vector<fremo::Diagnostic>& diagnostics) {
    std::vector<std::string_view> views;
    applyLine(lineWordsOf(raw, views), settings, diagnostics);
}

namespace {

void applySettingStep(const fremo::Step& step, FremoSettings& settings) {
    if (const auto* s = step.as<fremo::Step::Appearance>()) {
        settings.appearances = s->appearances;
    } else if (const auto* s = step.as<fremo::Step::Desktop>()) {
        settings.desktop = s->desktop;
    } else if (const auto* s = step.as<fremo::Step::Background>()) {
        settings.background = s->path;
        settings.backgroundLine = s->path ? std::optional<LineNumber>(s->line) : std::nullopt;
    } else if (const auto* s = step.as<fremo::Step::Place>()) {
        settings.placement = s->placement;
    } else if (const auto* s = step.as<fremo::Step::Shadow>()) {
        settings.shadow = s->enabled;
    } else if (const auto* s = step.as<fremo::Step::Restart>()) {
        settings.restart = s->enabled;
    } else if (const auto* s = step.as<fremo::Step::Argument>()) {
        settings.arguments.push_back(s->argument);
    } else if (const auto* s = step.as<fremo::Step::Environment>()) {
        settings.environment.push_back(s->variable);
    } else if (const auto* s = step.as<fremo::Step::Copy>()) {
        settings.copies.push_back(CopyEntry{s->from, s->to, s->line});
    }
}

}  // namespace

void FremoParser::applySettingOrStep(const RawLine&, const fremo::Step& step, FremoSettings& settings) {
    applySettingStep(step, settings);
}

std::optional<Stage> FremoParser::blockHeader(const std::vector<std::string>& words) {
    return blockHeaderOf(viewsOf(words));
}

fremo::Diagnostic FremoParser::unknownInstruction(const RawLine& raw) {
    std::vector<std::string_view> views;
    return unknownInstructionOf(lineWordsOf(raw, views));
}

namespace {

// The reading of one script: the regions it has passed through and what it has collected.
class Reading {
public:
    // With `takeShot`, each finished shot is handed over instead of kept.
    Reading(std::vector<Diagnostic>& diagnostics, const std::function<void(const Shot&)>* takeShot)
        : diagnostics(diagnostics), takeShot(takeShot) {}

    void line(const LineWords& raw) {
        // A first word "shot" begins no block header, so the more common shot lines are looked for first.
        if (isKeyword(raw.words[0], "shot")) {
            shotHeader(raw);
        } else if (const auto stage = blockHeaderOf(raw.words)) {
            blockHeaderLine(raw, *stage);
        } else if (auto outcome = parseLineWords(raw, nullptr)) {
            place(raw, std::move(*outcome));
        } else {
            diagnostics.push_back(unknownInstructionOf(raw));
        }
    }

    bool pastSetup() const { return shotSeen; }

    FremoFile finish(const std::string& baseDirectory) {
        finishCurrentShot();
        FremoFile file;
        file.settings = std::move(settings);
        file.shots = std::move(shots);
        file.baseDirectory = baseDirectory;
        file.blocks = std::move(blocks);
        return file;
    }

private:
    void add(const LineWords& raw, std::string message) {
        diagnostics.emplace_back(raw.number, std::move(message), std::string(raw.text));
    }

    static std::string header(Stage stage) { return std::string(blockHeader(stage).value_or("")); }

    void blockHeaderLine(const LineWords& raw, Stage stage) {
        const std::string h = header(stage);
        if (!Stages::block(raw.words)) return add(raw, "write just \"" + h + "\" on its own line");
        if (shotSeen) return add(raw, "\"" + h + "\" goes above the first shot, after the project settings");
        if (const auto found = blocks.find(stage); found != blocks.end()) {
            return add(raw, "the file already has \"" + h + "\" on line " + std::to_string(found->second.line) +
                                ". Keep one.");
        }
        blocks[stage] = StepBlock{{}, raw.number};
        currentBlock = stage;
    }

    // The steps are collected in one buffer that every shot reuses; a finished shot gets a list of exactly its own
    // length (none at all for a shot without steps), so a file of many short shots holds no unused room.
    void finishCurrentShot() {
        if (pendingName && takeShot) {
            // The step buffer goes with the shot and comes back for the next one.
            Shot shot{std::move(*pendingName), pendingLine, std::move(pendingSteps)};
            (*takeShot)(shot);
            pendingSteps = std::move(shot.steps);
        } else if (pendingName) {
            shots.push_back(Shot{std::move(*pendingName), pendingLine,
                                 std::vector<fremo::Step>(std::make_move_iterator(pendingSteps.begin()),
                                                          std::make_move_iterator(pendingSteps.end()))});
        }
        pendingName.reset();
        pendingSteps.clear();
    }

    void shotHeader(const LineWords& raw) {
        finishCurrentShot();
        if (raw.words.size() == 1) {
            add(raw, "\"shot\" needs a name");
        } else {
            std::string name = Words(raw.words).from(1).joined();
            if (!isValidShotName(name)) {
                add(raw, "a shot name may only use letters, digits, spaces, \"-\" and \"_\"");
            }
            pendingName = std::move(name);
        }
        currentBlock.reset();
        shotSeen = true;
        pendingLine = raw.number;
    }

    static bool isValidShotName(std::string_view name) {
        if (text::isAscii(name)) {
            // The ASCII shot name characters, tested here rather than through the Unicode categories.
            for (const char c : name) {
                const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                if (!letterOrDigit && c != ' ' && c != '-' && c != '_') return false;
            }
            return true;
        }
        std::size_t pos = 0;
        while (pos < name.size()) {
            if (!FremoParser::isShotNameCharacter(text::decodeScalar(name, pos))) return false;
        }
        return true;
    }

    // The repeat check of a project setting: true when the key is new (and is now recorded).
    bool firstTime(const LineWords& raw, const std::string& key) {
        const auto [found, inserted] = firstLines.try_emplace(key, raw.number);
        if (!inserted) {
            add(raw, "the project settings already have \"" + key + "\" on line " + std::to_string(found->second) +
                         ". Keep one.");
        }
        return inserted;
    }

    void place(const LineWords& raw, FremoParser::Outcome&& outcome) {
        const std::string_view word = raw.words[0];
        if (auto* problem = std::get_if<Outcome::Diagnostic>(&outcome.value)) {
            diagnostics.push_back(std::move(problem->diagnostic));
        } else if (const auto* setting = outcome.as<Outcome::SettingOnly>()) {
            if (currentBlock) {
                add(raw, "\"" + std::string(word) + "\" belongs to the project settings, above the first shot and \"" +
                             header(*currentBlock) + "\"");
            } else if (shotSeen) {
                add(raw, "\"" + std::string(word) + "\" belongs to the project settings, above the first shot");
            } else if (firstTime(raw, setting->key)) {
                applyLine(raw, settings, diagnostics);
            }
        } else if (const auto* wait = outcome.as<Outcome::WaitForWindow>()) {
            if (currentBlock || shotSeen) {
                add(raw, "\"wait for window\" belongs to the project settings, above the first shot");
            } else if (firstTime(raw, "wait for window")) {
                settings.waitsForWindow = true;
                settings.waitForWindowUpTo = wait->seconds;
            }
        } else if (auto* step = std::get_if<Outcome::Step>(&outcome.value)) {
            if (shotSeen) {
                pendingSteps.push_back(std::move(step->step));
            } else if (currentBlock) {
                if (step->step.is<Step::Capture>()) {
                    add(raw, "\"" + header(*currentBlock) + "\" takes no picture: \"capture\" belongs in a shot");
                } else {
                    blocks[*currentBlock].steps.push_back(std::move(step->step));
                }
            } else {
                add(raw, "\"" + std::string(word) + "\" belongs to a shot: start one with \"shot <name>\" first");
            }
        } else if (auto* settingStep = std::get_if<Outcome::SettingOrStep>(&outcome.value)) {
            if (shotSeen) {
                pendingSteps.push_back(std::move(settingStep->step));
            } else if (currentBlock) {
                add(raw, "\"" + std::string(word) + "\" is a setting for the project or a shot, not for \"" + header(*currentBlock) +
                             "\"");
            } else {
                const fremo::Step& s = settingStep->step;
                const bool addsUp = s.is<Step::Argument>() || s.is<Step::Environment>() || s.is<Step::Copy>();
                if (addsUp || firstTime(raw, text::lowercased(word))) {
                    applySettingStep(s, settings);
                }
            }
        }
    }

    std::vector<Diagnostic>& diagnostics;
    const std::function<void(const Shot&)>* takeShot;
    FremoSettings settings;
    std::vector<Shot> shots;
    std::map<Stage, StepBlock> blocks;
    std::map<std::string, LineNumber> firstLines;
    std::optional<Stage> currentBlock;
    bool shotSeen = false;
    std::optional<std::string> pendingName;
    LineNumber pendingLine = 0;
    std::vector<fremo::Step> pendingSteps;
};

}  // namespace

// The parser's state between two pieces of the text. The members are declared in the order they are made:
// the reading writes into `own`.
struct FremoParser::Incremental::State {
    struct TakeLine {
        Reading* reading;
        void operator()(const LineWords& raw) const { reading->line(raw); }
    };
    struct TakeUnclosedQuote {
        std::vector<Diagnostic>* found;
        void operator()(Diagnostic diagnostic) const { found->push_back(std::move(diagnostic)); }
    };

    State(const std::function<void(const Shot&)>* takeShot,
          const std::function<void(std::int64_t, std::string_view)>* everyLine)
        : reading(own, takeShot), lines(TakeLine{&reading}, TakeUnclosedQuote{&unclosedQuotes}), everyLine(everyLine) {}

    void line(std::int64_t number, std::string_view text) {
        if (everyLine) (*everyLine)(number, text);
        lines.line(number, text);
    }

    std::vector<Diagnostic> unclosedQuotes;
    std::vector<Diagnostic> own;
    Reading reading;
    LineWordsReader<TakeLine, TakeUnclosedQuote> lines;
    const std::function<void(std::int64_t, std::string_view)>* everyLine;
    std::int64_t nextNumber = 1;
};

FremoParser::Incremental::Incremental(const std::function<void(const Shot&)>* takeShot,
                                      const std::function<void(std::int64_t, std::string_view)>* everyLine)
    : state_(std::make_unique<State>(takeShot, everyLine)) {}

FremoParser::Incremental::~Incremental() = default;

void FremoParser::Incremental::read(std::string_view lines) {
    State& state = *state_;
    state.nextNumber = forEachWholeLine(lines, state.nextNumber,
                                        [&](std::int64_t number, std::string_view line) { state.line(number, line); });
}

bool FremoParser::Incremental::pastSetup() const { return state_->reading.pastSetup(); }

FremoParser::Result FremoParser::Incremental::finish(std::string_view rest, const std::string& baseDirectory) {
    State& state = *state_;
    state.line(state.nextNumber, rest);
    FremoParser::Result result;
    result.file = state.reading.finish(baseDirectory);
    // The unclosed quotes come first, whatever their lines.
    result.diagnostics = std::move(state.unclosedQuotes);
    result.diagnostics.insert(result.diagnostics.end(), std::make_move_iterator(state.own.begin()),
                              std::make_move_iterator(state.own.end()));
    return result;
}

namespace {

FremoParser::Result parseWith(std::string_view text, const std::string& baseDirectory,
                              const std::function<void(const Shot&)>* takeShot,
                              const std::function<void(std::int64_t, std::string_view)>* everyLine) {
    FremoParser::Incremental parser(takeShot, everyLine);
    const std::size_t restStart = wholeLinesEnd(text);
    parser.read(text.substr(0, restStart));
    return parser.finish(text.substr(restStart), baseDirectory);
}

}  // namespace

FremoParser::Result FremoParser::parse(std::string_view text, const std::string& baseDirectory) {
    return parseWith(text, baseDirectory, nullptr, nullptr);
}

FremoParser::Result FremoParser::parseSetup(std::string_view text, const std::string& baseDirectory) {
    Incremental parser(nullptr, nullptr);
    // Line by line, so that the reading stops at the first shot's header.
    std::size_t start = 0;
    while (!parser.pastSetup()) {
        const std::size_t feed = text.find('\n', start);
        if (feed == std::string_view::npos) return parser.finish(text.substr(start), baseDirectory);
        parser.read(text.substr(start, feed + 1 - start));
        start = feed + 1;
    }
    return parser.finish({}, baseDirectory);
}

FremoParser::Result FremoParser::parse(std::string_view text, const std::string& baseDirectory,
                                       const std::function<void(const Shot&)>& takeShot) {
    return parseWith(text, baseDirectory, &takeShot, nullptr);
}

FremoParser::Result FremoParser::parse(std::string_view text, const std::string& baseDirectory,
                                       const std::function<void(const Shot&)>* takeShot,
                                       const std::function<void(std::int64_t, std::string_view)>& everyLine) {
    return parseWith(text, baseDirectory, takeShot, &everyLine);
}

}  // namespace fremo
