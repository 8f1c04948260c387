#include "FremoApp/model/services/live_leftovers.hpp"

#include <unistd.h>

#include "adapters/run_leftovers.hpp"
#include "platform/system/files.hpp"
#include "platform/system/process_table.hpp"

namespace fremo::app {

bool LiveLeftovers::anotherFremoRunning() {
    const int self = static_cast<int>(::getpid());
    const auto me = plat::processInfo(self);
    if (!me) return false;
    const std::string journal = plat::stateHomeFolder();
    for (const auto& process : plat::allProcesses()) {
        if (process.pid == self || process.uid != me->uid || process.name != me->name || process.ended()) continue;
        // Only a Fremo that keeps its journal where this one does (the same state folder) can be in the middle of
        // a run whose settings the journal holds.
        if (plat::stateHomeFolderOf(process.pid).value_or(journal) == journal) return true;
    }
    return false;
}

Leftovers::PutRight LiveLeftovers::putBackAppearance() {
    PutRight done;
    // Cheap when there is nothing to put back, which is almost always.
    if (!RunLeftovers::journalPending() || anotherFremoRunning()) return done;
    const RunLeftovers::PutBack putBack = RunLeftovers::putBackJournal();
    for (const auto& domain : putBack.preferenceDomains) done.preferenceDomains.append(QString::fromStdString(domain));
    done.desktopAppearance = putBack.desktopAppearance;
    return done;
}

Leftovers::PutRight LiveLeftovers::endLaunches() {
    PutRight done;
    const RunLeftovers::CleanUp cleanUp = RunLeftovers::cleanUpAfterGoneFremos();
    for (const auto& program : cleanUp.ended) done.programs.append({QString::fromStdString(program.name), program.pid});
    for (const auto& folder : cleanUp.removedFolders) done.folders.append(QString::fromStdString(folder));
    return done;
}

}  // namespace fremo::app
