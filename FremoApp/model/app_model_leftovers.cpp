// Putting right, at start-up, what runs of a Fremo that ended without finishing them left behind, and saying so in
// the run log.
#include "FremoApp/model/app_model.hpp"

#include "FremoApp/model/app_copy.hpp"

namespace fremo::app {

void AppModel::cleanUpAfterEarlierRuns() {
    if (!services_.leftovers) return;
    // The journal at once, before any run of this start can journal anything of its own.
    noteLeftovers(services_.leftovers->putBackAppearance());
    auto leftovers = services_.leftovers;
    auto queue = mainQueue_.queue();
    services_.executor->run([this, leftovers, queue] {
        Leftovers::PutRight done = leftovers->endLaunches();
        queue->post([this, done = std::move(done)] { noteLeftovers(done); });
    });
}

void AppModel::noteLeftovers(const Leftovers::PutRight& done) {
    QStringList lines;
    for (const QString& domain : done.preferenceDomains)
        lines << AppCopy::format(QStringLiteral("model.leftovers.preferencePutBack"), {domain});
    if (done.desktopAppearance) lines << AppCopy::text("model.leftovers.desktopPutBack");
    for (const auto& [name, pid] : done.programs)
        lines << AppCopy::format(QStringLiteral("model.leftovers.programEnded"), {name, pid});
    for (const QString& folder : done.folders)
        lines << AppCopy::format(QStringLiteral("model.leftovers.folderRemoved"), {folder});
    for (const QString& line : lines) {
        const QString stamped = stampedLogLine(line);
        // Shown with the open script's log; otherwise kept for the first script opened (a run's own log stays its).
        if (!fileURL_.isEmpty() && !isRunning_)
            appendRunLog(stamped);
        else
            leftoverNotes_.append(stamped);
    }
}

}  // namespace fremo::app
