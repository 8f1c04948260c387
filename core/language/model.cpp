#include "core/language/model.hpp"

#include "core/language/text.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace fremo {

namespace {

template <class C>
const C* lastStepOf(const std::vector<Step>& steps) {
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        if (auto found = it->as<C>()) return found;
    return nullptr;
}

std::string homeFolder(std::string_view user) {
    if (user.empty()) {
        if (const char* home = std::getenv("HOME"); home && *home) return home;
        if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
        return {};
    }
    std::string name(user);
    if (const passwd* entry = getpwnam(name.c_str()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// Removes "." and empty components and resolves ".." lexically; an absolute path stays absolute.
std::string standardized(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string out;
    for (auto part : parts) {
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

}  // namespace

std::string WindowSize::fremoNumber(double number) { return text::fremoNumber(number); }

std::string WindowSize::fremoWords() const {
    if (auto p = std::get_if<Points>(&value))
        return fremoNumber(p->size.width) + " x " + fremoNumber(p->size.height);
    if (std::holds_alternative<Maximized>(value)) return "maximized";
    return "full screen";
}

const std::vector<Appearance>& allAppearances() {
    static const std::vector<Appearance> all{Appearance::light, Appearance::dark};
    return all;
}

std::string_view rawValue(Appearance appearance) { return appearance == Appearance::light ? "light" : "dark"; }

std::optional<Appearance> appearanceFromRawValue(std::string_view text) {
    if (text == "light") return Appearance::light;
    if (text == "dark") return Appearance::dark;
    return std::nullopt;
}

std::string_view fremoLine(Desktop desktop) { return desktop == Desktop::asIs ? "desktop as is" : "desktop clean"; }

const std::vector<OutputFormat>& allOutputFormats() {
    static const std::vector<OutputFormat> all{OutputFormat::png, OutputFormat::jpeg, OutputFormat::webp};
    return all;
}

std::string_view rawValue(OutputFormat format) {
    switch (format) {
        case OutputFormat::png: return "png";
        case OutputFormat::jpeg: return "jpeg";
        case OutputFormat::webp: return "webp";
    }
    return "png";
}

std::string_view fileExtension(OutputFormat format) {
    switch (format) {
        case OutputFormat::png: return "png";
        case OutputFormat::jpeg: return "jpg";
        case OutputFormat::webp: return "webp";
    }
    return "png";
}

std::optional<OutputFormat> outputFormatFromRawValue(std::string_view text) {
    for (auto format : allOutputFormats())
        if (rawValue(format) == text) return format;
    return std::nullopt;
}

std::string Placement::fremoLine() const {
    if (auto p = point())
        return "place at " + WindowSize::fremoNumber(p->x) + " " + WindowSize::fremoNumber(p->y);
    return "place center";
}

const std::vector<KeyCombo::Modifier>& KeyCombo::allModifiers() {
    static const std::vector<Modifier> all{Modifier::command, Modifier::shift, Modifier::option, Modifier::control};
    return all;
}

std::string_view rawValue(KeyCombo::Modifier modifier) {
    switch (modifier) {
        case KeyCombo::Modifier::command: return "cmd";
        case KeyCombo::Modifier::shift: return "shift";
        case KeyCombo::Modifier::option: return "option";
        case KeyCombo::Modifier::control: return "control";
    }
    return "cmd";
}

std::optional<KeyCombo::Modifier> modifierFromRawValue(std::string_view text) {
    for (auto modifier : KeyCombo::allModifiers())
        if (rawValue(modifier) == text) return modifier;
    return std::nullopt;
}

LineNumber Step::line() const {
    return std::visit(
        [](const auto& c) -> LineNumber {
            if constexpr (std::is_same_v<std::decay_t<decltype(c)>, Step::Capture>)
                return c.capture.line;
            else
                return c.line;
        },
        value);
}

const std::vector<Stage>& Stages::all() {
    static const std::vector<Stage> all{Stage::beforeLaunch, Stage::afterLaunch,   Stage::beforeEachShot,
                                        Stage::shot,         Stage::afterEachShot, Stage::afterQuit};
    return all;
}

const std::vector<Stage>& Stages::blocks() {
    static const std::vector<Stage> blocks{Stage::afterLaunch, Stage::beforeEachShot, Stage::afterEachShot};
    return blocks;
}

std::optional<std::string_view> blockHeader(Stage stage) {
    switch (stage) {
        case Stage::afterLaunch: return "startup";
        case Stage::beforeEachShot: return "before each shot";
        case Stage::afterEachShot: return "after each shot";
        default: return std::nullopt;
    }
}

std::optional<Stage> Stages::block(const std::vector<std::string>& headerWords) {
    const std::vector<std::string_view> views(headerWords.begin(), headerWords.end());
    return block(views);
}

std::optional<Stage> Stages::block(std::span<const std::string_view> headerWords) {
    std::string joined;
    for (std::size_t i = 0; i < headerWords.size(); ++i) {
        if (i) joined += ' ';
        joined += text::lowercased(headerWords[i]);
    }
    for (auto stage : blocks())
        if (blockHeader(stage) == joined) return stage;
    return std::nullopt;
}

std::vector<Appearance> Shot::appearances(const FremoSettings& settings) const {
    if (auto step = lastStepOf<Step::Appearance>(steps)) return step->appearances;
    return settings.appearances;
}

Desktop Shot::desktop(const FremoSettings& settings) const {
    if (auto step = lastStepOf<Step::Desktop>(steps)) return step->desktop;
    return settings.desktop;
}

std::pair<std::optional<std::string>, std::optional<LineNumber>> Shot::background(
    const FremoSettings& settings) const {
    if (auto step = lastStepOf<Step::Background>(steps)) return {step->path, step->line};
    return {settings.background, settings.backgroundLine};
}

Placement Shot::placement(const FremoSettings& settings) const {
    if (auto step = lastStepOf<Step::Place>(steps)) return step->placement;
    return settings.placement;
}

bool Shot::restarts(const FremoSettings& settings) const {
    if (auto step = lastStepOf<Step::Restart>(steps)) return step->enabled;
    return settings.restart;
}

bool Shot::shadow(const FremoSettings& settings) const {
    if (auto step = lastStepOf<Step::Shadow>(steps)) return step->enabled;
    return settings.shadow;
}

bool Shot::needsFreshLaunch() const {
    for (const auto& step : steps)
        if (step.is<Step::Argument>() || step.is<Step::Environment>() || step.is<Step::Copy>()) return true;
    return false;
}

const std::vector<Step>& FremoFile::steps(Stage stage) const {
    static const std::vector<Step> none;
    auto found = blocks.find(stage);
    return found == blocks.end() ? none : found->second.steps;
}

std::vector<CopyEntry> FremoFile::allCopies() const {
    std::vector<CopyEntry> copies = settings.copies;
    for (const auto& shot : shots)
        for (const auto& step : shot.steps)
            if (auto copy = step.as<Step::Copy>()) copies.push_back({copy->from, copy->to, copy->line});
    return copies;
}

std::string resolvePath(std::string_view path, std::string_view baseDirectory) {
    std::string expanded(path);
    if (!path.empty() && path[0] == '~') {
        std::size_t slash = path.find('/');
        std::string_view user = path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1);
        std::string home = homeFolder(user);
        if (!home.empty())  // an unknown user stays as written
            expanded = home + std::string(slash == std::string_view::npos ? std::string_view{} : path.substr(slash));
    }
    if (expanded.empty() || expanded[0] != '/') expanded = std::string(baseDirectory) + "/" + expanded;
    return standardized(expanded);
}

bool pathEscapesBaseDirectory(std::string_view path, std::string_view baseDirectory) {
    std::string resolved = resolvePath(path, baseDirectory);
    std::string base = standardized(baseDirectory);
    if (base == "/") return false;  // every absolute path lies inside the root folder
    if (resolved == base) return false;
    return resolved.compare(0, base.size() + 1, base + "/") != 0;
}

}  // namespace fremo
