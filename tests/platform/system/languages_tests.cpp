// Languages asked for with "-AppleLanguages" and "-AppleLocale", as the variables Linux programs follow.
#include "platform/system/languages.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/system/workspace.hpp"
#include "tests/platform/system/scoped_environment.hpp"

namespace fremo::plat {
namespace {

using Vars = std::map<std::string, std::string>;
using Names = std::set<std::string>;

// The locales this table's system has.
bool installedHere(const std::string& name) {
    return name == "de_DE.UTF-8" || name == "pt_BR.UTF-8" || name == "fr_FR.UTF-8" || name == "en_US.UTF-8";
}

TEST(Languages, TheVariablesForWhatIsAskedFor) {
    struct Case {
        const char* name;
        std::optional<std::string> languages;
        std::optional<std::string> locale;
        Vars script;
        std::vector<std::string> inherited;
        Vars set;
        Names dropped;
    };
    const std::vector<std::string> cLocale{"LANG=C", "LC_ALL=C", "LC_MESSAGES=POSIX", "PATH=/bin"};
    const Case cases[] = {
        {"one language with its installed locale", "(de)", {}, {}, cLocale,
         {{"LANGUAGE", "de"}, {"LANG", "de_DE.UTF-8"}}, {"LC_ALL", "LC_MESSAGES"}},
        {"languages in order", "(de, fr)", {}, {}, {}, {{"LANGUAGE", "de:fr"}, {"LANG", "de_DE.UTF-8"}}, {}},
        {"a region the gettext way", "(\"pt-BR\", en)", {}, {}, {},
         {{"LANGUAGE", "pt_BR:en"}, {"LANG", "pt_BR.UTF-8"}}, {}},
        {"quoted and unquoted items, spaces and line breaks", "  ( \"de\" ,fr ,\n\t\"en_GB\"  )\n", {}, {}, {},
         {{"LANGUAGE", "de:fr:en_GB"}, {"LANG", "de_DE.UTF-8"}}, {}},
        {"a trailing comma", "(de,)", {}, {}, {}, {{"LANGUAGE", "de"}, {"LANG", "de_DE.UTF-8"}}, {}},
        {"a language's usual region", "(en)", {}, {}, {}, {{"LANGUAGE", "en"}, {"LANG", "en_US.UTF-8"}}, {}},
        {"a script is left out", "(zh-Hans-CN, sr-Latn)", {}, {}, {}, {{"LANGUAGE", "zh_CN:sr"}, {"LANG", "C.UTF-8"}},
         {}},
        {"no installed locale: C becomes C.UTF-8", "(ja)", {}, {}, cLocale,
         {{"LANGUAGE", "ja"}, {"LANG", "C.UTF-8"}}, {"LC_ALL", "LC_MESSAGES"}},
        {"no installed locale and no LANG", "(ja)", {}, {}, {"LANG="}, {{"LANGUAGE", "ja"}, {"LANG", "C.UTF-8"}}, {}},
        {"no installed locale: a real LANG stays", "(ja)", {}, {}, {"LANG=en_US.UTF-8", "LC_ALL=en_US.UTF-8"},
         {{"LANGUAGE", "ja"}}, {}},
        {"the locale alone", {}, "de_DE", {}, {"LANG=C", "LC_ALL=C"}, {{"LANG", "de_DE.UTF-8"}}, {"LC_ALL"}},
        {"the locale with a hyphen and options", {}, "de-DE@calendar=gregorian", {}, {}, {{"LANG", "de_DE.UTF-8"}},
         {}},
        {"the locale beats the first language", "(de)", "fr_FR", {}, {}, {{"LANGUAGE", "de"}, {"LANG", "fr_FR.UTF-8"}},
         {}},
        {"a locale that is not installed: the first language's", "(de)", "it_IT", {}, {},
         {{"LANGUAGE", "de"}, {"LANG", "de_DE.UTF-8"}}, {}},
        {"a locale that is not installed, alone, changes nothing", {}, "it_IT", {}, cLocale, {}, {}},
        {"the script's LANG wins", "(de)", "fr_FR", {{"LANG", "/s/x"}}, cLocale, {{"LANGUAGE", "de"}},
         {"LC_ALL", "LC_MESSAGES"}},
        {"the script's LANGUAGE wins", "(de)", {}, {{"LANGUAGE", "/s/en"}}, {}, {{"LANG", "de_DE.UTF-8"}}, {}},
        {"the script's LC_ALL stays", "(ja)", {}, {{"LC_ALL", "/s/C"}}, cLocale,
         {{"LANGUAGE", "ja"}, {"LANG", "C.UTF-8"}},
         {"LC_MESSAGES"}},
        {"an empty array", "()", {}, {}, cLocale, {}, {}},
        {"an array of spaces", "( )", {}, {}, cLocale, {}, {}},
        {"a bare word", "de", {}, {}, cLocale, {}, {}},
        {"an open array", "(de", {}, {}, cLocale, {}, {}},
        {"nested arrays", "((", {}, {}, cLocale, {}, {}},
        {"an item missing between commas", "(de,,fr)", {}, {}, cLocale, {}, {}},
        {"items without a comma", "(de fr)", {}, {}, cLocale, {}, {}},
        {"an open quote", "(\"de)", {}, {}, cLocale, {}, {}},
        {"an item that is no language", "(de, 12)", {}, {}, cLocale, {}, {}},
        {"a locale that is no locale", {}, "Deutsch (Deutschland)", {}, cLocale, {}, {}},
        {"no pairs at all", {}, {}, {}, cLocale, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LanguageEnvironment got =
            languageEnvironment(c.languages, c.locale, c.script, c.inherited, installedHere);
        EXPECT_EQ(got.set, c.set);
        EXPECT_EQ(got.dropped, c.dropped);
    }
}

TEST(Languages, AVeryLongListIsKeptWhole) {
    std::string list = "(";
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        list += std::string(i ? ", " : "") + (i % 2 ? "\"pt-BR\"" : "de");
        expected += std::string(i ? ":" : "") + (i % 2 ? "pt_BR" : "de");
    }
    list += ")";
    const auto got = languageEnvironment(list, {}, {}, {}, installedHere);
    EXPECT_EQ(got.set.at("LANGUAGE"), expected);
}

TEST(Languages, CodesTheGettextWay) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"de", "de"},         {"DE", "de"},           {"pt-BR", "pt_BR"}, {"pt_br", "pt_BR"},
        {"es-419", "es_419"}, {"zh-Hant-TW", "zh_TW"}, {"fil", "fil"},    {"de-DE-1996", "de_DE"},
        {"", std::nullopt},   {"d", std::nullopt},    {"deut", std::nullopt}, {"de-", std::nullopt},
        {"de--DE", std::nullopt}, {"de.UTF-8", std::nullopt}, {"d\xC3\xA9", std::nullopt},
    };
    for (const auto& [code, expected] : cases) EXPECT_EQ(gettextLanguage(code), expected) << code;
}

