// Whole scripts: regions, blocks, shots, repeats, and where each kind of line may stand.
#include "core/language/parser.hpp"

#include <gtest/gtest.h>

#include "tests/core/language/line_pieces.hpp"

namespace fremo {
namespace {

using Diagnostics = std::vector<Diagnostic>;

FremoParser::Result parse(const std::string& text) { return FremoParser::parse(text, "/work/shots"); }

// The diagnostics of a script, each with its line and line text.
Diagnostics diagnosticsOf(const std::string& text) { return parse(text).diagnostics; }

TEST(ParseFile, EmptyTextGivesDefaults) {
    const auto result = parse("");
    EXPECT_EQ(result.file.settings, FremoSettings());
    EXPECT_TRUE(result.file.shots.empty());
    EXPECT_TRUE(result.file.blocks.empty());
    EXPECT_TRUE(result.diagnostics.empty());
    EXPECT_EQ(result.file.baseDirectory, "/work/shots");
    EXPECT_EQ(parse("# only a note\n\n  \n").file, result.file);
}

TEST(ParseFile, ReadsSettingsBlocksAndShots) {
    const std::string text =
        "app \"build/My App.app\"\n"
        "save to website/assets\n"
        "appearance dark\n"
        "desktop clean\n"
        "argument -AppleLanguages (en)\n"
        "argument -Flag\n"
        "environment NAME a b\n"
        "copy demo to {tmp}/demo\n"
        "copy more to {tmp}/more\n"
        "wait for window up to 20 seconds\n"
        "switch mac appearance\n"
        "output format jpeg\n"
        "background design/wall.png\n"
        "place at 10 20\n"
        "shadow off\n"
        "restart no\n"
        "\n"
        "startup\n"
        "press cmd+n\n"
        "\n"
        "before each shot\n"
        "resize window 800 x 600\n"
        "\n"
        "after each shot\n"
        "press escape\n"
        "\n"
        "shot Main   Window\n"
        "background none\n"
        "click \"OK\"\n"
        "capture window\n"
        "\n"
        "shot second\n"
        "capture full screen\n";
    const auto [file, diagnostics] = parse(text);
    EXPECT_TRUE(diagnostics.empty()) << (diagnostics.empty() ? "" : diagnostics[0].description());

    FremoSettings expected;
    expected.app = "build/My App.app";
    expected.appLine = 1;
    expected.saveTo = "website/assets";
    expected.appearances = {Appearance::dark};
    expected.desktop = Desktop::clean;
    expected.arguments = {Argument{"-AppleLanguages", {"(en)"}}, Argument{"-Flag", {}}};
    expected.environment = {KeyValue{"NAME", "a b"}};
    expected.copies = {CopyEntry{"demo", "{tmp}/demo", 8}, CopyEntry{"more", "{tmp}/more", 9}};
    expected.waitsForWindow = true;
    expected.waitForWindowUpTo = 20;
    expected.switchMacAppearance = true;
    expected.outputFormat = OutputFormat::jpeg;
    expected.background = "design/wall.png";
    expected.backgroundLine = 13;
    expected.placement = Placement::at({10, 20});
    expected.shadow = false;
    expected.restart = false;
    EXPECT_EQ(file.settings, expected);

    ASSERT_EQ(file.blocks.size(), 3u);
    EXPECT_EQ(file.blocks.at(Stage::afterLaunch).line, 18);
    ASSERT_EQ(file.steps(Stage::afterLaunch).size(), 1u);
    EXPECT_TRUE(file.steps(Stage::afterLaunch)[0].is<Step::Press>());
    EXPECT_EQ(file.blocks.at(Stage::beforeEachShot),
              (StepBlock{{Step::ResizeWindow{WindowSize::points({800, 600}), 22}}, 21}));
    EXPECT_EQ(file.blocks.at(Stage::afterEachShot).line, 24);

    ASSERT_EQ(file.shots.size(), 2u);
    EXPECT_EQ(file.shots[0].name, "Main Window");
    EXPECT_EQ(file.shots[0].line, 27);
    EXPECT_EQ(file.shots[0].steps,
              (std::vector<Step>{Step::Background{std::nullopt, 28}, Step::Click{ClickTarget::label("OK"), 29},
                                 Step::Capture{Capture{Capture::Window{}, 30}}}));
    EXPECT_EQ(file.shots[1], (Shot{"second", 32, {Step::Capture{Capture{Capture::FullScreen{}, 33}}}}));
}

TEST(ParseFile, BlockHeaders) {
    struct Case {
        std::string text;
        Diagnostics diagnostics;
    };
    const std::vector<Case> cases = {
        {"STARTUP", {}},
        {"Before   EACH shot", {}},
        {"\"before each shot\"", {}},
        {"startup now", {{1, "write just \"startup\" on its own line", "startup now"}}},
        {"Before Each Shot please",
         {{1, "write just \"before each shot\" on its own line", "Before Each Shot please"}}},
        {"after each shot now", {{1, "write just \"after each shot\" on its own line", "after each shot now"}}},
        {"before each", {{1, "\"before\" is not an instruction. Did you mean \"before\"?", "before each"}}},
        {"after", {{1, "\"after\" is not an instruction. Did you mean \"after\"?", "after"}}},
        {"startup\nstartup", {{2, "the file already has \"startup\" on line 1. Keep one.", "startup"}}},
        {"shot a\nafter each shot",
         {{2, "\"after each shot\" goes above the first shot, after the project settings", "after each shot"}}},
        // The number of words is checked before the place, and the place before the repeat.
        {"startup\nshot a\nstartup again", {{3, "write just \"startup\" on its own line", "startup again"}}},
        {"startup\nshot a\nstartup",
         {{3, "\"startup\" goes above the first shot, after the project settings", "startup"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(diagnosticsOf(c.text), c.diagnostics) << c.text;
    EXPECT_EQ(parse("STARTUP").file.blocks.count(Stage::afterLaunch), 1u);
    EXPECT_EQ(parse("startup now").file.blocks.size(), 0u);
}

TEST(ParseFile, ARefusedHeaderKeepsTheCurrentBlock) {
    const auto [file, diagnostics] =
        parse("startup\nwait 1 second\nbefore each shot\nwait 2 seconds\nstartup\nwait 3 seconds");
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0], Diagnostic(5, "the file already has \"startup\" on line 1. Keep one.", "startup"));
    EXPECT_EQ(file.steps(Stage::afterLaunch), (std::vector<Step>{Step::Wait{1, 2}}));
    EXPECT_EQ(file.steps(Stage::beforeEachShot), (std::vector<Step>{Step::Wait{2, 4}, Step::Wait{3, 6}}));
}

TEST(ParseFile, AHeaderAfterAShotLeavesTheStepsInTheShot) {
    const auto [file, diagnostics] = parse("shot a\nstartup\nwait 1 second");
    ASSERT_EQ(file.shots.size(), 1u);
    EXPECT_EQ(file.shots[0].steps, (std::vector<Step>{Step::Wait{1, 3}}));
    EXPECT_TRUE(file.blocks.empty());
    EXPECT_EQ(diagnostics.size(), 1u);
}

TEST(ParseFile, ShotHeaders) {
    struct Case {
        std::string text;
        std::vector<std::string> names;
        Diagnostics diagnostics;
    };
    const std::string nameMessage = "a shot name may only use letters, digits, spaces, \"-\" and \"_\"";
    const std::vector<Case> cases = {
        {"shot Main   Window", {"Main Window"}, {}},
        {"SHOT \"a  b\"", {"a  b"}, {}},
        {"shot \xC3\x9C"
         "ber-Shot_2",
         {"\xC3\x9C"
          "ber-Shot_2"},
         {}},
        {"shot \"\"", {""}, {}},
        {"shot a/b", {"a/b"}, {{1, nameMessage, "shot a/b"}}},
        {"shot *Main Window*", {"*Main Window*"}, {{1, nameMessage, "shot *Main Window*"}}},
        {"shot \"a\tb\"", {"a\tb"}, {{1, nameMessage, "shot \"a\tb\""}}},
        {"shot", {}, {{1, "\"shot\" needs a name", "shot"}}},
        {"shot a\nshot\nwait 1 second\nshot b", {"a", "b"}, {{2, "\"shot\" needs a name", "shot"}}},
        {"shot a\nshot a", {"a", "a"}, {}},  // duplicate names are the checker's concern
    };
    for (const auto& c : cases) {
        const auto [file, diagnostics] = parse(c.text);
        std::vector<std::string> names;
        for (const auto& shot : file.shots) names.push_back(shot.name);
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(diagnostics, c.diagnostics) << c.text;
    }
}

TEST(ParseFile, StepsOfAShotWithoutANameAreDropped) {
    const auto [file, diagnostics] = parse("shot\nwait 1 second\nshot b\nwait 2 seconds");
    ASSERT_EQ(file.shots.size(), 1u);
    EXPECT_EQ(file.shots[0], (Shot{"b", 3, {Step::Wait{2, 4}}}));
}

// A file of many short shots must not hold room for steps it never had: each shot's list is as long as its steps.
TEST(ParseFile, AShotHoldsNoRoomBeyondItsSteps) {
    const auto [file, diagnostics] = parse("shot a\nshot b\nwait 1 second\nshot c\nwait 1 second\ncapture window");
    ASSERT_EQ(file.shots.size(), 3u);
    for (const Shot& shot : file.shots) EXPECT_EQ(shot.steps.capacity(), shot.steps.size()) << shot.name;
}

// Shots handed over one by one are the shots the file would hold, in order; the rest of the reading is the same.
TEST(ParseFile, ShotsHandedOverAsTheyAreRead) {
    const std::string texts[] = {
        "",
        "app A.app\nstartup\npress cmd+n\n\nshot a\nwait 1 second\nshot\nwait 2 seconds\nshot b\n\nshot a\n"
        "capture window\nbackground x.png\nbackground none\ncopy d to {tmp}/d\nstray\nshot c",
        "shot only\n\"unclosed\nshot  spaced   name \nclick \"OK\"\napp late.app\n",
    };
    for (const std::string& text : texts) {
        const auto whole = parse(text);
        std::vector<Shot> handed;
        auto streamed = FremoParser::parse(text, "/work/shots", [&](const Shot& shot) { handed.push_back(shot); });
        EXPECT_EQ(handed, whole.file.shots) << text;
        EXPECT_TRUE(streamed.file.shots.empty()) << text;
        streamed.file.shots = whole.file.shots;
        EXPECT_EQ(streamed.file, whole.file) << text;
        EXPECT_EQ(streamed.diagnostics, whole.diagnostics) << text;

        // A text that arrives one line a piece reads the same.
        FremoParser::Incremental parser(nullptr, nullptr);
        const std::string_view rest = readLineByLine(text, [&](std::string_view lines) { parser.read(lines); });
        const auto pieced = parser.finish(rest, "/work/shots");
        EXPECT_EQ(pieced.file, whole.file) << text;
        EXPECT_EQ(pieced.diagnostics, whole.diagnostics) << text;
    }
}

TEST(ParseFile, TheSetupAloneReadsTheSettingsAndBlocksOfTheWholeScript) {
    const std::string texts[] = {
        "",
        "app A.app\nsave to out",
        "app A.app\nstartup\npress cmd+n\nbefore each shot\nwait 1 second\nafter each shot\npress escape\n"
        "shot a\nwait 1 second\napp late.app\nbefore each shot\nclick \"x\"\nsave to elsewhere\n",
        // A header with no name still ends the setup; what follows belongs to no block.
        "appearance light and dark\nstartup\nclick \"A\"\nshot\nclick \"B\"\nafter each shot\nwait 2 seconds\n",
        // A quote never closed on a "shot" line makes it no header.
        "startup\nshot \"open\nclick \"A\"\r\nshot b\r\nclick \"B\"",
        "# notes only\n\n  \nstartup\n# a note\npress cmd+q",
        "SHOT upper\nstartup\npress cmd+n\n",
    };
    for (const std::string& text : texts) {
        const auto whole = parse(text);
        const auto setup = FremoParser::parseSetup(text, "/work/shots");
        EXPECT_EQ(setup.file.settings, whole.file.settings) << text;
        EXPECT_EQ(setup.file.blocks, whole.file.blocks) << text;
        EXPECT_EQ(setup.file.baseDirectory, whole.file.baseDirectory) << text;
    }
}

TEST(ParseFile, ProjectSettingsRepeated) {
    struct Case {
        std::string text;
        Diagnostics diagnostics;
    };
    const auto repeat = [](LineNumber line, const std::string& key, LineNumber first, const std::string& text) {
        return Diagnostic(
            line, "the project settings already have \"" + key + "\" on line " + std::to_string(first) + ". Keep one.",
            text);
    };
    const std::vector<Case> cases = {
        {"save to a\nsave to b", {repeat(2, "save to", 1, "save to b")}},
        {"app\napp X.app", {{1, "expected \"app <path to .app>\"", "app"}, repeat(2, "app", 1, "app X.app")}},
        {"switch mac appearance\nSwitch Mac Appearance",
         {repeat(2, "switch mac appearance", 1, "Switch Mac Appearance")}},
        {"output format png\noutput format webp", {repeat(2, "output format", 1, "output format webp")}},
        {"wait for window\nwait for window up to 3 seconds",
         {repeat(2, "wait for window", 1, "wait for window up to 3 seconds")}},
        {"appearance dark\n\nAppearance light", {repeat(3, "appearance", 1, "Appearance light")}},
        {"desktop clean\ndesktop as is", {repeat(2, "desktop", 1, "desktop as is")}},
        {"background a.png\nbackground none", {repeat(2, "background", 1, "background none")}},
        {"place center\nplace at 1 2", {repeat(2, "place", 1, "place at 1 2")}},
        {"shadow on\nshadow off", {repeat(2, "shadow", 1, "shadow off")}},
        {"restart no\nrestart yes", {repeat(2, "restart", 1, "restart yes")}},
        {"argument -a\nargument -b\nenvironment A 1\nenvironment A 2\ncopy a to b\ncopy a to b", {}},
        // A refused line records nothing: the next line is the first.
        {"shadow maybe\nshadow off", {{1, "expected \"shadow on | shadow off\"", "shadow maybe"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(diagnosticsOf(c.text), c.diagnostics) << c.text;

    EXPECT_EQ(parse("save to a\nsave to b").file.settings.saveTo, "a");
    EXPECT_EQ(parse("appearance dark\nappearance light").file.settings.appearances,
              std::vector<Appearance>{Appearance::dark});
    const auto added = parse("argument -a\nargument -b\ncopy a to b\ncopy c to d").file.settings;
    EXPECT_EQ(added.arguments.size(), 2u);
    EXPECT_EQ(added.copies.size(), 2u);
    const auto none = parse("background none").file.settings;
    EXPECT_EQ(none.background, std::nullopt);
    EXPECT_EQ(none.backgroundLine, std::nullopt);
}

TEST(ParseFile, WhereEachKindOfLineMayStand) {
    struct Case {
        std::string text;
        Diagnostics diagnostics;
    };
    const std::vector<Case> cases = {
        {"click \"OK\"", {{1, "\"click\" belongs to a shot: start one with \"shot <name>\" first", "click \"OK\""}}},
        {"Click \"OK\"", {{1, "\"Click\" belongs to a shot: start one with \"shot <name>\" first", "Click \"OK\""}}},
        {"capture window",
         {{1, "\"capture\" belongs to a shot: start one with \"shot <name>\" first", "capture window"}}},
        {"startup\ncapture window",
         {{2, "\"startup\" takes no picture: \"capture\" belongs in a shot", "capture window"}}},
        {"startup\nshadow off",
         {{2, "\"shadow\" is a setting for the project or a shot, not for \"startup\"", "shadow off"}}},
        {"after each shot\nCopy a to b",
         {{2, "\"Copy\" is a setting for the project or a shot, not for \"after each shot\"", "Copy a to b"}}},
        {"startup\napp X.app",
         {{2, "\"app\" belongs to the project settings, above the first shot and \"startup\"", "app X.app"}}},
        {"before each shot\nSave to x",
         {{2, "\"Save\" belongs to the project settings, above the first shot and \"before each shot\"", "Save to x"}}},
        {"shot a\noutput format png",
         {{2, "\"output\" belongs to the project settings, above the first shot", "output format png"}}},
        {"shot a\nwait for window",
         {{2, "\"wait for window\" belongs to the project settings, above the first shot", "wait for window"}}},
        {"startup\nWAIT for window up to 2 seconds",
         {{2, "\"wait for window\" belongs to the project settings, above the first shot",
           "WAIT for window up to 2 seconds"}}},
        // A malformed line is reported wherever it stands, with its own message only.
        {"startup\nshadow maybe", {{2, "expected \"shadow on | shadow off\"", "shadow maybe"}}},
        // A project-only line in a shot is refused before its value is read.
        {"shot a\napp", {{2, "\"app\" belongs to the project settings, above the first shot", "app"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(diagnosticsOf(c.text), c.diagnostics) << c.text;
}

TEST(ParseFile, SettingsInAShotStayInTheShot) {
    const auto [file, diagnostics] = parse("shot a\nappearance dark\nappearance light\nargument -x\nrestart no");
    EXPECT_TRUE(diagnostics.empty());
    ASSERT_EQ(file.shots.size(), 1u);
    EXPECT_EQ(file.shots[0].steps.size(), 4u);
    EXPECT_EQ(file.shots[0].appearances(file.settings), std::vector<Appearance>{Appearance::light});
    EXPECT_EQ(file.settings, FremoSettings());
}

TEST(ParseFile, UnknownInstructions) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"sleep 2", "\"sleep\" is not an instruction."},
        {"sav to x", "\"sav\" is not an instruction. Did you mean \"save\"?"},
        {"Clik OK", "\"Clik\" is not an instruction. Did you mean \"click\"?"},
        {"save shots", "\"save\" is not an instruction. Did you mean \"save\"?"},
        {"resize 800 x 600", "\"resize\" is not an instruction. Did you mean \"resize\"?"},
        {"double \"OK\"", "\"double\" is not an instruction. Did you mean \"double\"?"},
        {"click at 100", "\"click\" is not an instruction. Did you mean \"click\"?"},
        {"\"\" x", "\"\" is not an instruction."},
        {"x", "\"x\" is not an instruction."},
    };
    for (const auto& c : cases) {
        const std::string text = "shot a\n" + c.text;
        EXPECT_EQ(diagnosticsOf(text), (Diagnostics{{2, c.message, c.text}})) << c.text;
    }
}

TEST(ParseFile, UnclosedQuotesComeFirstAndAloneForTheirLine) {
    const std::string text = "sleep 2\nclick \"Save\nshot a\ntype \"x";
    EXPECT_EQ(diagnosticsOf(text), (Diagnostics{{2, "quote is never closed", "click \"Save"},
                                                {4, "quote is never closed", "type \"x"},
                                                {1, "\"sleep\" is not an instruction.", "sleep 2"}}));
}

TEST(ParseFile, CarriageReturnLineEndsReadLikeLineFeeds) {
    const std::string lf = "app A.app\n\nstartup\nwait 1 second\n\nshot a\ncapture window\n";
    std::string crlf;
    for (const char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    const auto a = parse(lf);
    const auto b = parse(crlf);
    EXPECT_EQ(a.file, b.file);
    EXPECT_TRUE(b.diagnostics.empty());
}

TEST(ParseFile, ManyProblemsInLineOrder) {
    const std::string text =
        "app A.app\n"       // 1
        "click OK\n"        // 2
        "startup\n"         // 3
        "capture window\n"  // 4
        "shot a\n"          // 5
        "app B.app\n"       // 6
        "wait 2\n";         // 7
    const Diagnostics diagnostics = diagnosticsOf(text);
    std::vector<LineNumber> lines;
    for (const auto& d : diagnostics) lines.push_back(d.line);
    EXPECT_EQ(lines, (std::vector<LineNumber>{2, 4, 6, 7}));
}

}  // namespace
}  // namespace fremo
