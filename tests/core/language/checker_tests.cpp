#include "core/language/checker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/language/parser.hpp"
#include "tests/core/language/line_pieces.hpp"
#include "core/language/section.hpp"

namespace fremo {
namespace {

// A file system that holds exactly the given absolute paths (of them, `files` are not folders), and remembers
// which paths it was asked about.
class FakeFiles final : public FileExisting {
public:
    explicit FakeFiles(std::set<std::string> paths = {}, std::set<std::string> files = {})
        : paths_(std::move(paths)), files_(std::move(files)) {}
    bool exists(const std::string& path) const override {
        asked.push_back(path);
        return paths_.count(path) > 0 || files_.count(path) > 0;
    }
    bool isFile(const std::string& path) const override { return files_.count(path) > 0; }
    mutable std::vector<std::string> asked;

private:
    std::set<std::string> paths_;
    std::set<std::string> files_;
};

const std::string base = "/work/site";

// Every case also goes through the check that lets each shot go once read: the same list, the same questions.
std::vector<Diagnostic> check(const std::string& text, const FakeFiles& files) {
    const std::size_t askedBefore = files.asked.size();
    std::vector<Diagnostic> diagnostics = Checker::check(text, base, files).diagnostics;
    const std::vector<std::string> asked(files.asked.begin() + static_cast<std::ptrdiff_t>(askedBefore),
                                         files.asked.end());
    FakeFiles streaming = files;
    streaming.asked.clear();
    EXPECT_EQ(Checker::diagnostics(text, base, streaming), diagnostics) << text;
    EXPECT_EQ(streaming.asked, asked) << text;
    // And through the check of a text that arrives in pieces, one line a piece.
    FakeFiles pieced = files;
    pieced.asked.clear();
    Checker::Incremental checking(base, pieced);
    const std::string_view rest = readLineByLine(text, [&](std::string_view lines) { checking.read(lines); });
    EXPECT_EQ(checking.finish(rest), diagnostics) << text;
    EXPECT_EQ(pieced.asked, asked) << text;
    // And in its two steps: the file read first, with no file system to ask, then verified.
    FakeFiles stepped = files;
    stepped.asked.clear();
    Checker::Parsed parsed = Checker::parse(text, base);
    const FremoFile file = parsed.file();
    const Checker::Result verified = Checker::verify(std::move(parsed), base, stepped);
    EXPECT_EQ(verified.diagnostics, diagnostics) << text;
    EXPECT_EQ(verified.file, file) << text;
    EXPECT_EQ(stepped.asked, asked) << text;
    return diagnostics;
}

TEST(Checker, ReturnsTheParsersFile) {
    const std::string text = "app A.app\nsave to out\n\nshot a\ncapture window\n";
    const FakeFiles files({"/work/site/A.app"});
    const auto result = Checker::check(text, base, files);
    EXPECT_EQ(result.file, FremoParser::parse(text, base).file);
    EXPECT_TRUE(result.diagnostics.empty());
}

TEST(Checker, MissingAppLineComesAfterParserAndSections) {
    const auto diagnostics = check("sleep 1\nshot a\n", FakeFiles());
    ASSERT_EQ(diagnostics.size(), 3u);
    EXPECT_EQ(diagnostics[0].message, "\"sleep\" is not an instruction.");
    EXPECT_EQ(diagnostics[1].message, "leave an empty line before \"shot a\"");
    EXPECT_EQ(diagnostics[2], Diagnostic::fileLevel("a fremo file needs an \"app\" line"));
}

TEST(Checker, AppIsLookedForRelativeToTheScriptsFolder) {
    FakeFiles files;
    const auto diagnostics = check("\n  app   \"build/My App.app\"  # the app\n", files);
    EXPECT_EQ(diagnostics, std::vector<Diagnostic>{Diagnostic(2, "no app bundle at \"build/My App.app\"",
                                                              "app build/My App.app")});
    EXPECT_EQ(files.asked, std::vector<std::string>{"/work/site/build/My App.app"});

    // Only existence counts: anything at that path passes, and "~" means the home folder.
    EXPECT_TRUE(check("app ../apps/X.app", FakeFiles({"/work/apps/X.app"})).empty());
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(check("app ~/X.app", FakeFiles({std::string(home) + "/X.app"})).empty());
}

TEST(Checker, BackgroundImages) {
    FakeFiles files({"/work/site/A.app", "/work/site/ok.png"});
    const auto diagnostics = check(
        "app A.app\nbackground design/wallpaper.png\n\nshot a\nbackground none\ncapture window\n\n"
        "shot b\nbackground ok.png\nbackground gone.png\ncapture window\n\n"
        "shot c\nbackground gone.png\ncapture window\n",
        files);
    EXPECT_EQ(diagnostics,
              (std::vector<Diagnostic>{
                  Diagnostic(2, "no image at \"design/wallpaper.png\"", "background design/wallpaper.png"),
                  Diagnostic(10, "no image at \"gone.png\"", "background gone.png"),
                  Diagnostic(14, "no image at \"gone.png\"", "background gone.png"),
                  Diagnostic(10, "shot \"b\" already has \"background\" on line 9. Keep one.", "background"),
              }));
    // "background none" asks nothing; an image named again is not asked about again.
    EXPECT_EQ(files.asked, (std::vector<std::string>{"/work/site/A.app", "/work/site/design/wallpaper.png",
                                                     "/work/site/ok.png", "/work/site/gone.png"}));
}

TEST(Checker, CopySourcesButNotDestinations) {
    FakeFiles files({"/work/site/A.app", "/work/site/data"});
    const auto diagnostics = check(
        "app A.app\ncopy data to {tmp}/data\ncopy demo data to   nowhere/x\n\nshot a\ncopy gone to {tmp}\n"
        "capture window\n",
        files);
    EXPECT_EQ(diagnostics, (std::vector<Diagnostic>{
                               Diagnostic(3, "nothing at \"demo data\" to copy", "copy demo data to nowhere/x"),
                               Diagnostic(6, "nothing at \"gone\" to copy", "copy gone to {tmp}"),
                           }));
}

TEST(Checker, DuplicateShotNamesPointToTheFirst) {
    const FakeFiles files({"/work/site/A.app"});
    const auto diagnostics = check(
        "app A.app\n\n\n\nshot intro\ncapture window\n\nshot Intro\nshot intro\n\n\n\n\nshot intro\n", files);
    EXPECT_EQ(diagnostics, (std::vector<Diagnostic>{
                               Diagnostic(9, "leave an empty line before \"shot intro\"", "shot intro"),
                               Diagnostic(9, "shot \"intro\" is already used on line 5", "shot intro"),
                               Diagnostic(14, "shot \"intro\" is already used on line 5", "shot intro"),
                           }));
}

TEST(Checker, ShotNamesCompareByCanonicalEquivalence) {
    const FakeFiles files({"/work/site/A.app"});
    // "Café" precomposed, then with a combining accent: the same name, each printed as written.
    const auto diagnostics = check("app A.app\n\nshot Caf\xC3\xA9\n\nshot Cafe\xCC\x81\n", files);
    EXPECT_EQ(diagnostics, std::vector<Diagnostic>{Diagnostic(5, "shot \"Cafe\xCC\x81\" is already used on line 3",
                                                              "shot Cafe\xCC\x81")});
}

TEST(Checker, TwoShotsSavingTheSamePicturePointToTheFirst) {
    const FakeFiles files({"/work/site/A.app"});
    struct Case {
        const char* name;
        std::string text;
        std::vector<Diagnostic> expected;
    };
    const auto clash = [](LineNumber line, const std::string& shot, const std::string& picture,
                          const std::string& other, LineNumber otherLine) {
        return Diagnostic(line,
                          "shot \"" + shot + "\" saves its picture as \"" + picture + "\", as shot \"" + other +
                              "\" on line " + std::to_string(otherLine) + " does. Rename one of them.",
                          "shot " + shot);
    };
    const Case cases[] = {
        {"a one-appearance shot named like another's light picture",
         "app A.app\n\nshot a\ncapture window\n\nshot a-light\nappearance light\ncapture window\n",
         {clash(6, "a-light", "a-light.png", "a", 3)}},
        {"the later shot is the one reported",
         "app A.app\n\nshot a-dark\nappearance dark\ncapture window\n\nshot a\ncapture window\n",
         {clash(7, "a", "a-dark.png", "a-dark", 3)}},
        {"the project's appearances and output format",
         "app A.app\nappearance light\noutput format jpeg\n\nshot x-dark\ncapture window\n\n"
         "shot x\nappearance light and dark\ncapture window\n",
         {clash(8, "x", "x-dark.jpg", "x-dark", 5)}},
        {"names compare in their composed forms",
         "app A.app\n\nshot Caf\xC3\xA9\ncapture window\n\nshot Cafe\xCC\x81-light\nappearance light\n"
         "capture window\n",
         {clash(6, "Cafe\xCC\x81-light", "Cafe\xCC\x81-light.png", "Caf\xC3\xA9", 3)}},
        {"a shot that captures nothing saves nothing",
         "app A.app\n\nshot a\ncapture window\n\nshot a-light\nappearance light\nwait 1 second\n", {}},
        {"both shots in both appearances save four pictures",
         "app A.app\n\nshot a\ncapture window\n\nshot a-light\ncapture window\n", {}},
        {"a name used twice is reported only as such",
         "app A.app\n\nshot a\nappearance light\ncapture window\n\nshot a\nappearance light\ncapture window\n",
         {Diagnostic(7, "shot \"a\" is already used on line 3", "shot a")}},
        {"one message per shot",
         "app A.app\n\nshot a\ncapture window\n\nshot a-light\nappearance light\ncapture window\n\n"
         "shot a-dark\nappearance dark\ncapture window\n",
         {clash(6, "a-light", "a-light.png", "a", 3), clash(10, "a-dark", "a-dark.png", "a", 3)}},
    };
    for (const Case& c : cases) EXPECT_EQ(check(c.text, files), c.expected) << c.name;
}

TEST(Checker, ASaveFolderThatIsAFileIsAProblemOfTheWholeFile) {
    const std::string script = "app A.app\nsave to out\n\nshot a\ncapture window\n";
    const auto problem = [](const std::string& folder) {
        return Diagnostic::fileLevel("the save folder \"" + folder + "\" is a file: no picture can be saved in it");
    };
    EXPECT_EQ(check(script, FakeFiles({"/work/site/A.app"}, {"/work/site/out"})),
              std::vector<Diagnostic>{problem("out")});
    EXPECT_TRUE(check(script, FakeFiles({"/work/site/A.app", "/work/site/out"})).empty()) << "a folder is fine";
    EXPECT_TRUE(check(script, FakeFiles({"/work/site/A.app"})).empty()) << "a missing folder is made by the run";
    EXPECT_EQ(check("app A.app\n\nshot a\ncapture window\n",
                    FakeFiles({"/work/site/A.app"}, {"/work/site/screenshots"})),
              std::vector<Diagnostic>{problem("screenshots")})
        << "the default folder too";
}

TEST(Checker, TheFileSystemTellsFilesFromFolders) {
    const LiveFileExisting files;
    EXPECT_FALSE(files.isFile("/"));
    EXPECT_TRUE(files.isFile("/etc/hostname") || files.isFile("/etc/passwd"));
    EXPECT_FALSE(files.isFile("/no/such/path"));
    EXPECT_FALSE(files.isFile(std::string("/etc/passwd\0", 12)));
}

TEST(Checker, OneCapturePerShot) {
    const FakeFiles files({"/work/site/A.app"});
    const std::string second = "shot \"menu\" already captures on line 7. A shot takes one picture: start a new "
                               "shot for this one.";
    const auto diagnostics = check("app A.app\n\n\n\n\nshot menu\ncapture window\nwait 1 second\n"
                                   "capture full screen\nwait 1 second\ncapture screen 10 x 10 at 0 0\n\n"
                                   "shot other\ncapture window\n",
                                   files);
    EXPECT_EQ(diagnostics, (std::vector<Diagnostic>{Diagnostic(9, second, "capture"),
                                                    Diagnostic(11, second, "capture")}));
}

TEST(Checker, RepeatedShotSettings) {
    const FakeFiles files({"/work/site/A.app"});
    const auto diagnostics = check("app A.app\nshadow off\n\nshot menu\nplace center\nshadow on\nplace at 10 10\n"
                                   "argument -A 1\nargument -A 2\nenvironment X 1\nenvironment X 2\nappearance dark\n"
                                   "appearance light\nappearance dark\nrestart no\ndesktop clean\nshadow off\n\n"
                                   "shot other\nplace center\nshadow on\n",
                                   files);
    EXPECT_EQ(diagnostics,
              (std::vector<Diagnostic>{
                  Diagnostic(7, "shot \"menu\" already has \"place\" on line 5. Keep one.", "place"),
                  Diagnostic(13, "shot \"menu\" already has \"appearance\" on line 12. Keep one.", "appearance"),
                  Diagnostic(14, "shot \"menu\" already has \"appearance\" on line 12. Keep one.", "appearance"),
                  Diagnostic(17, "shot \"menu\" already has \"shadow\" on line 6. Keep one.", "shadow"),
              }));
}

TEST(Checker, EveryRuleInItsOrder) {
    const FakeFiles files;
    const auto diagnostics = check("app build/My App.app\nbackground design/wallpaper.png\ncopy demo-data to {tmp}\n\n"
                                   "shot intro\ncapture window\n\nshot intro\nshadow on\ncapture window\nshadow off\n"
                                   "capture window\n\"quote",
                                   files);
    std::vector<std::string> messages;
    for (const auto& diagnostic : diagnostics) messages.push_back(diagnostic.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "quote is never closed",
                  "no app bundle at \"build/My App.app\"",
                  "no image at \"design/wallpaper.png\"",
                  "nothing at \"demo-data\" to copy",
                  "shot \"intro\" is already used on line 5",
                  "shot \"intro\" already captures on line 10. A shot takes one picture: start a new shot for this one.",
                  "shot \"intro\" already has \"shadow\" on line 9. Keep one.",
              }));
}

