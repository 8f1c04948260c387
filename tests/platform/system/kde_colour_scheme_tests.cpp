// KDE programs get the colour scheme of the launch's pass from a settings folder in front of the others, marked
// immutable so that neither the user's kdeglobals nor the program's own scheme choice overrides it; the user's files
// are never written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/system/files.hpp"
#include "platform/system/kde_colour_scheme.hpp"
#include "platform/system/processes.hpp"
#include "platform/system/workspace.hpp"
#include "tests/platform/system/eventually.hpp"
#include "tests/platform/system/temp_home.hpp"
#include "tests/platform/system/test_bundle.hpp"

namespace fremo::plat {
namespace {

// The value of a key in the group of a KDE settings text ("[Colors:View][$i]" is the group Colors:View).
std::optional<std::string> entry(const std::string& text, const std::string& group, const std::string& key) {
    std::istringstream lines(text);
    std::string line, current;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.front() == '[') {
            current = line.substr(0, line.size() >= 4 && line.ends_with("[$i]") ? line.size() - 4 : line.size());
            continue;
        }
        const auto equals = line.find('=');
        if (current == "[" + group + "]" && equals != std::string::npos && line.substr(0, equals) == key)
            return line.substr(equals + 1);
    }
    return std::nullopt;
}

TEST(KdeLaunchScheme, TheLaunchsSchemeIsImmutableWhereverItComesFrom) {
    const std::string installedDark =
        "[ColorEffects:Disabled]\nColor=56,56,56\n\n[Colors:View]\nBackgroundNormal=1,2,3\nForegroundNormal=4,5,6\n\n"
        "[Colors:Header][Inactive]\nBackgroundNormal=7,8,9\n\n[General]\nColorScheme=BreezeDark\nName=Breeze Dark\n"
        "Name[de]=Breeze Dunkel\n\n[KDE]\ncontrast=4\n\n[WM]\nactiveBackground=49,54,59\n";
    struct Case {
        const char* what;
        bool dark;
        std::optional<std::string> scheme;
        std::string viewBackground;
    };
    const Case cases[] = {
        {"the system's dark scheme", true, installedDark, "1,2,3"},
        {"Breeze Dark carried along", true, std::nullopt, "27,30,32"},
        {"Breeze Light carried along", false, std::nullopt, "255,255,255"},
        {"a scheme file without colours", false, "[General]\nName=Odd\n", "255,255,255"},
    };
    for (const Case& c : cases) {
        const std::string text = kdeGlobalsForLaunch(c.dark, c.scheme);
        const std::string name = c.dark ? "BreezeDark" : "BreezeLight";
        EXPECT_NE(text.find("[Colors:View][$i]\n"), std::string::npos) << c.what << ":\n" << text;
        EXPECT_EQ(entry(text, "Colors:View", "BackgroundNormal"), c.viewBackground) << c.what;
        EXPECT_EQ(entry(text, "General", "ColorScheme[$i]"), name) << c.what;
        EXPECT_EQ(entry(text, "UiSettings", "ColorScheme[$i]"), name) << c.what;
        // The scheme's name, window-manager colours and other settings would hide the user's groups of those names.
        for (const char* foreign : {"Name", "contrast", "activeBackground"})
            EXPECT_EQ(text.find(std::string(foreign) + "="), std::string::npos) << c.what << ": " << foreign;
    }
    const std::string text = kdeGlobalsForLaunch(true, installedDark);
    EXPECT_NE(text.find("[ColorEffects:Disabled][$i]\nColor=56,56,56\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Colors:Header][Inactive][$i]\nBackgroundNormal=7,8,9\n"), std::string::npos) << text;
    // Every group of Breeze's carried along has all twelve colours.
    EXPECT_EQ(entry(kdeGlobalsForLaunch(true, std::nullopt), "Colors:Selection", "ForegroundVisited"), "155,89,182");
}

TEST(KdeLaunchScheme, TheFolderComesFirstAmongTheSettingsFolders) {
    EXPECT_EQ(kdeConfigFolders("/run/f", {}), "/run/f:/etc/xdg");
    EXPECT_EQ(kdeConfigFolders("/run/f", {"XDG_CONFIG_DIRS="}), "/run/f:/etc/xdg");
    EXPECT_EQ(kdeConfigFolders("/run/f", {"XDG_CONFIG_DIRS=/etc/xdg/xdg-plasma:/etc/xdg"}),
              "/run/f:/etc/xdg/xdg-plasma:/etc/xdg");
}

