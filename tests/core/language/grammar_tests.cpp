#include "core/language/grammar.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace fremo {
namespace {

using S = Grammar::Scope;

std::vector<std::string> words(const std::vector<Grammar::Entry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries) result.push_back(entry.word);
    return result;
}

std::vector<S> scopes(const std::vector<Grammar::Entry>& entries) {
    std::vector<S> result;
    for (const auto& entry : entries) result.push_back(entry.scope);
    return result;
}

TEST(Grammar, SettingsInReferenceOrder) {
    const std::vector<std::string> expected{
        "app",
        "save to",
        "appearance",
        "desktop",
        "argument",
        "environment",
        "copy",
        "switch mac appearance",
        "wait for window",
        "output format",
        "background",
        "place center",
        "place at",
        "shadow",
        "restart"};
    EXPECT_EQ(words(Grammar::settings()), expected);
    EXPECT_EQ(scopes(Grammar::settings()), (std::vector<S>{S::project, S::project, S::projectAndShot, S::projectAndShot, S::projectAndShot, S::projectAndShot, S::projectAndShot, S::project, S::project, S::project, S::projectAndShot, S::projectAndShot, S::projectAndShot, S::projectAndShot, S::projectAndShot}));
}

TEST(Grammar, StepsInReferenceOrder) {
    const std::vector<std::string> expected{
        "shot",
        "startup",
        "before each shot",
        "after each shot",
        "wait",
        "wait for",
        "wait for … up to",
        "click",
        "click at",
        "double click",
        "press",
        "type",
        "click menu bar item",
        "resize window",
        "resize window maximized",
        "resize window full screen",
        "capture window",
        "capture window \"Title\"",
        "capture window area",
        "capture window with overlay",
        "capture screen",
        "capture full screen"};
    EXPECT_EQ(words(Grammar::steps()), expected);
    EXPECT_EQ(scopes(Grammar::steps()), (std::vector<S>{S::startsShot, S::startsBlock, S::startsBlock, S::startsBlock, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot, S::shot}));
    // The variant "wait for ... up to" holds the single character U+2026, not three dots.
    EXPECT_EQ(Grammar::steps()[6].word, "wait for \xE2\x80\xA6 up to");
}

TEST(Grammar, TextsAreKeptExactly) {
    const Grammar::Entry& copy = Grammar::settings()[6];
    EXPECT_EQ(copy.example, "copy some/folder to {tmp}/state");
    EXPECT_EQ(copy.meaning,
              "Copy a file or folder before each launch. `{tmp}` is the launch's own temporary folder; it may only "
              "start the destination, with no `..` after it.");
    const Grammar::Entry& press = Grammar::steps()[10];
    EXPECT_EQ(press.meaning, "Key combination. Modifiers cmd (Ctrl), shift, option (Alt), control (Super). Keys: letters, digits, punctuation, return, escape, tab, space, delete (Backspace), up, down, left, right, f1-f20. f13-f20 and capslock can also be held down, before the key, like a modifier: press f18+return. Add \"without focus\" at the end to press when the app is not in front; this can bring its window to the front.");
    EXPECT_EQ(Grammar::steps()[6].example, "wait for \"Label\" up to 20 seconds");
    EXPECT_EQ(Grammar::steps()[17].example, "capture window \"Settings\"");
}

TEST(Grammar, EveryExampleBeginsWithItsFirstWord) {
    for (const auto* table : {&Grammar::settings(), &Grammar::steps()}) {
        for (const auto& entry : *table) {
            const std::string first = entry.word.substr(0, entry.word.find(' '));
            EXPECT_EQ(entry.example.rfind(first, 0), 0u) << entry.word;
            EXPECT_FALSE(entry.meaning.empty()) << entry.word;
        }
    }
}

TEST(Grammar, EntryWithoutScopeIsAStep) {
    EXPECT_EQ(Grammar::Entry{}.scope, S::shot);
}

TEST(Grammar, KnownFirstWordsAreDistinctAndSorted) {
    const std::vector<std::string> expected{"after",   "app",         "appearance", "argument", "background", "before",
                                            "capture", "click",       "copy",       "desktop",  "double",     "environment",
                                            "output",  "place",       "press",      "resize",   "restart",    "save",
                                            "shadow",  "shot",        "startup",    "switch",   "type",       "wait"};
    EXPECT_EQ(Grammar::knownFirstWords(), expected);
}

TEST(Grammar, TablesAreSharedAcrossThreads) {
    const std::vector<std::string>* seen[4] = {};
    std::vector<std::thread> threads;
    for (auto& slot : seen) threads.emplace_back([&slot] { slot = &Grammar::knownFirstWords(); });
    for (auto& thread : threads) thread.join();
    for (const auto* words : seen) EXPECT_EQ(words, &Grammar::knownFirstWords());
}

}  // namespace
}  // namespace fremo
