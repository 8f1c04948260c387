#include "core/editing/shot_edits.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "core/editing/edit_support.hpp"
#include "core/editing/shot_fingerprints.hpp"
#include "core/language/section.hpp"
#include "core/language/text.hpp"

namespace fremo::ShotEdits {
namespace {

using editing::TextLines;

bool sameName(const std::string& a, const std::string& b) { return text::canonicallyEqual(a, b); }

bool containsName(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& existing : names) {
        if (sameName(existing, name)) return true;
    }
    return false;
}

// The first shot section of that name.
std::optional<Section> section(const std::string& name, const std::vector<Section>& sections) {
    for (const Section& section : sections) {
        const std::string* shot = section.kind.shotName();
        if (shot && sameName(*shot, name)) return section;
    }
    return std::nullopt;
}

// The section's lines, checked against the line list (a section always lies within it).
bool fits(const Section& section, const TextLines& lines) {
    return section.lines.lowerBound <= section.lines.upperBound && section.lines.upperBound <= lines.size() &&
           (!section.shotLine || section.lines.contains(*section.shotLine));
}

}  // namespace

std::optional<std::string> problem(const std::string& name, const std::vector<std::string>& existing) {
    if (name.empty()) return "A shot needs a name.";
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t space = name.find(' ', start);
        const std::size_t end = space == std::string::npos ? name.size() : space;
        if (end > start) pieces.push_back(name.substr(start, end - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    if (text::joined(pieces) != name) return "A name cannot start or end with a space, or have two in a row.";
    std::size_t position = 0;
    while (position < name.size()) {
        const char32_t scalar = text::decodeScalar(name, position);
        if (scalar != U' ' && text::isWhiteSpaceScalar(scalar)) {
            return "A name cannot contain tabs, line breaks or spaces other than the plain space.";
        }
        if (scalar < 0x20 || (scalar >= 0x7F && scalar < 0xA0)) return "A name cannot contain control characters.";
    }
    if (name == "." || name == "..") return "A name cannot be \"" + name + "\": it becomes the picture's file name.";
    const std::size_t forbidden = name.find_first_of("/:#\"\\");
    if (forbidden != std::string::npos) {
        return "A name cannot contain \"" + name.substr(forbidden, 1) + "\": it becomes the picture's file name.";
    }
    if (containsName(existing, name)) return "Another shot is already called \"" + name + "\".";
    return std::nullopt;
}

std::string unusedName(const std::string& name, const std::vector<std::string>& existing) {
    if (!containsName(existing, name)) return name;
    for (std::size_t n = 2;; ++n) {
        std::string candidate = name + "-" + std::to_string(n);
        if (!containsName(existing, candidate)) return candidate;
    }
}

std::string adding(const std::string& shot, const std::string& text) {
    const std::string lineEnd = TextLines(text).lineEnd();
    std::size_t end = 0;
    std::size_t offset = 0;
    for (std::string_view character : text::characters(text)) {
        offset += character.size();
        if (!text::isWhiteSpaceCharacter(character)) end = offset;
    }
    const std::string lines = "shot " + shot + lineEnd + "capture window" + lineEnd;
    if (end == 0) return lines;
    return text.substr(0, end) + lineEnd + lineEnd + lines;
}

std::string adding(Stage block, const std::string& text) {
    const std::optional<std::string_view> headerText = blockHeader(block);
    if (!headerText) return text;
    const std::string header(*headerText);
    const std::vector<Section> sections = Section::of(text).sections;
    TextLines lines(text);
    for (const Section& section : sections) {
        if (section.kind.blockStage() == block) return text;
    }
    const std::vector<Stage>& order = Stages::blocks();
    const auto rank = [&](Stage stage) { return std::find(order.begin(), order.end(), stage) - order.begin(); };
    std::optional<Section> anchor;
    for (const Section& section : sections) {
        const std::optional<Stage> stage = section.kind.blockStage();
        if (section.kind.isSetup() || (stage && rank(*stage) < rank(block))) anchor = section;
    }
    if (anchor) {
        if (!fits(*anchor, lines)) return text;
        const std::size_t at = anchor->lines.upperBound;
        lines.insert(at, {"", header});
        if (at + 2 == lines.size()) lines.insert(lines.size(), {""});
        return lines.joined();
    }
    bool hasText = false;
    for (std::size_t i = 0; i < lines.size(); ++i) hasText = hasText || !editing::isBlank(lines[i]);
    if (!hasText || sections.empty()) return header + lines.lineEnd();
    const std::size_t at = sections.front().lines.lowerBound;
    if (at > lines.size()) return text;
    lines.insert(at, {header, ""});
    return lines.joined();
}

std::string header(const std::string& line, const std::string& name) {
    std::size_t indentation = 0;
    for (std::string_view character : text::characters(line)) {
        if (!text::isWhiteSpaceCharacter(character)) break;
        indentation += character.size();
    }
    return line.substr(0, indentation) + "shot " + name + std::string(editing::trailingNote(line));
}

std::optional<std::string> renaming(const std::string& shot, const std::string& newName, const std::string& text) {
    TextLines lines(text);
    const std::optional<Section> found = section(shot, Section::of(text).sections);
    if (!found || !fits(*found, lines)) return std::nullopt;
    const std::size_t at = *found->shotLine;
    lines.replace(at, at + 1, {header(lines[at], newName)});
    if (!lines.wellFormed()) return std::nullopt;
    return lines.joined();
}

std::optional<std::string> duplicating(const std::string& shot, const std::string& copyName, const std::string& text) {
    TextLines lines(text);
    const std::optional<Section> found = section(shot, Section::of(text).sections);
    if (!found || !fits(*found, lines)) return std::nullopt;
    std::vector<std::string> copy = lines.slice(found->lines.lowerBound, found->lines.upperBound);
    std::string& headerLine = copy[*found->shotLine - found->lines.lowerBound];
    headerLine = header(headerLine, copyName);
    copy.insert(copy.begin(), "");
    lines.insert(found->lines.upperBound, copy);
    if (!lines.wellFormed()) return std::nullopt;
    return lines.joined();
}

std::optional<std::string> deleting(const std::string& shot, const std::string& text) {
    TextLines lines(text);
    const std::optional<Section> found = section(shot, Section::of(text).sections);
    if (!found || !fits(*found, lines)) return std::nullopt;
    std::size_t from = found->lines.lowerBound;
    std::size_t to = found->lines.upperBound;
    if (from > 0 && editing::isBlank(lines[from - 1])) {
        --from;
    } else if (to < lines.size() && editing::isBlank(lines[to])) {
        ++to;
    }
    lines.erase(from, to);
    return lines.joined();
}

std::optional<std::string> reordering(const std::vector<std::string>& shots, const std::string& text) {
    const std::vector<Section> sections = Section::of(text).sections;
    TextLines lines(text);
    // Each shot owns its section and every line after it up to the next shot's section, without the blank lines
    // at the end: what follows a shot's ending empty line moves with it.
    std::vector<std::pair<std::string, std::pair<std::size_t, std::size_t>>> parts;
    std::size_t headEnd = lines.size();
    for (const Section& section : sections) {
        if (!fits(section, lines)) return std::nullopt;
        const std::string* name = section.kind.shotName();
        if (!name) continue;
        if (!parts.empty()) parts.back().second.second = section.lines.lowerBound;
        else headEnd = section.lines.lowerBound;
        parts.push_back({*name, {section.lines.lowerBound, lines.size()}});
    }
    std::map<std::string, std::size_t> partOf;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!partOf.emplace(text::nfc(parts[i].first), i).second) return std::nullopt;
    }
    std::set<std::string> given;
    for (const std::string& name : shots) given.insert(text::nfc(name));
    if (given.size() != shots.size() || given.size() != partOf.size()) return std::nullopt;
    for (const std::string& name : given) {
        if (!partOf.count(name)) return std::nullopt;
    }

    const auto trimmedEnd = [&](std::size_t from, std::size_t to) {
        while (to > from && editing::isBlank(lines[to - 1])) --to;
        return to;
    };
    std::vector<std::string> rebuilt = lines.slice(0, trimmedEnd(0, headEnd));
    for (const std::string& name : shots) {
        const auto& range = parts[partOf.at(text::nfc(name))].second;
        rebuilt.push_back("");
        const std::vector<std::string> part = lines.slice(range.first, trimmedEnd(range.first, range.second));
        rebuilt.insert(rebuilt.end(), part.begin(), part.end());
    }
    // Lines of the head keep their own line ends; the rebuilt part takes the file's.
    const std::size_t head = trimmedEnd(0, headEnd);
    lines.replace(head, lines.size(), std::vector<std::string>(rebuilt.begin() + static_cast<std::ptrdiff_t>(head), rebuilt.end()));
    return lines.joined();
}

std::optional<std::string> fingerprint(const std::string& shot, const std::string& text) {
    return fingerprints({shot}, text).front();
}

std::vector<std::optional<std::string>> fingerprints(const std::vector<std::string>& shots, const std::string& text) {
    ShotFingerprints index;
    index.read(text);
    std::vector<std::optional<std::string>> result;
    result.reserve(shots.size());
    for (const std::string& shot : shots) result.push_back(index.of(shot));
    return result;
}

}  // namespace fremo::ShotEdits
