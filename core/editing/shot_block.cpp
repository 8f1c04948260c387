#include "core/editing/shot_block.hpp"

#include <map>

#include "core/editing/edit_support.hpp"
#include "core/language/parser.hpp"
#include "core/language/text.hpp"

namespace fremo {
namespace {

using editing::quoted;
using editing::number;

std::string point(const Point2& p) { return number(p.x) + " " + number(p.y); }
std::string size(const Size2& s) { return number(s.width) + " x " + number(s.height); }

std::string combination(const KeyCombo& combo) {
    std::string out;
    const auto part = [&](std::string_view text) {
        if (!out.empty()) out += '+';
        out += text;
    };
    for (const std::string& held : combo.held) part(held);
    for (KeyCombo::Modifier modifier : KeyCombo::allModifiers()) {
        if (combo.modifiers.count(modifier)) part(rawValue(modifier));
    }
    part(combo.key);
    return out;
}

// The line in canonical form; `quoteWords` also quotes a press combination and a background path that need it.
std::string canonicalLine(const EditableStep& step, bool quoteWords) {
    using E = EditableStep;
    struct Render {
        bool quoteWords;
        std::string operator()(const E::Wait& s) const {
            return "wait " + number(s.seconds) + (s.seconds == 1 ? " second" : " seconds");
        }
        std::string operator()(const E::WaitFor& s) const {
            std::string line = "wait for " + quoted(s.label);
            if (s.upTo != EditableStep::defaultWaitForLimit) line += " up to " + number(s.upTo) + " seconds";
            return line;
        }
        std::string operator()(const E::Click& s) const { return "click " + quoted(s.label); }
        std::string operator()(const E::ClickAt& s) const { return "click at " + point(s.point); }
        std::string operator()(const E::DoubleClick& s) const { return "double click " + quoted(s.label); }
        std::string operator()(const E::DoubleClickAt& s) const { return "double click at " + point(s.point); }
        std::string operator()(const E::Press& s) const {
            const std::string keys = combination(s.combo);
            return "press " + (quoteWords ? editing::word(keys) : keys) + (s.combo.withoutFocus ? " without focus" : "");
        }
        std::string operator()(const E::Type& s) const { return "type " + quoted(s.text); }
        std::string operator()(const E::ClickMenuBarItem&) const { return "click menu bar item"; }
        std::string operator()(const E::ResizeWindow& s) const {
            if (const auto* points = std::get_if<WindowSize::Points>(&s.size.value)) {
                return "resize window " + size(points->size);
            }
            return "resize window " + s.size.fremoWords();
        }
        std::string operator()(const E::CaptureWindow& s) const {
            std::string line = "capture window";
            if (s.title) line += " " + quoted(*s.title);
            if (s.area) line += " area " + size(s.area->size) + " at " + point(s.area->at);
            if (s.withOverlay) line += " with overlay";
            return line;
        }
        std::string operator()(const E::CaptureScreen& s) const {
            return "capture screen " + size(s.size) + " at " + point(s.at);
        }
        std::string operator()(const E::CaptureFullScreen&) const { return "capture full screen"; }
        std::string operator()(const E::Appearance& s) const { return editing::appearanceLine(s.appearances); }
        std::string operator()(const E::Desktop& s) const { return std::string(fremoLine(s.desktop)); }
        std::string operator()(const E::Background& s) const { return editing::backgroundLine(s.path, quoteWords); }
        std::string operator()(const E::Place& s) const { return s.placement.fremoLine(); }
        std::string operator()(const E::Shadow& s) const { return editing::shadowLine(s.enabled); }
        std::string operator()(const E::Restart& s) const { return editing::restartLine(s.enabled); }
    };
    return std::visit(Render{quoteWords}, step.value);
}

// The step a line reads as when it stands alone in a shot, or none when it does not read as exactly one step
// without any problem.
std::optional<Step> readAsShotStep(std::string_view line) {
    if (editing::breaksLine(line)) return std::nullopt;
    const FremoParser::Result parsed = FremoParser::parse("app A.app\nshot a\n" + std::string(line), "/");
    if (!parsed.diagnostics.empty() || parsed.file.shots.size() != 1 || parsed.file.shots.front().steps.empty()) {
        return std::nullopt;
    }
    return parsed.file.shots.front().steps.front();
}

std::optional<std::string> faithfulLine(const EditableStep& step) {
    return editing::faithfulLine([&](bool quoteWords) { return canonicalLine(step, quoteWords); },
                                 [&](const std::string& line) {
                                     const std::optional<Step> back = readAsShotStep(line);
                                     const std::optional<EditableStep> editable =
                                         back ? EditableStep::from(*back) : std::nullopt;
                                     return editable && editing::sayable(*editable) == editing::sayable(step);
                                 });
}

// The shot line for a step read from a trimmed line: the step with the line's note, or the line as written when
// the step has no editable form or its canonical form would not read back as it.
ShotLine lineFor(const Step& step, std::string_view trimmed) {
    const std::optional<EditableStep> editable = EditableStep::from(step);
    if (!editable || !faithfulLine(*editable)) return ShotLine::asWritten(std::string(trimmed));
    return ShotLine::step(*editable, std::string(editing::trailingNote(trimmed)));
}

bool isSettingWord(const std::string& word) {
    static const char* const words[] = {"appearance", "desktop", "background", "place",   "shadow",
                                        "restart",    "argument", "environment", "copy"};
    const std::string lower = text::lowercased(word);
    for (const char* candidate : words) {
        if (lower == candidate) return true;
    }
    return false;
}

}  // namespace

std::optional<EditableStep> EditableStep::from(const Step& step) {
    using E = EditableStep;
    struct Map {
        std::optional<E> operator()(const Step::Wait& s) const { return E::Wait{s.seconds}; }
        std::optional<E> operator()(const Step::WaitFor& s) const { return E::WaitFor{s.label, s.upTo}; }
        std::optional<E> operator()(const Step::Click& s) const {
            if (const auto* label = std::get_if<ClickTarget::Label>(&s.target.value)) return E::Click{label->text};
            return E::ClickAt{std::get<ClickTarget::Point>(s.target.value).point};
        }
        std::optional<E> operator()(const Step::DoubleClick& s) const {
            if (const auto* label = std::get_if<ClickTarget::Label>(&s.target.value)) {
                return E::DoubleClick{label->text};
            }
            return E::DoubleClickAt{std::get<ClickTarget::Point>(s.target.value).point};
        }
        std::optional<E> operator()(const Step::Press& s) const { return E::Press{s.combo}; }
        std::optional<E> operator()(const Step::Type& s) const { return E::Type{s.text}; }
        std::optional<E> operator()(const Step::ClickMenuBarItem&) const { return E::ClickMenuBarItem{}; }
        std::optional<E> operator()(const Step::ResizeWindow& s) const { return E::ResizeWindow{s.size}; }
        std::optional<E> operator()(const Step::Capture& s) const {
            const Capture::Subject& subject = s.capture.subject;
            if (const auto* window = std::get_if<Capture::Window>(&subject)) {
                return E::CaptureWindow{window->title, window->area, window->withOverlay};
            }
            if (const auto* screen = std::get_if<Capture::Screen>(&subject)) {
                return E::CaptureScreen{screen->size, screen->at};
            }
            return E::CaptureFullScreen{};
        }
        std::optional<E> operator()(const Step::Appearance& s) const { return E::Appearance{s.appearances}; }
        std::optional<E> operator()(const Step::Desktop& s) const { return E::Desktop{s.desktop}; }
        std::optional<E> operator()(const Step::Background& s) const { return E::Background{s.path}; }
        std::optional<E> operator()(const Step::Place& s) const { return E::Place{s.placement}; }
        std::optional<E> operator()(const Step::Shadow& s) const { return E::Shadow{s.enabled}; }
        std::optional<E> operator()(const Step::Restart& s) const { return E::Restart{s.enabled}; }
        std::optional<E> operator()(const Step::Argument&) const { return std::nullopt; }
        std::optional<E> operator()(const Step::Environment&) const { return std::nullopt; }
        std::optional<E> operator()(const Step::Copy&) const { return std::nullopt; }
    };
    return std::visit(Map{}, step.value);
}

std::string EditableStep::fremoLine() const {
    if (std::optional<std::string> line = faithfulLine(*this)) return *line;
    return canonicalLine(*this, true);
}

std::string ShotLine::fremoLine() const {
    if (const std::string* text = writtenText()) return *text;
    const Step& line = std::get<Step>(value);
    return line.step.fremoLine() + line.note;
}

bool ShotLine::isSetting() const {
    if (const EditableStep* step = editableStep()) return step->isSetting();
    std::string_view examined = *writtenText();
    if (text::beginsWithCharacter(examined, '#')) {
        if (!toggledComment()) return false;
        examined = text::trimHorizontal(examined.substr(1));
    }
    const std::size_t start = examined.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    const std::size_t end = examined.find(' ', start);
    return isSettingWord(std::string(examined.substr(start, end == std::string_view::npos ? end : end - start)));
}

std::optional<ShotLine> ShotLine::toggledComment() const {
    const std::string line = fremoLine();
    if (!text::beginsWithCharacter(line, '#')) return asWritten("# " + line);
    const std::string rest(text::trimHorizontal(std::string_view(line).substr(1)));
    const std::optional<fremo::Step> step = readAsShotStep(rest);
    if (!step) return std::nullopt;
    return lineFor(*step, rest);
}

std::optional<ShotBlock> ShotBlock::find(const std::string& name, std::string_view text) {
    const FremoParser::Result parsed = FremoParser::parse(text, "/");
    for (const Shot& shot : parsed.file.shots) {
        if (text::canonicallyEqual(shot.name, name)) return read(name, shot.line, shot.steps, text);
    }
    return std::nullopt;
}

std::optional<ShotBlock> ShotBlock::find(Stage block, std::string_view text) {
    const std::optional<std::string_view> header = blockHeader(block);
    if (!header) return std::nullopt;
    // The blocks stand above the first shot: the shots after it are not read.
    const FremoParser::Result parsed = FremoParser::parseSetup(text, "/");
    const auto found = parsed.file.blocks.find(block);
    if (found == parsed.file.blocks.end()) return std::nullopt;
    return read(std::string(*header), found->second.line, found->second.steps, text);
}

std::optional<ShotBlock> ShotBlock::read(std::string name, LineNumber headerLine, const std::vector<Step>& steps,
                                         std::string_view text) {
    if (headerLine < 1) return std::nullopt;
    const std::size_t headerIndex = static_cast<std::size_t>(headerLine - 1);
    const editing::TextLines lines(text);
    std::optional<Section> section;
    for (const Section& candidate : Section::of(text).sections) {
        if (candidate.shotLine == headerIndex) section = candidate;
    }
    if (!section || section->lines.upperBound > lines.size() || headerIndex >= section->lines.upperBound) {
        return std::nullopt;
    }
    std::map<LineNumber, const Step*> byLine;
    for (const Step& step : steps) byLine.emplace(step.line(), &step);

    ShotBlock block;
    block.name = std::move(name);
    block.header = lines[headerIndex];
    block.range = LineRange{headerIndex, section->lines.upperBound};
    block.source_ = lines.slice(headerIndex, section->lines.upperBound);
    for (std::size_t i = headerIndex + 1; i < section->lines.upperBound; ++i) {
        const std::string_view trimmed = text::trimHorizontal(lines[i]);
        if (trimmed.empty()) continue;
        const auto step = byLine.find(static_cast<LineNumber>(i) + 1);
        if (step != byLine.end()) block.lines.push_back(lineFor(*step->second, trimmed));
        else block.lines.push_back(ShotLine::asWritten(std::string(trimmed)));
    }
    return block;
}

namespace {

// The indices of the lines that are settings, or of those that are not.
std::vector<std::size_t> indicesOf(const std::vector<ShotLine>& lines, bool settings) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].isSetting() == settings) indices.push_back(i);
    }
    return indices;
}

}  // namespace

