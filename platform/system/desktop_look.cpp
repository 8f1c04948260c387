#include "platform/system/desktop_look.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "platform/system/files.hpp"
#include "platform/system/processes.hpp"

namespace fremo::plat {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The last line of a tool's complaint, without its program prefix ("(process:12): dconf-WARNING **: 10:00:00.000: ").
std::string complaint(const ToolOutcome& outcome) {
    std::string text = trimmed(outcome.standardError.empty() ? outcome.standardOutput : outcome.standardError);
    if (const auto line = text.rfind('\n'); line != std::string::npos) text = text.substr(line + 1);
    if (const auto stars = text.find("**: "); stars != std::string::npos) {
        text = text.substr(stars + 4);
        const auto time = text.find(": ");
        if (time != std::string::npos && time <= 16 && text.find_first_not_of("0123456789:.") == time)
            text = text.substr(time + 2);
    }
    return text;
}

ToolOutcome run(const std::string& tool, const std::vector<std::string>& arguments) {
    try {
        return runTool(tool, arguments);
    } catch (const std::system_error& error) {
        throw std::runtime_error(tool + " could not be started: " + errnoText(error.code().value()));
    }
}

}  // namespace

bool currentDesktopIsOneOf(const std::vector<std::string>& names) {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    const std::string desktops = lowered(value ? value : "");
    std::size_t start = 0;
    while (start < desktops.size()) {
        std::size_t end = desktops.find(':', start);
        if (end == std::string::npos) end = desktops.size();
        const std::string desktop = desktops.substr(start, end - start);
        for (const std::string& name : names)
            if (desktop == lowered(name)) return true;
        start = end + 1;
    }
    return false;
}

bool currentDesktopIsGnomeLike() { return currentDesktopIsOneOf({"GNOME", "Unity", "Budgie", "Pantheon"}); }

bool currentDesktopIsKde() { return currentDesktopIsOneOf({"KDE"}); }

// GNOME

GnomeColourScheme::GnomeColourScheme(std::string tool)
    : tool_(tool.empty() ? findProgram("gsettings") : std::move(tool)) {}

std::optional<std::string> GnomeColourScheme::read() {
    if (tool_.empty()) return std::nullopt;
    ToolOutcome outcome;
    try {
        outcome = runTool(tool_, {"get", "org.gnome.desktop.interface", "color-scheme"});
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    if (outcome.exitStatus != 0) return std::nullopt;
    std::string value = trimmed(outcome.standardOutput);
    // gsettings prints an enumeration's value as a quoted string.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') value = value.substr(1, value.size() - 2);
    if (value.empty()) return std::nullopt;
    return value;
}

void GnomeColourScheme::write(bool dark) { set(dark ? "prefer-dark" : "prefer-light"); }

void GnomeColourScheme::restore(const std::string& value) { set(value); }

void GnomeColourScheme::set(const std::string& value) {
    if (tool_.empty()) throw std::runtime_error("gsettings is not installed");
    const ToolOutcome outcome = run(tool_, {"set", "org.gnome.desktop.interface", "color-scheme", value});
    const std::string failure = "could not set org.gnome.desktop.interface color-scheme to " + value;
    if (outcome.exitStatus != 0) throw std::runtime_error(failure + ": " + complaint(outcome));
    // gsettings reports success even when no settings store took the value; only reading it back tells.
    if (read() != value) {
        const std::string reason = complaint(outcome);
        throw std::runtime_error(failure + (reason.empty() ? "" : ": " + reason));
    }
}

// KDE

std::optional<std::string> kdeColourSchemeOf(const std::string& kdeglobals) {
    bool inGeneral = false;
    std::optional<std::string> scheme;
    std::size_t start = 0;
    while (start < kdeglobals.size()) {
        std::size_t end = kdeglobals.find('\n', start);
        if (end == std::string::npos) end = kdeglobals.size();
        const std::string line = trimmed(kdeglobals.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.front() == '[') {
            inGeneral = line == "[General]";
            continue;
        }
        if (!inGeneral) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, equals));
        // A key may carry flags ("ColorScheme[$i]").
        if (const auto flags = key.find('['); flags != std::string::npos) key = trimmed(key.substr(0, flags));
        if (key == "ColorScheme") scheme = trimmed(line.substr(equals + 1));
    }
    if (scheme && scheme->empty()) return std::nullopt;
    return scheme;
}

KdeColourScheme::KdeColourScheme(std::string tool)
    : tool_(tool.empty() ? findProgram("plasma-apply-colorscheme") : std::move(tool)) {}

std::optional<std::string> KdeColourScheme::read() {
    // Without the tool this is no Plasma desktop (a KWin session alone, say): it has no colour scheme to switch.
    if (tool_.empty()) return std::nullopt;
    const auto text = readFileBounded(configHomeFolder() + "/kdeglobals", 1u << 20);
    return text ? kdeColourSchemeOf(*text).value_or("BreezeLight") : "BreezeLight";
}

void KdeColourScheme::write(bool dark) { apply(dark ? "BreezeDark" : "BreezeLight"); }

void KdeColourScheme::restore(const std::string& value) { apply(value); }

void KdeColourScheme::apply(const std::string& scheme) {
    if (tool_.empty()) throw std::runtime_error("plasma-apply-colorscheme is not installed");  // asked to put back
    const ToolOutcome outcome = run(tool_, {scheme});
    // Applying the scheme that is already set is no failure, whatever the tool's status says.
    if (outcome.exitStatus != 0 && read() != scheme)
        throw std::runtime_error("could not apply the colour scheme " + scheme + ": " + complaint(outcome));
}

}  // namespace fremo::plat
