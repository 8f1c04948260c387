#pragma once
// Every kind of structured edit applied to a script text, with what each must keep: the property tests and the
// fuzz target run the same edits and check the same invariants.
//
// Invariants of every edit:
// - the bytes outside the lines an edit may change come back exactly (each line with its own line end);
// - a shot or block written back without a change, found again in the result and written back, gives the same
//   text (the rendering is stable and every line reads back as what it was);
// - reordering loses no line;
// - on a text that checks clean, the result of an edit that adds nothing risky checks clean too.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/editing/edit_support.hpp"
#include "core/editing/setup_block.hpp"
#include "core/editing/shot_block.hpp"
#include "core/editing/shot_edits.hpp"
#include "core/language/checker.hpp"
#include "core/language/parser.hpp"
#include "core/language/section.hpp"
#include "core/language/text.hpp"

namespace fremo::testing {

// Everything exists: the checker's file questions never decide an edit's outcome.
class EverythingExists final : public FileExisting {
public:
    bool exists(const std::string&) const override { return true; }
};

// The byte offset where line `index` starts (the text's size for the line after the last).
inline std::size_t lineStart(const std::string& text, std::size_t index) {
    std::size_t offset = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t feed = text.find('\n', offset);
        if (feed == std::string::npos) return text.size();
        offset = feed + 1;
    }
    return offset;
}

inline std::size_t lineCount(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1; }

inline std::size_t commonPrefix(const std::string& a, const std::string& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

inline std::size_t commonSuffix(const std::string& a, const std::string& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[a.size() - 1 - n] == b[b.size() - 1 - n]) ++n;
    return n;
}

// The diagnostics as (message without digits, line text): line numbers move when lines are added or removed.
inline std::set<std::pair<std::string, std::string>> problems(const std::string& text) {
    std::set<std::pair<std::string, std::string>> out;
    for (const Diagnostic& diagnostic : Checker::check(text, "/project", EverythingExists()).diagnostics) {
        std::string message;
        for (char c : diagnostic.message) {
            if (c < '0' || c > '9') message += c;
        }
        out.insert({message, std::string(text::trimHorizontal(diagnostic.lineText))});
    }
    return out;
}

inline std::multiset<std::string> nonBlankLines(const std::string& text) {
    std::multiset<std::string> out;
    const editing::TextLines lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!editing::isBlank(lines[i])) out.insert(std::string(text::trimHorizontal(lines[i])));
    }
    return out;
}

struct Edit {
    Edit(std::string what, std::optional<std::string> result, std::size_t from = 0, std::size_t to = 0)
        : what(std::move(what)), result(std::move(result)), from(from), to(to) {}

    std::string what;
    std::optional<std::string> result;
    // What must come back unchanged: the lines before `from` and from `to` on (line indices of the input), or,
    // for an edit that only inserts or only removes, the whole rest of the text.
    std::size_t from = 0;
    std::size_t to = 0;
    enum class Shape { lines, insertion, removal, reordering, free } shape = Shape::lines;
    bool mayAddProblems = false;
    bool mustFind = true;     // none is a failure
    bool mustBeNone = false;  // anything but none is a failure
    std::function<std::optional<std::string>(const std::string&)> again;  // a second, unchanged write-back
};

// Why the edit breaks an invariant, or empty. `textChecksClean`: the text has no problem at all.
inline std::string violation(const std::string& text, const Edit& edit, bool textChecksClean) {
    if (edit.mustBeNone && edit.result) return edit.what + ": should have refused";
    if (!edit.result) return edit.mustFind ? edit.what + ": found nothing" : std::string();
    const std::string& result = *edit.result;
    const std::size_t prefix = commonPrefix(text, result);
    const std::size_t suffix = commonSuffix(text, result);
    switch (edit.shape) {
        case Edit::Shape::lines: {
            std::size_t keepBefore = lineStart(text, edit.from);
            const std::size_t keepAfter = text.size() - lineStart(text, edit.to);
            // When the edit reaches the last line, the line before it may lose its line end.
            if (edit.to >= lineCount(text) && keepBefore > 0 && edit.from < lineCount(text)) {
                keepBefore -= 1;
                if (keepBefore > 0 && text[keepBefore - 1] == '\r') keepBefore -= 1;
            }
            if (prefix < keepBefore) return edit.what + ": changed a line above the edited lines";
            if (suffix < keepAfter) return edit.what + ": changed a line below the edited lines";
            if (keepBefore + keepAfter > result.size()) return edit.what + ": lines above and below overlap";
            break;
        }
        case Edit::Shape::insertion:
            if (std::min(prefix, text.size()) + std::min(suffix, text.size()) < text.size()) {
                return edit.what + ": changed more than it inserted";
            }
            break;
        case Edit::Shape::removal:
            if (prefix + suffix < result.size()) return edit.what + ": changed more than it removed";
            break;
        case Edit::Shape::reordering:
            if (nonBlankLines(text) != nonBlankLines(result)) return edit.what + ": lost or changed a line";
            break;
        case Edit::Shape::free:
            break;
    }
    if (edit.again) {
        const std::optional<std::string> again = edit.again(result);
        if (!again) return edit.what + ": the edited part is not found again";
        if (*again != result) return edit.what + ": writing back again changes the text";
    }
    if (textChecksClean && !edit.mayAddProblems) {
        for (const auto& problem : problems(result)) return edit.what + ": adds the problem \"" + problem.first + "\"";
    }
    return {};
}