std::vector<std::size_t> ShotBlock::settingIndices() const { return indicesOf(lines, true); }

std::vector<std::size_t> ShotBlock::stepIndices() const { return indicesOf(lines, false); }

bool ShotBlock::hasSetting(const EditableStep& step) const {
    if (!step.isSetting()) return false;
    for (const ShotLine& line : lines) {
        const EditableStep* held = line.editableStep();
        if (held && held->isSetting() && held->value.index() == step.value.index()) return true;
    }
    return false;
}

void ShotBlock::addSetting(const EditableStep& step) {
    std::size_t at = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string* text = lines[i].writtenText();
        const bool comment = text && text::beginsWithCharacter(*text, '#');
        if (!lines[i].isSetting() && !comment) {
            at = i;
            break;
        }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), ShotLine::step(step));
}

std::optional<std::string> ShotBlock::replacing(std::string_view text) const {
    editing::TextLines textLines(text);
    // The block holds line positions of the text it was found in: any other text is refused.
    if (range.isEmpty() || range.upperBound > textLines.size()) return std::nullopt;
    if (textLines.slice(range.lowerBound, range.upperBound) != source_) return std::nullopt;
    bool sectionFound = false;
    for (const Section& section : Section::of(text).sections) {
        sectionFound = sectionFound || (section.shotLine == range.lowerBound && section.lines.upperBound == range.upperBound);
    }
    if (!sectionFound) return std::nullopt;

    std::vector<std::string> rendered{header};
    for (const ShotLine& line : lines) {
        rendered.push_back(line.fremoLine());
    }
    textLines.replace(range.lowerBound, range.upperBound, rendered);
    if (!textLines.wellFormed()) return std::nullopt;
    return textLines.joined();
}

}  // namespace fremo
