// docs/screenshots.fremo, the script that shoots the README's pictures of Fremo with Fremo, still runs clean:
// `fremo check` finds no problem in it, the sample project it hands to the Fremo it shoots has exactly the one
// problem its source editor's picture shows, and a real run on the test desktop, started from Fremo's window as a
// user starts it, writes every picture the script names without a failure, each dark picture darker than its
// light one. The run works on a copy of docs/ beside a link to this build, so the committed pictures stay as they
// are.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "core/language/parser.hpp"
#include "core/runner/runner.hpp"
#include "platform/system/picture_codecs.hpp"
#include "tests/journeys/journey_support.hpp"

namespace fremo::journeys {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CommandResult {
    int status = -1;
    std::string output;
};

// Runs a command through the shell with its standard error joined to its output.
CommandResult runCommand(const std::string& command) {
    CommandResult result;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::fgets(buffer.data(), buffer.size(), pipe)) result.output += buffer.data();
        const int raw = pclose(pipe);
        result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    return result;
}

CommandResult check(const fs::path& script) { return runCommand("'" FREMO_CHECK_TOOL "' check '" + script.string() + "'"); }

// The mean brightness of a picture's pixels (0 black to 255 white); none when it is not a picture.
std::optional<double> meanBrightness(const fs::path& path) {
    const auto picture = plat::decodePicture(readFile(path));
    if (!picture || picture->width <= 0 || picture->height <= 0) return std::nullopt;
    double sum = 0;
    for (std::size_t i = 0; i + 3 < picture->rgba.size(); i += 4)
        sum += 0.299 * picture->rgba[i] + 0.587 * picture->rgba[i + 1] + 0.114 * picture->rgba[i + 2];
    return sum / (static_cast<double>(picture->width) * picture->height);
}

class DocsScreenshots : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = desktopProblem()) GTEST_SKIP() << *problem;
        // The docs folder as the repository holds it, beside "build", which leads to this build.
        docs_ = fs::path(user_.root()) / "docs";
        fs::create_directories(docs_);
        fs::copy_file(fs::path(FREMO_DOCS_FOLDER) / "screenshots.fremo", script());
        fs::copy(fs::path(FREMO_DOCS_FOLDER) / "sample", docs_ / "sample", fs::copy_options::recursive);
        fs::create_directory_symlink(FREMO_BUILD_DIR, fs::path(user_.root()) / "build");
    }

    fs::path script() const { return docs_ / "screenshots.fremo"; }

    JourneyUser user_;
    fs::path docs_;
};

TEST_F(DocsScreenshots, TheScriptIsCleanAndItsSampleHasOnlyTheProblemItShows) {
    const auto outer = check(script());
    EXPECT_EQ(outer.status, 0) << outer.output;
    EXPECT_EQ(outer.output, "");

    // The sample as the Fremo being shot sees it: the demo application beside its scripts.
    const fs::path sample = fs::path(user_.root()) / "sample";
    fs::copy(docs_ / "sample", sample, fs::copy_options::recursive);
    fs::create_directory_symlink(FREMO_DEMO_APP_BUNDLE, sample / "DemoApp.app");
    const auto clean = check(sample / "screenshots.fremo");
    EXPECT_EQ(clean.status, 0) << clean.output;
    EXPECT_EQ(clean.output, "");
    const auto typo = check(sample / "typo.fremo");
    EXPECT_EQ(typo.status, 1) << typo.output;
    // One problem: its line, then the line it is about.
    EXPECT_EQ(std::count(typo.output.begin(), typo.output.end(), '\n'), 2) << typo.output;
    EXPECT_NE(typo.output.find("\"clik\""), std::string::npos) << typo.output;
}

// The script and the README name the same command for making the pictures again.
TEST_F(DocsScreenshots, TheScriptAndTheReadmeNameTheSameCommand) {
    const std::string command = "scripts/shoot-docs";
    EXPECT_NE(readFile(script()).find("Make them again with: " + command + "\n"), std::string::npos);
    EXPECT_NE(readFile(fs::path(FREMO_DOCS_FOLDER).parent_path() / "README.md").find("    " + command + "\n"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(fs::path(FREMO_DOCS_FOLDER).parent_path() / command));
}

TEST_F(DocsScreenshots, ARunOnTheTestDesktopWritesEveryPictureWithoutAFailure) {
    const auto parsed = FremoParser::parse(readFile(script()), docs_.string());
    ASSERT_TRUE(parsed.diagnostics.empty());
    const auto expected = Runner::expectedPictures(parsed.file);
    ASSERT_FALSE(expected.empty());

    auto fremo = user_.launch({script().string()});
    const pid_t pid = fremo->pid();
    Desk desk;
    ASSERT_TRUE(pastOnboarding(desk, pid)) << "Fremo's window did not show; it said:\n" << fremo->output();
    std::string problem;
    ASSERT_TRUE(pressRunAll(desk, pid, &problem)) << problem << "\nOn screen:\n" << desk.describe(pid);
    ASSERT_TRUE(waitForRunToEnd(desk, pid, 8min)) << "On screen:\n" << desk.describe(pid);
    const auto failures = desk.textsContaining(pid, "failed:");
    std::string failureText;
    for (const auto& line : failures) failureText += line + "\n";
    EXPECT_TRUE(failures.empty()) << failureText;

    const fs::path pictures = docs_ / "pictures";
    std::map<std::string, std::map<Appearance, double>> brightness;
    for (const auto& picture : expected) {
        const auto mean = meanBrightness(pictures / picture.fileName);
        EXPECT_TRUE(mean) << picture.fileName << " was not written (or is no picture)";
        if (mean) brightness[picture.shotName][picture.appearance] = *mean;
    }
    EXPECT_EQ(filesIn(pictures.string()).size(), expected.size()) << "pictures besides the expected ones";
    // Fremo follows the appearance of its launch: each dark picture is clearly darker than its light one.
    for (const auto& [shot, means] : brightness) {
        if (means.size() != 2) continue;
        EXPECT_GT(means.at(Appearance::light), means.at(Appearance::dark) + 60) << shot;
    }

    if (const char* keep = std::getenv("FREMO_JOURNEYS_KEEP"); keep && *keep) {
        std::error_code ignored;
        fs::create_directories(keep, ignored);
        fs::copy(pictures, fs::path(keep) / "docs-pictures", fs::copy_options::recursive, ignored);
    }
}

}  // namespace
}  // namespace fremo::journeys