TEST(Checker, TheSaveFolderAndPictureRulesInTheirPlaces) {
    const FakeFiles files({}, {"/work/site/out"});
    const auto diagnostics = check("app A.app\nsave to out\ncopy data to {tmp}\n\nshot a\ncapture window\n\n"
                                   "shot a\ncapture window\n\nshot a-light\nappearance light\ncapture window\n"
                                   "capture window\n",
                                   files);
    std::vector<std::string> messages;
    for (const auto& diagnostic : diagnostics) messages.push_back(diagnostic.message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{
                  "no app bundle at \"A.app\"",
                  "nothing at \"data\" to copy",
                  "the save folder \"out\" is a file: no picture can be saved in it",
                  "shot \"a\" is already used on line 5",
                  "shot \"a-light\" saves its picture as \"a-light.png\", as shot \"a\" on line 5 does. Rename one of "
                  "them.",
                  "shot \"a-light\" already captures on line 13. A shot takes one picture: start a new shot for this one.",
              }));
}

TEST(Checker, EscapingPaths) {
    const auto parse = [](const std::string& text, const std::string& folder) {
        return FremoParser::parse(text, folder).file;
    };
    EXPECT_EQ(Checker::escapingPaths(parse("save to ../site/img\ncopy ~/Library/Preferences/x.plist to "
                                           "{tmp}/x.plist\n",
                                           "/work/project"),
                                     "/work/project"),
              (std::vector<std::string>{"../site/img", "~/Library/Preferences/x.plist"}));
    EXPECT_TRUE(Checker::escapingPaths(parse("copy data to {tmp}\ncopy a/../b to c\n", "/work/site"), "/work/site")
                    .empty());
    EXPECT_TRUE(Checker::escapingPaths(parse("save to .\n", "/work/site"), "/work/site").empty());
    EXPECT_EQ(Checker::escapingPaths(parse("save to /work/site2\ncopy /etc/x to /etc/x\n\nshot a\ncopy ../a to ../a\n",
                                           "/work/site"),
                                     "/work/site"),
              (std::vector<std::string>{"/work/site2", "/etc/x", "/etc/x", "../a", "../a"}));
    // A script in the root folder: nothing lies outside it.
    EXPECT_TRUE(Checker::escapingPaths(parse("save to /tmp/x\ncopy /etc/x to ../y\n", "/"), "/").empty());
}

