#include "adapters/live_system_appearance.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "adapters/live_app_launcher.hpp"
#include "platform/system/helper_programs.hpp"

#include "tests/platform/system/temp_home.hpp"

namespace fremo {
namespace {

using plat::PlistValue;

using FakeRunner = plat::FakeProcessRunner;

struct AppearanceTest : ::testing::Test {
    testing::TempHome home;  // the appearance-restore journal lives in its data folder
    std::shared_ptr<plat::FakePreferences> preferences = std::make_shared<plat::FakePreferences>();
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    LiveSystemAppearance appearance{preferences, runner, "/tools/osascript"};
    const std::string dark = "tell application \"System Events\" to tell appearance preferences to set dark mode to true";
    const std::string light = "tell application \"System Events\" to tell appearance preferences to set dark mode to false";
};

TEST_F(AppearanceTest, ReadsTheGlobalStyleExactly) {
    struct Case {
        std::optional<PlistValue> style;
        std::optional<PlistValue> automatic;
        SystemAppearanceSetting setting;
    } cases[] = {
        {std::nullopt, std::nullopt, SystemAppearanceSetting::fixed(Appearance::light)},
        {PlistValue("Dark"), std::nullopt, SystemAppearanceSetting::fixed(Appearance::dark)},
        {PlistValue("dark"), std::nullopt, SystemAppearanceSetting::fixed(Appearance::light)},
        {PlistValue(true), std::nullopt, SystemAppearanceSetting::fixed(Appearance::light)},
        {PlistValue("Dark"), PlistValue(true), SystemAppearanceSetting::automatic(Appearance::dark)},
        {std::nullopt, PlistValue(true), SystemAppearanceSetting::automatic(Appearance::light)},
        {PlistValue("Dark"), PlistValue(1), SystemAppearanceSetting::fixed(Appearance::dark)},
        {PlistValue("Dark"), PlistValue(false), SystemAppearanceSetting::fixed(Appearance::dark)},
    };
    for (const auto& c : cases) {
        preferences->setGlobalValue("AppleInterfaceStyle", c.style);
        preferences->setGlobalValue("AppleInterfaceStyleSwitchesAutomatically", c.automatic);
        EXPECT_EQ(appearance.current(), c.setting.appearance());
        EXPECT_EQ(appearance.setting(), c.setting);
    }
}

TEST_F(AppearanceTest, SetTurnsAutomaticSwitchingOffBeforeRunningTheScript) {
    preferences->setGlobalValue("AppleInterfaceStyleSwitchesAutomatically", PlistValue(true));
    preferences->log.clear();
    runner->onRun = [&] { preferences->log.push_back("run"); };
    appearance.set(Appearance::light);
    EXPECT_EQ(runner->calls, (std::vector<std::string>{"/tools/osascript", "-e", light}));
    EXPECT_EQ(preferences->log,
              (std::vector<std::string>{"remove .GlobalPreferences AppleInterfaceStyleSwitchesAutomatically",
                                        "sync .GlobalPreferences", "run"}));
    runner->calls.clear();
    appearance.set(Appearance::dark);
    EXPECT_EQ(runner->calls, (std::vector<std::string>{"/tools/osascript", "-e", dark}));
}

TEST_F(AppearanceTest, RestoringAnAutomaticSettingSwitchesFirstThenTurnsItOn) {
    runner->onRun = [&] { preferences->log.push_back("run"); };
    appearance.restore(SystemAppearanceSetting::automatic(Appearance::dark));
    EXPECT_EQ(runner->calls, (std::vector<std::string>{"/tools/osascript", "-e", dark}));
    EXPECT_EQ(preferences->log,
              (std::vector<std::string>{"run", "set .GlobalPreferences AppleInterfaceStyleSwitchesAutomatically",
                                        "sync .GlobalPreferences"}));
    EXPECT_EQ(preferences->copyGlobalValue("AppleInterfaceStyleSwitchesAutomatically"), PlistValue(true));

    preferences->log.clear();
    runner->calls.clear();
    appearance.restore(SystemAppearanceSetting::fixed(Appearance::light));
    EXPECT_EQ(runner->calls, (std::vector<std::string>{"/tools/osascript", "-e", light}));
    EXPECT_FALSE(preferences->copyGlobalValue("AppleInterfaceStyleSwitchesAutomatically"));
}

TEST_F(AppearanceTest, ScriptFailuresCarryTheTrimmedErrorOutput) {
    struct Case {
        std::string standardError;
        std::string message;
    } cases[] = {
        {"execution error: Not authorized to send Apple events to System Events. (-1743)\n",
         "execution error: Not authorized to send Apple events to System Events. (-1743)"},
        {"", ""},
        {" \t\xC2\xA0oops\r\n\n", "oops"},
        {"bad \xFF byte\n", "bad \xEF\xBF\xBD byte"},
    };
    runner->outcome.exitStatus = 1;
    for (const auto& c : cases) {
        runner->outcome.standardError = c.standardError;
        try {
            appearance.restore(SystemAppearanceSetting::automatic(Appearance::light));
            FAIL();
        } catch (const FremoRunError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // The automatic key is written only after the script succeeded.
        EXPECT_FALSE(preferences->copyGlobalValue("AppleInterfaceStyleSwitchesAutomatically"));
    }
    // set() has already turned automatic switching off when the script fails.
    preferences->setGlobalValue("AppleInterfaceStyleSwitchesAutomatically", PlistValue(true));
    EXPECT_THROW(appearance.set(Appearance::dark), FremoRunError);
    EXPECT_FALSE(preferences->copyGlobalValue("AppleInterfaceStyleSwitchesAutomatically"));
}

// A tool that is not there is named, with where it was looked for, not left as the system's bare error.
TEST_F(AppearanceTest, AMissingToolIsNamedWithWhereItWasLookedFor) {
    runner->cannotStart = true;
    LiveSystemAppearance notFound{preferences, runner, ""};
    const std::pair<LiveSystemAppearance*, std::string> cases[] = {
        {&appearance, "fremo-osascript was not found at /tools/osascript"},
        {&notFound, plat::helperNotFound("fremo-osascript")},
    };
    for (const auto& [tool, message] : cases) {
        try {
            tool->set(Appearance::dark);
            ADD_FAILURE() << message;
        } catch (const FremoRunError& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
    EXPECT_EQ(cases[1].second.rfind("fremo-osascript was not found at /", 0), 0u) << cases[1].second;
}

// The desktop's setting is journalled before the first switch and the entry removed when it is put back, so a
// run that dies with the desktop switched is put right when the next run builds its ports.
TEST_F(AppearanceTest, TheSettingToPutBackIsJournalledBeforeTheFirstSwitch) {
    using Journal = PendingAppearanceRestores;
    preferences->setGlobalValue("AppleInterfaceStyleSwitchesAutomatically", PlistValue(true));
    Journal::write({{"com.example.App", std::nullopt}});
    bool journalledFirst = false;
    runner->onRun = [&] { journalledFirst = Journal::read().count(Journal::desktopKey) == 1; };
    appearance.set(Appearance::dark);
    EXPECT_TRUE(journalledFirst);
    const auto entry = Journal::read().at(Journal::desktopKey);
    ASSERT_TRUE(entry);
    EXPECT_EQ(LiveSystemAppearance::journalSetting(*entry), SystemAppearanceSetting::automatic(Appearance::light));

    // Later switches keep the first entry; an application's entry stays beside it.
    preferences->setGlobalValue("AppleInterfaceStyle", PlistValue("Dark"));
    appearance.set(Appearance::light);
    EXPECT_EQ(Journal::read().at(Journal::desktopKey), entry);
    EXPECT_EQ(Journal::read().count("com.example.App"), 1u);

    // The launcher's replay takes only the applications' entries.
    auto taken = Journal::takeAll();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].first, "com.example.App");
    EXPECT_EQ(Journal::read().count(Journal::desktopKey), 1u);

    // A restore that fails keeps the entry; one that works removes it, and with it the file.
    runner->outcome.exitStatus = 1;
    EXPECT_THROW(appearance.restore(SystemAppearanceSetting::automatic(Appearance::light)), FremoRunError);
    EXPECT_EQ(Journal::read().count(Journal::desktopKey), 1u);
    runner->outcome.exitStatus = 0;
    appearance.restore(SystemAppearanceSetting::automatic(Appearance::light));
    EXPECT_FALSE(std::filesystem::exists(Journal::file()));
}

TEST_F(AppearanceTest, APendingEntryIsPutBackOnceByTheReplay) {
    using Journal = PendingAppearanceRestores;
    appearance.replayPendingRestore();
    EXPECT_TRUE(runner->calls.empty()) << "nothing pending, nothing switched";

    const auto lightSetting = SystemAppearanceSetting::fixed(Appearance::light);
    Journal::write({{Journal::desktopKey, LiveSystemAppearance::journalValue(lightSetting)}});
    preferences->setGlobalValue("AppleInterfaceStyle", PlistValue("Dark"));
    runner->outcome.exitStatus = 1;
    appearance.replayPendingRestore();
    EXPECT_EQ(runner->calls, (std::vector<std::string>{"/tools/osascript", "-e", light}));
    EXPECT_TRUE(std::filesystem::exists(Journal::file())) << "kept for the next try";

    runner->outcome.exitStatus = 0;
    runner->calls.clear();
    appearance.replayPendingRestore();
    EXPECT_EQ(runner->calls, (std::vector<std::string>{"/tools/osascript", "-e", light}));
    EXPECT_FALSE(std::filesystem::exists(Journal::file()));

    // An entry that is no setting is dropped without switching anything.
    Journal::write({{Journal::desktopKey, PlistValue("Dark")}});
    runner->calls.clear();
    appearance.replayPendingRestore();
    EXPECT_TRUE(runner->calls.empty());
    EXPECT_FALSE(std::filesystem::exists(Journal::file()));
}

// A desktop setting that keeps its value in memory and logs what is done to it.
class FakeDesktopSetting final : public plat::DesktopLookSetting {
public:
    FakeDesktopSetting(std::string name, std::optional<std::string> value, std::vector<std::string>& log)
        : value(std::move(value)), name_(std::move(name)), log_(log) {}
    std::string name() const override { return name_; }
    std::optional<std::string> read() override { return value; }
    void write(bool dark) override {
        log_.push_back(name_ + (dark ? " dark" : " light"));
        if (onWrite) onWrite();
        if (failure) throw std::runtime_error(*failure);
        value = dark ? "dark-scheme" : "light-scheme";
    }
    void restore(const std::string& previous) override {
        log_.push_back(name_ + " back to " + previous);
        if (failure) throw std::runtime_error(*failure);
        value = previous;
    }
    std::optional<std::string> value;
    std::optional<std::string> failure;
    std::function<void()> onWrite;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

struct DesktopAppearanceTest : AppearanceTest {
    std::vector<std::string> log;
    std::shared_ptr<FakeDesktopSetting> scheme = std::make_shared<FakeDesktopSetting>("scheme", "user-scheme", log);
    std::shared_ptr<FakeDesktopSetting> absent = std::make_shared<FakeDesktopSetting>("absent", std::nullopt, log);
    std::shared_ptr<FakeDesktopSetting> other = std::make_shared<FakeDesktopSetting>("other", "other-value", log);
    LiveSystemAppearance desktop{preferences, runner, "/tools/osascript", {scheme, absent}, {other}};

    static LiveSystemAppearance::DesktopValues journalled() {
        const auto journal = PendingAppearanceRestores::read();
        const auto entry = journal.find(PendingAppearanceRestores::desktopKey);
        if (entry == journal.end() || !entry->second) return {{"(no entry)", ""}};
        return LiveSystemAppearance::journalDesktopValues(*entry->second);
    }
};

// The desktop's own settings are journalled with the setting before anything changes, switched after the dark-mode
// tool on every switch, and put back to the journalled values; a setting this desktop does not have is left alone.
TEST_F(DesktopAppearanceTest, TheDesktopsSettingsAreJournalledSwitchedAndPutBack) {
    runner->onRun = [&] { log.push_back("tool"); };
    scheme->onWrite = [&] {
        EXPECT_EQ(journalled(), (LiveSystemAppearance::DesktopValues{{"scheme", "user-scheme"}}));
    };
    desktop.set(Appearance::dark);
    EXPECT_EQ(scheme->value, "dark-scheme");
    desktop.set(Appearance::light);
    EXPECT_EQ(scheme->value, "light-scheme");
    EXPECT_EQ(journalled(), (LiveSystemAppearance::DesktopValues{{"scheme", "user-scheme"}})) << "the first value";
    desktop.restore(SystemAppearanceSetting::fixed(Appearance::light));
    EXPECT_EQ(scheme->value, "user-scheme");
    EXPECT_EQ(log, (std::vector<std::string>{"tool", "scheme dark", "tool", "scheme light", "tool",
                                             "scheme back to user-scheme"}));
    EXPECT_FALSE(std::filesystem::exists(PendingAppearanceRestores::file()));
    EXPECT_EQ(desktop.takeNotices(),
              (std::vector<std::string>{"the desktop's scheme is now dark-scheme", "the desktop's scheme is now "
                                        "light-scheme", "the desktop's scheme is back to user-scheme"}));
    EXPECT_EQ(desktop.takeNotices(), std::vector<std::string>{}) << "each is handed out once";
}

// A setting that cannot be switched fails the switch, after the dark-mode tool and the other settings were
// switched; its value is put back all the same at the end.
TEST_F(DesktopAppearanceTest, ASettingThatCannotBeSwitchedFailsTheSwitch) {
    auto second = std::make_shared<FakeDesktopSetting>("second", "second-value", log);
    LiveSystemAppearance both{preferences, runner, "/tools/osascript", {scheme, second}};
    runner->onRun = [&] { log.push_back("tool"); };
    scheme->failure = "could not set the scheme: no store";
    try {
        both.set(Appearance::dark);
        FAIL() << "no failure";
    } catch (const FremoRunError& e) {
        EXPECT_EQ(e.message(), "could not set the scheme: no store");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"tool", "scheme dark", "second dark"}));
    EXPECT_EQ(both.takeNotices(), std::vector<std::string>{"the desktop's second is now dark-scheme"});
    EXPECT_EQ(preferences->copyGlobalValue("AppleInterfaceStyle"), std::nullopt) << "the fake tool wrote nothing";
    EXPECT_EQ(second->value, "dark-scheme");

    // A restore that fails keeps the journal's entry for the next ports; one that works removes it.
    EXPECT_THROW(both.restore(SystemAppearanceSetting::fixed(Appearance::light)), FremoRunError);
    EXPECT_EQ(second->value, "second-value") << "the others are put back all the same";
    EXPECT_EQ(journalled(), (LiveSystemAppearance::DesktopValues{{"scheme", "user-scheme"}, {"second", "second-value"}}));
    scheme->failure.reset();
    both.restore(SystemAppearanceSetting::fixed(Appearance::light));
    EXPECT_EQ(scheme->value, "user-scheme");
    EXPECT_FALSE(std::filesystem::exists(PendingAppearanceRestores::file()));
}

// A run that died with the desktop switched: the next ports put back the journalled values, also those of a
// desktop that is not this one (the run died on another), and a setting not in the journal is left alone.
TEST_F(DesktopAppearanceTest, TheReplayPutsBackTheJournalledValues) {
    using Journal = PendingAppearanceRestores;
    scheme->value = "dark-scheme";
    other->value = "dark-other";
    Journal::write({{Journal::desktopKey,
                     LiveSystemAppearance::journalValue(SystemAppearanceSetting::fixed(Appearance::light),
                                                        {{"scheme", "user-scheme"}, {"other", "other-value"},
                                                         {"gone", "x"}})}});
    desktop.replayPendingRestore();
    EXPECT_EQ(scheme->value, "user-scheme");
    EXPECT_EQ(other->value, "other-value");
    EXPECT_EQ(absent->value, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(Journal::file()));
    EXPECT_EQ(desktop.takeNotices(), std::vector<std::string>{}) << "no run to tell";

    // An entry from before the desktop's settings were journalled puts back the setting alone.
    log.clear();
    runner->calls.clear();
    Journal::write({{Journal::desktopKey,
                     LiveSystemAppearance::journalValue(SystemAppearanceSetting::fixed(Appearance::dark))}});
    desktop.replayPendingRestore();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(runner->calls, (std::vector<std::string>{"/tools/osascript", "-e", dark}));
}

TEST(LiveSystemAppearanceJournal, SettingsReadBackAsWritten) {
    for (auto setting :
         {SystemAppearanceSetting::fixed(Appearance::light), SystemAppearanceSetting::fixed(Appearance::dark),
          SystemAppearanceSetting::automatic(Appearance::light), SystemAppearanceSetting::automatic(Appearance::dark)})
        EXPECT_EQ(LiveSystemAppearance::journalSetting(LiveSystemAppearance::journalValue(setting)), setting);
    plat::PlistDict odd{{"AppleInterfaceStyle", PlistValue("dark")},
                        {"AppleInterfaceStyleSwitchesAutomatically", PlistValue(false)}};
    EXPECT_FALSE(LiveSystemAppearance::journalSetting(PlistValue(odd)));
    EXPECT_FALSE(LiveSystemAppearance::journalSetting(PlistValue(plat::PlistDict{})));
    EXPECT_FALSE(LiveSystemAppearance::journalSetting(PlistValue("")));

    const LiveSystemAppearance::DesktopValues values{{"org.gnome.desktop.interface color-scheme", "default"},
                                                     {"XSETTINGS Net/ThemeName", ""}};
    const auto dark = SystemAppearanceSetting::automatic(Appearance::dark);
    const PlistValue entry = LiveSystemAppearance::journalValue(dark, values);
    EXPECT_EQ(LiveSystemAppearance::journalSetting(entry), dark);
    EXPECT_EQ(LiveSystemAppearance::journalDesktopValues(entry), values);
    EXPECT_EQ(LiveSystemAppearance::journalDesktopValues(LiveSystemAppearance::journalValue(dark)),
              LiveSystemAppearance::DesktopValues{});
    EXPECT_EQ(LiveSystemAppearance::journalDesktopValues(PlistValue("")), LiveSystemAppearance::DesktopValues{});
}

TEST(LiveSystemAppearanceIntegration, TheDarkModeToolSwitchesTheGlobalStyle) {
    testing::TempHome home;
    // The real tool on the global preferences in the test's folder; none of the desktop's own settings, which
    // belong to whatever desktop runs the test (the desktop tests switch those of the test desktop).
    LiveSystemAppearance live(std::make_shared<plat::FilePreferences>(), std::make_shared<plat::LiveProcessRunner>(),
                              LiveSystemAppearance::defaultTool());
    EXPECT_EQ(live.setting(), SystemAppearanceSetting::fixed(Appearance::light));
    live.set(Appearance::dark);
    EXPECT_EQ(live.current(), Appearance::dark);
    live.restore(SystemAppearanceSetting::automatic(Appearance::light));
    EXPECT_EQ(live.setting(), SystemAppearanceSetting::automatic(Appearance::light));
    ::setenv("FREMO_OSASCRIPT_FAIL", "System Events got an error: denied.", 1);
    try {
        live.set(Appearance::dark);
        ADD_FAILURE();
    } catch (const FremoRunError& e) {
        EXPECT_EQ(e.message(), "System Events got an error: denied.");
    }
    ::unsetenv("FREMO_OSASCRIPT_FAIL");
    EXPECT_EQ(live.setting(), SystemAppearanceSetting::fixed(Appearance::light));

    // The tool gone from where it was found.
    const std::string gone = home.root + "/gone/fremo-osascript";
    LiveSystemAppearance removed(std::make_shared<plat::FilePreferences>(),
                                 std::make_shared<plat::LiveProcessRunner>(), gone);
    try {
        removed.set(Appearance::dark);
        ADD_FAILURE();
    } catch (const FremoRunError& e) {
        EXPECT_EQ(e.message(), "fremo-osascript was not found at " + gone);
    }
}

}  // namespace
}  // namespace fremo
