// The fingerprints kept from one version of a text to the next: after any sequence of edits they are what the
// words of the shot's lines give when read from scratch, and only the shots whose lines changed are read again.
#include "core/editing/shot_fingerprints.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "core/editing/edit_support.hpp"
#include "core/editing/shot_edits.hpp"
#include "core/language/section.hpp"
#include "core/language/text.hpp"
#include "core/language/tokenizer.hpp"
#include "tests/core/editing/test_text.hpp"

namespace fremo {
namespace {

using testing::lines;

// The fingerprint as its definition reads: the lines of the setup and the blocks, then the lines of the first shot
// of that name, joined by line feeds, and of those the lines that carry words, each as its words joined by spaces.
std::optional<std::string> fromScratch(const std::string& shot, const std::string& text) {
    const std::vector<Section> sections = Section::of(text).sections;
    const editing::TextLines lines(text);
    const auto fits = [&](const Section& section) {
        return section.lines.lowerBound <= section.lines.upperBound && section.lines.upperBound <= lines.size() &&
               (!section.shotLine || section.lines.contains(*section.shotLine));
    };
    std::vector<std::string> collected;
    for (const Section& section : sections)
        if (!section.kind.shotName() && fits(section))
            for (std::size_t i = section.lines.lowerBound; i < section.lines.upperBound; ++i) collected.push_back(lines[i]);
    const Section* found = nullptr;
    for (const Section& section : sections) {
        const std::string* name = section.kind.shotName();
        if (name && text::canonicallyEqual(*name, shot)) {
            found = &section;
            break;
        }
    }
    if (!found || !fits(*found)) return std::nullopt;
    for (std::size_t i = found->lines.lowerBound; i < found->lines.upperBound; ++i) collected.push_back(lines[i]);
    std::string joined;
    for (std::size_t i = 0; i < collected.size(); ++i) joined += (i ? "\n" : "") + collected[i];
    std::string print;
    for (const RawLine& line : rawLines(joined).lines) print += (print.empty() ? "" : "\n") + text::joined(line.words);
    return print;
}

std::vector<std::string> shotNamesOf(const std::string& text) {
    std::vector<std::string> names;
    for (const Section& section : Section::of(text).sections)
        if (const std::string* name = section.kind.shotName()) names.push_back(*name);
    return names;
}

// Every shot of the text (and a few that are not there) has the fingerprint read from scratch, and matches it and
// nothing else.
void expectAsFromScratch(const ShotFingerprints& index, const std::string& text) {
    std::vector<std::string> names = shotNamesOf(text);
    names.insert(names.end(), {"missing", "a", "caf\u00e9", "cafe\u0301", ""});
    for (const std::string& name : names) {
        const std::optional<std::string> expected = fromScratch(name, text);
        ASSERT_EQ(index.of(name), expected) << "shot \"" << name << "\" of\n" << text;
        if (expected) {
            EXPECT_TRUE(index.matches(name, *expected)) << name;
            EXPECT_FALSE(index.matches(name, *expected + "x")) << name;
            EXPECT_FALSE(index.matches(name, "x" + *expected)) << name;
        } else {
            EXPECT_FALSE(index.matches(name, "")) << name;
        }
    }
}

const std::string script = lines({
    "# Pictures of the demo",
    "app \"Demo.app\"  # the app",
    "save to shots\r",
    "",
    "startup",
    "click \"Start\r",
    "wait 1 second\r",
    "",
    "# the first one",
    "shot a # hero",
    "click   \"New\"  # opens one",
    "type \"x\r",
    "",
    "shot caf\u00e9",
    "press cmd+,\r",
    "",
    "shot cafe\u0301",
    "capture window",
    "",
    "shot a",
    "click Again",
    "",
    "before each shot",
    "press escape\r",
    "",
    "shot b",
    "\r",
    "capture window \"Settings\"\r",
});

TEST(ShotFingerprints, AreTheFingerprintsOfTheTextReadLast) {
    for (const std::string& text : {script, std::string(), std::string("shot a"), std::string("\r\n\r\nshot a\r\n"),
                                    lines({"shot a", "click OK"}), lines({"app A.app", "", "shot a"}),
                                    lines({"# only a note", "", "shot a", "# note", "click \"OK"})}) {
        ShotFingerprints index;
        index.read(text);
        expectAsFromScratch(index, text);
    }
}

TEST(ShotFingerprints, StayTheFingerprintsOfTheTextAfterEveryEdit) {
    // Random edits of every kind a keystroke or a paste makes: characters that end lines, quote, start notes or
    // compose names; each version is read by one index that has read all the earlier ones.
    std::mt19937 random(20240611);
    const std::vector<std::string> pieces = {"\n", "\r", "\r\n", "\"", "#", " ", "x", "shot ", "shot a\n", "\n\n",
                                             "startup\n", "click OK\n", "e\u0301", "\u00e9", "capture window\n"};
    std::string text = script;
    ShotFingerprints index;
    index.read(text);
    // A shot whose fingerprint an edit changed (or that came or went) is among those the read tells of, unless it
    // tells that every fingerprint changed.
    const auto printsOf = [](const std::string& of) {
        std::map<std::string, std::optional<std::string>> prints;
        std::vector<std::string> names = shotNamesOf(of);
        names.insert(names.end(), {"a", "caf\u00e9"});
        for (const std::string& name : names) prints[text::nfc(name)] = fromScratch(name, of);
        return prints;
    };
    const auto expectChangesTold = [&](const auto& before, const auto& after) {
        if (index.sharedChanged()) return;
        const auto& told = index.changedShots();
        for (const auto* side : {&before, &after})
            for (const auto& [name, print] : *side) {
                const auto other = (side == &before ? after : before).find(name);
                const std::optional<std::string> otherPrint =
                    other == (side == &before ? after : before).end() ? std::nullopt : other->second;
                if (print != otherPrint) {
                    EXPECT_NE(std::find(told.begin(), told.end(), name), told.end()) << "shot \"" << name << "\"";
                }
            }
    };
    for (int edit = 0; edit < 400; ++edit) {
        const auto before = printsOf(text);
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
        if (random() % 3 == 0 && at < text.size()) {
            const std::size_t length = std::uniform_int_distribution<std::size_t>(1, 12)(random);
            std::size_t end = std::min(text.size(), at + length);
            // Whole characters only, so the text stays UTF-8.
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
            std::size_t start = at;
            while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
            text.erase(start, end - start);
        } else {
            std::size_t where = at;
            while (where < text.size() && (static_cast<unsigned char>(text[where]) & 0xC0) == 0x80) ++where;
            text.insert(where, pieces[random() % pieces.size()]);
        }
        index.read(text);
        ASSERT_NO_FATAL_FAILURE(expectAsFromScratch(index, text)) << "after edit " << edit;
        ASSERT_NO_FATAL_FAILURE(expectChangesTold(before, printsOf(text))) << "after edit " << edit;
    }
}

TEST(ShotFingerprints, OnlyTheShotsWhoseLinesChangedAreReadAgain) {
    std::string text = "app Demo.app\n\nstartup\nwait 1 second\n";
    for (int shot = 0; shot < 50; ++shot) text += "\nshot s" + std::to_string(shot) + "\nclick \"Item\"\ncapture window\n";
    const auto askAll = [&text](const ShotFingerprints& index) {
        for (const std::string& name : shotNamesOf(text)) ASSERT_TRUE(index.of(name)) << name;
    };
    ShotFingerprints index;
    index.read(text);
    askAll(index);
    EXPECT_EQ(index.shotsRead(), 50U);

    // A keystroke in one shot: that shot alone.
    text.insert(text.find("shot s17\nclick \"Item") + 16, "s");
    index.read(text);
    EXPECT_FALSE(index.sharedChanged());
    EXPECT_EQ(index.changedShots(), std::vector<std::string>{"s17"});
    askAll(index);
    EXPECT_EQ(index.shotsRead(), 51U);
    EXPECT_EQ(index.of("s17"), fromScratch("s17", text));

    // In the setup: every fingerprint changes, yet no shot's own lines are read again.
    text.insert(text.find("wait 1 second"), "wait 2 seconds\n");
    index.read(text);
    EXPECT_TRUE(index.sharedChanged());
    EXPECT_TRUE(index.changedShots().empty());
    // A note and spacing in the setup: no fingerprint changes.
    text.insert(0, "# a note\n");
    text.insert(text.find("wait 2 seconds"), "  ");
    index.read(text);
    EXPECT_FALSE(index.sharedChanged());
    EXPECT_TRUE(index.changedShots().empty());
    EXPECT_EQ(index.of("s3"), fromScratch("s3", text));
    askAll(index);
    EXPECT_EQ(index.shotsRead(), 51U);
    EXPECT_EQ(index.of("s3"), fromScratch("s3", text));

    // A shot renamed is read as a new one, and its old name has no fingerprint any more.
    text.replace(text.find("shot s5\n"), 8, "shot renamed\n");
    index.read(text);
    EXPECT_FALSE(index.sharedChanged());
    EXPECT_EQ(index.changedShots(), (std::vector<std::string>{"renamed", "s5"}));
    askAll(index);
    EXPECT_FALSE(index.of("s5"));
    EXPECT_EQ(index.of("renamed"), fromScratch("renamed", text));
    EXPECT_EQ(index.shotsRead(), 52U);
}

TEST(ShotFingerprints, ReadAheadAndHandedOverTheyReadNoShotAgain) {
    std::string text = "app Demo.app\n\nstartup\nwait 1 second\n";
    for (int shot = 0; shot < 20; ++shot) text += "\nshot s" + std::to_string(shot) + "\nclick \"Item\"\ncapture window\n";
    text += "\nshot s3\npress return\n";  // a second shot of a name has no fingerprint of its own
    ShotFingerprints ahead;
    ahead.read(text);
    ahead.readEveryShot();
    EXPECT_EQ(ahead.shotsRead(), 20U);

    // Moved to where it is asked, as a thread hands it over: every answer is there, and is the one from scratch.
    ShotFingerprints taken = std::move(ahead);
    for (const std::string& name : shotNamesOf(text)) {
        EXPECT_EQ(taken.of(name), fromScratch(name, text)) << name;
        EXPECT_TRUE(taken.matches(name, *fromScratch(name, text))) << name;
    }
    EXPECT_EQ(taken.shotsRead(), 20U);

    // The next version of the text is read against it as against one read here.
    text.insert(text.find("shot s7\nclick \"Item") + 15, "s");
    taken.read(text);
    EXPECT_FALSE(taken.sharedChanged());
    EXPECT_EQ(taken.changedShots(), std::vector<std::string>{"s7"});
    EXPECT_EQ(taken.of("s7"), fromScratch("s7", text));
    EXPECT_EQ(taken.shotsRead(), 21U);
}

TEST(ShotFingerprints, AreWhatTheShotEditsGive) {
    ShotFingerprints index;
    index.read(script);
    for (const std::string& name : shotNamesOf(script)) EXPECT_EQ(index.of(name), ShotEdits::fingerprint(name, script));
}

}  // namespace
}  // namespace fremo
