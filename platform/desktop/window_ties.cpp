#include "platform/desktop/window_ties.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace fremo::plat::x11 {

std::optional<double> unitRatio(const std::array<int, 4>& r, const ClientWindow& c) {
    if (r[2] <= 0 || r[3] <= 0 || c.width <= 0 || c.height <= 0) return std::nullopt;
    const double ratio = static_cast<double>(c.width) / r[2];
    const double snapped = std::round(ratio * 4) / 4;
    if (snapped < 0.25 || snapped > 8 || std::abs(ratio - snapped) > 0.02) return std::nullopt;
    if (std::abs(r[3] * snapped - c.height) > std::max(2.0, snapped)) return std::nullopt;
    return snapped;
}

WindowTies tieWindows(const std::vector<AccessibleWindow>& accessible, const std::vector<ClientWindow>& clients) {
    WindowTies ties;
    ties.clientOf.assign(accessible.size(), std::nullopt);
    std::vector<bool> taken(clients.size(), false);
    auto namesAgree = [](const AccessibleWindow& a, const ClientWindow& c) {
        return !c.name || c.name->empty() || a.name.empty() || *c.name == a.name;
    };
    auto pass = [&](const std::function<bool(const AccessibleWindow&, const ClientWindow&)>& same) {
        for (std::size_t i = 0; i < accessible.size(); ++i) {
            if (ties.clientOf[i]) continue;
            for (std::size_t k = 0; k < clients.size(); ++k) {
                if (taken[k] || !same(accessible[i], clients[k])) continue;
                ties.clientOf[i] = k;
                taken[k] = true;
                break;
            }
        }
    };
    pass([&](const AccessibleWindow& a, const ClientWindow& c) {
        if (!a.extents) return false;
        const auto& r = *a.extents;
        return r[0] == c.x && r[1] == c.y && r[2] == c.width && r[3] == c.height && namesAgree(a, c);
    });
    pass([&](const AccessibleWindow& a, const ClientWindow& c) {
        if (!a.extents) return false;
        const auto& r = *a.extents;
        const auto k = unitRatio(r, c);
        return k && std::abs(r[0] * *k - c.x) <= *k && std::abs(r[1] * *k - c.y) <= *k && namesAgree(a, c);
    });
    pass([](const AccessibleWindow& a, const ClientWindow& c) { return c.name && *c.name == a.name; });
    std::size_t untiedShowing = 0;
    for (std::size_t i = 0; i < accessible.size(); ++i) untiedShowing += accessible[i].showing && !ties.clientOf[i];
    if (untiedShowing == 1 && std::count(taken.begin(), taken.end(), false) == 1) {
        pass([](const AccessibleWindow& a, const ClientWindow&) { return a.showing; });
    }
    for (std::size_t i = 0; i < accessible.size(); ++i) {
        if (!ties.clientOf[i] || !accessible[i].extents) continue;
        if (auto k = unitRatio(*accessible[i].extents, clients[*ties.clientOf[i]])) ties.pixelsPerUnit = k;
    }
    return ties;
}

}  // namespace fremo::plat::x11
