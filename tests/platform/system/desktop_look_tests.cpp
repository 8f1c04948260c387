// The desktop's own light-or-dark settings: which desktop this is, GNOME's colour scheme through the real gsettings
// tool (on a settings store in the test's folder), KDE's through a stand-in for plasma-apply-colorscheme.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/system/desktop_look.hpp"
#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"
#include "tests/platform/system/scoped_environment.hpp"
#include "tests/platform/system/temp_home.hpp"

namespace fremo::plat {
namespace {

std::string writeTool(const std::string& path, const std::string& script) {
    std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(DesktopLook, TellsTheDesktopByItsName) {
    testing::ScopedEnvironment environment;
    struct Case {
        std::optional<std::string> desktops;
        bool gnomeLike;
        bool kde;
    } cases[] = {
        {"GNOME", true, false},         {"ubuntu:GNOME", true, false}, {"gnome", true, false},
        {"Budgie:GNOME", true, false},  {"Unity", true, false},        {"Pantheon", true, false},
        {"KDE", false, true},           {"kde", false, true},          {"X-Cinnamon", false, false},
        {"XFCE", false, false},         {"GNOME-Flashback:GNOME", true, false},
        {"", false, false},             {std::nullopt, false, false},  {"NOTGNOME:KDEish", false, false},
    };
    for (const auto& c : cases) {
        environment.set("XDG_CURRENT_DESKTOP", c.desktops);
        EXPECT_EQ(currentDesktopIsGnomeLike(), c.gnomeLike) << c.desktops.value_or("(unset)");
        EXPECT_EQ(currentDesktopIsKde(), c.kde) << c.desktops.value_or("(unset)");
    }
}

class GnomeColourSchemeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (findProgram("gsettings").empty()) GTEST_SKIP() << "gsettings is not installed";
        // The settings are kept in a key file in the test's configuration folder.
        environment.set("GSETTINGS_BACKEND", "keyfile");
        if (!GnomeColourScheme().read()) GTEST_SKIP() << "GNOME's interface settings are not installed";
    }
    testing::TempHome home;
    testing::ScopedEnvironment environment;
};

TEST_F(GnomeColourSchemeTest, SwitchesAndPutsBackTheColourScheme) {
    GnomeColourScheme scheme;
    EXPECT_EQ(scheme.name(), "org.gnome.desktop.interface color-scheme");
    EXPECT_EQ(scheme.read(), "default");
    scheme.write(true);
    EXPECT_EQ(scheme.read(), "prefer-dark");
    EXPECT_NE(readFileBounded(home.config() + "/glib-2.0/settings/keyfile", 4096).value_or("").find("prefer-dark"),
              std::string::npos)
        << "the value is stored, not just remembered";
    scheme.write(false);
    EXPECT_EQ(scheme.read(), "prefer-light");
    scheme.restore("default");
    EXPECT_EQ(scheme.read(), "default");
}

// gsettings says nothing failed when no settings store takes the value: the value read back tells.
TEST_F(GnomeColourSchemeTest, AValueThatDoesNotStickIsAFailure) {
    environment.set("GSETTINGS_BACKEND", "memory");
    GnomeColourScheme scheme;
    try {
        scheme.write(true);
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("could not set org.gnome.desktop.interface color-scheme to prefer-dark",
                                              0),
                  0u)
            << e.what();
    }
}

TEST(GnomeColourScheme, WithoutTheToolTheDesktopHasNoSuchSetting) {
    testing::TempHome home;
    testing::ScopedEnvironment environment;
    environment.set("PATH", home.root);
    GnomeColourScheme missing;
    EXPECT_FALSE(missing.read());
    EXPECT_THROW(missing.write(true), std::runtime_error);
    GnomeColourScheme broken(home.root + "/gsettings");
    EXPECT_FALSE(broken.read());
    try {
        broken.write(true);
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), home.root + "/gsettings could not be started: No such file or directory");
    }
}

