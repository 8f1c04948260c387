#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/language/diagnostic.hpp"
#include "core/language/model.hpp"

namespace fremo {

// The one full verification of a script text: the parser's problems, the layout problems of its sections, and the
// checks that need the file system or the whole parsed file. Never fails: every problem is a diagnostic.
struct Checker {
    Checker() = delete;

    struct Result {
        FremoFile file;                       // exactly the parser's file
        std::vector<Diagnostic> diagnostics;  // in the checker's order, not sorted by line
    };

    // Parses and verifies a script. The diagnostics come in this order: the parser's (unclosed quotes first), the
    // sections', then the app, the background images, the copy sources, a save folder that is a file, duplicate
    // shot names, two shots saving the same picture, a second capture in a shot, and a shot setting set twice in
    // one shot. Paths are resolved against `baseDirectory` (the script's folder) only to ask `fileExisting`, once
    // for each path however often the script names it; messages quote them as written.
    static Result check(std::string_view text, const std::string& baseDirectory, const FileExisting& fileExisting);

    // `check` in its two steps, for a caller that can use the parsed file before the file system has answered: the
    // reading of the text, then the verification of what was read. `verify(parse(text, baseDirectory),
    // baseDirectory, fileExisting)` is `check(text, baseDirectory, fileExisting)`.
    class Parsed {
    public:
        Parsed(Parsed&&) noexcept;
        Parsed& operator=(Parsed&&) noexcept;
        ~Parsed();
        const FremoFile& file() const;

    private:
        friend struct Checker;
        struct Parts;
        explicit Parsed(std::unique_ptr<Parts> parts);
        std::unique_ptr<Parts> parts_;
    };
    static Parsed parse(std::string_view text, const std::string& baseDirectory);
    static Result verify(Parsed parsed, const std::string& baseDirectory, const FileExisting& fileExisting);

    // The diagnostics of `check`, the same list in the same order, without keeping the parsed file: each shot is
    // looked at as soon as it is read and then let go, so a large script is checked in little memory.
    static std::vector<Diagnostic> diagnostics(std::string_view text, const std::string& baseDirectory,
                                               const FileExisting& fileExisting);

    // `diagnostics` for a text that arrives in pieces, as `FremoFileReader::readLines` hands it over: `read` with
    // each piece in order, each made of whole lines that end with a line feed, then `finish` with the rest of the
    // text after its last line feed. No piece is kept; the result is that of `diagnostics` for the whole text.
    class Incremental {
    public:
        Incremental(std::string baseDirectory, const FileExisting& fileExisting);
        Incremental(const Incremental&) = delete;
        Incremental& operator=(const Incremental&) = delete;
        ~Incremental();

        void read(std::string_view lines);
        std::vector<Diagnostic> finish(std::string_view rest);

    private:
        struct State;
        std::unique_ptr<State> state_;
    };

    // The paths of a parsed script that lead outside the script's folder, as written: the save folder, then each
    // copy's source and destination in order. The same path may appear more than once.
    static std::vector<std::string> escapingPaths(const FremoFile& file, const std::string& baseDirectory);

private:
    struct ShotSteps;

    // Appends to the parser's problems everything after them: the sections' layout, then the rules.
    static void verify(std::vector<Diagnostic>& diagnostics, std::vector<Diagnostic> layout, const FremoFile& file,
                       const ShotSteps& steps, const std::string& baseDirectory, const FileExisting& fileExisting);
    static void checkApp(const FremoFile& file, const std::string& baseDirectory, const FileExisting& fileExisting,
                         std::vector<Diagnostic>& diagnostics);
    static void checkBackground(const FremoFile& file, const ShotSteps& steps, const std::string& baseDirectory,
                                const FileExisting& fileExisting, std::vector<Diagnostic>& diagnostics);
    static void checkCopies(const FremoFile& file, const ShotSteps& steps, const std::string& baseDirectory,
                            const FileExisting& fileExisting, std::vector<Diagnostic>& diagnostics);
    static void checkSaveFolder(const FremoFile& file, const std::string& baseDirectory,
                                const FileExisting& fileExisting, std::vector<Diagnostic>& diagnostics);
    // Reports every repeated shot name; gives, for each shot, the index of the first shot of its name.
    static std::vector<std::size_t> checkDuplicateShotNames(const ShotSteps& steps,
                                                            std::vector<Diagnostic>& diagnostics);
    static void checkPictureNames(const FremoFile& file, const ShotSteps& steps,
                                  const std::vector<std::size_t>& firstOfName, std::vector<Diagnostic>& diagnostics);
};

namespace detail {

// For each of `count` keys (`keyOf(i)` gives the i-th), the index of the first key equal to it (its own index when
// it is the first). Keys go into an open-addressed table by hash; once the probing has taken more than `probeLimit`
// steps (keys made to collide) the keys are sorted by hash and text instead, so the time stays bounded whatever
// the keys. Used for shot names.
std::vector<std::size_t> firstOfEqualKeys(std::size_t count, const std::function<std::string_view(std::size_t)>& keyOf,
                                          std::size_t probeLimit);

}  // namespace detail

}  // namespace fremo
