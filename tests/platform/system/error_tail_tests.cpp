// The end of a program's standard error, kept bounded in memory and in a file.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

#include "platform/system/error_tail.hpp"
#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"
#include "tests/platform/system/temp_home.hpp"

namespace fremo::plat {
namespace {

using namespace std::chrono_literals;

// Runs the shell command with its standard error going to a new tail; returns the tail once the command ended.
std::unique_ptr<ErrorTail> tailOf(const std::string& file, const std::string& command, std::size_t limit = 4096) {
    std::string problem;
    auto tail = ErrorTail::open(file, problem, limit);
    EXPECT_TRUE(tail) << problem;
    if (!tail) return nullptr;
    SpawnOptions options;
    options.inputFromNull = true;
    options.outputToNull = true;
    options.standardError = tail->writeEnd();
    int pid = 0;
    EXPECT_EQ(spawnProgram("/bin/sh", {"-c", command}, currentEnvironment(), options, pid), 0);
    tail->startReading();
    ChildProcesses::add(pid);
    return tail;
}

TEST(ErrorTail, KeepsTheLastLinesOfWhatTheProgramSaid) {
    testing::TempHome home;
    const std::string file = home.tmp() + "/stderr.txt";
    auto tail = tailOf(file, "echo on output; printf 'one\\n\\n  \\ntwo\\r\\nthree  \\n' >&2");
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->lastLines(10, 5s), "one\ntwo\nthree");
    EXPECT_EQ(tail->lastLines(2, 5s), "two\nthree");
    EXPECT_EQ(readFileBounded(file, 1 << 20), "one\n\n  \ntwo\r\nthree  \n") << "the file keeps what was written";

    auto quiet = tailOf(home.tmp() + "/quiet.txt", "echo only on output; printf ' \\n' >&2");
    ASSERT_TRUE(quiet);
    EXPECT_EQ(quiet->lastLines(10, 5s), std::nullopt);
}

// A program that writes without end costs neither disk nor memory: the file never holds more than the limit, and what
// is kept is the end.
TEST(ErrorTail, AChattyProgramFillsNothing) {
    testing::TempHome home;
    const std::string file = home.tmp() + "/stderr.txt";
    auto tail = tailOf(file,
                       "i=0; while [ $i -lt 20000 ]; do echo \"line $i of many\" >&2; i=$((i+1)); done; "
                       "echo 'the last words' >&2",
                       1024);
    ASSERT_TRUE(tail);
    const auto lines = tail->lastLines(3, 30s);
    EXPECT_EQ(lines, "line 19998 of many\nline 19999 of many\nthe last words");
    const auto kept = readFileBounded(file, 1 << 20);
    ASSERT_TRUE(kept);
    EXPECT_LE(kept->size(), 1024u);
    EXPECT_TRUE(kept->ends_with("the last words\n"));
}

TEST(ErrorTail, ACutLineOrCharacterAtTheStartIsLeftOut) {
    EXPECT_EQ(ErrorTail::lastLinesOf("rt of a line\nwhole\n", true, 10), "whole");
    EXPECT_EQ(ErrorTail::lastLinesOf("rt of a line\nwhole\n", false, 10), "rt of a line\nwhole");
    EXPECT_EQ(ErrorTail::lastLinesOf("\x9C"
                                     "ber alles",
                                     true, 10),
              "ber alles")
        << "the only line stays";
    EXPECT_EQ(ErrorTail::lastLinesOf("", false, 10), std::nullopt);
}

// A program that leaves something running with its standard error open is not waited for past the moment given, and
// ending the tail ends its reader at once.
TEST(ErrorTail, ADescendantThatKeepsTheStreamOpenIsNotWaitedFor) {
    testing::TempHome home;
    const std::string pidFile = home.tmp() + "/sleeper.pid";
    auto tail = tailOf(home.tmp() + "/stderr.txt", "echo before >&2; sleep 30 & echo $! > " + pidFile);
    ASSERT_TRUE(tail);
    struct Sleeper {
        std::string file;
        ~Sleeper() {
            if (auto pid = readFileBounded(file, 64); pid && !pid->empty()) ::kill(std::stoi(*pid), SIGKILL);
        }
    } sleeper{pidFile};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(tail->lastLines(10, 300ms), "before");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 5s);
    tail.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(ErrorTail, AFileThatCannotBeMadeIsSaid) {
    std::string problem;
    EXPECT_FALSE(ErrorTail::open("/nonexistent-folder/stderr.txt", problem));
    EXPECT_EQ(problem, "cannot write /nonexistent-folder/stderr.txt: No such file or directory");
}

}  // namespace
}  // namespace fremo::plat
