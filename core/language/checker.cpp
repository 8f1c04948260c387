// The checker: the parser's and the sections' problems, then the rules that need the file system or the whole file.

#include "core/language/checker.hpp"

#include <optional>
#include <unordered_map>

#include "core/language/parser.hpp"
#include "core/language/section.hpp"
#include "core/language/text.hpp"

namespace fremo {
namespace {

std::string lineNumberText(LineNumber line) { return std::to_string(line); }

}  // namespace

Checker::Result Checker::check(std::string_view text, const std::string& baseDirectory,
                               const FileExisting& fileExisting) {
    FremoParser::Result parsed = FremoParser::parse(text, baseDirectory);
    Result result{std::move(parsed.file), std::move(parsed.diagnostics)};
    std::vector<Diagnostic>& diagnostics = result.diagnostics;

    std::vector<Diagnostic> layout = Section::layoutDiagnostics(text);
    diagnostics.insert(diagnostics.end(), std::make_move_iterator(layout.begin()), std::make_move_iterator(layout.end()));

    checkApp(result.file, baseDirectory, fileExisting, diagnostics);
    checkBackground(result.file, baseDirectory, fileExisting, diagnostics);
    checkCopies(result.file, baseDirectory, fileExisting, diagnostics);
    checkDuplicateShotNames(result.file, diagnostics);
    checkOneCapturePerShot(result.file, diagnostics);
    checkRepeatedSettings(result.file, diagnostics);
    return result;
}

void Checker::checkApp(const FremoFile& file, const std::string& baseDirectory, const FileExisting& fileExisting,
                       std::vector<Diagnostic>& diagnostics) {
    const FremoSettings& settings = file.settings;
    if (!settings.app) {
        diagnostics.push_back(Diagnostic::fileLevel("a fremo file needs an \"app\" line"));
        return;
    }
    if (fileExisting.exists(resolvePath(*settings.app, baseDirectory))) return;
    diagnostics.emplace_back(settings.appLine.value_or(0), "no app bundle at \"" + *settings.app + "\"",
                             "app " + *settings.app);
}

void Checker::checkBackground(const FremoFile& file, const std::string& baseDirectory,
                              const FileExisting& fileExisting, std::vector<Diagnostic>& diagnostics) {
    const auto checkOne = [&](const std::optional<std::string>& path, LineNumber line) {
        if (!path) return;  // "background none"
        if (fileExisting.exists(resolvePath(*path, baseDirectory))) return;
        diagnostics.emplace_back(line, "no image at \"" + *path + "\"", "background " + *path);
    };
    checkOne(file.settings.background, file.settings.backgroundLine.value_or(0));
    for (const Shot& shot : file.shots) {
        for (const Step& step : shot.steps) {
            if (const auto* background = step.as<Step::Background>()) checkOne(background->path, background->line);
        }
    }
}

void Checker::checkCopies(const FremoFile& file, const std::string& baseDirectory, const FileExisting& fileExisting,
                          std::vector<Diagnostic>& diagnostics) {
    for (const CopyEntry& copy : file.allCopies()) {
        if (fileExisting.exists(resolvePath(copy.from, baseDirectory))) continue;
        diagnostics.emplace_back(copy.line, "nothing at \"" + copy.from + "\" to copy",
                                 "copy " + copy.from + " to " + copy.to);
    }
}

void Checker::checkDuplicateShotNames(const FremoFile& file, std::vector<Diagnostic>& diagnostics) {
    // Names are compared as texts are everywhere in the language: by canonical equivalence, case kept. The keys
    // are the names themselves, or their composed forms for the few names that are not plain ASCII.
    std::vector<std::string> composed;
    composed.reserve(file.shots.size());  // never grows past this, so the keys that point into it stay valid
    std::unordered_map<std::string_view, LineNumber> firstLines;
    firstLines.reserve(file.shots.size());
    for (const Shot& shot : file.shots) {
        std::string_view key = shot.name;
        if (!text::isAscii(key)) key = composed.emplace_back(text::nfc(key));
        const auto [seen, isNew] = firstLines.try_emplace(key, shot.line);
        if (isNew) continue;
        diagnostics.emplace_back(shot.line,
                                 "shot \"" + shot.name + "\" is already used on line " + lineNumberText(seen->second),
                                 "shot " + shot.name);
    }
}

void Checker::checkOneCapturePerShot(const FremoFile& file, std::vector<Diagnostic>& diagnostics) {
    for (const Shot& shot : file.shots) {
        std::optional<LineNumber> first;
        for (const Step& step : shot.steps) {
            const auto* capture = step.as<Step::Capture>();
            if (!capture) continue;
            if (!first) {
                first = capture->capture.line;
                continue;
            }
            diagnostics.emplace_back(capture->capture.line,
                                     "shot \"" + shot.name + "\" already captures on line " + lineNumberText(*first) +
                                         ". A shot takes one picture: start a new shot for this one.",
                                     "capture");
        }
    }
}

void Checker::checkRepeatedSettings(const FremoFile& file, std::vector<Diagnostic>& diagnostics) {
    for (const Shot& shot : file.shots) {
        // The first line of each of the six shot settings that can be set only once.
        std::optional<LineNumber> firstLines[6];
        for (const Step& step : shot.steps) {
            int slot = -1;
            const char* key = nullptr;
            if (step.is<Step::Appearance>()) {
                slot = 0, key = "appearance";
            } else if (step.is<Step::Desktop>()) {
                slot = 1, key = "desktop";
            } else if (step.is<Step::Background>()) {
                slot = 2, key = "background";
            } else if (step.is<Step::Place>()) {
                slot = 3, key = "place";
            } else if (step.is<Step::Shadow>()) {
                slot = 4, key = "shadow";
            } else if (step.is<Step::Restart>()) {
                slot = 5, key = "restart";
            } else {
                continue;  // arguments, environment entries and copies add up; steps are no settings
            }
            std::optional<LineNumber>& first = firstLines[slot];
            if (!first) {
                first = step.line();
                continue;
            }
            diagnostics.emplace_back(step.line(),
                                     "shot \"" + shot.name + "\" already has \"" + key + "\" on line " +
                                         lineNumberText(*first) + ". Keep one.",
                                     key);
        }
    }
}

std::vector<std::string> Checker::escapingPaths(const FremoFile& file, const std::string& baseDirectory) {
    std::vector<std::string> paths;
    if (pathEscapesBaseDirectory(file.settings.saveTo, baseDirectory)) paths.push_back(file.settings.saveTo);
    for (const CopyEntry& copy : file.allCopies()) {
        if (pathEscapesBaseDirectory(copy.from, baseDirectory)) paths.push_back(copy.from);
        if (pathEscapesBaseDirectory(copy.to, baseDirectory)) paths.push_back(copy.to);
    }
    return paths;
}

}  // namespace fremo