TEST(KdeLaunchScheme, EachPassHasAFolderWrittenAfreshAtEachLaunch) {
    testing::TempHome home;
    std::string problem;
    const auto dark = prepareKdeColourScheme(true, problem, home.root + "/fremo");
    const auto light = prepareKdeColourScheme(false, problem, home.root + "/fremo");
    ASSERT_TRUE(dark && light) << problem;
    EXPECT_EQ(*dark, home.root + "/fremo/kde-dark");
    EXPECT_EQ(*light, home.root + "/fremo/kde-light");
    std::ofstream(*dark + "/kdeglobals") << "[General]\nColorScheme=Spoilt\n";
    ASSERT_TRUE(prepareKdeColourScheme(true, problem, home.root + "/fremo"));
    EXPECT_EQ(readFileBounded(*dark + "/kdeglobals", 1 << 20), kdeGlobalsForLaunch(true, installedBreezeScheme(true)));

    std::ofstream(home.root + "/blocked") << "a file where the folder would go";
    EXPECT_FALSE(prepareKdeColourScheme(true, problem, home.root + "/blocked"));
    EXPECT_NE(problem.find("could not make " + home.root + "/blocked/kde-dark"), std::string::npos) << problem;
    EXPECT_NE(kdeColourSchemeNotice(problem).find(problem), std::string::npos);
}

// KDE's own settings reader finds the launch's colours and scheme, not the user's, and still finds the user's other
// settings. (The reader leaves kdeglobals out of a program's own file; Kate, which does not, is shot in tests/real
// with its own scheme choice.)
TEST(KdeLaunchScheme, KdesOwnReaderTakesTheLaunchsScheme) {
    const std::string reader = findProgram("kreadconfig5");
    if (reader.empty()) GTEST_SKIP() << "kreadconfig5 is not installed (scripts/packages/test/real-programs.txt)";
    testing::TempHome home;
    std::ofstream(home.config() + "/kdeglobals")
        << "[Colors:View]\nBackgroundNormal=200,0,0\n\n[General]\nColorScheme=UsersOwn\n\n[KDE]\nSingleClick=false\n";
    std::string problem;
    const auto folder = prepareKdeColourScheme(true, problem, home.root + "/fremo");
    ASSERT_TRUE(folder) << problem;
    ::setenv("XDG_CONFIG_DIRS", kdeConfigFolders(*folder, {}).c_str(), 1);
    auto read = [&](const char* file, const char* group, const char* key) {
        const ToolOutcome outcome = runTool(reader, {"--file", file, "--group", group, "--key", key});
        std::string value = outcome.standardOutput;
        if (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    };
    EXPECT_EQ(read("kdeglobals", "Colors:View", "BackgroundNormal"),
              entry(kdeGlobalsForLaunch(true, installedBreezeScheme(true)), "Colors:View", "BackgroundNormal"));
    EXPECT_EQ(read("kdeglobals", "General", "ColorScheme"), "BreezeDark");
    EXPECT_EQ(read("kdeglobals", "KDE", "SingleClick"), "false");
    ::unsetenv("XDG_CONFIG_DIRS");
}

// A launch gets the folder of its pass first among its settings folders, unless the script names the folders.
TEST(KdeLaunchScheme, ALaunchGetsTheFolderOfItsPassUnlessTheScriptNamesTheFolders) {
    testing::TempHome home;
    const char* kept = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> keptRuntime = kept ? std::optional<std::string>(kept) : std::nullopt;
    const std::string runtime = home.root + "/runtime";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", "/etc/xdg/xdg-plasma:/etc/xdg", 1);
    const std::string out = home.root + "/out.txt";
    const std::string app =
        testing::makeBundle(home.root + "/Rec.app", "com.example.Rec", "echo \"$XDG_CONFIG_DIRS\" >> " + out);
    auto launch = [&](std::vector<std::string> arguments, std::map<std::string, std::string> environment) {
        OpenConfiguration config;
        config.arguments = std::move(arguments);
        config.environment = std::move(environment);
        LiveWorkspace workspace("");
        workspace.openApplication(app, config, [](const OpenResult& r) { EXPECT_TRUE(r.pid) << r.error; });
    };
    // One launch at a time, so that the lines come in order.
    auto lines = [&] {
        const std::string text = readFileBounded(out, 4096).value_or("");
        return std::count(text.begin(), text.end(), '\n');
    };
    launch({"-AppleInterfaceStyle", "Dark"}, {});
    ASSERT_TRUE(testing::eventually([&] { return lines() == 1; }));
    launch({}, {});
    ASSERT_TRUE(testing::eventually([&] { return lines() == 2; }));
    launch({}, {{"XDG_CONFIG_DIRS", "/own"}});
    const std::string expected = runtime + "/fremo/kde-dark:/etc/xdg/xdg-plasma:/etc/xdg\n" + runtime +
                                 "/fremo/kde-light:/etc/xdg/xdg-plasma:/etc/xdg\n/own\n";
    EXPECT_TRUE(testing::eventually([&] { return readFileBounded(out, 4096) == expected; }))
        << readFileBounded(out, 4096).value_or("");
    EXPECT_TRUE(std::filesystem::exists(runtime + "/fremo/kde-dark/kdeglobals"));
    ::unsetenv("XDG_CONFIG_DIRS");
    if (keptRuntime) ::setenv("XDG_RUNTIME_DIR", keptRuntime->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace fremo::plat
