// Fremo's own folders among the user's:
//   $XDG_CONFIG_HOME/fremo   what the user sets: the preferences (preferences/) and the Do Not Disturb shortcuts
//                            (Shortcuts/);
//   $XDG_STATE_HOME/fremo    what a run leaves to put right should Fremo die during it: the appearance-restore
//                            journal and the record of the launches that run.
// (The sample project, which is the user's data, stays in the data folder the application names.)
//
// Earlier versions kept the shortcuts in $XDG_CONFIG_HOME/Fremo and the run state in $XDG_DATA_HOME/Fremo. The first
// time a process asks for one of the folders (and again whenever the variables name other folders), what is still in
// the old place is moved over: a file or folder the new place lacks is moved; folders in both are merged the same way;
// the two run-state files, when both places have one, are merged into the new one (its entries first). Whatever
// cannot be moved or merged stays where it is: nothing is lost.
#pragma once

#include <string>

namespace fremo::plat {

std::string fremoConfigFolder();
std::string fremoStateFolder();

// The run-state files that moved from the data folder to the state folder.
inline constexpr const char* journalFileName = "pending-appearance-restores.plist";
inline constexpr const char* runningLaunchesFileName = "running-launches.plist";

// What the two above do once per place: moves what the old folders of these user folders still hold.
void adoptOlderFolders(const std::string& configHome, const std::string& dataHome, const std::string& stateHome);

}  // namespace fremo::plat