TEST(Checker, AnyTextGivesAResult) {
    const FakeFiles files;
    const std::string texts[] = {"", "\n\n\n", std::string("\0\0\0", 3), "\"", "shot", "\r\r\r", "#"};
    for (const std::string& text : texts) {
        const auto diagnostics = check(text, files);
        ASSERT_FALSE(diagnostics.empty());
        EXPECT_EQ(diagnostics.back(), Diagnostic::fileLevel("a fremo file needs an \"app\" line"));
    }
}

}  // namespace
}  // namespace fremo

namespace fremo {
namespace {

// The checker takes the layout problems from a quicker cut that builds no sections; they must be exactly those of
// `Section::of`, in the same place: after the parser's diagnostics.
TEST(Checker, LayoutProblemsAreThoseOfTheSections) {
    const FakeFiles files({"/work/site/A.app"});
    const std::string texts[] = {
        "app A.app\nshot a\ncapture window\n\nstray\n",
        "app A.app\nshot\nshot #x\nshot \f y\nshot \"\"\nshot \"\nSHOT\tb c\n\nwait 1 second\n",
        "app A.app\n# c\nshot\xC2\xA0x\nshot\xCC\x81 x\nshots x\n\"shot\" y\nstartup\n\nx\n",
        "shot a\n\nstray\nstartup\nstartup\n\nafter each shot\nbefore each shot\nx\n\n\n  # c\nshot z\n\ny",
        "app A.app\n\nshot \xC3\xA9t\xC3\xA9\ncapture window\n\nwait 1 second\n\nshot b\xE2\x80\xA8x\n\nz\r\n",
    };
    for (const std::string& text : texts) {
        const auto parsed = FremoParser::parse(text, base).diagnostics;
        const auto layout = Section::of(text).diagnostics;
        const auto all = check(text, files);
        ASSERT_GE(all.size(), parsed.size() + layout.size()) << text;
        EXPECT_EQ(std::vector<Diagnostic>(all.begin() + static_cast<std::ptrdiff_t>(parsed.size()),
                                          all.begin() + static_cast<std::ptrdiff_t>(parsed.size() + layout.size())),
                  layout)
            << text;
        EXPECT_FALSE(layout.empty()) << text;
        for (std::size_t i = parsed.size() + layout.size(); i < all.size(); ++i) {
            EXPECT_EQ(all[i].message.find("empty line"), std::string::npos) << all[i].message;
        }
    }
}

}  // namespace
}  // namespace fremo

