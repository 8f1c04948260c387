// The live appearance of the whole desktop: read from the global preferences, switched by the dark-mode tool. A
// switch also changes the desktop's own light-or-dark settings (GNOME's colour scheme, KDE's, the XSETTINGS theme
// name: see platform/system/desktop_look.hpp), whose values from before the first switch are journalled with the
// setting and put back with it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/runner/ports/ports.hpp"
#include "platform/system/desktop_look.hpp"
#include "platform/system/plist.hpp"
#include "platform/system/preferences.hpp"
#include "platform/system/processes.hpp"

namespace fremo {

class LiveSystemAppearance final : public SystemAppearance {
public:
    using DesktopSettings = std::vector<std::shared_ptr<plat::DesktopLookSetting>>;
    // Setting name -> value.
    using DesktopValues = std::map<std::string, std::string>;

    // The live global preferences, process runner, dark-mode tool and this desktop's own settings.
    LiveSystemAppearance();
    // `desktop`: the desktop's settings that a switch changes; `others`: settings of other desktops, which only put
    // back what the journal holds for them (a run that died on another desktop).
    LiveSystemAppearance(std::shared_ptr<plat::Preferences> preferences, std::shared_ptr<plat::ProcessRunner> runner,
                         std::string tool, DesktopSettings desktop = {}, DesktopSettings others = {});

    Appearance current() override;
    SystemAppearanceSetting setting() override;
    // Before the first switch, the setting to put back is entered in the appearance-restore journal with the
    // values the desktop's own settings have, so that a run that dies with the desktop switched is put right by the
    // next one. Then the dark-mode tool switches, and each of the desktop's settings is switched; the first of them
    // that cannot be switched fails the switch (after the others were tried).
    void set(Appearance appearance) override;
    // Puts the setting back, and the desktop's own settings to their journalled values; when that worked, removes
    // the journal's entry.
    void restore(const SystemAppearanceSetting& setting) override;
    // Each desktop setting a switch changed, with its new value, and each one a restore put back, with its value.
    std::vector<std::string> takeNotices() override;

    // Puts back the desktop setting the journal still holds (an earlier run died before restoring it). Called
    // where the run ports are built, after the launcher. Nothing fails: an entry that cannot be put back now
    // stays for the next time. True when a setting was put back.
    bool replayPendingRestore();

    // The journal's form of a setting with the desktop's values, the setting read back from it (none when it is
    // not one), and the desktop's values read back from it.
    static plat::PlistValue journalValue(const SystemAppearanceSetting& setting, const DesktopValues& desktop = {});
    static std::optional<SystemAppearanceSetting> journalSetting(const plat::PlistValue& value);
    static DesktopValues journalDesktopValues(const plat::PlistValue& value);

    // Every kind of desktop setting, split into this desktop's (GNOME's colour scheme on GNOME-like desktops, KDE's
    // on KDE Plasma, the XSETTINGS theme name elsewhere) and the others.
    static std::pair<DesktopSettings, DesktopSettings> liveDesktopSettings();

    // Runs the tool with "-e" and the script; a non-zero status fails with FremoRunError carrying its standard
    // error (decoded leniently, trimmed); a tool that cannot be started fails with the system's error.
    void setDarkMode(bool dark);

    static std::string script(bool dark);
    // The dark-mode tool: fremo-osascript as plat::helperProgram finds it.
    static std::string defaultTool();

private:
    void putBack(const SystemAppearanceSetting& setting);
    // Puts the desktop's settings back to the values; throws after trying all of them when one failed.
    void putBackDesktop(const DesktopValues& values);
    // The desktop values of the journal's entry, if it has one.
    static std::optional<DesktopValues> journalledDesktopValues();
    void removeJournalEntry();

    std::shared_ptr<plat::Preferences> preferences_;
    std::shared_ptr<plat::ProcessRunner> runner_;
    std::string tool_;
    DesktopSettings desktop_;
    DesktopSettings others_;
    std::vector<std::string> notices_;
};

}  // namespace fremo
