#include "core/editing/setup_block.hpp"

#include "core/editing/edit_support.hpp"
#include "core/language/parser.hpp"
#include "core/language/text.hpp"
#include "core/language/tokenizer.hpp"

namespace fremo {
namespace {

using editing::word;
using editing::number;

// The line exactly as the canonical renderings write it, with the paths as written.
std::string canonicalLine(const SetupSetting& setting, bool quotePaths) {
    const auto path = [&](const std::string& p) { return quotePaths ? word(p) : p; };
    struct Render {
        decltype(path)& p;
        bool quotePaths;
        std::string operator()(const SetupSetting::App& s) const { return "app " + p(s.path); }
        std::string operator()(const SetupSetting::SaveTo& s) const { return "save to " + p(s.path); }
        std::string operator()(const SetupSetting::Appearance& s) const { return editing::appearanceLine(s.appearances); }
        std::string operator()(const SetupSetting::Desktop& s) const { return std::string(fremo::fremoLine(s.desktop)); }
        std::string operator()(const SetupSetting::SwitchMacAppearance&) const { return "switch mac appearance"; }
        std::string operator()(const SetupSetting::WaitForWindow& s) const {
            return "wait for window up to " + number(s.seconds) + (s.seconds == 1 ? " second" : " seconds");
        }
        std::string operator()(const SetupSetting::Argument& s) const {
            std::string line = "argument " + word(s.argument.key);
            for (const std::string& value : s.argument.values) line += " " + word(value);
            return line;
        }
        std::string operator()(const SetupSetting::Environment& s) const {
            return "environment " + word(s.variable.key) + " " + word(s.variable.value);
        }
        std::string operator()(const SetupSetting::Copy& s) const {
            return "copy " + word(s.from) + " to " + word(s.to);
        }
        std::string operator()(const SetupSetting::OutputFormat& s) const {
            return "output format " + std::string(rawValue(s.format));
        }
        std::string operator()(const SetupSetting::Background& s) const {
            return editing::backgroundLine(s.path, quotePaths);
        }
        std::string operator()(const SetupSetting::Place& s) const { return s.placement.fremoLine(); }
        std::string operator()(const SetupSetting::Shadow& s) const { return editing::shadowLine(s.enabled); }
        std::string operator()(const SetupSetting::Restart& s) const { return editing::restartLine(s.enabled); }
    };
    return std::visit(Render{path, quotePaths}, setting.value);
}

// The rendering, or none when no form of it reads back as the setting.
std::optional<std::string> faithfulLine(const SetupSetting& setting) {
    return editing::faithfulLine([&](bool quotePaths) { return canonicalLine(setting, quotePaths); },
                                 [&](const std::string& line) {
                                     const std::optional<SetupSetting> back = SetupSetting::fromLine(line);
                                     return back && editing::sayable(*back) == editing::sayable(setting);
                                 });
}

}  // namespace

const std::vector<SetupSetting::Kind>& allSetupSettingKinds() {
    using K = SetupSetting::Kind;
    static const std::vector<K> kinds{K::app, K::saveTo, K::appearance, K::desktop, K::switchMacAppearance,
                                      K::waitForWindow, K::argument, K::environment, K::copy, K::outputFormat,
                                      K::background, K::place, K::shadow, K::restart};
    return kinds;
}

std::string_view name(SetupSetting::Kind kind) {
    static constexpr std::string_view names[] = {"app", "saveTo", "appearance", "desktop", "switchMacAppearance",
                                                 "waitForWindow", "argument", "environment", "copy", "outputFormat",
                                                 "background", "place", "shadow", "restart"};
    return names[static_cast<std::size_t>(kind)];
}

std::optional<SetupSetting> SetupSetting::fromLine(std::string_view line) {
    const std::string_view content = editing::withoutNote(line);
    if (editing::breaksLine(content)) return std::nullopt;
    const Tokenizer tokens(content);
    if (tokens.words.empty() || tokens.unclosedQuote) return std::nullopt;
    const FremoParser::Result parsed = FremoParser::parse(content, "/");
    if (!parsed.diagnostics.empty()) return std::nullopt;
    const FremoSettings& s = parsed.file.settings;
    const std::string first = text::lowercased(tokens.words.front());
    if (first == "app") {
        if (s.app) return App{*s.app};
    } else if (first == "save") {
        return SaveTo{s.saveTo};
    } else if (first == "appearance") {
        return Appearance{s.appearances};
    } else if (first == "desktop") {
        return Desktop{s.desktop};
    } else if (first == "switch") {
        return SwitchMacAppearance{};
    } else if (first == "wait") {
        if (s.waitsForWindow) return WaitForWindow{s.waitForWindowUpTo};
    } else if (first == "argument") {
        if (!s.arguments.empty()) return Argument{s.arguments.front()};
    } else if (first == "environment") {
        if (!s.environment.empty()) return Environment{s.environment.front()};
    } else if (first == "copy") {
        if (!s.copies.empty()) return Copy{s.copies.front().from, s.copies.front().to};
    } else if (first == "output") {
        return OutputFormat{s.outputFormat};
    } else if (first == "background") {
        // "background none" is a setting too: it turns the background off.
        return Background{s.background};
    } else if (first == "place") {
        return Place{s.placement};
    } else if (first == "shadow") {
        return Shadow{s.shadow};
    } else if (first == "restart") {
        return Restart{s.restart};
    }
    return std::nullopt;
}

std::string SetupSetting::fremoLine() const {
    if (std::optional<std::string> line = faithfulLine(*this)) return *line;
    return canonicalLine(*this, true);
}

SetupLine::SetupLine(std::string writtenText)
    : written(std::move(writtenText)), original(SetupSetting::fromLine(written)), setting(original) {}

SetupLine::SetupLine(SetupSetting newSetting) : setting(std::move(newSetting)) {}

std::string SetupLine::fremoLine() const {
    if (!setting || setting == original) return written;
    const std::optional<std::string> line = faithfulLine(*setting);
    if (!line) {
        // A value holding a line break is written as it is, so that the block refuses it; any other value that
        // no form reads back keeps the line's own words.
        std::string canonical = setting->fremoLine();
        return written.empty() || editing::breaksLine(canonical) ? canonical : written;
    }
    return *line + std::string(editing::trailingNote(written));
}


SetupBlock SetupBlock::find(std::string_view text) {
    SetupBlock block;
    // Only the lines up to the setup's end are read: the rest of a long script plays no part.
    const std::optional<LineRange> range = Section::setupLines(text);
    if (!range) return block;
    block.range = *range;
    std::size_t start = 0;
    for (std::size_t i = 0; i < range->upperBound; ++i) {
        const std::size_t feed = text.find('\n', start);
        const std::size_t next = feed == std::string_view::npos ? text.size() : feed;
        const std::size_t end = feed != std::string_view::npos && next > start && text[next - 1] == '\r' ? next - 1 : next;
        if (i >= range->lowerBound) {
            const std::string_view line = text.substr(start, end - start);
            block.source_.emplace_back(line);
            block.lines.emplace_back(std::string(text::trimHorizontal(line)));
        }
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return block;
}

std::optional<SetupSetting> SetupBlock::first(SetupSetting::Kind kind) const {
    for (const SetupLine& line : lines) {
        if (line.setting && line.setting->kind() == kind) return line.setting;
    }
    return std::nullopt;
}

void SetupBlock::set(SetupSetting::Kind kind, const std::optional<SetupSetting>& setting) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].setting && lines[i].setting->kind() == kind) {
            if (setting) lines[i].setting = setting;
            else lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    if (setting) add(*setting);
}