TEST(KdeColourScheme, ReadsTheSchemeFromKdeglobals) {
    struct Case {
        std::string text;
        std::optional<std::string> scheme;
    } cases[] = {
        {"[General]\nColorScheme=BreezeDark\n", "BreezeDark"},
        {"[General]\r\nColorScheme = Breeze Classic \r\n", "Breeze Classic"},
        {"[General]\nColorScheme[$i]=Locked\n", "Locked"},
        {"[KDE]\nColorScheme=Elsewhere\n[General]\nfont=x\n", std::nullopt},
        {"[General]\nColorScheme=\n", std::nullopt},
        {"[General]\nColorScheme=One\n[Icons]\n[General]\nColorScheme=Two\n", "Two"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(kdeColourSchemeOf(c.text), c.scheme) << c.text;
}

// The stand-in for plasma-apply-colorscheme applies a scheme as the real one does (into kdeglobals), says so when
// it is set already (with a failure status), and fails for a scheme it does not know.
TEST(KdeColourScheme, AppliesSchemesAndPutsTheOldOneBack) {
    testing::TempHome home;
    const std::string calls = home.root + "/calls";
    const std::string tool = writeTool(
        home.root + "/plasma-apply-colorscheme",
        "echo \"$1\" >> " + calls + "\n"
        "case $1 in Unknown) echo \"The requested colour scheme \\\"$1\\\" was not found\"; exit 2;; esac\n"
        "if grep -qx \"ColorScheme=$1\" \"$XDG_CONFIG_HOME/kdeglobals\" 2>/dev/null; then\n"
        "  echo \"The requested colour scheme \\\"$1\\\" is already set\"; exit 1\nfi\n"
        "printf '[General]\\nColorScheme=%s\\n' \"$1\" > \"$XDG_CONFIG_HOME/kdeglobals\"");
    KdeColourScheme scheme(tool);
    EXPECT_EQ(scheme.name(), "kdeglobals ColorScheme");
    EXPECT_EQ(scheme.read(), "BreezeLight") << "Plasma's own default";
    std::ofstream(home.config() + "/kdeglobals") << "[General]\nColorScheme=BreezeClassic\n";
    EXPECT_EQ(scheme.read(), "BreezeClassic");
    scheme.write(true);
    EXPECT_EQ(scheme.read(), "BreezeDark");
    scheme.write(true);  // set already: no failure
    scheme.write(false);
    EXPECT_EQ(scheme.read(), "BreezeLight");
    scheme.restore("BreezeClassic");
    EXPECT_EQ(scheme.read(), "BreezeClassic");
    EXPECT_EQ(readFileBounded(calls, 4096), "BreezeDark\nBreezeDark\nBreezeLight\nBreezeClassic\n");
    try {
        scheme.restore("Unknown");
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "could not apply the colour scheme Unknown: The requested colour scheme \"Unknown\" was not found");
    }
    EXPECT_EQ(scheme.read(), "BreezeClassic");

    // A KDE session without the tool is no Plasma desktop: it has no scheme to switch; one journalled on a Plasma
    // desktop cannot be put back there.
    testing::ScopedEnvironment environment;
    environment.set("PATH", home.root + "/none");
    KdeColourScheme withoutTool;
    EXPECT_EQ(withoutTool.read(), std::nullopt);
    try {
        withoutTool.restore("BreezeClassic");
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "plasma-apply-colorscheme is not installed");
    }
}

TEST(RunTool, CapturesOutputErrorAndStatusAndEndsAToolThatHangs) {
    const ToolOutcome ok = runTool("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(ok.exitStatus, 3);
    EXPECT_EQ(ok.standardOutput, "out\n");
    EXPECT_EQ(ok.standardError, "err\n");
    const ToolOutcome hung = runTool("/bin/sh", {"-c", "echo started; exec sleep 60"}, std::chrono::milliseconds(300));
    EXPECT_EQ(hung.exitStatus, 128 + 9);
    EXPECT_EQ(hung.standardOutput, "started\n");
    EXPECT_THROW(runTool("/nonexistent/tool", {}), std::system_error);
}

}  // namespace
}  // namespace fremo::plat
