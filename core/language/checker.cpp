// The checker: the parser's and the sections' problems, then the rules that need the file system or the whole file.

#include "core/language/checker.hpp"

#include <optional>
#include <algorithm>
#include <functional>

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
    const std::size_t count = file.shots.size();
    std::vector<std::string> composed(count);
    std::vector<std::string_view> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string& name = file.shots[i].name;
        if (text::isAscii(name)) {
            keys[i] = name;
        } else {
            composed[i] = text::nfc(name);
            keys[i] = composed[i];
        }
    }
    // Shots ordered by the hash of their name, then by name, then by position: equal names form runs, and the first
    // of each run is that name's first shot. Sorting keeps the time bounded whatever the names are.
    struct Entry {
        std::size_t hash;
        std::size_t index;
    };
    std::vector<Entry> order(count);
    const std::hash<std::string_view> hash;
    for (std::size_t i = 0; i < count; ++i) order[i] = Entry{hash(keys[i]), i};
    std::sort(order.begin(), order.end(), [&](const Entry& a, const Entry& b) {
        if (a.hash != b.hash) return a.hash < b.hash;
        const int compared = keys[a.index].compare(keys[b.index]);
        return compared < 0 || (compared == 0 && a.index < b.index);
    });
    std::vector<std::size_t> first(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = order[k].index;
        const bool startsRun = k == 0 || order[k].hash != order[k - 1].hash || keys[i] != keys[order[k - 1].index];
        first[i] = startsRun ? i : first[order[k - 1].index];
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (first[i] == i) continue;
        const Shot& shot = file.shots[i];
        diagnostics.emplace_back(shot.line,
                                 "shot \"" + shot.name + "\" is already used on line " +
                                     lineNumberText(file.shots[first[i]].line),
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
