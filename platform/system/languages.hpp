// Languages and regions for Linux programs. An application is asked for its languages with the argument-domain
// pairs "-AppleLanguages" (a property-list array such as "(de, fr)") and "-AppleLocale" ("de_DE"); Linux programs
// follow the variables gettext and the C library read instead: LANGUAGE (languages in order, joined with ":"),
// LANG (the locale), and LC_ALL or LC_MESSAGES, which override LANG and, when "C", make gettext ignore LANGUAGE.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fremo::plat {

// The items of a property-list array in its text form: "(de)", "(de, fr)", "(\"pt-BR\", en)"; items quoted or not,
// white space around them and one trailing comma allowed. None when the text is not such an array or has no item.
std::optional<std::vector<std::string>> parsePlistTextArray(const std::string& text);

// A language code as gettext writes it: "de" stays, "pt-BR" and "pt_BR" become "pt_BR", a script is left out
// ("zh-Hans-CN" becomes "zh_CN"). None when the code is no language code.
std::optional<std::string> gettextLanguage(const std::string& code);

// The locale this process shows messages in, as the C library picks it for LC_MESSAGES: LC_ALL, else LC_MESSAGES,
// else LANG, the first one set and not empty ("de_DE.UTF-8", "sr_RS@latin"). Empty when none is set and for the C
// locale ("C", "C.UTF-8", "POSIX"), which has no language.
std::string messagesLocale();

// Whether the C library has that locale ("de_DE.UTF-8").
bool localeInstalled(const std::string& name);

// The installed UTF-8 locale for a gettext language ("pt_BR" gives "pt_BR.UTF-8", "de" gives "de_DE.UTF-8" when
// installed: a language without a region is tried with its usual one); none when none is installed.
std::optional<std::string> installedLocaleFor(const std::string& gettextCode,
                                              const std::function<bool(const std::string&)>& installed);

// What a launch sets and drops for the languages asked for.
struct LanguageEnvironment {
    std::map<std::string, std::string> set;  // LANGUAGE, LANG
    std::set<std::string> dropped;           // inherited LC_ALL, LC_MESSAGES
};

// The variables for the values of "-AppleLanguages" and "-AppleLocale" (none when not given). A variable the
// script's environment sets is left to it. LANGUAGE lists the languages; LANG becomes the locale's installed UTF-8
// form, else the first language's; with languages, a LANG that would be unset, "C" or "POSIX" becomes "C.UTF-8" and
// an inherited LC_ALL or LC_MESSAGES of "C" or "POSIX" is dropped, so that programs honour LANGUAGE. Values that do
// not read as an array or a locale change nothing. `inherited` holds "NAME=value" entries.
LanguageEnvironment languageEnvironment(const std::optional<std::string>& languages,
                                        const std::optional<std::string>& locale,
                                        const std::map<std::string, std::string>& scriptEnvironment,
                                        const std::vector<std::string>& inherited,
                                        const std::function<bool(const std::string&)>& installed = localeInstalled);

}  // namespace fremo::plat
