// What Fremo has out in the world while a run or pick session lasts: the process group of every launch it started,
// and every launch's temporary folder. Each is recorded in "running-launches.plist" beside the appearance-restore
// journal (in Fremo's state folder, plat::fremoStateFolder) together with the Fremo process it belongs to, and
// removed again when the launch is ended or the folder removed. A Fremo that dies (killed, its display gone) leaves its
// entries behind, and a later start of Fremo ends and removes what they name.
//
// Only what is provably a dead Fremo's is touched: a launch is ended only while the process that leads its group
// is the very one that was launched (the same number, the same start time, this user), which also proves that
// the rest of the group is the launch's; a folder only when it is a launch's temporary folder ("fremo-" and a
// UUID, a real folder of this user's). Entries of a Fremo that still runs are left to it. Like the journal, the
// record never reports an error: an unreadable file reads as empty.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/system/process_table.hpp"

namespace fremo {

class RunLeftovers {
public:
    RunLeftovers() = delete;

    static std::string file();

    // Records a launch: only a child of this process that leads a process group of its own.
    static void recordLaunch(int pid);
    static void forgetLaunch(int pid);
    static void recordFolder(const std::string& path);
    static void forgetFolder(const std::string& path);

    struct EndedProgram {
        std::string name;  // the program's short command name
        int pid = 0;
    };
    struct CleanUp {
        std::vector<EndedProgram> ended;
        std::vector<std::string> removedFolders;
    };
    // Ends the launches and removes the temporary folders whose Fremo has gone, and forgets them. A program is
    // asked to end (SIGTERM) and, when it is still there after `grace`, killed; so this blocks up to `grace` and
    // a second more.
    static CleanUp cleanUpAfterGoneFremos(std::chrono::milliseconds grace = std::chrono::seconds(5));

    struct PutBack {
        std::vector<std::string> preferenceDomains;  // the launched applications' appearance preferences
        bool desktopAppearance = false;
    };
    // Puts back what the appearance-restore journal holds, as the launcher and the desktop's appearance do when a
    // run's ports are made.
    static PutBack putBackJournal();
    // Whether the journal holds anything (its file exists only then).
    static bool journalPending();

    // For tests: record as this process instead of the real one.
    static void recordAsForTesting(const plat::ProcessIdentity& owner);
};

}  // namespace fremo
