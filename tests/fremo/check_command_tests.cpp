// Runs the built `fremo` program the way a user does and checks its exact output and exit status.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/language/samples.hpp"

namespace {

namespace fs = std::filesystem;

const std::string usage = "usage: fremo check [screenshots.fremo]\n";
const std::string lq = "\xE2\x80\x9C";  // “
const std::string rq = "\xE2\x80\x9D";  // ”

struct Outcome {
    int status = -1;  // the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class CheckCommand : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "fremo-check-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        work = root / "work";
        fs::create_directories(work);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path write(const fs::path& relative, const std::string& bytes) {
        const fs::path path = work / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    void makeBundle(const fs::path& relative) { fs::create_directories(work / relative / "Contents"); }

    // Runs `fremo` with the arguments in the work folder. With `brokenStandardError` its standard error is a pipe
    // that nobody reads.
    Outcome run(const std::vector<std::string>& arguments, bool brokenStandardError = false) {
        const fs::path out = root / "stdout", err = root / "stderr";
        int brokenPipe[2] = {-1, -1};
        if (brokenStandardError && ::pipe(brokenPipe) != 0) return {};
        const pid_t child = ::fork();
        if (child == 0) {
            ::alarm(20);  // a hang ends the program instead of the test run
            if (::chdir(work.c_str()) != 0) ::_exit(125);
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(outFd, STDOUT_FILENO);
            if (brokenStandardError) {
                ::close(brokenPipe[0]);
                ::dup2(brokenPipe[1], STDERR_FILENO);
            } else {
                ::dup2(errFd, STDERR_FILENO);
            }
            std::vector<char*> argv{const_cast<char*>(FREMO_TOOL)};
            for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(FREMO_TOOL, argv.data());
            ::_exit(126);
        }
        if (brokenStandardError) {
            ::close(brokenPipe[0]);
            ::close(brokenPipe[1]);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        Outcome result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = contents(out);
        result.err = contents(err);
        return result;
    }

    fs::path root;
    fs::path work;
};

TEST_F(CheckCommand, CommandLineOfTheWrongShape) {
    const std::vector<std::vector<std::string>> cases{{}, {"Check"}, {"lint", "a.fremo"}, {"check", "a", "b"},
                                                      {"--help"}};
    for (const auto& arguments : cases) {
        const Outcome result = run(arguments);
        EXPECT_EQ(result.status, 1) << ::testing::PrintToString(arguments);
        EXPECT_EQ(result.err, usage);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(CheckCommand, CleanFilePrintsNothing) {
    write("applications/org.gnome.Calculator.desktop", "[Desktop Entry]\nName=Calculator\nExec=gnome-calculator\n");
    // The first script of the README, with the desktop entry in the work folder.
    write("screenshots.fremo",
          "# Pictures of the calculator for the website.\napp applications/org.gnome.Calculator.desktop\n"
          "wait for window up to 30 seconds\nsave to website/assets\n\n"
          "shot main-window\nresize window 500 x 700\nwait 1 second\ncapture window\n");
    const Outcome result = run({"check"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
}

// An application may be a bundle, a desktop entry or a program: the check passes whatever is there (the launch tells
// what cannot be started) and names only a path where nothing is.
TEST_F(CheckCommand, TheAppLineTakesABundleADesktopEntryOrAProgram) {
    makeBundle("My App.app");
    write("org.example.Tool.desktop", "[Desktop Entry]\nExec=tool\n");
    ::chmod(write("bin/tool", "#!/bin/sh\n").c_str(), 0755);
    const std::vector<std::string> apps = {"\"My App.app\"", "org.example.Tool.desktop", "bin/tool",
                                           (work / "bin/tool").string()};
    for (const std::string& app : apps) {
        write("screenshots.fremo", "app " + app + "\n\nshot a\ncapture window\n");
        const Outcome result = run({"check"});
        EXPECT_EQ(result.status, 0) << app << ": " << result.err;
        EXPECT_EQ(result.err, "") << app;
    }
    write("screenshots.fremo", "app gone.desktop\n\nshot a\ncapture window\n");
    const Outcome missing = run({"check"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "screenshots.fremo:1: no app bundle at \"gone.desktop\"\n    app gone.desktop\n");
}

TEST_F(CheckCommand, DefaultFileIsCheckedWithItsName) {
    write("screenshots.fremo", "app Missing.app\n");
    const Outcome result = run({"check"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "screenshots.fremo:1: no app bundle at \"Missing.app\"\n    app Missing.app\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(CheckCommand, MissingDefaultFile) {
    const Outcome result = run({"check"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "cannot read screenshots.fremo: " + lq + "screenshots.fremo" + rq + " does not exist.\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(CheckCommand, PathsResolveAgainstTheScriptsFolder) {
    makeBundle("site/docs/Demo.app");
    write("site/docs/shots.fremo", "app Demo.app\n\nsleep 2\nshot a\ncapture window\n");
    const Outcome result = run({"check", "site/docs/shots.fremo"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "shots.fremo:3: \"sleep\" is not an instruction.\n    sleep 2\n"
              "shots.fremo:4: leave an empty line before \"shot a\"\n    shot a\n");
    EXPECT_EQ(result.out, "");

    // The same script named by an absolute path, from another folder.
    const Outcome absolute = run({"check", (work / "site/docs/shots.fremo").string()});
    EXPECT_EQ(absolute.err, result.err);
}

TEST_F(CheckCommand, ProblemsAreSortedByLineKeepingTheCheckersOrder) {
    // The checker finds the line-7 problem first and the missing app last; the quote problem comes first of all.
    write("screenshots.fremo",
          "save to out\n\nshot a\ncapture window\ncapture window\nshadow on\nsleep 1\nshadow off\n"
          "click \"never closed\n");
    const Outcome result = run({"check"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "screenshots.fremo: a fremo file needs an \"app\" line\n"
              "screenshots.fremo:5: shot \"a\" already captures on line 4. A shot takes one picture: start a new shot "
              "for this one.\n    capture\n"
              "screenshots.fremo:7: \"sleep\" is not an instruction.\n    sleep 1\n"
              "screenshots.fremo:8: shot \"a\" already has \"shadow\" on line 6. Keep one.\n    shadow\n"
              "screenshots.fremo:9: quote is never closed\n    click \"never closed\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(CheckCommand, SameLineKeepsTheCheckersOrder) {
    // Line 3 is both a stray line after a shot's empty line (sections) and an unknown instruction (parser).
    write("screenshots.fremo", "shot a\n\nsleep 1\n");
    const Outcome result = run({"check"});
    EXPECT_EQ(result.err,
              "screenshots.fremo: a fremo file needs an \"app\" line\n"
              "screenshots.fremo:3: \"sleep\" is not an instruction.\n    sleep 1\n"
              "screenshots.fremo:3: an empty line ends shot \"a\" above this line. Remove the empty line, or start a "
              "new shot.\n    sleep 1\n");
}

TEST_F(CheckCommand, NumbersThatCannotBeMeantAreProblems) {
    makeBundle("A.app");
    write("screenshots.fremo",
          "app A.app\nwait for window up to NaN seconds\n\nshot a\nwait inf seconds\nwait nan seconds\n"
          "wait for \"x\" up to -1 seconds\nresize window -5 x 10\nresize window 0 x 0\nclick at 1e999 0\n"
          "capture window\n");
    const Outcome result = run({"check"});
    EXPECT_EQ(result.status, 1);
    const std::string resize =
        "expected \"resize window W x H\", \"resize window maximized\" or \"resize window full screen\"";
    // A negative limit is a number: the wait looks once. A click at what is no point reads as any such click does.
    EXPECT_EQ(result.err,
              "screenshots.fremo:2: expected \"wait for window up to N seconds\"\n"
              "    wait for window up to NaN seconds\n"
              "screenshots.fremo:5: expected \"wait N seconds\"\n    wait inf seconds\n"
              "screenshots.fremo:6: expected \"wait N seconds\"\n    wait nan seconds\n"
              "screenshots.fremo:8: " + resize + "\n    resize window -5 x 10\n"
              "screenshots.fremo:9: " + resize + "\n    resize window 0 x 0\n"
              "screenshots.fremo:10: \"click\" is not an instruction. Did you mean \"click\"?\n    click at 1e999 0\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(CheckCommand, WhatCannotBeRead) {
    fs::create_directories(work / "folder.fremo");
    write("bad.fremo", "app \xFF.app\n");
    ASSERT_EQ(::mkfifo((work / "pipe.fremo").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"folder.fremo", "cannot read folder.fremo: " + lq + "folder.fremo" + rq + " is a folder, not a fremo file.\n"},
        {"--help", "cannot read --help: " + lq + "--help" + rq + " does not exist.\n"},
        {"bad.fremo", "cannot read bad.fremo: " + lq + "bad.fremo" + rq + " is not UTF-8 text.\n"},
        {"pipe.fremo", "cannot read pipe.fremo: " + lq + "pipe.fremo" + rq + " is not a regular file.\n"},
        {"/dev/zero", "cannot read /dev/zero: " + lq + "zero" + rq + " is not a regular file.\n"},
        {"./nothing/../x.fremo", "cannot read ./nothing/../x.fremo: " + lq + "x.fremo" + rq + " does not exist.\n"},
    };
    for (const auto& [path, message] : cases) {
        const Outcome result = run({"check", path});
        EXPECT_EQ(result.status, 1) << path;
        EXPECT_EQ(result.err, message);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(CheckCommand, SizeLimit) {
    makeBundle("A.app");
    // Exactly the limit: read and checked (notes fill it up to 1,000,000 bytes).
    std::string text = "app A.app\n";
    const std::string note = "# " + std::string(97, 'n') + "\n";
    while (text.size() + note.size() <= 1'000'000) text += note;
    text += std::string(1'000'000 - text.size(), '#');
    ASSERT_EQ(text.size(), 1'000'000u);
    write("limit.fremo", text);
    const Outcome limit = run({"check", "limit.fremo"});
    EXPECT_EQ(limit.status, 0);
    EXPECT_EQ(limit.err, "");

    write("big.fremo", text + "#");
    const Outcome big = run({"check", "big.fremo"});
    EXPECT_EQ(big.status, 1);
    EXPECT_EQ(big.err, "cannot read big.fremo: " + lq + "big.fremo" + rq +
                           " is 1,000,001 bytes, too large for a fremo file. Fremo files are a few KB; Fremo opens "
                           "files up to 1,000,000 bytes.\n");
    EXPECT_EQ(big.out, "");
}

TEST_F(CheckCommand, ByteOrderMarkAndCarriageReturns) {
    makeBundle("A.app");
    write("screenshots.fremo", "\xEF\xBB\xBF" "app A.app\r\n\r\nshot a\r\ncapture window\r\n");
    const Outcome result = run({"check"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
}

TEST_F(CheckCommand, ClosedStandardErrorKeepsTheStatus) {
    write("screenshots.fremo", "sleep 1\n");
    EXPECT_EQ(run({"check"}, true).status, 1);
    makeBundle("A.app");
    write("clean.fremo", "app A.app\n");
    EXPECT_EQ(run({"check", "clean.fremo"}, true).status, 0);
}

TEST_F(CheckCommand, NewFileTemplateChecksCleanBesideItsApp) {
    makeBundle("build/My App.app");
    write("screenshots.fremo", std::string(fremo::Samples::newFile()));
    const Outcome result = run({"check"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");

    fs::remove_all(work / "build");
    const Outcome missing = run({"check"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "screenshots.fremo:10: no app bundle at \"build/My App.app\"\n    app build/My App.app\n");
}

}  // namespace
