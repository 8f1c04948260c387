// The checker: the parser's and the sections' problems, then the rules that need the file system or the whole file.

#include "core/language/checker.hpp"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "core/language/parser.hpp"
#include "core/language/section.hpp"
#include "core/language/text.hpp"

namespace fremo {

// What the rules need from the shots' steps, gathered shot by shot as they are read (a large file holds tens of
// thousands of steps; walking them once for every rule costs more than the rules themselves). Nothing here points
// into a shot, so a shot may be let go once it has been added. A shot costs a few dozen bytes here, kept where
// they were first written: a large script is checked without moving what was gathered.
struct Checker::ShotSteps {
    struct Background {
        std::string path;
        LineNumber line = 0;
    };
    struct Copy {
        std::string from;
        std::string to;
        LineNumber line = 0;
    };
    std::vector<Background> backgrounds;  // every shot's background steps with a path, in file order
    std::vector<Copy> copies;             // every shot's copy steps, in file order
    std::vector<Diagnostic> captures;     // one capture per shot: the second and later ones
    std::vector<Diagnostic> repeats;      // a shot setting set twice in one shot

    // The appearances a shot's pictures are taken in, as far as the picture names depend on them.
    struct Appearances {
        bool light = false;
        bool dark = false;
        bool several = false;  // two or more entries: every picture's name ends in its appearance

        static Appearances of(const std::vector<Appearance>& list) {
            Appearances result;
            for (const Appearance appearance : list) {
                (appearance == Appearance::light ? result.light : result.dark) = true;
            }
            result.several = list.size() >= 2;
            return result;
        }
        bool has(Appearance appearance) const { return appearance == Appearance::light ? light : dark; }
    };
    // Every shot, in file order.
    struct Entry {
        std::string_view name;  // in `texts`
        LineNumber line = 0;
        // 1 + the index of its composed form in `composedKeys` when the name is not plain ASCII, 0 otherwise. (A
        // script holds far fewer than 2^32 shots: each takes a line of its own.)
        std::uint32_t composed = 0;
        bool captures = false;
        bool ownAppearances = false;  // the shot sets its own appearances; the project's count otherwise
        Appearances appearances;      // its own, when it has them
    };
    std::deque<Entry> shots;
    std::vector<std::string_view> composedKeys;  // in `texts`

    void add(const Shot& shot);
    // What names compare by: the name, or its composed form when it is not plain ASCII.
    std::string_view keyOf(std::size_t shot) const {
        const Entry& entry = shots[shot];
        return entry.composed == 0 ? entry.name : composedKeys[entry.composed - 1];
    }

private:
    // The names and keys, one after another in blocks that never move, so the entries' views hold as more come.
    std::string_view keep(std::string_view text);
    std::vector<std::unique_ptr<char[]>> texts;
    char* textNext = nullptr;  // where the next text goes in the last block
    std::size_t textRoom = 0;  // what is left of the last block
};

namespace {

std::string lineNumberText(LineNumber line) { return std::to_string(line); }

// The key of a shot setting that may be set only once per shot, or null for any other step.
const char* repeatedSettingKey(const Step& step) {
    switch (step.value.index()) {
    case 9: return "appearance";
    case 10: return "desktop";
    case 11: return "background";  // also "background none"
    case 12: return "place";
    case 13: return "shadow";
    case 14: return "restart";
    default: return nullptr;  // steps, and the arguments, environment entries and copies that add up
    }
}
static_assert(std::is_same_v<std::variant_alternative_t<9, Step::Case>, Step::Appearance> &&
              std::is_same_v<std::variant_alternative_t<10, Step::Case>, Step::Desktop> &&
              std::is_same_v<std::variant_alternative_t<11, Step::Case>, Step::Background> &&
              std::is_same_v<std::variant_alternative_t<12, Step::Case>, Step::Place> &&
              std::is_same_v<std::variant_alternative_t<13, Step::Case>, Step::Shadow> &&
              std::is_same_v<std::variant_alternative_t<14, Step::Case>, Step::Restart>);

}  // namespace

namespace detail {

std::vector<std::size_t> firstOfEqualKeys(std::size_t count, const std::function<std::string_view(std::size_t)>& keyOf,
                                          std::size_t probeLimit) {
    std::vector<std::size_t> first(count);
    const std::hash<std::string_view> hash;
    std::size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    constexpr std::size_t empty = static_cast<std::size_t>(-1);
    std::vector<std::size_t> table(capacity, empty);
    std::size_t probes = 0;
    bool bounded = true;
    for (std::size_t i = 0; i < count && bounded; ++i) {
        const std::string_view key = keyOf(i);
        std::size_t slot = hash(key) & (capacity - 1);
        while (table[slot] != empty && keyOf(table[slot]) != key) {
            slot = (slot + 1) & (capacity - 1);
            if (++probes > probeLimit) {
                bounded = false;
                break;
            }
        }
        if (!bounded) break;
        if (table[slot] == empty) table[slot] = i;
        first[i] = table[slot];
    }
    if (bounded) return first;

    std::vector<std::size_t> hashes(count);
    for (std::size_t i = 0; i < count; ++i) hashes[i] = hash(keyOf(i));
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (hashes[a] != hashes[b]) return hashes[a] < hashes[b];
        const int compared = keyOf(a).compare(keyOf(b));
        return compared < 0 || (compared == 0 && a < b);
    });
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = order[k];
        const std::size_t before = k == 0 ? i : order[k - 1];
        const bool startsRun = k == 0 || hashes[i] != hashes[before] || keyOf(i) != keyOf(before);
        first[i] = startsRun ? i : first[before];
    }
    return first;
}

}  // namespace detail

