// A script whose first line is a note of hundreds of thousands of characters, opened in the source editor where the
// last session left Fremo: the line shows, keys typed at its start and far into it reach the file on disk exactly
// (the file is the original with the typed characters, nothing split or changed), and Fremo quits cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>

#include "tests/journeys/journey_case.hpp"
#include "tests/journeys/outside_view.hpp"

namespace fremo::journeys {
namespace {

// A note of words of one to nine letters, `length` characters in all.
std::string noteOf(std::size_t length) {
    std::string text = "# ";
    for (int i = 0; text.size() < length; ++i) text += std::string(1 + i % 9, static_cast<char>('a' + i % 26)) + ' ';
    text.resize(length);
    return text;
}

std::string withoutLineBreaks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

class LongLineJourney : public JourneyCase {};

TEST_F(LongLineJourney, KeysInAVeryLongLineReachTheFileExactly) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    Screen screen;
    for (const std::size_t length : {400'000, 900'000}) {
        SCOPED_TRACE("a line of " + std::to_string(length) + " characters");
        const std::string line = noteOf(length);
        const std::string original = line + "\n" + example;
        user_.writeScript(original);
        user_.rememberSession("source");
        const pid_t pid = openScript();
        ASSERT_NE(pid, 0) << "the script did not open";

        // The line shows: the editor's text holds it whole (a screen reader hears a break where a piece ends).
        std::string shown;
        ASSERT_TRUE(pollUntil(
            [&] {
                const auto texts = desk_.textsContaining(fremo_->pid(), line.substr(0, 120));
                if (!texts.empty()) shown = texts.front();
                return !texts.empty();
            },
            30s))
            << "the source editor does not show the line";
        EXPECT_NE(withoutLineBreaks(shown).find(line), std::string::npos) << "the line does not read back whole";

        // Keys at the line's start.
        screen.key("Home", {"ctrl"});
        desk_.driver().typeText("#A1 ");
        const std::string started = "#A1 " + original;
        EXPECT_TRUE(pollUntil([&] { return user_.readScript() == started; }, 10s))
            << "the keys at the line's start did not reach the file as typed";

        // Keys far into the line, some pages down.
        for (int page = 0; page < 20; ++page) screen.key("Next");
        desk_.driver().typeText("QZ");
        std::string typed;
        ASSERT_TRUE(pollUntil(
            [&] {
                typed = user_.readScript();
                return typed.find("QZ") != std::string::npos;
            },
            10s))
            << "the keys far into the line did not reach the file";
        const std::size_t at = typed.find("QZ");
        EXPECT_GT(at, 10'000u) << "the keys went in near the line's start";
        EXPECT_LT(at, line.size()) << "the keys went in past the line";
        EXPECT_TRUE(typed.substr(0, at) + typed.substr(at + 2) == started) << "the file changed beyond the keys typed";

        kill(pid, SIGTERM);
        EXPECT_EQ(fremo_->waitForExit(20s), 0) << "Fremo did not quit cleanly; it said:\n" << fremo_->output();
    }
}

}  // namespace
}  // namespace fremo::journeys
