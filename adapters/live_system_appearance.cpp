#include "adapters/live_system_appearance.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "adapters/live_app_launcher.hpp"
#include "core/language/text.hpp"
#include "platform/desktop/xsettings.hpp"
#include "platform/system/helper_programs.hpp"

namespace fremo {

namespace {

constexpr const char* styleKey = "AppleInterfaceStyle";
constexpr const char* automaticKey = "AppleInterfaceStyleSwitchesAutomatically";
constexpr const char* desktopValuesKey = "DesktopSettings";

// The tool's error output as text: invalid UTF-8 replaced, white space and line breaks trimmed at both ends.
std::string errorText(const std::string& bytes) {
    std::vector<char32_t> scalars;
    std::size_t pos = 0;
    while (pos < bytes.size()) scalars.push_back(text::decodeScalar(bytes, pos));
    std::size_t first = 0, last = scalars.size();
    while (first < last && text::isWhiteSpaceScalar(scalars[first])) ++first;
    while (last > first && text::isWhiteSpaceScalar(scalars[last - 1])) --last;
    std::string out;
    for (std::size_t i = first; i < last; ++i) text::appendScalar(out, scalars[i]);
    return out;
}

}  // namespace

LiveSystemAppearance::LiveSystemAppearance()
    : LiveSystemAppearance(std::make_shared<plat::FilePreferences>(), std::make_shared<plat::LiveProcessRunner>(),
                           defaultTool()) {
    std::tie(desktop_, others_) = liveDesktopSettings();
}

LiveSystemAppearance::LiveSystemAppearance(std::shared_ptr<plat::Preferences> preferences,
                                           std::shared_ptr<plat::ProcessRunner> runner, std::string tool,
                                           DesktopSettings desktop, DesktopSettings others)
    : preferences_(std::move(preferences)),
      runner_(std::move(runner)),
      tool_(std::move(tool)),
      desktop_(std::move(desktop)),
      others_(std::move(others)) {}

std::pair<LiveSystemAppearance::DesktopSettings, LiveSystemAppearance::DesktopSettings>
LiveSystemAppearance::liveDesktopSettings() {
    std::shared_ptr<plat::DesktopLookSetting> gnome = std::make_shared<plat::GnomeColourScheme>();
    std::shared_ptr<plat::DesktopLookSetting> kde = std::make_shared<plat::KdeColourScheme>();
    std::shared_ptr<plat::DesktopLookSetting> xsettings = std::make_shared<plat::XSettingsThemeName>();
    if (plat::currentDesktopIsGnomeLike()) return {{gnome}, {kde, xsettings}};
    if (plat::currentDesktopIsKde()) return {{kde}, {gnome, xsettings}};
    return {{xsettings}, {gnome, kde}};
}

std::string LiveSystemAppearance::defaultTool() { return plat::helperProgram("fremo-osascript"); }

std::string LiveSystemAppearance::script(bool dark) {
    return std::string("tell application \"System Events\" to tell appearance preferences to set dark mode to ") +
           (dark ? "true" : "false");
}

Appearance LiveSystemAppearance::current() {
    auto value = preferences_->copyGlobalValue(styleKey);
    const std::string* text = value ? value->asString() : nullptr;
    return text && *text == "Dark" ? Appearance::dark : Appearance::light;
}

SystemAppearanceSetting LiveSystemAppearance::setting() {
    auto value = preferences_->copyGlobalValue(automaticKey);
    const bool* automatic = value ? value->asBool() : nullptr;
    if (automatic && *automatic) return SystemAppearanceSetting::automatic(current());
    return SystemAppearanceSetting::fixed(current());
}

plat::PlistValue LiveSystemAppearance::journalValue(const SystemAppearanceSetting& setting,
                                                   const DesktopValues& desktop) {
    plat::PlistDict dict;
    dict[styleKey] = plat::PlistValue(std::string(setting.appearance() == Appearance::dark ? "Dark" : "Light"));
    dict[automaticKey] = plat::PlistValue(setting.isAutomatic());
    if (!desktop.empty()) {
        plat::PlistDict values;
        for (const auto& [name, value] : desktop) values[name] = plat::PlistValue(value);
        dict[desktopValuesKey] = plat::PlistValue(std::move(values));
    }
    return plat::PlistValue(std::move(dict));
}

std::optional<SystemAppearanceSetting> LiveSystemAppearance::journalSetting(const plat::PlistValue& value) {
    const plat::PlistDict* dict = value.asDict();
    if (!dict) return std::nullopt;
    auto style = dict->find(styleKey);
    auto automatic = dict->find(automaticKey);
    if (style == dict->end() || automatic == dict->end()) return std::nullopt;
    const std::string* name = style->second.asString();
    const bool* isAutomatic = automatic->second.asBool();
    if (!name || !isAutomatic || (*name != "Dark" && *name != "Light")) return std::nullopt;
    const Appearance appearance = *name == "Dark" ? Appearance::dark : Appearance::light;
    return *isAutomatic ? SystemAppearanceSetting::automatic(appearance) : SystemAppearanceSetting::fixed(appearance);
}

LiveSystemAppearance::DesktopValues LiveSystemAppearance::journalDesktopValues(const plat::PlistValue& value) {
    DesktopValues values;
    const plat::PlistDict* dict = value.asDict();
    if (!dict) return values;
    auto desktop = dict->find(desktopValuesKey);
    const plat::PlistDict* entries = desktop == dict->end() ? nullptr : desktop->second.asDict();
    if (!entries) return values;
    for (const auto& [name, entry] : *entries)
        if (const std::string* text = entry.asString()) values[name] = *text;
    return values;
}

std::optional<LiveSystemAppearance::DesktopValues> LiveSystemAppearance::journalledDesktopValues() {
    std::lock_guard<std::mutex> guard(PendingAppearanceRestores::lock());
    const auto journal = PendingAppearanceRestores::read();
    const auto entry = journal.find(PendingAppearanceRestores::desktopKey);
    if (entry == journal.end()) return std::nullopt;
    return entry->second ? journalDesktopValues(*entry->second) : DesktopValues{};
}

void LiveSystemAppearance::removeJournalEntry() {
    std::lock_guard<std::mutex> guard(PendingAppearanceRestores::lock());
    auto journal = PendingAppearanceRestores::read();
    if (journal.erase(PendingAppearanceRestores::desktopKey)) PendingAppearanceRestores::write(journal);
}

void LiveSystemAppearance::set(Appearance appearance) {
    DesktopValues journalled;
    {
        std::lock_guard<std::mutex> guard(PendingAppearanceRestores::lock());
        auto journal = PendingAppearanceRestores::read();
        auto entry = journal.find(PendingAppearanceRestores::desktopKey);
        if (entry == journal.end()) {
            for (const auto& setting : desktop_)
                if (auto value = setting->read()) journalled[setting->name()] = *value;
            journal[PendingAppearanceRestores::desktopKey] = journalValue(setting(), journalled);
            PendingAppearanceRestores::write(journal);
        } else if (entry->second) {
            journalled = journalDesktopValues(*entry->second);
        }
    }
    preferences_->setGlobalValue(automaticKey, std::nullopt);
    preferences_->globalSynchronize();
    setDarkMode(appearance == Appearance::dark);
    // Only the settings whose values are journalled are changed: only they can be put back.
    std::optional<std::string> failure;
    for (const auto& setting : desktop_) {
        if (!journalled.count(setting->name())) continue;
        try {
            setting->write(appearance == Appearance::dark);
            notices_.push_back("the desktop's " + setting->name() + " is now " + setting->read().value_or("unset"));
        } catch (const std::exception& e) {
            if (!failure) failure = e.what();
        }
    }
    if (failure) throw FremoRunError(*failure);
}

std::vector<std::string> LiveSystemAppearance::takeNotices() { return std::exchange(notices_, {}); }

void LiveSystemAppearance::restore(const SystemAppearanceSetting& setting) {
    putBack(setting);
    if (const auto values = journalledDesktopValues()) putBackDesktop(*values);
    removeJournalEntry();
}

void LiveSystemAppearance::putBack(const SystemAppearanceSetting& setting) {
    if (!setting.isAutomatic()) {
        preferences_->setGlobalValue(automaticKey, std::nullopt);
        preferences_->globalSynchronize();
        setDarkMode(setting.appearance() == Appearance::dark);
        return;
    }
    setDarkMode(setting.appearance() == Appearance::dark);
    preferences_->setGlobalValue(automaticKey, plat::PlistValue(true));
    preferences_->globalSynchronize();
}

void LiveSystemAppearance::putBackDesktop(const DesktopValues& values) {
    std::optional<std::string> failure;
    for (const auto& [name, value] : values) {
        for (const DesktopSettings* settings : {&desktop_, &others_}) {
            auto setting = std::find_if(settings->begin(), settings->end(),
                                        [&name = name](const auto& s) { return s->name() == name; });
            if (setting == settings->end()) continue;
            try {
                (*setting)->restore(value);
                notices_.push_back("the desktop's " + name + " is back to " + value);
            } catch (const std::exception& e) {
                if (!failure) failure = e.what();
            }
            break;
        }
    }
    if (failure) throw FremoRunError(*failure);
}

bool LiveSystemAppearance::replayPendingRestore() {
    std::optional<plat::PlistValue> pending;
    {
        std::lock_guard<std::mutex> guard(PendingAppearanceRestores::lock());
        auto journal = PendingAppearanceRestores::read();
        auto entry = journal.find(PendingAppearanceRestores::desktopKey);
        if (entry == journal.end()) return false;
        pending = entry->second;
    }
    auto setting = pending ? journalSetting(*pending) : std::nullopt;
    try {
        if (setting) putBack(*setting);
        if (pending) putBackDesktop(journalDesktopValues(*pending));
    } catch (const std::exception&) {
        notices_.clear();
        return false;  // the entry stays; the next ports try again
    }
    notices_.clear();  // no run to tell
    removeJournalEntry();
    return setting.has_value();
}

void LiveSystemAppearance::setDarkMode(bool dark) {
    if (tool_.empty()) throw FremoRunError(plat::helperNotFound("fremo-osascript"));
    plat::ProcessOutcome outcome;
    try {
        outcome = runner_->run(tool_, {"-e", script(dark)});
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::no_such_file_or_directory)
            throw FremoRunError(plat::helperNotFound("fremo-osascript", tool_));
        throw;
    }
    if (outcome.exitStatus != 0) throw FremoRunError(errorText(outcome.standardError));
}

}  // namespace fremo
