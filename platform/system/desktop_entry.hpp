// Desktop entries: the files (*.desktop) through which the desktop's menus start installed programs. Read as the
// freedesktop Desktop Entry format has them: the keys of the group "[Desktop Entry]", string values with their
// escapes (\s, \n, \t, \r, \\) undone, localised values (Name[de]) chosen for the user's language, and the Exec
// command line split into the program and its arguments, quoting undone and field codes (%f, %U, %i, ...) removed, as
// a launch without files to open has it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fremo::plat {

struct DesktopEntry {
    std::map<std::string, std::string> keys;  // the group's keys with their raw values; the first of a key counts
    // A key's value with the string escapes undone; none when the key is absent.
    std::optional<std::string> string(const std::string& key) const;
    // A localised key's value for a locale written as LC_MESSAGES is (lang_COUNTRY.ENCODING@MODIFIER, all but the
    // language optional): the first of Key[lang_COUNTRY@MODIFIER], Key[lang_COUNTRY], Key[lang@MODIFIER] and
    // Key[lang] that the entry has, else Key itself; the encoding plays no part. None when the key is absent.
    std::optional<std::string> localeString(const std::string& key, const std::string& locale) const;
    // Whether a boolean key holds "true".
    bool isTrue(const std::string& key) const;
};

// Parses the text of a desktop entry file; none when it has no "[Desktop Entry]" group.
std::optional<DesktopEntry> parseDesktopEntry(const std::string& text);

// An Exec value (its string escapes undone, as `string` gives it) split into words (quoting undone, field codes
// removed; a word that held only field codes is gone). `problem` is set, and the list is meaningless, when the value
// has an unclosed quote or a field code this format does not know (such a command line must not be run).
std::vector<std::string> execWords(const std::string& exec, std::string& problem);

}  // namespace fremo::plat
