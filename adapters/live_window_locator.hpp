// The live window locator: the process's window from the window server's list of on-screen windows.
#pragma once

#include <memory>

#include "core/runner/ports/ports.hpp"
#include "platform/desktop/desktop.hpp"

namespace fremo {

class LiveWindowLocator final : public WindowLocator {
public:
    LiveWindowLocator();
    explicit LiveWindowLocator(std::shared_ptr<plat::WindowList> windowList);

    // With a title: the first on-screen window of the process at the normal layer with exactly that title,
    // front to back. Without: the largest such window (the front-most among equals).
    std::optional<WindowInfo> window(std::int32_t pid, const std::optional<std::string>& title) override;

private:
    std::shared_ptr<plat::WindowList> windowList_;
};

}  // namespace fremo
