#include "tests/journeys/folder_hold.hpp"

#include <filesystem>
#include <stdexcept>

#include "tests/journeys/holds/held_call.hpp"

namespace fremo::journeys {

FolderHold::FolderHold(std::string folder, At at) : folder_(std::move(folder)), at_(at) {
    if (!std::filesystem::is_directory(folder_)) throw std::runtime_error("no folder to hold at " + folder_);
}

std::map<std::string, std::string> FolderHold::environment() const {
    auto environment = point_.environment("FREMO_HOLD_FOLDER_SOCKET");
    environment["FREMO_HOLD_FOLDER"] = folder_;
    if (at_ == At::end) environment["FREMO_HOLD_FOLDER_AT"] = "end";
    return environment;
}

std::optional<HeldCall> FolderHold::waitUntilHeld(std::chrono::milliseconds limit) { return point_.next(limit); }

bool FolderHold::onMainThread(const HeldCall& listing) {
    const std::string mark = holds::onMainThread;
    return listing.what.size() >= mark.size() &&
           listing.what.compare(listing.what.size() - mark.size(), mark.size(), mark) == 0;
}

bool FolderHold::letGo() { return point_.letGo(); }

bool FolderHold::release() { return point_.release(); }

}  // namespace fremo::journeys
