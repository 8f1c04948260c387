#include "core/language/samples.hpp"

#include <gtest/gtest.h>

#include <set>

#include "core/language/checker.hpp"
#include "core/language/parser.hpp"

namespace fremo {
namespace {

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        lines.emplace_back(text.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed - start));
        if (feed == std::string_view::npos) return lines;
        start = feed + 1;
    }
}

class Existing final : public FileExisting {
public:
    explicit Existing(std::set<std::string> paths) : paths_(std::move(paths)) {}
    bool exists(const std::string& path) const override { return paths_.count(path) > 0; }

private:
    std::set<std::string> paths_;
};

TEST(Samples, Shape) {
    const auto sample = linesOf(Samples::sample());
    const auto newFile = linesOf(Samples::newFile());
    EXPECT_EQ(sample.size(), 16u);
    EXPECT_EQ(newFile.size(), 100u);
    EXPECT_NE(Samples::sample().back(), '\n');
    EXPECT_NE(Samples::newFile().back(), '\n');

    EXPECT_EQ(sample[0], "# A sample fremo file. Press Run (\xE2\x8C\x98R) to try it.");
    EXPECT_EQ(sample[15], "# To shoot your own app, choose File > New Fremo File\xE2\x80\xA6 for a file full of examples.");
    // The template speaks of this desktop; the language's own words stay.
    EXPECT_EQ(newFile[0],
              "# This is a configuration file for Fremo: create repeatable screenshots of desktop applications.");
    EXPECT_EQ(newFile[8],
              "# The app to shoot: a bundle, a desktop entry or a command (app /usr/bin/xcalc). Paths are relative to "
              "this file.");
    EXPECT_EQ(newFile[32], "# Fremo switches the whole desktop to light, then dark, and back afterwards.");
    EXPECT_EQ(newFile[33], "# switch mac appearance");
    EXPECT_EQ(Samples::newFile().find("macOS"), std::string_view::npos);
    EXPECT_EQ(Samples::newFile().find("Mac "), std::string_view::npos);
    EXPECT_EQ(newFile[1].rfind("# https://", 0), 0u);
    EXPECT_EQ(newFile[25].rfind("# argument -", 0), 0u);
    EXPECT_EQ(newFile[25].substr(newFile[25].size() - 3), " NO");
    EXPECT_EQ(newFile[36], "# That shows no window until a shot opens it, say with a hotkey.");
    EXPECT_EQ(newFile[99], "# capture window");
    for (char c : Samples::newFile()) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(Samples, SampleParses) {
    const auto parsed = FremoParser::parse(Samples::sample(), "/data/Sample");
    EXPECT_TRUE(parsed.diagnostics.empty());
    const FremoFile& file = parsed.file;
    EXPECT_EQ(file.settings.app, "/System/Applications/Dictionary.app");
    EXPECT_EQ(file.settings.appLine, 8);
    EXPECT_EQ(file.settings.saveTo, "screenshots");
    EXPECT_EQ(file.settings.appearances, (std::vector<Appearance>{Appearance::light, Appearance::dark}));
    EXPECT_TRUE(file.blocks.empty());
    ASSERT_EQ(file.shots.size(), 1u);
    const Shot& shot = file.shots[0];
    EXPECT_EQ(shot.name, "dictionary");
    EXPECT_EQ(shot.line, 12);
    EXPECT_EQ(shot.steps, (std::vector<Step>{Step::Wait{1, 13}, Step::Capture{Capture{Capture::Window{}, 14}}}));

    const Existing files({"/System/Applications/Dictionary.app"});
    EXPECT_TRUE(Checker::check(Samples::sample(), "/data/Sample", files).diagnostics.empty());
}

TEST(Samples, NewFileParses) {
    const auto parsed = FremoParser::parse(Samples::newFile(), "/work/project");
    EXPECT_TRUE(parsed.diagnostics.empty());
    const FremoFile& file = parsed.file;
    EXPECT_EQ(file.settings.app, "build/My App.app");
    EXPECT_EQ(file.settings.appLine, 10);
    EXPECT_TRUE(file.settings.waitsForWindow);
    EXPECT_EQ(file.settings.waitForWindowUpTo, 20);
    EXPECT_EQ(file.settings, [] {
        FremoSettings expected;
        expected.app = "build/My App.app";
        expected.appLine = 10;
        expected.waitsForWindow = true;
        expected.waitForWindowUpTo = 20;
        return expected;
    }());
    EXPECT_EQ(file.blocks, (std::map<Stage, StepBlock>{{Stage::afterLaunch, StepBlock{{}, 44}},
                                                       {Stage::beforeEachShot, StepBlock{{}, 48}},
                                                       {Stage::afterEachShot, StepBlock{{}, 52}}}));
    ASSERT_EQ(file.shots.size(), 1u);
    EXPECT_EQ(file.shots[0].name, "01-main-window");
    EXPECT_EQ(file.shots[0].line, 57);
    EXPECT_EQ(file.shots[0].steps,
              (std::vector<Step>{Step::Wait{1, 58}, Step::Capture{Capture{Capture::Window{}, 59}}}));
}

TEST(Samples, NewFileChecksCleanBesideItsApp) {
    const Existing files({"/work/project/build/My App.app"});
    EXPECT_TRUE(Checker::check(Samples::newFile(), "/work/project", files).diagnostics.empty());
    const Existing none({});
    EXPECT_EQ(Checker::check(Samples::newFile(), "/work/project", none).diagnostics,
              std::vector<Diagnostic>{
                  Diagnostic(10, "no app bundle at \"build/My App.app\"", "app build/My App.app")});
}

}  // namespace
}  // namespace fremo