std::string_view Checker::ShotSteps::keep(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > textRoom) {
        textRoom = std::max<std::size_t>(16 * 1024, text.size());
        texts.push_back(std::make_unique_for_overwrite<char[]>(textRoom));
        textNext = texts.back().get();
    }
    char* const kept = textNext;
    std::memcpy(kept, text.data(), text.size());
    textNext += text.size();
    textRoom -= text.size();
    return {kept, text.size()};
}

void Checker::ShotSteps::add(const Shot& shot) {
    Entry& entry = shots.emplace_back();
    entry.name = keep(shot.name);
    if (!text::isAscii(entry.name)) {
        composedKeys.push_back(keep(text::nfc(entry.name)));
        entry.composed = static_cast<std::uint32_t>(composedKeys.size());
    }
    entry.line = shot.line;
    std::optional<LineNumber> firstCapture;
    std::optional<LineNumber> firstSettings[6];  // the first line of each key, in the order of the keys
    for (const Step& step : shot.steps) {
        if (const auto* capture = step.as<Step::Capture>()) {
            entry.captures = true;
            if (!firstCapture) {
                firstCapture = capture->capture.line;
            } else {
                captures.emplace_back(capture->capture.line,
                                      "shot \"" + shot.name + "\" already captures on line " +
                                          lineNumberText(*firstCapture) +
                                          ". A shot takes one picture: start a new shot for this one.",
                                      "capture");
            }
            continue;
        }
        if (const auto* background = step.as<Step::Background>()) {
            if (background->path) backgrounds.push_back({*background->path, background->line});
        }
        if (const auto* appearance = step.as<Step::Appearance>()) {  // the last one counts
            entry.ownAppearances = true;
            entry.appearances = Appearances::of(appearance->appearances);
        }
        if (const auto* copy = step.as<Step::Copy>()) copies.push_back({copy->from, copy->to, copy->line});
        const char* key = repeatedSettingKey(step);
        if (!key) continue;
        std::optional<LineNumber>& first = firstSettings[step.value.index() - 9];
        if (!first) {
            first = step.line();  // the first line stays recorded
            continue;
        }
        repeats.emplace_back(step.line(),
                             "shot \"" + shot.name + "\" already has \"" + key + "\" on line " +
                                 lineNumberText(*first) + ". Keep one.",
                             key);
    }
}

struct Checker::Parsed::Parts {
    FremoParser::Result parsed;
    std::vector<Diagnostic> layout;
    ShotSteps steps;
};

