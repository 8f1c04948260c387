// The colour scheme of KDE programs for one launch. A KDE Frameworks program takes its colours from its colour
// scheme (the [Colors:*] groups of kdeglobals, or a scheme chosen in the program itself, [UiSettings] ColorScheme of
// its own settings file), not from the Qt style, so a dark Qt style leaves its views light. KDE's settings are
// layered: the files of that name in the folders of XDG_CONFIG_DIRS come first and the user's own last, and an entry
// or group marked immutable ("[$i]") in an earlier file cannot be changed by a later one (KDE's kiosk). So a launch
// gets a folder put in front of XDG_CONFIG_DIRS whose kdeglobals holds Breeze Light or Breeze Dark with every colour
// group, the scheme's name and the program's own scheme choice marked immutable. The program still finds all its
// other settings where they are, writes them where it always does, and the user's files are never touched, so
// nothing needs putting back, whatever happens to the run.
//
// The folders (kde-light and kde-dark in "fremo" of the runtime folder, else of the cache folder) depend only on
// the pass, and are written afresh at each launch.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace fremo::plat {

// The kdeglobals of a light or dark launch, from the text of the scheme's file (BreezeLight.colors,
// BreezeDark.colors) where the system has one, else from the Breeze colours this program carries.
std::string kdeGlobalsForLaunch(bool dark, const std::optional<std::string>& schemeFile);

// The installed file of the Breeze scheme of the pass ("color-schemes/BreezeDark.colors" in the data folders);
// none when the system has none.
std::optional<std::string> installedBreezeScheme(bool dark);

// Writes the pass's folder inside `base` (default: "fremo" in $XDG_RUNTIME_DIR, else in the cache folder) and
// returns it; none when it cannot be written, with the reason in `problem`.
std::optional<std::string> prepareKdeColourScheme(bool dark, std::string& problem, std::string base = {});

// XDG_CONFIG_DIRS for the launch: the folder in front of the inherited folders (the standard's /etc/xdg when the
// environment names none).
std::string kdeConfigFolders(const std::string& folder, const std::vector<std::string>& inherited);

// The run log's line when the folder could not be written.
std::string kdeColourSchemeNotice(const std::string& problem);

}  // namespace fremo::plat
