// One instruction line at a time: what each form reads as, and the message of each refused form.
#include "core/language/parser.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/language/grammar.hpp"

namespace fremo {
namespace {

using Outcome = FremoParser::Outcome;
constexpr LineNumber L = 1;

RawLine rawLine(const std::string& line) {
    RawLines lexed = rawLines(line);
    EXPECT_EQ(lexed.lines.size(), 1u) << line;
    return lexed.lines.empty() ? RawLine{} : lexed.lines[0];
}

std::optional<Outcome> outcomeOf(const std::string& line) {
    return FremoParser::parseLine(rawLine(line), Grammar::knownFirstWords());
}

Outcome step(Step s) { return Outcome{Outcome::Step{std::move(s)}}; }
Outcome setting(Step s) { return Outcome{Outcome::SettingOrStep{std::move(s)}}; }
Outcome only(std::string key) { return Outcome{Outcome::SettingOnly{std::move(key)}}; }
Outcome waitForWindow(double seconds) { return Outcome{Outcome::WaitForWindow{seconds}}; }
Outcome problem(const std::string& line, std::string message) {
    return Outcome{Outcome::Diagnostic{Diagnostic(L, std::move(message), rawLine(line).text)}};
}

struct Case {
    std::string line;
    std::optional<Outcome> outcome;
};

void expectOutcomes(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(outcomeOf(c.line), c.outcome) << c.line;
}

Capture window(std::optional<std::string> title, std::optional<Capture::Rectangle> area, bool overlay) {
    Capture::Window w;
    w.title = std::move(title);
    w.area = area;
    w.withOverlay = overlay;
    return Capture{w, L};
}

KeyCombo combo(std::set<KeyCombo::Modifier> modifiers, std::string key, std::vector<std::string> held = {},
               bool withoutFocus = false) {
    KeyCombo k;
    k.modifiers = std::move(modifiers);
    k.key = std::move(key);
    k.held = std::move(held);
    k.withoutFocus = withoutFocus;
    return k;
}

using M = KeyCombo::Modifier;

TEST(ParseLine, ProjectOnlySettings) {
    expectOutcomes({
        {"app Foo.app", only("app")},
        {"APP Foo.app", only("app")},
        {"app", only("app")},
        {"save to shots", only("save to")},
        {"Save TO", only("save to")},
        {"save shots", std::nullopt},
        {"save", std::nullopt},
        {"switch mac appearance", only("switch mac appearance")},
        {"Switch \"MAC\" Appearance", only("switch mac appearance")},
        {"switch mac", problem("switch mac", "expected \"switch mac appearance\"")},
        {"switch mac appearance now", problem("switch mac appearance now", "expected \"switch mac appearance\"")},
        {"output format png", only("output format")},
        {"output format JPEG", only("output format")},
        {"output format webp", only("output format")},
        {"output format jpg", problem("output format jpg", "expected \"output format png | jpeg | webp\"")},
        {"output format", problem("output format", "expected \"output format png | jpeg | webp\"")},
        {"output png", problem("output png", "expected \"output format png | jpeg | webp\"")},
        {"wait for window", waitForWindow(10)},
        {"wait for \"Window\" up to 30 seconds", waitForWindow(30)},
        {"wait for window up to 1 second", waitForWindow(1)},
        {"wait for window up to 30",
         problem("wait for window up to 30", "expected \"wait for window up to N seconds\"")},
        {"wait for window 30 seconds",
         problem("wait for window 30 seconds", "expected \"wait for window up to N seconds\"")},
    });
}

TEST(ParseLine, SettingsOfTheProjectOrAShot) {
    const Point2 at{-5, 2.5};
    expectOutcomes({
        {"background design/wall.png", setting(Step::Background{"design/wall.png", L})},
        {"background my none.png", setting(Step::Background{"my none.png", L})},
        {"background \"My  Wall.png\"", setting(Step::Background{"My  Wall.png", L})},
        {"background none", setting(Step::Background{std::nullopt, L})},
        {"background NONE", setting(Step::Background{std::nullopt, L})},
        {"background", problem("background", "expected \"background <path to image> | background none\"")},
        {"place center", setting(Step::Place{Placement::center(), L})},
        {"place at -5 2.5", setting(Step::Place{Placement::at(at), L})},
        {"place AT 0x10 1e1", setting(Step::Place{Placement::at({16, 10}), L})},
        {"place at 10", problem("place at 10", "expected \"place center | place at X Y\"")},
        {"place centre", problem("place centre", "expected \"place center | place at X Y\"")},
        {"place at 1 2 3", problem("place at 1 2 3", "expected \"place center | place at X Y\"")},
        {"shadow on", setting(Step::Shadow{true, L})},
        {"shadow OFF", setting(Step::Shadow{false, L})},
        {"shadow", problem("shadow", "expected \"shadow on | shadow off\"")},
        {"shadow yes", problem("shadow yes", "expected \"shadow on | shadow off\"")},
        {"restart yes", setting(Step::Restart{true, L})},
        {"restart no", setting(Step::Restart{false, L})},
        {"restart off", problem("restart off", "expected \"restart yes | restart no\"")},
        {"appearance light", setting(Step::Appearance{{Appearance::light}, L})},
        {"appearance Dark", setting(Step::Appearance{{Appearance::dark}, L})},
        {"appearance light and dark", setting(Step::Appearance{{Appearance::light, Appearance::dark}, L})},
        {"appearance dark and light", setting(Step::Appearance{{Appearance::light, Appearance::dark}, L})},
        {"appearance light dark",
         problem("appearance light dark", "expected \"light\", \"dark\" or \"light and dark\"")},
        {"appearance", problem("appearance", "expected \"light\", \"dark\" or \"light and dark\"")},
        {"desktop clean", setting(Step::Desktop{Desktop::clean, L})},
        {"desktop As Is", setting(Step::Desktop{Desktop::asIs, L})},
        {"desktop as", problem("desktop as", "expected \"desktop clean | desktop as is\"")},
        {"argument -NSDoubleLocalizedStrings YES",
         setting(Step::Argument{Argument{"-NSDoubleLocalizedStrings", {"YES"}}, L})},
        {"argument -AppleLanguages \"(en)\"", setting(Step::Argument{Argument{"-AppleLanguages", {"(en)"}}, L})},
        {"argument --no-setup-warnings", setting(Step::Argument{Argument{"--no-setup-warnings", {}}, L})},
        {"argument -a b  c", setting(Step::Argument{Argument{"-a", {"b", "c"}}, L})},
        {"argument", problem("argument", "expected \"argument -Name value\"")},
        {"environment GREETING hello   world", setting(Step::Environment{KeyValue{"GREETING", "hello world"}, L})},
        {"environment FOO \"\"", setting(Step::Environment{KeyValue{"FOO", ""}, L})},
        {"environment FOO", problem("environment FOO", "expected \"environment NAME value\"")},
    });
}

TEST(ParseLine, Copies) {
    const std::string tmpMessage =
        "\"{tmp}\" may only start the destination, as in \"{tmp}/data\", with no \"..\" after it";
    const std::string copyMessage = "expected \"copy <path> to <path>\"";
    expectOutcomes({
        {"copy a to b", setting(Step::Copy{"a", "b", L})},
        {"copy my data TO some  folder", setting(Step::Copy{"my data", "some folder", L})},
        {"copy a to to b", setting(Step::Copy{"a", "to b", L})},
        {"copy data to {tmp}", setting(Step::Copy{"data", "{tmp}", L})},
        {"copy data to {tmp}/x/y", setting(Step::Copy{"data", "{tmp}/x/y", L})},
        {"copy data to {tmp}/a/..b", setting(Step::Copy{"data", "{tmp}/a/..b", L})},
        {"copy to b", problem("copy to b", copyMessage)},
        {"copy a to", problem("copy a to", copyMessage)},
        {"copy a b", problem("copy a b", copyMessage)},
        {"copy", problem("copy", copyMessage)},
        {"copy {tmp}/a to b", problem("copy {tmp}/a to b", tmpMessage)},
        {"copy a to {tmp}/../b", problem("copy a to {tmp}/../b", tmpMessage)},
        {"copy a to x/{tmp}", problem("copy a to x/{tmp}", tmpMessage)},
        {"copy a to {tmp}/a/{tmp}", problem("copy a to {tmp}/a/{tmp}", tmpMessage)},
        {"copy a to {tmp}x", problem("copy a to {tmp}x", tmpMessage)},
        // "{tmp}" and "/" count as whole characters: a "}" or a "/" that carries a combining accent is another
        // character, so no "{tmp}" is named and no ".." part is cut out.
        {"copy {tmp}\xCC\x81/a to b", setting(Step::Copy{"{tmp}\xCC\x81/a", "b", L})},
        {"copy a to x/{tmp}\xCC\x81", setting(Step::Copy{"a", "x/{tmp}\xCC\x81", L})},
        {"copy a to {tmp}/a/../\xCC\x81x", setting(Step::Copy{"a", "{tmp}/a/../\xCC\x81x", L})},
        {"copy a to {tmp}/\xCC\x81x", problem("copy a to {tmp}/\xCC\x81x", tmpMessage)},
    });
    EXPECT_TRUE(FremoParser::isTempSubpath("{tmp}"));
    EXPECT_TRUE(FremoParser::isTempSubpath("{tmp}//a//"));
    EXPECT_FALSE(FremoParser::isTempSubpath("{tmp}/.."));
    EXPECT_FALSE(FremoParser::isTempSubpath("data/{tmp}"));
}

TEST(ParseLine, Waits) {
    const std::string labelMessage = "expected \"wait for \"Label\" up to N seconds\"";
    expectOutcomes({
        {"wait 2 seconds", step(Step::Wait{2, L})},
        {"wait 1 second", step(Step::Wait{1, L})},
        {"wait 0.5 Seconds", step(Step::Wait{0.5, L})},
        {"wait -1 seconds", step(Step::Wait{-1, L})},
        {"wait 2", problem("wait 2", "expected \"wait N seconds\"")},
        {"wait two seconds", problem("wait two seconds", "expected \"wait N seconds\"")},
        {"wait 2 secs", problem("wait 2 secs", "expected \"wait N seconds\"")},
        {"wait", problem("wait", "expected \"wait N seconds\"")},
        {"wait for", problem("wait for", "expected \"wait for \"Label\"\"")},
        {"wait for \"Save As\"", step(Step::WaitFor{"Save As", 10, L})},
        {"wait for OK up to 20 seconds", step(Step::WaitFor{"OK", 20, L})},
        {"wait for OK Up To 1 second", step(Step::WaitFor{"OK", 1, L})},
        {"wait for Save As", problem("wait for Save As", labelMessage)},
        {"wait for OK up to 20", problem("wait for OK up to 20", labelMessage)},
    });
}

TEST(ParseLine, Clicks) {
    expectOutcomes({
        {"click \"OK\"", step(Step::Click{ClickTarget::label("OK"), L})},
        {"click menu", step(Step::Click{ClickTarget::label("menu"), L})},
        {"click at 100 200", step(Step::Click{ClickTarget::point({100, 200}), L})},
        {"click menu bar item", step(Step::ClickMenuBarItem{L})},
        {"Click Menu Bar Item", step(Step::ClickMenuBarItem{L})},
        {"click menu bar", std::nullopt},
        {"click at 100", std::nullopt},
        {"click \"at\"", std::nullopt},
        {"click", std::nullopt},
        {"click Save As", std::nullopt},
        {"double click \"OK\"", step(Step::DoubleClick{ClickTarget::label("OK"), L})},
        {"Double Click at 1 2", step(Step::DoubleClick{ClickTarget::point({1, 2}), L})},
        {"double \"OK\"", std::nullopt},
        {"double click", std::nullopt},
        {"double click menu bar item", std::nullopt},
    });
}

TEST(ParseLine, KeyPresses) {
    const std::string pressMessage = "expected \"press cmd+shift+k [without focus]\"";
    expectOutcomes({
        {"press cmd+shift+K", step(Step::Press{combo({M::command, M::shift}, "k"), L})},
        {"press shift+cmd+k", step(Step::Press{combo({M::command, M::shift}, "k"), L})},
        {"press cmd+cmd+k", step(Step::Press{combo({M::command}, "k"), L})},
        {"press f18+return", step(Step::Press{combo({}, "return", {"f18"}), L})},
        {"press CapsLock+F13+option+x", step(Step::Press{combo({M::option}, "x", {"capslock", "f13"}), L})},
        {"press cmd+k without focus", step(Step::Press{combo({M::command}, "k", {}, true), L})},
        {"press return Without Focus", step(Step::Press{combo({}, "return", {}, true), L})},
        {"press f13", step(Step::Press{combo({}, "f13"), L})},
        {"press cmd+Escape", step(Step::Press{combo({M::command}, "escape"), L})},
        {"press +cmd++k+", step(Step::Press{combo({M::command}, "k"), L})},
        {"press cmd+\\", step(Step::Press{combo({M::command}, "\\"), L})},
        {"press control+e\xCC\x81", step(Step::Press{combo({M::control}, "e\xCC\x81"), L})},
        {"press \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", step(Step::Press{combo({}, "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), L})},
        {"press \xC3\x89", step(Step::Press{combo({}, "\xC3\xA9"), L})},
        {"press cmd+k without", problem("press cmd+k without", pressMessage)},
        {"press cmd k", problem("press cmd k", pressMessage)},
        {"press", problem("press", pressMessage)},
        {"press +", problem("press +", "expected \"press cmd+shift+k\"")},
        {"press \"\"", problem("press \"\"", "expected \"press cmd+shift+k\"")},
        {"press command+k", problem("press command+k", "unknown modifier \"command\"")},
        {"press Alt+Command+k", problem("press Alt+Command+k", "unknown modifier \"Alt\"")},
        {"press cmd+esc", problem("press cmd+esc", "unknown key name \"esc\"")},
        {"press capslock", problem("press capslock", "unknown key name \"capslock\"")},
        {"press cmd++", problem("press cmd++", "unknown key name \"cmd\"")},
        {"press enter", problem("press enter", "unknown key name \"enter\"")},
        {"press cmd+F21", problem("press cmd+F21", "unknown key name \"F21\"")},
    });
    // A "+" that carries a combining mark is a character of its own, not a separator.
    EXPECT_EQ(outcomeOf("press cmd++\xCC\x81"), step(Step::Press{combo({M::command}, "+\xCC\x81"), L}));
}

// Lines as long as a file may be, whose "+" and "/" all carry accents: each is read in one walk over its
// characters (a search that looked back from every such character took minutes on these).
TEST(ParseLine, LongLinesOfAccentedSeparators) {
    std::string pluses;
    std::string slashes;
    for (int i = 0; i < 300'000; ++i) {
        pluses += "+\xCC\x81";
        slashes += "/\xCC\x81";
    }
    const std::string press = "press " + pluses + "k";
    EXPECT_EQ(outcomeOf(press), problem(press, "unknown key name \"" + pluses + "k\""));
    const std::string copy = "copy a to {tmp}/x" + slashes;
    EXPECT_EQ(outcomeOf(copy), setting(Step::Copy{"a", "{tmp}/x" + slashes, L}));
}

TEST(ParseLine, TypingAndResizing) {
    const std::string resizeMessage =
        "expected \"resize window W x H\", \"resize window maximized\" or \"resize window full screen\"";
    expectOutcomes({
        {"type \"hello world\"", step(Step::Type{"hello world", L})},
        {"type \"\"", step(Step::Type{"", L})},
        {"type hello world", problem("type hello world", "expected \"type \"text\"\"")},
        {"type", problem("type", "expected \"type \"text\"\"")},
        {"resize window 800 x 600", step(Step::ResizeWindow{WindowSize::points({800, 600}), L})},
        {"resize window 800 X 600", step(Step::ResizeWindow{WindowSize::points({800, 600}), L})},
        {"resize window maximized", step(Step::ResizeWindow{WindowSize::maximized(), L})},
        {"resize window Full Screen", step(Step::ResizeWindow{WindowSize::fullScreen(), L})},
        {"resize window 800x600", problem("resize window 800x600", resizeMessage)},
        {"resize window", problem("resize window", resizeMessage)},
        {"resize window full", problem("resize window full", resizeMessage)},
        {"resize 800 x 600", std::nullopt},
        {"resize", std::nullopt},
    });
}

TEST(ParseLine, Captures) {
    const std::string subject = "expected \"capture window | capture screen | capture full screen\"";
    const std::string extra = "unexpected extra text at the end of the line";
    const std::string gone =
        "\"as <name>\" is gone: a shot takes one picture, named after the shot. Start a new shot instead.";
    const Capture::Rectangle area{{200, 100}, {0, 0}};
    expectOutcomes({
        {"capture window", step(Step::Capture{window(std::nullopt, std::nullopt, false)})},
        {"capture window Settings", step(Step::Capture{window("Settings", std::nullopt, false)})},
        {"capture window area 200 x 100 at 0 0", step(Step::Capture{window(std::nullopt, area, false)})},
        {"capture window \"Main\" with overlay", step(Step::Capture{window("Main", std::nullopt, true)})},
        {"capture window Main area 10 x 10 at 5 5 with overlay",
         step(Step::Capture{window("Main", Capture::Rectangle{{10, 10}, {5, 5}}, true)})},
        {"CAPTURE Window AREA 200 X 100 AT 0 0 WITH OVERLAY", step(Step::Capture{window(std::nullopt, area, true)})},
        {"capture window with overlay area 10 x 10 at 0 0",
         problem("capture window with overlay area 10 x 10 at 0 0", extra)},
        {"capture window Main Other", problem("capture window Main Other", extra)},
        {"capture window area 10 x 10",
         problem("capture window area 10 x 10", "expected \"capture window area W x H at X Y\"")},
        {"capture window area 10 x 10 on 0 0",
         problem("capture window area 10 x 10 on 0 0", "expected \"capture window area W x H at X Y\"")},
        {"capture window with", problem("capture window with", "expected \"capture window with overlay\"")},
        {"capture window with shadow",
         problem("capture window with shadow", "expected \"capture window with overlay\"")},
        {"capture screen 800 x 600 at 0 0", step(Step::Capture{Capture{Capture::Screen{{800, 600}, {0, 0}}, L}})},
        {"capture screen 560 x 380 at -180 0", step(Step::Capture{Capture{Capture::Screen{{560, 380}, {-180, 0}}, L}})},
        {"capture screen 800 x 600", problem("capture screen 800 x 600", "expected \"capture screen W x H at X Y\"")},
        {"capture screen 800 x 600 at 0 0 more", problem("capture screen 800 x 600 at 0 0 more", extra)},
        {"capture full screen", step(Step::Capture{Capture{Capture::FullScreen{}, L}})},
        {"capture full", problem("capture full", "expected \"capture full screen\"")},
        {"capture full screen now", problem("capture full screen now", extra)},
        {"capture", problem("capture", subject)},
        {"capture picture", problem("capture picture", subject)},
        {"capture window as main", problem("capture window as main", gone)},
        {"capture full screen AS main", problem("capture full screen AS main", gone)},
        {"capture as main", problem("capture as main", subject)},
        {"capture window#x", step(Step::Capture{window(std::nullopt, std::nullopt, false)})},
    });
}

TEST(ParseLine, UnknownAndStructuralWordsGiveNothing) {
    expectOutcomes({
        {"sleep 2", std::nullopt},
        {"shot a", std::nullopt},
        {"startup", std::nullopt},
        {"before each", std::nullopt},
        {"after", std::nullopt},
    });
    // The known first words decide what is an instruction at all.
    EXPECT_EQ(FremoParser::parseLine(rawLine("app X.app"), {}), std::nullopt);
    // The Kelvin sign lower-cases to "k": this is the click instruction.
    EXPECT_EQ(outcomeOf("clic\xE2\x84\xAA OK"), step(Step::Click{ClickTarget::label("OK"), L}));
}

TEST(ParseLine, NumbersFollowTheCReaderButOnlyFiniteOnes) {
    expectOutcomes({
        {"wait +1 seconds", step(Step::Wait{1, L})},
        {"wait .5 seconds", step(Step::Wait{0.5, L})},
        {"wait 0x1p3 seconds", step(Step::Wait{8, L})},
        {"wait 1e-999 seconds", step(Step::Wait{0, L})},
        {"wait 1,5 seconds", problem("wait 1,5 seconds", "expected \"wait N seconds\"")},
    });
}

// The same line with `value` in place of `{}`.
std::string with(const std::string& pattern, const std::string& value) {
    std::string line = pattern;
    line.replace(line.find("{}"), 2, value);
    return line;
}

// What a line reads as, in short: its message when it is refused, "read" when it reads, "nothing" when it is no
// instruction at all.
std::string reading(const std::string& line) {
    const std::optional<Outcome> outcome = outcomeOf(line);
    if (!outcome) return "nothing";
    if (const auto* refused = outcome->as<Outcome::Diagnostic>()) return refused->diagnostic.message;
    return "read";
}

// Every place the language reads a number. A value that cannot be meant gets there exactly what a word that is no
// number gets (its message, or the nothing of a line that is no instruction); the values the language allows there
// still read.
TEST(ParseLine, ANumberThatCannotBeMeantIsNoNumberWhereverItStands) {
    const std::vector<std::string> places = {
        "wait {} seconds",
        "wait for \"Save\" up to {} seconds",
        "wait for window up to {} seconds",
        "click at {} 10",
        "click at 10 {}",
        "double click at {} 10",
        "double click at 10 {}",
        "place at {} 10",
        "place at 10 {}",
        "resize window {} x 600",
        "resize window 800 x {}",
        "capture window area {} x 100 at 0 0",
        "capture window area 200 x {} at 0 0",
        "capture window area 200 x 100 at {} 0",
        "capture window area 200 x 100 at 0 {}",
        "capture window Main area 200 x 100 at 0 {} with overlay",
        "capture screen {} x 600 at 0 0",
        "capture screen 800 x {} at 0 0",
        "capture screen 800 x 600 at {} 0",
        "capture screen 800 x 600 at 0 {}",
    };
    const std::vector<std::string> cannotBeMeant = {"nan", "NaN",      "-nan",      "nan(1)", "inf",    "-inf",
                                                    "+Inf", "INF",     "infinity", "-Infinity", "1e999", "-1e999",
                                                    "0x1p99999"};
    for (const auto& place : places) {
        const std::string noNumber = reading(with(place, "two"));
        ASSERT_NE(noNumber, "read") << place;
        for (const auto& value : cannotBeMeant) EXPECT_EQ(reading(with(place, value)), noNumber) << with(place, value);
        // Zero, negative and tiny numbers are numbers; only a window's size must be one point at least.
        const bool windowSize = place.rfind("resize", 0) == 0;
        for (const std::string value : {"0", "-5", "0.5", "-0", "1e-999"})
            EXPECT_EQ(reading(with(place, value)), windowSize ? noNumber : "read") << with(place, value);
        for (const std::string value : {"1", "2.5", "1e3"}) EXPECT_EQ(reading(with(place, value)), "read");
    }
    // The readings the places give for the edge values they allow.
    expectOutcomes({
        {"wait -1 seconds", step(Step::Wait{-1, L})},
        {"wait for \"Save\" up to -1 seconds", step(Step::WaitFor{"Save", -1, L})},
        {"wait for window up to 0 seconds", waitForWindow(0)},
        {"resize window 1 x 1", step(Step::ResizeWindow{WindowSize::points({1, 1}), L})},
        {"capture screen 0 x 0 at -5 0", step(Step::Capture{Capture{Capture::Screen{{0, 0}, {-5, 0}}, L}})},
    });
}

TEST(ParseLine, DiagnosticsCarryTheLineNumberAndTrimmedText) {
    const RawLines lexed = rawLines("\n\n   wait 2   # two\t");
    ASSERT_EQ(lexed.lines.size(), 1u);
    const auto outcome = FremoParser::parseLine(lexed.lines[0], Grammar::knownFirstWords());
    ASSERT_TRUE(outcome && outcome->as<Outcome::Diagnostic>());
    EXPECT_EQ(outcome->as<Outcome::Diagnostic>()->diagnostic,
              Diagnostic(3, "expected \"wait N seconds\"", "wait 2   # two"));
}

TEST(ApplySetting, ReadsProjectOnlyValues) {
    FremoSettings settings;
    std::vector<Diagnostic> diagnostics;
    FremoParser::apply(rawLine("APP \"My App.app\""), settings, diagnostics);
    FremoParser::apply(rawLine("save to site  img"), settings, diagnostics);
    FremoParser::apply(rawLine("switch mac appearance"), settings, diagnostics);
    FremoParser::apply(rawLine("output format WEBP"), settings, diagnostics);
    EXPECT_TRUE(diagnostics.empty());
    EXPECT_EQ(settings.app, "My App.app");
    EXPECT_EQ(settings.appLine, 1);
    EXPECT_EQ(settings.saveTo, "site img");
    EXPECT_TRUE(settings.switchMacAppearance);
    EXPECT_EQ(settings.outputFormat, OutputFormat::webp);

    FremoSettings empty;
    FremoParser::apply(rawLine("app"), empty, diagnostics);
    FremoParser::apply(rawLine("save to"), empty, diagnostics);
    EXPECT_EQ(empty, FremoSettings());
    EXPECT_EQ(diagnostics, (std::vector<Diagnostic>{{1, "expected \"app <path to .app>\"", "app"},
                                                    {1, "expected \"save to <folder>\"", "save to"}}));
}

TEST(KeyTables, HeldAndNamedKeys) {
    EXPECT_EQ(FremoParser::heldKeys().size(), 9u);
    EXPECT_EQ(FremoParser::namedKeys().size(), 29u);
    EXPECT_EQ(FremoParser::namedKeys().back(), "f20");
    // Every held key holds, every modifier modifies, and every named key presses, in any case.
    for (const auto& held : FremoParser::heldKeys()) {
        EXPECT_EQ(outcomeOf("press " + held + "+X"), step(Step::Press{combo({}, "x", {held}), L})) << held;
    }
    for (const auto modifier : KeyCombo::allModifiers()) {
        std::string upper(rawValue(modifier));
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        EXPECT_EQ(outcomeOf("press " + upper + "+a"), step(Step::Press{combo({modifier}, "a"), L})) << upper;
    }
    for (const auto& named : FremoParser::namedKeys()) {
        EXPECT_EQ(outcomeOf("press " + named), step(Step::Press{combo({}, named), L})) << named;
    }
    for (const std::string bad : {"f12+a", "f21+a", "f1+a", "caps+a", "command+a", "ctrl+a", "alt+a"}) {
        const auto outcome = outcomeOf("press " + bad);
        ASSERT_TRUE(outcome && outcome->as<Outcome::Diagnostic>()) << bad;
    }
}

}  // namespace
}  // namespace fremo
