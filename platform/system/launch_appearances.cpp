#include "platform/system/launch_appearances.hpp"

#include <map>
#include <mutex>

namespace fremo::plat {

namespace {

std::mutex appearancesMutex;

std::map<int, LaunchAppearance>& appearances() {
    static std::map<int, LaunchAppearance> table;
    return table;
}

}  // namespace

void LaunchAppearances::record(int leader, const LaunchAppearance& appearance) {
    std::lock_guard<std::mutex> guard(appearancesMutex);
    appearances()[leader] = appearance;
}

void LaunchAppearances::forget(int leader) {
    std::lock_guard<std::mutex> guard(appearancesMutex);
    appearances().erase(leader);
}

std::optional<LaunchAppearance> LaunchAppearances::of(int leader) {
    std::lock_guard<std::mutex> guard(appearancesMutex);
    auto found = appearances().find(leader);
    if (found == appearances().end()) return std::nullopt;
    return found->second;
}

}  // namespace fremo::plat