void SetupBlock::add(const SetupSetting& setting) {
    std::size_t at = lines.size();
    bool found = false;
    for (std::size_t i = lines.size(); i-- > 0 && !found;) {
        if (lines[i].setting && lines[i].setting->kind() == setting.kind()) {
            at = i + 1;
            found = true;
        }
    }
    for (std::size_t i = lines.size(); i-- > 0 && !found;) {
        const std::string& written = lines[i].written;
        if (lines[i].setting || (!written.empty() && !text::beginsWithCharacter(written, '#'))) {
            at = i + 1;
            found = true;
        }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), SetupLine(setting));
}

std::optional<std::string> SetupBlock::replacing(std::string_view text) const {
    editing::TextLines textLines(text);
    // The block holds line positions of the text it was found in: any other text is refused.
    const std::optional<LineRange> setup = Section::setupLines(text);
    if (range.isEmpty() ? setup.has_value() : (!setup || *setup != range)) return std::nullopt;
    if (range.upperBound > textLines.size() || (!range.isEmpty() && range.lowerBound > range.upperBound)) {
        return std::nullopt;
    }
    const std::size_t from = range.isEmpty() ? 0 : range.lowerBound;
    const std::size_t to = range.isEmpty() ? 0 : range.upperBound;
    if (textLines.slice(from, to) != source_) return std::nullopt;

    std::vector<std::string> rendered;
    for (const SetupLine& line : lines) {
        rendered.push_back(line.fremoLine());
    }
    if (range.isEmpty() && !rendered.empty()) {
        bool hasText = false;
        for (std::size_t i = 0; i < textLines.size(); ++i) hasText = hasText || !editing::isBlank(textLines[i]);
        if (hasText) rendered.push_back("");
    }
    textLines.replace(from, to, rendered);
    if (!textLines.wellFormed()) return std::nullopt;
    return textLines.joined();
}

}  // namespace fremo
