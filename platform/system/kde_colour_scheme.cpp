#include "platform/system/kde_colour_scheme.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat {

namespace {

constexpr std::size_t schemeFileLimit = 1u << 20;

const char* schemeName(bool dark) { return dark ? "BreezeDark" : "BreezeLight"; }

// Breeze's colour groups, for systems without its scheme files: each group's twelve colours in the order of
// `colourKeys`.
const char* const colourKeys[] = {"BackgroundAlternate", "BackgroundNormal", "DecorationFocus", "DecorationHover",
                                  "ForegroundActive",    "ForegroundInactive", "ForegroundLink",  "ForegroundNegative",
                                  "ForegroundNeutral",   "ForegroundNormal",  "ForegroundPositive", "ForegroundVisited"};

struct ColourGroup {
    const char* name;
    const char* colours[12];
};

const ColourGroup breezeLight[] = {
    {"Colors:Button", {"163,212,250", "252,252,252", "61,174,233", "61,174,233", "61,174,233", "112,125,138",
                       "41,128,185", "218,68,83", "246,116,0", "35,38,41", "39,174,96", "155,89,182"}},
    {"Colors:Complementary", {"27,30,32", "42,46,50", "61,174,233", "61,174,233", "61,174,233", "161,169,177",
                              "29,153,243", "218,68,83", "246,116,0", "252,252,252", "39,174,96", "155,89,182"}},
    {"Colors:Header", {"239,240,241", "222,224,226", "61,174,233", "61,174,233", "61,174,233", "112,125,138",
                       "41,128,185", "218,68,83", "246,116,0", "35,38,41", "39,174,96", "155,89,182"}},
    {"Colors:Header][Inactive", {"227,229,231", "239,240,241", "61,174,233", "61,174,233", "61,174,233",
                                 "112,125,138", "41,128,185", "218,68,83", "246,116,0", "35,38,41", "39,174,96",
                                 "155,89,182"}},
    {"Colors:Selection", {"163,212,250", "61,174,233", "61,174,233", "61,174,233", "255,255,255", "112,125,138",
                          "253,188,75", "176,55,69", "198,92,0", "255,255,255", "23,104,57", "155,89,182"}},
    {"Colors:Tooltip", {"239,240,241", "247,247,247", "61,174,233", "61,174,233", "61,174,233", "112,125,138",
                        "41,128,185", "218,68,83", "246,116,0", "35,38,41", "39,174,96", "155,89,182"}},
    {"Colors:View", {"247,247,247", "255,255,255", "61,174,233", "61,174,233", "61,174,233", "112,125,138",
                     "41,128,185", "218,68,83", "246,116,0", "35,38,41", "39,174,96", "155,89,182"}},
    {"Colors:Window", {"227,229,231", "239,240,241", "61,174,233", "61,174,233", "61,174,233", "112,125,138",
                       "41,128,185", "218,68,83", "246,116,0", "35,38,41", "39,174,96", "155,89,182"}},
};

const ColourGroup breezeDark[] = {
    {"Colors:Button", {"30,87,116", "49,54,59", "61,174,233", "61,174,233", "61,174,233", "161,169,177",
                       "29,153,243", "218,68,83", "246,116,0", "252,252,252", "39,174,96", "155,89,182"}},
    {"Colors:Complementary", {"30,87,116", "42,46,50", "61,174,233", "61,174,233", "61,174,233", "161,169,177",
                              "29,153,243", "218,68,83", "246,116,0", "252,252,252", "39,174,96", "155,89,182"}},
    {"Colors:Header", {"42,46,50", "49,54,59", "61,174,233", "61,174,233", "61,174,233", "161,169,177",
                       "29,153,243", "218,68,83", "246,116,0", "252,252,252", "39,174,96", "155,89,182"}},
    {"Colors:Header][Inactive", {"49,54,59", "42,46,50", "61,174,233", "61,174,233", "61,174,233", "161,169,177",
                                 "29,153,243", "218,68,83", "246,116,0", "252,252,252", "39,174,96",
                                 "155,89,182"}},
    {"Colors:Selection", {"30,87,116", "61,174,233", "61,174,233", "61,174,233", "252,252,252", "161,169,177",
                          "253,188,75", "176,55,69", "198,92,0", "252,252,252", "23,104,57", "155,89,182"}},
    {"Colors:Tooltip", {"42,46,50", "49,54,59", "61,174,233", "61,174,233", "61,174,233", "161,169,177",
                        "29,153,243", "218,68,83", "246,116,0", "252,252,252", "39,174,96", "155,89,182"}},
    {"Colors:View", {"35,38,41", "27,30,32", "61,174,233", "61,174,233", "61,174,233", "161,169,177", "29,153,243",
                     "218,68,83", "246,116,0", "252,252,252", "39,174,96", "155,89,182"}},
    {"Colors:Window", {"49,54,59", "42,46,50", "61,174,233", "61,174,233", "61,174,233", "161,169,177",
                       "29,153,243", "218,68,83", "246,116,0", "252,252,252", "39,174,96", "155,89,182"}},
};

std::string carriedColourGroups(bool dark) {
    std::string text;
    for (const ColourGroup& group : dark ? breezeDark : breezeLight) {
        text.append("[").append(group.name).append("][$i]\n");
        for (std::size_t i = 0; i < std::size(colourKeys); ++i)
            text.append(colourKeys[i]).append("=").append(group.colours[i]).append("\n");
        text.append("\n");
    }
    return text;
}

// The groups of a scheme file that are the scheme's alone (its colours and colour effects), each marked immutable;
// its name, window-manager colours and other settings are left out: they would hide the user's own groups of those
// names.
std::string schemeColourGroups(const std::string& scheme) {
    std::string text;
    bool kept = false;
    std::size_t start = 0;
    while (start < scheme.size()) {
        std::size_t end = scheme.find('\n', start);
        if (end == std::string::npos) end = scheme.size();
        std::string line = scheme.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            kept = line.rfind("[Colors:", 0) == 0 || line.rfind("[ColorEffects:", 0) == 0;
            if (!kept) continue;
            if (!text.empty()) text += "\n";
            text += line + (line.size() >= 4 && line.compare(line.size() - 4, 4, "[$i]") == 0 ? "" : "[$i]") + "\n";
        } else if (kept && line.find('=') != std::string::npos) {
            text += line + "\n";
        }
    }
    return text;
}

}  // namespace

