#include "platform/system/languages.hpp"

#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/system/plist.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The characters a property list's text form allows in an unquoted string.
bool isUnquoted(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || std::strchr("_$+/:.-", c) != nullptr;
}

bool allOf(const std::string& text, bool (*test)(char)) {
    for (char c : text)
        if (!test(c)) return false;
    return true;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The region a language is most often installed with, where it is not the language's own code in capitals.
const std::map<std::string, std::string>& usualRegions() {
    static const std::map<std::string, std::string> table{
        {"ar", "EG"}, {"be", "BY"}, {"bn", "BD"}, {"ca", "ES"}, {"cs", "CZ"}, {"cy", "GB"}, {"da", "DK"},
        {"el", "GR"}, {"en", "US"}, {"et", "EE"}, {"eu", "ES"}, {"fa", "IR"}, {"ga", "IE"}, {"gl", "ES"},
        {"he", "IL"}, {"hi", "IN"}, {"hy", "AM"}, {"ja", "JP"}, {"ka", "GE"}, {"kk", "KZ"}, {"ko", "KR"},
        {"ms", "MY"}, {"nb", "NO"}, {"nn", "NO"}, {"sl", "SI"}, {"sq", "AL"}, {"sr", "RS"}, {"sv", "SE"},
        {"ta", "IN"}, {"uk", "UA"}, {"vi", "VN"}, {"zh", "CN"},
    };
    return table;
}

bool isCLocale(const std::optional<std::string>& value) { return value && (*value == "C" || *value == "POSIX"); }

}  // namespace

std::optional<std::vector<std::string>> parsePlistTextArray(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isPlistSpace(text[first])) ++first;
    while (last > first && isPlistSpace(text[last - 1])) --last;
    if (last - first < 2 || text[first] != '(' || text[last - 1] != ')') return std::nullopt;
    const std::size_t end = last - 1;
    std::size_t pos = first + 1;
    std::vector<std::string> items;
    auto skipSpace = [&] {
        while (pos < end && isPlistSpace(text[pos])) ++pos;
    };
    while (true) {
        skipSpace();
        if (pos == end) break;  // an empty array, or a trailing comma
        std::string item;
        if (text[pos] == '"') {
            ++pos;
            bool closed = false;
            while (pos < end) {
                char c = text[pos++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && pos < end) c = text[pos++];
                item += c;
            }
            if (!closed) return std::nullopt;
        } else {
            while (pos < end && isUnquoted(text[pos])) item += text[pos++];
            if (item.empty()) return std::nullopt;
        }
        items.push_back(std::move(item));
        skipSpace();
        if (pos == end) break;
        if (text[pos] != ',') return std::nullopt;
        ++pos;
    }
    if (items.empty()) return std::nullopt;
    return items;
}

std::optional<std::string> gettextLanguage(const std::string& code) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t sep = code.find_first_of("-_", start);
        parts.push_back(code.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
        if (sep == std::string::npos) break;
        start = sep + 1;
    }
    const std::string& language = parts.front();
    if (language.size() < 2 || language.size() > 3 || !allOf(language, isAsciiLetter)) return std::nullopt;
    std::optional<std::string> region;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty() || part.size() > 8) return std::nullopt;
        for (char c : part)
            if (!isAsciiLetter(c) && !isAsciiDigit(c)) return std::nullopt;
        const bool isRegion = (part.size() == 2 && allOf(part, isAsciiLetter)) ||
                              (part.size() == 3 && allOf(part, isAsciiDigit));
        if (isRegion && !region) region = upper(part);
        // A script ("Hans") or a variant has no place in a gettext code.
    }
    return lower(language) + (region ? "_" + *region : "");
}

std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        const std::string locale = value;
        const std::string base = locale.substr(0, locale.find_first_of(".@"));
        return base == "C" || base == "POSIX" ? std::string() : locale;
    }
    return {};
}

bool localeInstalled(const std::string& name) {
    locale_t locale = ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (!locale) return false;
    ::freelocale(locale);
    return true;
}

std::optional<std::string> installedLocaleFor(const std::string& gettextCode,
                                              const std::function<bool(const std::string&)>& installed) {
    std::vector<std::string> candidates;
    if (gettextCode.find('_') != std::string::npos) {
        candidates.push_back(gettextCode);
    } else {
        auto usual = usualRegions().find(gettextCode);
        if (usual != usualRegions().end()) candidates.push_back(gettextCode + "_" + usual->second);
        candidates.push_back(gettextCode + "_" + upper(gettextCode));
    }
    for (const auto& candidate : candidates)
        if (installed(candidate + ".UTF-8")) return candidate + ".UTF-8";
    return std::nullopt;
}

LanguageEnvironment languageEnvironment(const std::optional<std::string>& languages,
                                        const std::optional<std::string>& locale,
                                        const std::map<std::string, std::string>& scriptEnvironment,
                                        const std::vector<std::string>& inherited,
                                        const std::function<bool(const std::string&)>& installed) {
    std::optional<std::vector<std::string>> codes;
    if (languages) {
        if (auto items = parsePlistTextArray(*languages)) {
            codes.emplace();
            for (const auto& item : *items) {
                auto code = gettextLanguage(item);
                if (!code) {
                    codes.reset();
                    break;
                }
                codes->push_back(*code);
            }
        }
    }
    std::optional<std::string> localeCode;
    if (locale) localeCode = gettextLanguage(locale->substr(0, locale->find('@')));

    LanguageEnvironment out;
    if (!codes && !localeCode) return out;
    auto setByScript = [&](const char* name) { return scriptEnvironment.count(name) != 0; };

    if (codes && !setByScript("LANGUAGE")) {
        std::string joined;
        for (const auto& code : *codes) joined += (joined.empty() ? "" : ":") + code;
        out.set["LANGUAGE"] = joined;
    }
    if (!setByScript("LANG")) {
        std::optional<std::string> lang;
        if (localeCode) lang = installedLocaleFor(*localeCode, installed);
        if (!lang && codes) lang = installedLocaleFor(codes->front(), installed);
        if (lang) {
            out.set["LANG"] = *lang;
        } else if (codes) {
            auto current = environmentValue(inherited, "LANG");
            if (!current || current->empty() || isCLocale(current)) out.set["LANG"] = "C.UTF-8";
        }
    }
    if (codes || out.set.count("LANG")) {
        for (const char* name : {"LC_ALL", "LC_MESSAGES"})
            if (!setByScript(name) && isCLocale(environmentValue(inherited, name))) out.dropped.insert(name);
    }
    return out;
}

}  // namespace fremo::plat
