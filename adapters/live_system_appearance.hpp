// The live appearance of the whole desktop: read from the global preferences, switched by the dark-mode tool.
#pragma once

#include <memory>
#include <string>

#include "core/runner/ports/ports.hpp"
#include "platform/system/preferences.hpp"
#include "platform/system/processes.hpp"

namespace fremo {

class LiveSystemAppearance final : public SystemAppearance {
public:
    // The live global preferences, process runner and dark-mode tool.
    LiveSystemAppearance();
    LiveSystemAppearance(std::shared_ptr<plat::Preferences> preferences, std::shared_ptr<plat::ProcessRunner> runner,
                         std::string tool);

    Appearance current() override;
    SystemAppearanceSetting setting() override;
    void set(Appearance appearance) override;
    void restore(const SystemAppearanceSetting& setting) override;

    // Runs the tool with "-e" and the script; a non-zero status fails with FremoRunError carrying its standard
    // error (decoded leniently, trimmed); a tool that cannot be started fails with the system's error.
    void setDarkMode(bool dark);

    static std::string script(bool dark);
    // The dark-mode tool: fremo-osascript beside the running program, else the one built with this program.
    static std::string defaultTool();

private:
    std::shared_ptr<plat::Preferences> preferences_;
    std::shared_ptr<plat::ProcessRunner> runner_;
    std::string tool_;
};

}  // namespace fremo
