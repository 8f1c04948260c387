#pragma once
// The fingerprints of every shot of a script text, kept from one version of the text to the next. Reading a new
// version reads again only the shots whose lines changed (all of them only when the setup or a block changed), so
// that after a keystroke in a script of thousands of shots the fingerprints cost little more than finding the
// sections. A fingerprint is the words of every line of the setup, of the blocks and of the shot, notes and blank
// lines left out: each line's words joined by single spaces, the lines joined by line feeds.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fremo {

struct Section;

class ShotFingerprints {
public:
    // Takes a version of the text; what `of` and `matches` answer from now on is about this version. `sections`
    // are the text's sections (Section::of), when the caller has them already.
    void read(std::string_view text);
    void read(std::string_view text, const std::vector<Section>& sections);

    // The fingerprint of the first shot of that name (names compared in their composed form), or none when the
    // text has no such shot.
    std::optional<std::string> of(std::string_view shot) const;
    // Whether the shot is in the text and its fingerprint is `print`; builds nothing.
    bool matches(std::string_view shot, std::string_view print) const;

    // Reads the words of every shot now, so that `of` and `matches` read none later: what a thread that hands the
    // fingerprints over to another does before it lets go of them.
    void readEveryShot() const;

    // How many shots' words had to be read again since the text was last taken (for tests and measuring).
    std::size_t shotsRead() const { return shotsRead_; }

    // What the last read changed: whether the words of the setup's or the blocks' lines changed (every fingerprint
    // with them), and the composed names of the shots whose own lines changed, that came or that went.
    bool sharedChanged() const { return sharedChanged_; }
    const std::vector<std::string>& changedShots() const { return changedShots_; }

private:
    struct Shot {
        std::string lines;  // the shot's lines as they stand in the text, line ends included
        mutable std::optional<std::string> print;  // the words of its own lines, once asked for
        bool fits = false;  // its lines are within the text: it has a fingerprint
        bool seen = false;  // met in the text read last
    };
    const Shot* find(std::string_view shot) const;
    // The words of the shot's own lines and those of the setup and blocks, read when first asked for.
    const std::string& ownPrint(const Shot& shot) const;
    const std::string& sharedPrint() const;

    std::string sharedLines_;  // the setup's and the blocks' lines, each ended by a line feed
    mutable std::optional<std::string> sharedPrint_;
    // Names are looked up as they stand when they are ASCII (composed already), without a copy.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // By composed name: the first shot of each name.
    std::unordered_map<std::string, Shot, NameHash, std::equal_to<>> shots_;
    mutable std::size_t shotsRead_ = 0;
    bool sharedChanged_ = false;
    std::vector<std::string> changedShots_;
    // Where each line starts and where its content ends, kept from read to read so that their memory stays.
    std::vector<std::size_t> lineStarts_, lineEnds_;
};

}  // namespace fremo
