#include "core/editing/shot_fingerprints.hpp"

#include <tuple>

#include "core/language/section.hpp"
#include "core/language/text.hpp"
#include "core/language/tokenizer.hpp"

namespace fremo {

namespace {

// The words of the lines of a text: each line's words joined by single spaces, the lines that carry words joined
// by line feeds.
std::string printOf(std::string_view text) {
    std::string print;
    forEachLineWords(
        text,
        [&](const LineWords& line) {
            if (!print.empty()) print += '\n';
            print += text::joined(line.words.data(), line.words.size());
        },
        [](const Diagnostic&) {});
    return print;
}

bool fits(const Section& section, std::size_t lineCount) {
    return section.lines.lowerBound <= section.lines.upperBound && section.lines.upperBound <= lineCount &&
           (!section.shotLine || section.lines.contains(*section.shotLine));
}

}  // namespace

void ShotFingerprints::read(std::string_view text) { read(text, Section::of(text).sections); }

void ShotFingerprints::read(std::string_view text, const std::vector<Section>& sections) {
    // Lines end at a line feed; a carriage return directly before it belongs to the line end. An empty text is
    // one empty line.
    lineStarts_.clear();
    lineEnds_.clear();
    for (std::size_t start = 0;;) {
        const std::size_t feed = text.find('\n', start);
        lineStarts_.push_back(start);
        if (feed == std::string_view::npos) {
            lineEnds_.push_back(text.size());
            break;
        }
        lineEnds_.push_back(feed > start && text[feed - 1] == '\r' ? feed - 1 : feed);
        start = feed + 1;
    }
    const std::size_t lineCount = lineStarts_.size();

    // The setup and the blocks, shared by every shot's fingerprint. Each line is followed by a line feed, as it is
    // when the shot's own lines follow it.
    std::string shared;
    for (const Section& section : sections) {
        if (section.kind.shotName() || !fits(section, lineCount)) continue;
        for (std::size_t i = section.lines.lowerBound; i < section.lines.upperBound; ++i) {
            shared.append(text, lineStarts_[i], lineEnds_[i] - lineStarts_[i]);
            shared += '\n';
        }
    }
    // Lines of the setup that changed only in what carries no words (a note, spacing) leave every print as it was.
    sharedChanged_ = false;
    if (shared != sharedLines_) {
        std::string print = printOf(shared);
        sharedChanged_ = !sharedPrint_ || *sharedPrint_ != print;
        sharedLines_ = std::move(shared);
        sharedPrint_ = std::move(print);
    }

    changedShots_.clear();
    for (auto& entry : shots_) entry.second.seen = false;
    for (const Section& section : sections) {
        const std::string* name = section.kind.shotName();
        if (!name) continue;
        auto entry = text::isAscii(*name) ? shots_.find(std::string_view(*name)) : shots_.end();
        bool added = false;
        if (entry == shots_.end()) std::tie(entry, added) = shots_.try_emplace(text::nfc(*name));
        Shot& shot = entry->second;
        if (shot.seen) continue;  // only the first shot of a name counts
        shot.seen = true;
        if (!fits(section, lineCount)) {
            if (added || shot.fits) changedShots_.push_back(entry->first);
            shot.fits = false;
            continue;
        }
        // The shot's lines as they stand, from its first line's start to its last line's content end: the same
        // bytes are the same lines, so a shot that did not change keeps its words.
        const std::size_t first = lineStarts_[section.lines.lowerBound];
        const std::string_view standing = text.substr(first, lineEnds_[section.lines.upperBound - 1] - first);
        if (!added && shot.fits && shot.lines == standing) continue;
        changedShots_.push_back(entry->first);
        shot.fits = true;
        shot.lines.assign(standing);
        shot.print.reset();
    }
    std::erase_if(shots_, [this](const auto& entry) {
        if (entry.second.seen) return false;
        changedShots_.push_back(entry.first);
        return true;
    });
}

const std::string& ShotFingerprints::sharedPrint() const {
    if (!sharedPrint_) sharedPrint_ = printOf(sharedLines_);
    return *sharedPrint_;
}

const std::string& ShotFingerprints::ownPrint(const Shot& shot) const {
    if (!shot.print) {
        // The lines as the words are read from them: each line's content, joined by line feeds.
        std::string lines;
        lines.reserve(shot.lines.size());
        const std::string_view standing = shot.lines;
        for (std::size_t start = 0;;) {
            const std::size_t feed = standing.find('\n', start);
            if (feed == std::string_view::npos) {
                lines.append(standing.substr(start));
                break;
            }
            const std::size_t end = feed > start && standing[feed - 1] == '\r' ? feed - 1 : feed;
            lines.append(standing.substr(start, end - start));
            lines += '\n';
            start = feed + 1;
        }
        shot.print = printOf(lines);
        ++shotsRead_;
    }
    return *shot.print;
}

void ShotFingerprints::readEveryShot() const {
    sharedPrint();
    for (const auto& [name, shot] : shots_)
        if (shot.fits) ownPrint(shot);
}

const ShotFingerprints::Shot* ShotFingerprints::find(std::string_view shot) const {
    const auto found = text::isAscii(shot) ? shots_.find(shot) : shots_.find(text::nfc(shot));
    return found == shots_.end() || !found->second.fits ? nullptr : &found->second;
}

std::optional<std::string> ShotFingerprints::of(std::string_view name) const {
    const Shot* shot = find(name);
    if (!shot) return std::nullopt;
    const std::string& shared = sharedPrint();
    const std::string& own = ownPrint(*shot);
    if (shared.empty()) return own;
    if (own.empty()) return shared;
    return shared + '\n' + own;
}

bool ShotFingerprints::matches(std::string_view name, std::string_view print) const {
    const Shot* shot = find(name);
    if (!shot) return false;
    const std::string& shared = sharedPrint();
    const std::string& own = ownPrint(*shot);
    if (shared.empty()) return print == own;
    if (own.empty()) return print == shared;
    return print.size() == shared.size() + 1 + own.size() && print.starts_with(shared) && print[shared.size()] == '\n' &&
           print.ends_with(own);
}

}  // namespace fremo
