// Helper programs are found relative to the running program: beside it, or in the build tree it belongs to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/system/helper_programs.hpp"
#include "tests/platform/system/temp_home.hpp"

namespace fremo::plat {
namespace {

namespace fs = std::filesystem;

std::string fakeProgram(const std::string& path, mode_t mode = 0755) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    ::chmod(path.c_str(), mode);
    return path;
}

TEST(HelperPrograms, BesideTheProgramInTheBundleWhereverTheTreeIs) {
    testing::TempHome home;
    for (const std::string& prefix : {home.root + "/usr", home.root + "/moved/elsewhere"}) {
        const std::string macos = prefix + "/lib/fremo/Fremo.app/Contents/MacOS";
        const std::string fremo = fakeProgram(macos + "/Fremo");
        fakeProgram(macos + "/fremo-launch-bus");
        EXPECT_EQ(helperProgramFor(fremo, "fremo-launch-bus"), macos + "/fremo-launch-bus");
        EXPECT_EQ(helperProgramFor(fremo, "fremo-shortcuts"), "") << "not there, and no build tree above";
    }
}

TEST(HelperPrograms, AProgramOfABuildTreeFindsThemInItsBuildTree) {
    testing::TempHome home;
    const std::string build = home.root + "/somewhere/build";
    fakeProgram(build + "/CMakeCache.txt", 0644);
    const std::string test = fakeProgram(build + "/tests/app/model/fremo_model_tests");
    const std::string built = fakeProgram(build + "/platform/system/fremo-shortcuts");
    fakeProgram(build + "/Fremo.app/Contents/MacOS/fremo-shortcuts");
    const std::string laidOut = fakeProgram(build + "/Fremo.app/Contents/MacOS/fremo-osascript");
    EXPECT_EQ(helperProgramFor(test, "fremo-shortcuts"), built) << "where it is built first: the bundle's may be old";
    EXPECT_EQ(helperProgramFor(test, "fremo-osascript"), laidOut);
    fakeProgram(build + "/platform/system/not-a-program", 0644);
    EXPECT_EQ(helperProgramFor(test, "not-a-program"), "");
    EXPECT_EQ(helperProgramFor(test, "../../CMakeCache.txt"), "") << "a name is one file name";
    // Only the nearest build tree counts.
    const std::string inner = home.root + "/somewhere/build/sub";
    fakeProgram(inner + "/CMakeCache.txt", 0644);
    EXPECT_EQ(helperProgramFor(fakeProgram(inner + "/bin/tool"), "fremo-osascript"), "");
}

// A helper that is found nowhere is named with every place it was looked for.
TEST(HelperPrograms, AMissingHelperIsNamedWithWhereItWasLookedFor) {
    testing::TempHome home;
    const std::string macos = home.root + "/usr/lib/fremo/Fremo.app/Contents/MacOS";
    EXPECT_EQ(helperNotFoundFor(fakeProgram(macos + "/Fremo"), "fremo-osascript"),
              "fremo-osascript was not found at " + macos + "/fremo-osascript");
    const std::string build = home.root + "/build";
    fakeProgram(build + "/CMakeCache.txt", 0644);
    EXPECT_EQ(helperNotFoundFor(fakeProgram(build + "/tests/tool"), "fremo-launch-bus"),
              "fremo-launch-bus was not found at " + build + "/tests/fremo-launch-bus, " + build +
                  "/platform/system/fremo-launch-bus or " + build + "/Fremo.app/Contents/MacOS/fremo-launch-bus");
    EXPECT_EQ(helperNotFoundFor(fakeProgram(build + "/Fremo.app/Contents/MacOS/Fremo"), "fremo-shortcuts"),
              "fremo-shortcuts was not found at " + build + "/Fremo.app/Contents/MacOS/fremo-shortcuts or " + build +
                  "/platform/system/fremo-shortcuts")
        << "each place once";
    EXPECT_EQ(helperNotFound("fremo-shortcuts", "/opt/gone/fremo-shortcuts"),
              "fremo-shortcuts was not found at /opt/gone/fremo-shortcuts");
}

TEST(HelperPrograms, ThisTestFindsTheHelpersOfItsBuild) {
    for (const char* name : {"fremo-osascript", "fremo-shortcuts"}) {
        const std::string found = helperProgram(name);
        EXPECT_FALSE(found.empty()) << name;
        EXPECT_EQ(fs::path(found).filename(), name);
    }
}

}  // namespace
}  // namespace fremo::plat
