#include "core/editing/launch_options.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fremo {
namespace {

struct LaunchCase {
    const char* what;
    std::vector<std::string> arguments;
    std::optional<std::string> file;
    bool separate;
};

class LaunchOptionsTable : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchOptionsTable, Parses) {
    const LaunchCase& c = GetParam();
    const LaunchOptions options = LaunchOptions::parse(c.arguments, "/Users/me/site");
    EXPECT_EQ(options.file, c.file) << c.what;
    EXPECT_EQ(options.separate, c.separate) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaunchOptionsTable,
    ::testing::Values(
        LaunchCase{"no arguments", {}, std::nullopt, false},
        LaunchCase{"separate alone", {"--separate"}, std::nullopt, true},
        LaunchCase{"--file with a relative path", {"--file", "a.fremo"}, "/Users/me/site/a.fremo", false},
        LaunchCase{"the last bare path wins", {"a.fremo", "b.fremo"}, "/Users/me/site/b.fremo", false},
        LaunchCase{"a bare path after --file wins", {"--file", "a.fremo", "b.fremo"}, "/Users/me/site/b.fremo", false},
        LaunchCase{"--file last is ignored", {"x.fremo", "--file"}, "/Users/me/site/x.fremo", false},
        LaunchCase{"--file takes --separate as a path", {"--file", "--separate"}, "/Users/me/site/--separate", false},
        LaunchCase{"an option with its value is skipped", {"-AppleLanguages", "(en)", "x.fremo"}, "/Users/me/site/x.fremo",
                   false},
        LaunchCase{"a single-dash option takes a value not beginning with -", {"-a", "-b", "c"}, std::nullopt, false},
        LaunchCase{"a lone - is an option", {"-", "x.fremo"}, std::nullopt, false},
        LaunchCase{"an unknown -- option is skipped alone", {"--verbose", "x.fremo"}, "/Users/me/site/x.fremo", false},
        LaunchCase{"matching is case-sensitive", {"--Separate"}, std::nullopt, false},
        LaunchCase{"dot-dot is resolved", {"../a.fremo"}, "/Users/me/a.fremo", false},
        LaunchCase{"an absolute path ignores the folder", {"/tmp/./x/../a.fremo"}, "/tmp/a.fremo", false},
        LaunchCase{"the empty text is a bare path", {"", "--separate"}, "/Users/me/site", true}));

TEST(LaunchOptions, TildeExpandsToTheHomeFolderWhateverTheCurrentFolder) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    std::string expected = std::string(home) + "/shots/a.fremo";
    if (std::string(home) == "/") expected = "/shots/a.fremo";
    EXPECT_EQ(LaunchOptions::parse({"~/shots/a.fremo"}, "/elsewhere").file, expected);
}

TEST(LaunchOptions, DefaultValueHasNoFileAndIsNotSeparate) {
    EXPECT_EQ(LaunchOptions{}, (LaunchOptions{std::nullopt, false}));
}

}  // namespace
}  // namespace fremo
