// The desktop's own light-or-dark settings: what its programs and its settings portal follow. The whole-desktop
// appearance switch changes them and puts them back:
//   - on GNOME-like desktops (GNOME, Unity, Budgie, Pantheon) org.gnome.desktop.interface color-scheme, which the
//     desktop's settings portal follows (prefer-dark, prefer-light);
//   - on KDE Plasma its colour scheme (BreezeDark, BreezeLight), applied with plasma-apply-colorscheme;
//   - elsewhere the XSETTINGS theme name (platform/desktop), which GTK programs follow.
// Which desktop this is comes from XDG_CURRENT_DESKTOP.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fremo::plat {

class DesktopLookSetting {
public:
    virtual ~DesktopLookSetting() = default;
    // The setting's name, which the appearance-restore journal keeps its value under.
    virtual std::string name() const = 0;
    // Its current value as text; none when this desktop does not have the setting (then it is left alone).
    virtual std::optional<std::string> read() = 0;
    // Switches it to dark or light. Throws std::runtime_error with the reason.
    virtual void write(bool dark) = 0;
    // Puts back a value that read() gave. Throws std::runtime_error with the reason.
    virtual void restore(const std::string& value) = 0;
};

// Whether XDG_CURRENT_DESKTOP (a colon-separated list) names one of the desktops (compared without case).
bool currentDesktopIsOneOf(const std::vector<std::string>& names);
bool currentDesktopIsGnomeLike();
bool currentDesktopIsKde();

// org.gnome.desktop.interface color-scheme, through the gsettings tool; present where the tool and the key exist.
// A value that does not stick (no settings store answers) fails with the tool's warning.
class GnomeColourScheme final : public DesktopLookSetting {
public:
    explicit GnomeColourScheme(std::string tool = {});  // default: gsettings on PATH
    std::string name() const override { return "org.gnome.desktop.interface color-scheme"; }
    std::optional<std::string> read() override;
    void write(bool dark) override;
    void restore(const std::string& value) override;

private:
    void set(const std::string& value);
    std::string tool_;
};

// KDE Plasma's colour scheme: read from the ColorScheme key of the [General] group of kdeglobals in the
// configuration folder (BreezeLight when it is not set), applied with plasma-apply-colorscheme; present where that
// tool is (a KWin session without it is no Plasma desktop and has no colour scheme to switch).
class KdeColourScheme final : public DesktopLookSetting {
public:
    explicit KdeColourScheme(std::string tool = {});  // default: plasma-apply-colorscheme on PATH
    std::string name() const override { return "kdeglobals ColorScheme"; }
    std::optional<std::string> read() override;
    void write(bool dark) override;
    void restore(const std::string& value) override;

private:
    void apply(const std::string& scheme);
    std::string tool_;
};

// The ColorScheme key of the [General] group of a kdeglobals text; none when it is not there.
std::optional<std::string> kdeColourSchemeOf(const std::string& kdeglobals);

}  // namespace fremo::plat
