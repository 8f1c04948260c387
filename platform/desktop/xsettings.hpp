// XSETTINGS: the settings an X desktop's settings manager publishes for its programs. The manager owns the
// selection _XSETTINGS_S<screen> and keeps every setting in the property _XSETTINGS_SETTINGS of the selection's
// window; GTK programs take their theme from its Net/ThemeName and follow changes to the property at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/desktop_look.hpp"

namespace fremo::plat {

// The settings property's contents. Settings other than the ones changed keep their bytes.
class XSettingsBlock {
public:
    // None when the bytes are not a well-formed settings block.
    static std::optional<XSettingsBlock> parse(const std::string& bytes);
    std::string serialize() const;

    std::uint32_t serial() const { return serial_; }
    // A string setting's value; none when it is not set or not a string.
    std::optional<std::string> string(const std::string& name) const;
    // Sets a string setting (added when it is missing), or removes it with none, and advances the serial.
    void setString(const std::string& name, const std::optional<std::string>& value);

private:
    struct Setting {
        std::uint8_t type = 0;  // 0 integer, 1 string, 2 colour
        std::string name;
        std::uint32_t lastChange = 0;
        std::string value;  // the value's bytes as stored (a string's length, text and padding)
    };
    bool msbFirst_ = false;
    std::uint32_t serial_ = 0;
    std::vector<Setting> settings_;
};

// The XSETTINGS theme name (Net/ThemeName): Adwaita-dark or Adwaita. Present where a settings manager runs on the
// display; its value "" stands for "not set". Written into the manager's property, where it holds until the manager
// publishes its settings again.
class XSettingsThemeName final : public DesktopLookSetting {
public:
    std::string name() const override { return "XSETTINGS Net/ThemeName"; }
    std::optional<std::string> read() override;
    void write(bool dark) override;
    // A manager that has gone (the display it ran on has ended) needs nothing put back.
    void restore(const std::string& value) override;

private:
    void set(const std::optional<std::string>& value, bool managerRequired);
};

}  // namespace fremo::plat