namespace fremo {
namespace {

// A path with a NUL in it names nothing, even when the part before the NUL exists.
TEST(Checker, LiveFilesRefuseAPathWithANul) {
    const LiveFileExisting files;
    const auto diagnostics = Checker::check(std::string("app /\0x\n", 8), "/", files).diagnostics;
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, std::string("no app bundle at \"/\0x\"", 22));
    EXPECT_TRUE(files.exists("/"));
    EXPECT_FALSE(files.exists(std::string("/\0", 2)));
}

}  // namespace
}  // namespace fremo

namespace fremo {
namespace {

// Many texts made of lines that matter to the layout, in every order: the checker's layout problems always equal
// those of `Section::of`.
TEST(Checker, LayoutProblemsAgreeOnMixedTexts) {
    const std::vector<std::string> pieces{
        "",           "  ",          "# note",        "  # note",      "#\xCC\x81 not a note", "app A.app",
        "shot a",     "SHOT b c",    "shot",          "shot #x",       "shot \"\"",             "\"shot\" d",
        "shot\te",    "shot \f",     "startup",       "startup now",   "before each shot",      "After Each Shot",
        "\"after each shot\"", "wait 1 second", "stray",  "shots x",   "\xC2\xA0shot f",         "\fshot g",
        "s",          "shot\xC2\xA0h", "capture window", "\t",         "before each",           "shot  i  # n",
    };
    const FakeFiles files({"/work/site/A.app"});
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const std::size_t count = 1 + next() % 14;
        for (std::size_t i = 0; i < count; ++i) {
            text += pieces[next() % pieces.size()];
            text += next() % 5 == 0 ? "\r\n" : "\n";
        }
        const auto parsed = FremoParser::parse(text, base).diagnostics;
        const auto layout = Section::of(text).diagnostics;
        const auto all = check(text, files);
        ASSERT_GE(all.size(), parsed.size() + layout.size()) << text;
        ASSERT_EQ(std::vector<Diagnostic>(all.begin() + static_cast<std::ptrdiff_t>(parsed.size()),
                                          all.begin() + static_cast<std::ptrdiff_t>(parsed.size() + layout.size())),
                  layout)
            << text;
        for (std::size_t i = parsed.size() + layout.size(); i < all.size(); ++i) {
            ASSERT_EQ(all[i].message.find("empty line"), std::string::npos) << text;
        }
    }
}

}  // namespace
}  // namespace fremo

namespace fremo {
namespace {

// Both ways of finding the first of equal names give the same answer: the table, and the sorting it falls back to
// when the probing grows long.
TEST(Checker, FirstOfEqualNamesEitherWay) {
    std::vector<std::string> names;
    std::uint64_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        names.push_back("shot-" + std::to_string((state >> 33) % 700));
    }
    names.push_back("");
    names.push_back("");
    const std::vector<std::string_view> keys(names.begin(), names.end());
    const auto keyOf = [&](std::size_t i) { return keys[i]; };
    const auto table = detail::firstOfEqualKeys(keys.size(), keyOf, 1'000'000'000);
    const auto sorted = detail::firstOfEqualKeys(keys.size(), keyOf, 0);
    EXPECT_EQ(table, sorted);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto first = std::find(keys.begin(), keys.end(), keys[i]) - keys.begin();
        ASSERT_EQ(table[i], static_cast<std::size_t>(first)) << i;
    }
    EXPECT_TRUE(detail::firstOfEqualKeys(0, keyOf, 0).empty());
}

}  // namespace
}  // namespace fremo