TEST(Languages, InstalledLocalesAreAskedOfTheSystem) {
    EXPECT_TRUE(localeInstalled("C.UTF-8"));
    EXPECT_FALSE(localeInstalled("xx_YY.UTF-8"));
}

// The locale messages are shown in, as the C library chooses it for LC_MESSAGES.
TEST(Languages, TheMessagesLocaleIsLcAllElseLcMessagesElseLang) {
    struct Case {
        std::optional<std::string> all, messages, lang;
        std::string locale;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "de_DE.UTF-8", "de_DE.UTF-8"},
        {std::nullopt, "sr_RS@latin", "de_DE.UTF-8", "sr_RS@latin"},
        {"fr_FR", "sr_RS@latin", "de_DE.UTF-8", "fr_FR"},
        {"", "", "pt_BR", "pt_BR"},
        {std::nullopt, std::nullopt, std::nullopt, ""},
        {"C.UTF-8", "de_DE", "de_DE", ""},
        {std::nullopt, "POSIX", "de_DE", ""},
        {std::nullopt, std::nullopt, "C", ""},
    };
    testing::ScopedEnvironment environment;
    for (const auto& c : cases) {
        environment.set("LC_ALL", c.all);
        environment.set("LC_MESSAGES", c.messages);
        environment.set("LANG", c.lang);
        EXPECT_EQ(messagesLocale(), c.locale) << c.all.value_or("-") << " " << c.messages.value_or("-") << " "
                                              << c.lang.value_or("-");
    }
}

TEST(LaunchCommand, LanguagesReachTheProgramAsLanguageAndLang) {
    const auto command =
        linuxLaunchCommand("/p", {"-ApplePersistenceIgnoreState", "YES", "-AppleLanguages", "(de)"}, {},
                           {"PATH=/bin", "LANG=C", "LC_ALL=C", "LC_MESSAGES=de_DE.UTF-8"});
    const auto& env = command.environment;
    auto has = [&](const std::string& entry) { return std::find(env.begin(), env.end(), entry) != env.end(); };
    EXPECT_TRUE(has("LANGUAGE=de"));
    EXPECT_TRUE(has(localeInstalled("de_DE.UTF-8") ? "LANG=de_DE.UTF-8" : "LANG=C.UTF-8"));
    EXPECT_FALSE(has("LANG=C"));
    EXPECT_FALSE(has("LC_ALL=C")) << "it would make programs ignore LANGUAGE";
    EXPECT_TRUE(has("LC_MESSAGES=de_DE.UTF-8"));
    EXPECT_TRUE(has("FREMO_ARGUMENT_DOMAIN=ApplePersistenceIgnoreState=YES\nAppleLanguages=(de)\n"));
    EXPECT_EQ(command.argv, std::vector<std::string>{"/p"});

    // Without the pairs, nothing about languages changes.
    const auto plain = linuxLaunchCommand("/p", {"-ApplePersistenceIgnoreState", "YES"}, {}, {"LANG=C", "LC_ALL=C"});
    EXPECT_NE(std::find(plain.environment.begin(), plain.environment.end(), "LC_ALL=C"), plain.environment.end());
    EXPECT_NE(std::find(plain.environment.begin(), plain.environment.end(), "LANG=C"), plain.environment.end());
}

}  // namespace
}  // namespace fremo::plat
