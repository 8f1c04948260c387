// Choosing a run's shots and appearances, naming its pictures, and the small texts every part of the runner
// shares.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/language/text.hpp"
#include "core/runner/runner.hpp"
#include "core/runner/runner_internal.hpp"

namespace fremo::runner {

// ---- Texts -----------------------------------------------------------------------------------------------------

namespace {

bool isControl(char32_t scalar) { return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F); }

}  // namespace

std::string escapeControls(std::string_view text) {
    bool plain = true;
    for (unsigned char byte : text)
        if (byte < 0x20 || byte == 0x7F || byte == 0xC2) plain = false;  // 0xC2 leads U+0080...U+00BF
    if (plain) return std::string(text);

    std::string out;
    out.reserve(text.size() + 8);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t scalar = text::decodeScalar(text, pos);
        if (!isControl(scalar)) {  // an ill-formed byte decodes as U+FFFD and is kept as it was
            out.append(text.substr(start, pos - start));
            continue;
        }
        switch (scalar) {
            case U'\n': out += "\\n"; break;
            case U'\r': out += "\\r"; break;
            case U'\t': out += "\\t"; break;
            default: {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "\\u{%X}", static_cast<unsigned>(scalar));
                out += buffer;
            }
        }
    }
    return out;
}

std::string currentErrorText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return escapeControls(error.what());
    } catch (...) {
        return "unknown error";
    }
}

std::string truncatedText(double value) {
    if (auto whole = text::truncatedInt64(value)) return std::to_string(*whole);
    return text::doubleDescription(std::trunc(value));
}

std::vector<std::string> sortedLabels(std::vector<std::string> labels) {
    std::vector<std::pair<std::string, std::size_t>> keyed;
    keyed.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
        keyed.emplace_back(text::isAscii(labels[i]) ? labels[i] : text::nfc(labels[i]), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    out.reserve(labels.size());
    for (const auto& [key, index] : keyed) out.push_back(std::move(labels[index]));
    return out;
}

// ---- Planning and picture names --------------------------------------------------------------------------------

namespace {

// Swift's hasPrefix: the name's characters begin with the prefix's characters (canonical equivalence).
bool beginsWith(const std::string& name, const std::string& prefix) {
    if (text::isAscii(name) && text::isAscii(prefix)) return name.compare(0, prefix.size(), prefix) == 0;
    std::string composedName = text::nfc(name);
    std::string composedPrefix = text::nfc(prefix);
    if (composedName.compare(0, composedPrefix.size(), composedPrefix) != 0) return false;
    return text::isCharacterBoundary(composedName, composedPrefix.size());
}

}  // namespace

bool selects(const RunOptions& options, const Shot& shot) {
    if (!options.only || options.only->empty()) return true;
    for (const auto& prefix : *options.only)
        if (beginsWith(shot.name, prefix)) return true;
    return false;
}

std::vector<const Shot*> selectedShots(const FremoFile& file, const RunOptions& options) {
    std::vector<const Shot*> shots;
    for (const auto& shot : file.shots)
        if (selects(options, shot)) shots.push_back(&shot);
    return shots;
}

bool contains(const std::vector<Appearance>& list, Appearance appearance) {
    return std::find(list.begin(), list.end(), appearance) != list.end();
}

std::vector<Appearance> appearanceUnion(const std::vector<const Shot*>& shots, const FremoSettings& settings) {
    bool light = false;
    bool dark = false;
    for (const Shot* shot : shots) {
        for (Appearance appearance : shot->appearances(settings)) {
            if (appearance == Appearance::light) light = true;
            if (appearance == Appearance::dark) dark = true;
        }
        if (light && dark) break;
    }
    std::vector<Appearance> out;
    if (light) out.push_back(Appearance::light);
    if (dark) out.push_back(Appearance::dark);
    return out;
}

std::optional<std::string> fileNameProblem(const std::string& shotName) {
    // The message is made only for a name that has a problem: every check of a script asks about every shot.
    const auto quoted = [&] { return "the shot name \"" + escapeControls(shotName) + "\" cannot be a file name"; };
    if (shotName.empty()) return std::string("a shot without a name cannot be a file name");
    if (shotName == "." || shotName == "..") return quoted();
    std::size_t pos = 0;
    while (pos < shotName.size()) {
        const auto byte = static_cast<unsigned char>(shotName[pos]);
        if (byte >= 0x20 && byte < 0x7F && byte != '/') {
            ++pos;  // printable ASCII other than "/": never a problem
            continue;
        }
        char32_t scalar = text::decodeScalar(shotName, pos);
        if (scalar == U'/' || isControl(scalar)) return quoted();
    }
    return std::nullopt;
}

std::string pictureFileName(const std::string& shotName, const std::vector<Appearance>& shotAppearances,
                            Appearance appearance, OutputFormat format) {
    std::string name = shotName;
    if (shotAppearances.size() >= 2) {
        name += '-';
        name += rawValue(appearance);
    }
    name += '.';
    name += fileExtension(format);
    return name;
}

std::string failurePictureName(const std::string& shotName) { return shotName + ".failure.png"; }

std::string saveFolder(const FremoFile& file) { return resolvePath(file.settings.saveTo, file.baseDirectory); }

// ---- Guarded port calls ----------------------------------------------------------------------------------------

bool isStopped(const RunnerPorts& ports) { return ports.stop && ports.stop->isStopped(); }

void logLine(RunnerLog& log, const std::string& message, std::optional<LineNumber> line) {
    try {
        log.log(message, line);
    } catch (...) {
    }
}

}  // namespace fremo::runner

namespace fremo {

using namespace runner;

bool Runner::darkensMac(const FremoFile& file, const RunOptions& options, Appearance current) {
    auto shots = selectedShots(file, options);
    if (shots.empty()) return false;
    if (!contains(appearanceUnion(shots, file.settings), Appearance::dark)) return false;
    if (options.appearance && *options.appearance != Appearance::dark) return false;
    if (options.switchSystemAppearance || file.settings.switchMacAppearance) return false;
    return current == Appearance::light;
}

bool Runner::usesCleanDesktop(const FremoFile& file, const RunOptions& options) {
    for (const Shot* shot : selectedShots(file, options))
        if (shot->desktop(file.settings) == Desktop::clean) return true;
    return false;
}

std::vector<ExpectedPicture> Runner::expectedPictures(const FremoFile& file) {
    std::vector<ExpectedPicture> pictures;
    pictures.reserve(file.shots.size() * 2);
    for (const auto& shot : file.shots) {
        // A name that cannot be a file name never yields a picture (the shot fails before anything runs).
        if (fileNameProblem(shot.name)) continue;
        std::size_t captures = 0;
        for (const auto& step : shot.steps)
            if (step.is<Step::Capture>()) ++captures;
        if (captures == 0) continue;
        auto appearances = shot.appearances(file.settings);
        for (Appearance appearance : appearances) {
            std::string name = pictureFileName(shot.name, appearances, appearance, file.settings.outputFormat);
            for (std::size_t i = 0; i < captures; ++i) pictures.push_back({shot.name, appearance, name});
        }
    }
    return pictures;
}

}  // namespace fremo
