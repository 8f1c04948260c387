#include "adapters/live_window_locator.hpp"

namespace fremo {

LiveWindowLocator::LiveWindowLocator() : LiveWindowLocator(plat::DesktopServices::live().windowList) {}

LiveWindowLocator::LiveWindowLocator(std::shared_ptr<plat::WindowList> windowList)
    : windowList_(std::move(windowList)) {}

std::optional<WindowInfo> LiveWindowLocator::window(std::int32_t pid, const std::optional<std::string>& title) {
    if (!windowList_) return std::nullopt;
    auto list = windowList_->copyWindowInfo(plat::windowListOnScreenOnly | plat::windowListExcludeDesktopElements);
    if (!list) return std::nullopt;

    std::vector<const plat::WindowEntry*> kept;
    for (const plat::WindowEntry& entry : *list) {
        if (!entry.ownerPid || !entry.layer) continue;
        if (*entry.ownerPid == pid && *entry.layer == 0) kept.push_back(&entry);
    }

    const plat::WindowEntry* chosen = nullptr;
    if (title) {
        for (const plat::WindowEntry* entry : kept) {
            if (entry->name && *entry->name == *title) {
                chosen = entry;
                break;
            }
        }
        // Qt on Linux shows a window titled T as "T — Application" (its own format for every window but the one
        // already named after the application): the title the program gave the window finds it too, when no
        // window is titled exactly so.
        const std::string decorated = *title + " \u2014 ";
        for (const plat::WindowEntry* entry : kept) {
            if (chosen) break;
            if (entry->name && entry->name->size() > decorated.size() && entry->name->rfind(decorated, 0) == 0) {
                chosen = entry;
            }
        }
    } else {
        double bestArea = -1;
        for (const plat::WindowEntry* entry : kept) {
            plat::Rect bounds = entry->bounds.value_or(plat::Rect{});
            double area = bounds.width * bounds.height;
            if (!chosen || area > bestArea) {
                chosen = entry;
                bestArea = area;
            }
        }
    }
    if (!chosen || !chosen->number) return std::nullopt;
    plat::Rect bounds = chosen->bounds.value_or(plat::Rect{});
    return WindowInfo{*chosen->number, Frame{{bounds.x, bounds.y}, {bounds.width, bounds.height}}};
}

}  // namespace fremo
