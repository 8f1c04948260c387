#include "platform/system/desktop_entry.hpp"

#include <string_view>

namespace fremo::plat {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The escapes of a string value: \s, \n, \t, \r and \\; any other backslash stays as it is (the Exec key's quoting
// is undone after these).
std::string unescaped(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[i + 1]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += value[i]; continue;
        }
        ++i;
    }
    return out;
}

// The field codes a launch replaces; without files or addresses to open, and since the program needs neither its
// icon nor the entry's name or place, each of them stands for nothing here. The deprecated ones are removed anyway.
bool isFieldCode(char c) {
    for (char code : std::string_view("fFuUdDnNickvm"))
        if (c == code) return true;
    return false;
}

}  // namespace

std::optional<std::string> DesktopEntry::string(const std::string& key) const {
    auto found = keys.find(key);
    if (found == keys.end()) return std::nullopt;
    return unescaped(found->second);
}

std::optional<std::string> DesktopEntry::localeString(const std::string& key, const std::string& locale) const {
    // lang_COUNTRY.ENCODING@MODIFIER taken apart; the encoding is dropped.
    std::string_view rest = locale;
    std::string_view modifier;
    if (const auto at = rest.find('@'); at != std::string_view::npos) {
        modifier = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    rest = rest.substr(0, rest.find('.'));
    std::string_view country;
    if (const auto underscore = rest.find('_'); underscore != std::string_view::npos) {
        country = rest.substr(underscore + 1);
        rest = rest.substr(0, underscore);
    }
    const std::string_view language = rest;
    const auto joined = [](std::string_view first, char separator, std::string_view second) {
        std::string form(first);
        form += separator;
        form.append(second);
        return form;
    };
    std::vector<std::string> forms;
    if (!language.empty()) {
        const std::string withCountry = joined(language, '_', country);
        if (!country.empty() && !modifier.empty()) forms.push_back(joined(withCountry, '@', modifier));
        if (!country.empty()) forms.push_back(withCountry);
        if (!modifier.empty()) forms.push_back(joined(language, '@', modifier));
        forms.emplace_back(language);
    }
    for (const std::string& form : forms)
        if (auto value = string(joined(key, '[', form) + ']')) return value;
    return string(key);
}

bool DesktopEntry::isTrue(const std::string& key) const { return string(key) == "true"; }

std::optional<DesktopEntry> parseDesktopEntry(const std::string& text) {
    std::string_view rest = text;
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    DesktopEntry entry;
    bool inGroup = false, found = false;
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string_view content = trimmed(line);
        if (content.empty() || content.front() == '#') continue;
        if (content.front() == '[') {
            // The group "[Desktop Entry]" comes first; later groups (actions, extensions) are not the entry's.
            if (found) break;
            inGroup = content == "[Desktop Entry]";
            found = inGroup;
            continue;
        }
        const auto equals = content.find('=');
        if (!inGroup || equals == std::string_view::npos) continue;
        const std::string key(trimmed(content.substr(0, equals)));
        entry.keys.emplace(key, std::string(trimmed(content.substr(equals + 1))));
    }
    if (!found) return std::nullopt;
    return entry;
}

std::vector<std::string> execWords(const std::string& exec, std::string& problem) {
    std::vector<std::string> words;
    problem.clear();
    std::size_t i = 0;
    const std::size_t n = exec.size();
    while (i < n) {
        while (i < n && (exec[i] == ' ' || exec[i] == '\t' || exec[i] == '\n')) ++i;
        if (i == n) break;
        // The word as written, quoting undone; then its field codes.
        std::string word;
        while (i < n && exec[i] != ' ' && exec[i] != '\t' && exec[i] != '\n') {
            if (exec[i] != '"') {
                word += exec[i++];
                continue;
            }
            ++i;
            while (i < n && exec[i] != '"') {
                if (exec[i] == '\\' && i + 1 < n &&
                    std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos)
                    ++i;
                word += exec[i++];
            }
            if (i == n) {
                problem = "its Exec line has a quote that is not closed";
                return {};
            }
            ++i;
        }
        std::string expanded;
        bool removed = false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            if (word[k] != '%') {
                expanded += word[k];
                continue;
            }
            const char code = k + 1 < word.size() ? word[k + 1] : '\0';
            if (code == '%') {
                expanded += '%';
            } else if (isFieldCode(code)) {
                removed = true;
            } else {
                problem = "its Exec line has \"%" + std::string(code ? 1 : 0, code) + "\", which is no field code";
                return {};
            }
            ++k;
        }
        if (expanded.empty() && removed) continue;
        words.push_back(std::move(expanded));
    }
    return words;
}

}  // namespace fremo::plat
