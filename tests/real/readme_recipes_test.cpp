// The README's recipes, read from the README itself and run as a reader would: its first script, its ways of naming
// other people's programs (a desktop entry, a command, a bundle made with its shell lines), its script for shots in
// other languages, its Do Not Disturb shortcuts, and `scripts/run check` for a user who is not root in a tree built by
// root. A recipe that stops working fails here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "adapters/live_runner_ports.hpp"
#include "core/runner/runner.hpp"
#include "platform/system/helper_programs.hpp"
#include "platform/system/processes.hpp"
#include "tests/e2e/e2e_support.hpp"

namespace fremo::e2e {
namespace {

namespace fs = std::filesystem;

std::string readme() { return readText(std::string(FREMO_SOURCE_DIR) + "/README.md"); }

// The indented code blocks of the README's section with this heading, each without its indentation.
std::vector<std::string> codeBlocks(const std::string& heading) {
    std::istringstream in(readme());
    std::vector<std::string> blocks;
    std::string line, block;
    bool inSection = false;
    int blanks = 0;
    auto finish = [&] {
        if (!block.empty()) blocks.push_back(block);
        block.clear();
        blanks = 0;
    };
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0) {
            finish();
            inSection = line.substr(line.find(' ') + 1) == heading;
            continue;
        }
        if (!inSection) continue;
        if (line.empty()) {
            if (!block.empty()) ++blanks;
        } else if (line.rfind("    ", 0) == 0 && (!block.empty() || blanks == 0)) {
            block += std::string(blanks, '\n') + line.substr(4) + "\n";
            blanks = 0;
        } else {
            finish();
        }
    }
    finish();
    return blocks;
}

// The first block of the section that begins with `start`.
std::string codeBlock(const std::string& heading, const std::string& start) {
    for (const auto& block : codeBlocks(heading))
        if (block.rfind(start, 0) == 0) return block;
    ADD_FAILURE() << "the README's section \"" << heading << "\" has no block beginning with \"" << start << "\"";
    return {};
}