inline const std::vector<SetupSetting>& sampleSettings() {
    using S = SetupSetting;
    static const std::vector<SetupSetting> settings{
        S::App{"Other.app"},       S::SaveTo{"pictures"},
        S::Appearance{{Appearance::dark}}, S::Desktop{Desktop::clean},
        S::SwitchMacAppearance{},  S::WaitForWindow{5},
        S::Argument{{"-x", {"a b"}}}, S::Environment{{"K", "v  w"}},
        S::Copy{"a b", "{tmp}/c"}, S::OutputFormat{OutputFormat::jpeg},
        S::Background{"bg #1.png"}, S::Place{Placement::at({1.5, -2})},
        S::Shadow{false},          S::Restart{false}};
    return settings;
}

inline std::vector<std::string> shotNames(const std::string& text) {
    std::vector<std::string> names;
    for (const Section& section : Section::of(text).sections) {
        if (const std::string* name = section.kind.shotName()) names.push_back(*name);
    }
    return names;
}

// Every edit of `text` that the editors can make, with at most `perBlock` line edits per shot or block.
inline std::vector<Edit> allEdits(const std::string& text, std::size_t perBlock = 1000) {
    std::vector<Edit> edits;
    const std::vector<std::string> names = shotNames(text);

    // Whole-text shot edits.
    {
        Edit edit{"add a shot", ShotEdits::adding(ShotEdits::unusedName("new-shot", names), text)};
        edit.shape = Edit::Shape::insertion;
        bool blankEnd = false;
        for (std::string_view character : text::characters(text)) blankEnd = text::isWhiteSpaceCharacter(character);
        if (blankEnd) edit.shape = Edit::Shape::free;
        edits.push_back(edit);
    }
    bool blankText = true;
    {
        const editing::TextLines textLines(text);
        for (std::size_t i = 0; i < textLines.size(); ++i) blankText = blankText && editing::isBlank(textLines[i]);
    }
    for (Stage stage : Stages::blocks()) {
        Edit edit{"add the block " + std::string(*blockHeader(stage)), ShotEdits::adding(stage, text)};
        edit.shape = blankText ? Edit::Shape::free : Edit::Shape::insertion;
        edits.push_back(edit);
    }
    std::set<std::string> seen;
    bool unique = true;
    for (const std::string& name : names) unique = seen.insert(text::nfc(name)).second && unique;
    for (const Section& section : Section::of(text).sections) {
        const std::string* name = section.kind.shotName();
        if (!name) continue;
        // Only shots found first under their name are the ones the edits act on.
        bool first = true;
        for (const Section& other : Section::of(text).sections) {
            const std::string* otherName = other.kind.shotName();
            if (otherName && text::canonicallyEqual(*otherName, *name)) {
                first = other.lines == section.lines;
                break;
            }
        }
        if (!first) continue;
        const std::size_t header = *section.shotLine;
        Edit rename{"rename " + *name, ShotEdits::renaming(*name, ShotEdits::unusedName(*name + "-renamed", names), text),
                    header, header + 1};
        edits.push_back(rename);
        Edit duplicate{"duplicate " + *name, ShotEdits::duplicating(*name, ShotEdits::unusedName(*name + "-copy", names), text)};
        duplicate.shape = Edit::Shape::insertion;
        edits.push_back(duplicate);
        Edit remove{"delete " + *name, ShotEdits::deleting(*name, text)};
        remove.shape = Edit::Shape::removal;
        edits.push_back(remove);
    }
    {
        std::vector<std::string> reversed(names.rbegin(), names.rend());
        Edit reorder{"reorder", ShotEdits::reordering(reversed, text)};
        reorder.shape = Edit::Shape::reordering;
        reorder.mustFind = unique;
        reorder.mustBeNone = !unique;
        edits.push_back(reorder);
    }

    // The setup block.
    const SetupBlock setup = SetupBlock::find(text);
    const std::size_t setupFrom = setup.range.isEmpty() ? 0 : setup.range.lowerBound;
    const std::size_t setupTo = setup.range.isEmpty() ? 0 : setup.range.upperBound;
    const auto setupAgain = [](const std::string& result) { return SetupBlock::find(result).replacing(result); };
    {
        Edit edit{"write the setup back", setup.replacing(text), setupFrom, setupTo};
        edit.again = setupAgain;
        edits.push_back(edit);
    }
    for (const SetupSetting& setting : sampleSettings()) {
        const std::string kind(name(setting.kind()));
        SetupBlock changed = setup;
        changed.set(setting.kind(), setting);
        Edit set{"set " + kind, changed.replacing(text), setupFrom, setupTo};
        set.again = setupAgain;
        edits.push_back(set);
        SetupBlock added = setup;
        added.add(setting);
        Edit add{"add " + kind, added.replacing(text), setupFrom, setupTo};
        // A second line of a setting that the project has once is a problem of its own.
        add.mayAddProblems = setting.kind() != SetupSetting::Kind::argument &&
                             setting.kind() != SetupSetting::Kind::environment &&
                             setting.kind() != SetupSetting::Kind::copy;
        add.again = setupAgain;
        edits.push_back(add);
        SetupBlock removed = setup;
        removed.set(setting.kind(), std::nullopt);
        Edit remove{"remove " + kind, removed.replacing(text), setupFrom, setupTo};
        remove.mayAddProblems = setting.kind() == SetupSetting::Kind::app;
        remove.again = setupAgain;
        edits.push_back(remove);
    }

    // Shots and blocks.
    std::vector<std::pair<std::string, std::optional<ShotBlock>>> blocks;
    for (const std::string& name : names) blocks.push_back({"shot " + name, ShotBlock::find(name, text)});
    for (Stage stage : Stages::blocks()) blocks.push_back({std::string(*blockHeader(stage)), ShotBlock::find(stage, text)});
    std::set<std::pair<std::size_t, std::size_t>> done;
    for (const auto& entry : blocks) {
        const std::string& label = entry.first;
        const std::optional<ShotBlock>& found = entry.second;
        if (!found || !done.insert({found->range.lowerBound, found->range.upperBound}).second) continue;
        const ShotBlock& block = *found;
        const bool isShot = label.rfind("shot ", 0) == 0;
        const std::size_t from = block.range.lowerBound;
        const std::size_t to = block.range.upperBound;
        const std::optional<Stage> stage = isShot ? std::nullopt : Stages::block({label});
        const std::string shotName = isShot ? label.substr(5) : std::string();
        const auto again = [isShot, shotName, stage](const std::string& result) -> std::optional<std::string> {
            const std::optional<ShotBlock> found = isShot ? ShotBlock::find(shotName, result) : ShotBlock::find(*stage, result);
            if (!found) return std::nullopt;
            return found->replacing(result);
        };
        const auto add = [&](const std::string& what, const ShotBlock& changed, bool mayAddProblems) {
            Edit edit{label + ": " + what, changed.replacing(text), from, to};
            edit.mayAddProblems = mayAddProblems;
            edit.again = again;
            edits.push_back(edit);
        };
        add("write back", block, false);
        for (std::size_t i = 0; i < block.lines.size() && i < perBlock; ++i) {
            if (const std::optional<ShotLine> toggled = block.lines[i].toggledComment()) {
                ShotBlock changed = block;
                changed.lines[i] = *toggled;
                // Uncommenting brings back whatever the line says.
                add("toggle line " + std::to_string(i), changed, !block.lines[i].fremoLine().empty() &&
                                                                     text::beginsWithCharacter(block.lines[i].fremoLine(), '#'));
            }
            ShotBlock removed = block;
            removed.lines.erase(removed.lines.begin() + static_cast<std::ptrdiff_t>(i));
            add("remove line " + std::to_string(i), removed, false);
        }
        if (block.lines.size() > 1) {
            ShotBlock moved = block;
            std::rotate(moved.lines.begin(), moved.lines.end() - 1, moved.lines.end());
            add("move the last line first", moved, false);
        }
        ShotBlock withSetting = block;
        const EditableStep shadow = EditableStep::Shadow{false};
        if (!withSetting.hasSetting(shadow)) {
            withSetting.addSetting(shadow);
            add("add a setting", withSetting, !isShot);
        }
        ShotBlock withStep = block;
        withStep.lines.push_back(ShotLine::step(EditableStep::Click{"a \"b\" #c\\"}));
        add("append a step", withStep, false);
    }
    return edits;
}

}  // namespace fremo::testing
