// The live appearance of the whole desktop: read from the global preferences, switched by the dark-mode tool.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/runner/ports/ports.hpp"
#include "platform/system/plist.hpp"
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
    // Before the first switch, the setting to put back is entered in the appearance-restore journal, so that a
    // run that dies with the desktop switched is put right by the next one.
    void set(Appearance appearance) override;
    // Puts the setting back and, when that worked, removes the journal's entry.
    void restore(const SystemAppearanceSetting& setting) override;

    // Puts back the desktop setting the journal still holds (an earlier run died before restoring it). Called
    // where the run ports are built, after the launcher. Nothing fails: an entry that cannot be put back now
    // stays for the next time.
    void replayPendingRestore();

    // The journal's form of a setting, and the setting read back from it (none when it is not one).
    static plat::PlistValue journalValue(const SystemAppearanceSetting& setting);
    static std::optional<SystemAppearanceSetting> journalSetting(const plat::PlistValue& value);

    // Runs the tool with "-e" and the script; a non-zero status fails with FremoRunError carrying its standard
    // error (decoded leniently, trimmed); a tool that cannot be started fails with the system's error.
    void setDarkMode(bool dark);

    static std::string script(bool dark);
    // The dark-mode tool: fremo-osascript beside the running program, else the one built with this program.
    static std::string defaultTool();

private:
    void putBack(const SystemAppearanceSetting& setting);

    std::shared_ptr<plat::Preferences> preferences_;
    std::shared_ptr<plat::ProcessRunner> runner_;
    std::string tool_;
};

}  // namespace fremo