// A word for the shell, whatever the path holds.
std::string quoted(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs shell lines in a folder with a few variables set; the exit status.
int runShell(const std::string& lines, const std::string& folder, const std::vector<std::string>& variables) {
    std::vector<std::string> environment = plat::currentEnvironment();
    for (const auto& variable : variables) {
        const std::string name = variable.substr(0, variable.find('='));
        std::erase_if(environment, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
        environment.push_back(variable);
    }
    plat::SpawnOptions options;
    options.inputFromNull = true;
    options.workingFolder = folder;
    int pid = 0;
    if (plat::spawnProgram("/bin/sh", {"-ec", lines}, environment, options, pid) != 0) return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ReadmeRecipes : public DesktopRunTest {
protected:

    RunReport run(const std::string& text) {
        const Baseline baseline = Baseline::of(*sandbox_);
        const RunReport report = Runner::run(sandbox_->script(text), RunOptions{}, liveRunnerPorts(stop_), log_);
        expectLeftClean(*sandbox_, baseline);
        return report;
    }

    void expectEveryShotSaved(const RunReport& report, std::size_t shots) {
        ASSERT_EQ(report.results.size(), shots) << log_.text();
        for (const ShotResult& result : report.results) {
            EXPECT_FALSE(result.failure) << result.shotName << ": " << result.failure.value_or("");
            EXPECT_EQ(result.savedFiles.size(), 1u) << result.shotName;
        }
    }

    static bool installed(const std::string& program) { return ::access(program.c_str(), X_OK) == 0; }
};

TEST_F(ReadmeRecipes, AFirstScript) {
    const std::string script = codeBlock("A first script", "# Pictures of the calculator");
    if (!installed("/usr/bin/gnome-calculator")) GTEST_SKIP() << "gnome-calculator is not installed";
    expectEveryShotSaved(run(script), 2);
    for (const char* picture : {"main-window-light.png", "main-window-dark.png"})
        EXPECT_TRUE(fs::exists(sandbox_->project() + "/website/assets/" + picture)) << picture;
}

// The section shows a desktop entry and a command as one-line app lines; each takes a shot in both appearances.
TEST_F(ReadmeRecipes, ADesktopEntryAndACommand) {
    const std::string entry = codeBlock("Shooting other people's programs", "app /usr/share/applications/");
    const std::string command = codeBlock("Shooting other people's programs", "app /usr/bin/");
    for (const std::string& app : {entry, command}) {
        SCOPED_TRACE(app);
        ASSERT_EQ(std::count(app.begin(), app.end(), '\n'), 1) << "one line";
        const std::string program =
            app.find(".desktop") != std::string::npos ? "/usr/bin/kcalc" : app.substr(4, app.size() - 5);
        if (!installed(program)) GTEST_SKIP() << program << " is not installed";
        expectEveryShotSaved(
            run(app + "wait for window up to 120 seconds\nsave to shots\n\nshot window\ncapture window\n"), 2);
    }
}

// A bundle made with the README's shell lines is launched by its launcher script.
TEST_F(ReadmeRecipes, ABundleWithALauncherScript) {
    const std::string lines = codeBlock("Shooting other people's programs", "mkdir -p Widgets.app");
    if (!installed("/usr/bin/gtk3-widget-factory")) GTEST_SKIP() << "gtk3-widget-factory is not installed";
    ASSERT_EQ(runShell(lines, sandbox_->project(), {}), 0) << lines;
    const RunReport report =
        run("app Widgets.app\nwait for window up to 120 seconds\nsave to shots\nappearance light\n"
            "\nshot window\ncapture window\n");
    expectEveryShotSaved(report, 1);
}

TEST_F(ReadmeRecipes, ShotsInOtherLanguages) {
    const std::string script = codeBlock("Shots in other languages", "app ");
    if (!installed("/usr/bin/kcalc")) GTEST_SKIP() << "kcalc is not installed";
    expectEveryShotSaved(run(script), 4);
}

// The shortcuts land where Fremo's shortcuts tool reads them, with XDG_CONFIG_HOME set and without it, and run.
TEST_F(ReadmeRecipes, DoNotDisturbShortcuts) {
    const std::string lines = codeBlock("Do Not Disturb during runs", "folder=");
    const std::string tool = plat::helperProgram("fremo-shortcuts");
    ASSERT_FALSE(tool.empty());
    struct Case {
        std::vector<std::string> variables;
        std::string folder;
    };
    const std::string root = sandbox_->root();
    const Case cases[] = {
        {{"HOME=" + root + "/home", "XDG_CONFIG_HOME=" + root + "/elsewhere"}, root + "/elsewhere/fremo/Shortcuts"},
        {{"HOME=" + root + "/home", "XDG_CONFIG_HOME="}, root + "/home/.config/fremo/Shortcuts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(runShell(lines, sandbox_->project(), c.variables), 0) << lines;
        EXPECT_TRUE(fs::exists(c.folder + "/Fremo Do Not Disturb On"));
        EXPECT_TRUE(fs::exists(c.folder + "/Fremo Do Not Disturb Off"));
        // Run as Fremo runs them, with GNOME's settings kept in memory: nothing of the machine's changes.
        std::vector<std::string> variables = c.variables;
        variables.push_back("GSETTINGS_BACKEND=memory");
        for (const char* name : {"Fremo Do Not Disturb On", "Fremo Do Not Disturb Off"})
            EXPECT_EQ(runShell("exec '" + tool + "' run '" + name + "'", sandbox_->project(), variables), 0) << name;
    }
}

// `scripts/run check` for a user who is not root, in this tree that root built: the build folder is not theirs, so
// they build in one of their own (and are told), and the check runs.
TEST_F(ReadmeRecipes, ScriptsRunCheckForAUserWhoIsNotRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const std::string root = std::string(FREMO_SOURCE_DIR);
    struct stat tree {};
    if (::stat(root.c_str(), &tree) != 0 || tree.st_uid != 0)
        GTEST_SKIP() << "the tree at " << root << " is not root's";
    // The recipe is for a tree that other users can read. A clone in a folder closed to them (root's own home, say)
    // is not one: asked as that user, whether it can reach the tree and read it.
    const std::string asUser = "exec setpriv --reuid=65534 --regid=65534 --clear-groups ";
    const std::string run = quoted(root + "/scripts/run");
    if (runShell(asUser + "test -r " + quoted(root + "/CMakeLists.txt") + " -a -r " + run + " -a -x " + run, "/", {}) !=
        0)
        GTEST_SKIP() << "another user cannot reach or read the tree at " << root
                     << " (a folder on its way is closed to others), so the recipe for such a user does not apply";
    // The user's own folder (home and cache) where any user may reach it.
    std::string pattern = "/tmp/fremo-user-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string user = pattern;
    struct Removed {
        std::string path;
        ~Removed() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removed{user};
    const std::string script = user + "/screenshots.fremo";
    std::ofstream(script) << "app /usr/bin/xcalc\n\nshot window\ncapture window\n";
    ASSERT_EQ(::chown(user.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(script.c_str(), 65534, 65534), 0);
    const std::string output = user + "/output.txt";
    const int status = runShell(asUser + run + " check " + quoted(script) + " > " + quoted(output) + " 2>&1",
                                "/", {"HOME=" + user, "XDG_CACHE_HOME=" + user + "/cache", "FREMO_BUILD_DIR="});
    const std::string said = readText(output);
    EXPECT_EQ(status, 0) << said;
    EXPECT_NE(said.find("is not yours to write"), std::string::npos) << said;
    EXPECT_NE(said.find(user + "/cache/fremo/build-"), std::string::npos) << said;
}

}  // namespace
}  // namespace fremo::e2e