Checker::Parsed::Parsed(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
Checker::Parsed::Parsed(Parsed&&) noexcept = default;
Checker::Parsed& Checker::Parsed::operator=(Parsed&&) noexcept = default;
Checker::Parsed::~Parsed() = default;

const FremoFile& Checker::Parsed::file() const { return parts_->parsed.file; }

Checker::Parsed Checker::parse(std::string_view text, const std::string& baseDirectory) {
    auto parts = std::make_unique<Parsed::Parts>();
    // The sections' layout is looked at line by line while the parser reads the text.
    Section::Layout layout;
    parts->parsed = FremoParser::parse(
        text, baseDirectory, nullptr, [&](std::int64_t number, std::string_view line) { layout.line(number, line); });
    parts->layout = layout.finish();
    for (const Shot& shot : parts->parsed.file.shots) parts->steps.add(shot);
    return Parsed(std::move(parts));
}

Checker::Result Checker::verify(Parsed parsed, const std::string& baseDirectory, const FileExisting& fileExisting) {
    Parsed::Parts& parts = *parsed.parts_;
    verify(parts.parsed.diagnostics, std::move(parts.layout), parts.parsed.file, parts.steps, baseDirectory,
           fileExisting);
    return Result{std::move(parts.parsed.file), std::move(parts.parsed.diagnostics)};
}

Checker::Result Checker::check(std::string_view text, const std::string& baseDirectory,
                               const FileExisting& fileExisting) {
    return verify(parse(text, baseDirectory), baseDirectory, fileExisting);
}

struct Checker::Incremental::State {
    State(std::string baseDirectory, const FileExisting& fileExisting)
        : baseDirectory(std::move(baseDirectory)), fileExisting(fileExisting) {}

    std::string baseDirectory;
    const FileExisting& fileExisting;
    ShotSteps steps;
    Section::Layout layout;
    // The sections' layout is looked at line by line while the parser reads the text; each shot is looked at as
    // soon as it is read.
    const std::function<void(const Shot&)> takeShot = [this](const Shot& shot) { steps.add(shot); };
    const std::function<void(std::int64_t, std::string_view)> everyLine = [this](std::int64_t number,
                                                                                  std::string_view line) {
        layout.line(number, line);
    };
    FremoParser::Incremental parser{&takeShot, &everyLine};
};

Checker::Incremental::Incremental(std::string baseDirectory, const FileExisting& fileExisting)
    : state_(std::make_unique<State>(std::move(baseDirectory), fileExisting)) {}

Checker::Incremental::~Incremental() = default;

void Checker::Incremental::read(std::string_view lines) { state_->parser.read(lines); }

std::vector<Diagnostic> Checker::Incremental::finish(std::string_view rest) {
    State& state = *state_;
    FremoParser::Result parsed = state.parser.finish(rest, state.baseDirectory);
    verify(parsed.diagnostics, state.layout.finish(), parsed.file, state.steps, state.baseDirectory,
           state.fileExisting);
    return std::move(parsed.diagnostics);
}

std::vector<Diagnostic> Checker::diagnostics(std::string_view text, const std::string& baseDirectory,
                                             const FileExisting& fileExisting) {
    Incremental checking(baseDirectory, fileExisting);
    const std::size_t restStart = wholeLinesEnd(text);
    checking.read(text.substr(0, restStart));
    return checking.finish(text.substr(restStart));
}

namespace {

// Asks whether a path exists once per path: a large script names the same image or folder in many shots.
class RememberedFileExisting final : public FileExisting {
public:
    explicit RememberedFileExisting(const FileExisting& files) : files_(files) {}
    bool exists(const std::string& path) const override {
        const auto [found, added] = answers_.try_emplace(path, false);
        if (added) found->second = files_.exists(path);
        return found->second;
    }
    bool isFile(const std::string& path) const override { return files_.isFile(path); }

private:
    const FileExisting& files_;
    mutable std::unordered_map<std::string, bool> answers_;
};

}  // namespace

// The sections' layout, then the rules, in the order `check` promises.
void Checker::verify(std::vector<Diagnostic>& diagnostics, std::vector<Diagnostic> layout, const FremoFile& file,
                     const ShotSteps& steps, const std::string& baseDirectory,
                     const FileExisting& liveFileExisting) {
    const RememberedFileExisting fileExisting(liveFileExisting);
    diagnostics.insert(diagnostics.end(), std::make_move_iterator(layout.begin()),
                       std::make_move_iterator(layout.end()));
    checkApp(file, baseDirectory, fileExisting, diagnostics);
    checkBackground(file, steps, baseDirectory, fileExisting, diagnostics);
    checkCopies(file, steps, baseDirectory, fileExisting, diagnostics);
    checkSaveFolder(file, baseDirectory, fileExisting, diagnostics);
    const std::vector<std::size_t> firstOfName = checkDuplicateShotNames(steps, diagnostics);
    checkPictureNames(file, steps, firstOfName, diagnostics);
    diagnostics.insert(diagnostics.end(), steps.captures.begin(), steps.captures.end());
    diagnostics.insert(diagnostics.end(), steps.repeats.begin(), steps.repeats.end());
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

void Checker::checkBackground(const FremoFile& file, const ShotSteps& steps, const std::string& baseDirectory,
                              const FileExisting& fileExisting, std::vector<Diagnostic>& diagnostics) {
    const auto checkOne = [&](const std::optional<std::string>& path, LineNumber line) {
        if (!path) return;  // "background none"
        if (fileExisting.exists(resolvePath(*path, baseDirectory))) return;
        diagnostics.emplace_back(line, "no image at \"" + *path + "\"", "background " + *path);
    };
    checkOne(file.settings.background, file.settings.backgroundLine.value_or(0));
    for (const ShotSteps::Background& background : steps.backgrounds) checkOne(background.path, background.line);
}

void Checker::checkCopies(const FremoFile& file, const ShotSteps& steps, const std::string& baseDirectory,
                          const FileExisting& fileExisting, std::vector<Diagnostic>& diagnostics) {
    // The same entries as `allCopies`: the project's copies, then the shots' copy steps.
    const auto checkOne = [&](const std::string& from, const std::string& to, LineNumber line) {
        if (fileExisting.exists(resolvePath(from, baseDirectory))) return;
        diagnostics.emplace_back(line, "nothing at \"" + from + "\" to copy", "copy " + from + " to " + to);
    };
    for (const CopyEntry& copy : file.settings.copies) checkOne(copy.from, copy.to, copy.line);
    for (const ShotSteps::Copy& copy : steps.copies) checkOne(copy.from, copy.to, copy.line);
}

void Checker::checkSaveFolder(const FremoFile& file, const std::string& baseDirectory,
                              const FileExisting& fileExisting, std::vector<Diagnostic>& diagnostics) {
    // A missing folder is made by the run; a file in its place would make every picture fail.
    if (!fileExisting.isFile(resolvePath(file.settings.saveTo, baseDirectory))) return;
    diagnostics.push_back(Diagnostic::fileLevel("the save folder \"" + file.settings.saveTo +
                                                "\" is a file: no picture can be saved in it"));
}

std::vector<std::size_t> Checker::checkDuplicateShotNames(const ShotSteps& steps,
                                                          std::vector<Diagnostic>& diagnostics) {
    // Names compare in their composed forms: the entries' keys.
    const std::deque<ShotSteps::Entry>& shots = steps.shots;
    const std::size_t count = shots.size();
    const std::vector<std::size_t> first = detail::firstOfEqualKeys(
        count, [&](std::size_t i) { return steps.keyOf(i); }, 8 * count + 64);
    for (std::size_t i = 0; i < count; ++i) {
        if (first[i] == i) continue;
        const std::string name(shots[i].name);
        diagnostics.emplace_back(shots[i].line,
                                 "shot \"" + name + "\" is already used on line " +
                                     lineNumberText(shots[first[i]].line),
                                 "shot " + name);
    }
    return first;
}

namespace {

// Whether the runner can save a picture under the name: not empty, not "." or "..", without "/" or controls.
bool canBeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    std::size_t pos = 0;
    while (pos < name.size()) {
        const auto byte = static_cast<unsigned char>(name[pos]);
        if (byte >= 0x20 && byte < 0x7F) {
            if (byte == '/') return false;
            ++pos;
            continue;
        }
        const char32_t scalar = text::decodeScalar(name, pos);
        if (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F)) return false;
    }
    return true;
}

}  // namespace