std::string kdeGlobalsForLaunch(bool dark, const std::optional<std::string>& schemeFile) {
    std::string colours = schemeFile ? schemeColourGroups(*schemeFile) : std::string();
    if (colours.find("[Colors:View]") == std::string::npos) colours = carriedColourGroups(dark);
    if (!colours.ends_with("\n\n")) colours += "\n";
    const std::string name = schemeName(dark);
    return colours + "[General]\nColorScheme[$i]=" + name + "\n\n[UiSettings]\nColorScheme[$i]=" + name + "\n";
}

std::optional<std::string> installedBreezeScheme(bool dark) {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string folders = dataHomeFolder() + ":" + (dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/') continue;
        if (auto text = readFileBounded(folder + "/color-schemes/" + schemeName(dark) + ".colors", schemeFileLimit))
            return text;
    }
    return std::nullopt;
}

std::optional<std::string> prepareKdeColourScheme(bool dark, std::string& problem, std::string base) {
    if (base.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        base = (runtime && *runtime == '/' ? std::string(runtime) : cacheHomeFolder()) + "/fremo";
    }
    const std::string folder = base + (dark ? "/kde-dark" : "/kde-light");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        problem = "could not make " + folder + ": " + error.message();
        return std::nullopt;
    }
    try {
        writeFileAtomically(folder + "/kdeglobals", kdeGlobalsForLaunch(dark, installedBreezeScheme(dark)));
    } catch (const std::system_error& failure) {
        problem = "could not write " + folder + "/kdeglobals: " + errnoText(failure.code().value());
        return std::nullopt;
    }
    return folder;
}

std::string kdeConfigFolders(const std::string& folder, const std::vector<std::string>& inherited) {
    const auto folders = environmentValue(inherited, "XDG_CONFIG_DIRS");
    return folder + ":" + (folders && !folders->empty() ? *folders : "/etc/xdg");
}

std::string kdeColourSchemeNotice(const std::string& problem) {
    return "KDE programs may show the colour scheme of your own KDE settings instead of the launch's appearance (" +
           problem + ")";
}

}  // namespace fremo::plat
