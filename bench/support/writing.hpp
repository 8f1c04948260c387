// The writing systems the benchmarks of long lines are measured in: runs of text of one writing system, with no
// space in them, as long as asked. A key in a long line should cost the same in each.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace fremo::bench {

struct Writing {
    std::string_view name;
    // Repeated to make a run, in UTF-8.
    std::string_view text;
    // What the run begins with, before the repeated text.
    std::string_view first = {};
};

// ASCII letters; Thai words (whose clusters and words the text layout reads with the rules of a dictionary of its
// own); accented Latin letters, precomposed and as a letter and a combining accent; box-drawing characters (which
// belong to no script); emoji with skin tones, joiners, a variation selector and a flag. Then runs whose grapheme
// clusters grow without bound: a letter and nothing but combining acute accents after it, ka and virama over and over
// (one Devanagari syllable), emoji each joined to the next by a joiner, Hangul leading jamo; a run of the short
// Devanagari syllable kshi with no space; and runs of flags, an even and an odd number of regional indicators.
inline constexpr std::array<Writing, 13> writings{{
    {"ascii", "x"},
    {"thai", "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2"
             "\xE0\xB9\x80\xE0\xB8\x9B\xE0\xB9\x87\xE0\xB8\x99\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2"
             "\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\xA1\xE0\xB8\xB5\xE0\xB8\xA7\xE0\xB8\xA3\xE0\xB8\xA3"
             "\xE0\xB8\x93\xE0\xB8\xA2\xE0\xB8\xB8\xE0\xB8\x81\xE0\xB8\x95\xE0\xB9\x8C"},
    {"latin", "\xC3\xA9"},
    {"combining", "e\xCC\x81"},
    {"box", "\xE2\x94\x80\xE2\x94\x82\xE2\x94\x8C\xE2\x94\x90\xE2\x94\x94\xE2\x94\x98\xE2\x94\x9C\xE2\x94\xA4"
            "\xE2\x94\xAC\xE2\x94\xB4\xE2\x94\xBC\xE2\x95\x90\xE2\x95\x91"},
    {"emoji", "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80"
              "\x8D\xF0\x9F\x91\xA7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xE2\x9D\xA4\xEF\xB8\x8F\xF0\x9F\x8E\x89"},
    {"accents", "\xCC\x81", "e"},
    {"ka-virama", "\xE0\xA4\x95\xE0\xA5\x8D"},
    {"kshi", "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xBF"},
    {"emoji-joined", "\xF0\x9F\x98\x80\xE2\x80\x8D"},
    {"jamo", "\xE1\x84\x80"},
    {"flags", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
    {"odd-indicators", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", "\xF0\x9F\x87\xA9"},
}};

// How many UTF-16 units a UTF-8 text takes.
inline std::size_t utf16Units(std::string_view utf8) {
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

// The writing's first text, then its text repeated, to at most `units` UTF-16 units, whole repetitions only.
inline std::string runOf(const Writing& writing, std::size_t units) {
    const std::size_t each = utf16Units(writing.text);
    std::string run(writing.first);
    run.reserve(units / each * writing.text.size() + run.size());
    for (std::size_t made = utf16Units(writing.first); made + each <= units; made += each) run += writing.text;
    return run;
}

}  // namespace fremo::bench