void Checker::checkPictureNames(const FremoFile& file, const ShotSteps& steps,
                                const std::vector<std::size_t>& firstOfName, std::vector<Diagnostic>& diagnostics) {
    // A shot's picture is its name, with "-light" or "-dark" when it is shot in both appearances. Two shots of
    // different names save the same picture only when one of them is shot in one appearance and named like the
    // other's picture: "a-light" beside "a" in light and dark. So only such names are looked up, among the shots
    // in both appearances. Names compare in their composed forms, as shot names do; a name used twice is reported
    // as such, not here.
    const std::deque<ShotSteps::Entry>& shots = steps.shots;
    const ShotSteps::Appearances project = ShotSteps::Appearances::of(file.settings.appearances);
    const auto appearancesOf = [&](std::size_t shot) -> const ShotSteps::Appearances& {
        return shots[shot].ownAppearances ? shots[shot].appearances : project;
    };
    const auto savesPictures = [&](std::size_t shot) {
        return shots[shot].captures && firstOfName[shot] == shot && canBeFileName(shots[shot].name);
    };
    struct Candidate {
        std::size_t shot;
        Appearance appearance;  // the suffix its name ends with
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const std::string_view name = shots[i].name;
        const bool light = name.ends_with("-light"), dark = name.ends_with("-dark");
        if ((!light && !dark) || !savesPictures(i) || appearancesOf(i).several) continue;
        candidates.push_back({i, light ? Appearance::light : Appearance::dark});
    }
    if (candidates.empty()) return;

    std::unordered_map<std::string_view, std::size_t> inBoth;  // the shots in both appearances, by key
    for (std::size_t i = 0; i < shots.size(); ++i)
        if (savesPictures(i) && appearancesOf(i).several) inBoth.emplace(steps.keyOf(i), i);
    struct Clash {
        std::size_t shot, other;
        Appearance appearance;
    };
    std::vector<Clash> clashes;
    for (const Candidate& candidate : candidates) {
        const std::string_view name = shots[candidate.shot].name;
        const std::size_t suffix = candidate.appearance == Appearance::light ? 6 : 5;
        const std::string_view stem = name.substr(0, name.size() - suffix);
        const bool ascii = text::isAscii(stem);
        const std::string composed = ascii ? std::string() : text::nfc(stem);
        const auto found = inBoth.find(ascii ? stem : std::string_view(composed));
        if (found == inBoth.end()) continue;
        if (!appearancesOf(found->second).has(candidate.appearance)) continue;
        // The later shot is the one to change.
        if (found->second < candidate.shot)
            clashes.push_back({candidate.shot, found->second, candidate.appearance});
        else
            clashes.push_back({found->second, candidate.shot, candidate.appearance});
    }
    std::stable_sort(clashes.begin(), clashes.end(), [](const Clash& a, const Clash& b) { return a.shot < b.shot; });
    const std::string extension(fileExtension(file.settings.outputFormat));
    for (std::size_t k = 0; k < clashes.size(); ++k) {
        const Clash& clash = clashes[k];
        if (k > 0 && clashes[k - 1].shot == clash.shot) continue;  // one message per shot
        const std::string name(shots[clash.shot].name);
        const bool suffixed = appearancesOf(clash.shot).several;
        const std::string picture =
            name + (suffixed ? "-" + std::string(rawValue(clash.appearance)) : std::string()) + "." + extension;
        diagnostics.emplace_back(shots[clash.shot].line,
                                 "shot \"" + name + "\" saves its picture as \"" + picture + "\", as shot \"" +
                                     std::string(shots[clash.other].name) + "\" on line " +
                                     lineNumberText(shots[clash.other].line) + " does. Rename one of them.",
                                 "shot " + name);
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
