// The stored emergency-break combination and the hot key's life, with a backend that records.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "FremoApp/model/emergency_break.hpp"
#include "tests/app/model/model_fixture.hpp"
#include "tests/app/model/model_test_access.hpp"

namespace fremo::app {
namespace {

struct BackendLog {
    int installs = 0, uninstalls = 0, unregisters = 0;
    std::vector<GlobalShortcut> registered;
    std::function<void(std::uint32_t, std::uint32_t)> handler;
};

class FakeHotKeys final : public HotKeyBackend {
public:
    FakeHotKeys(std::shared_ptr<BackendLog> log, int installStatus = 0, std::function<bool(const GlobalShortcut&)> free = {})
        : log_(std::move(log)), installStatus_(installStatus), free_(std::move(free)) {}
    int install(std::function<void(std::uint32_t, std::uint32_t)> handler) override {
        ++log_->installs;
        log_->handler = std::move(handler);
        return installStatus_;
    }
    void uninstall() override { ++log_->uninstalls; }
    bool registerHotKey(const GlobalShortcut& shortcut, std::uint32_t, std::uint32_t) override {
        log_->registered.push_back(shortcut);
        return !free_ || free_(shortcut);
    }
    void unregisterHotKey() override { ++log_->unregisters; }

private:
    std::shared_ptr<BackendLog> log_;
    int installStatus_;
    std::function<bool(const GlobalShortcut&)> free_;
};

plat::PlistValue data(const QByteArray& bytes) {
    plat::PlistData d;
    d.bytes.assign(bytes.begin(), bytes.end());
    return plat::PlistValue(std::move(d));
}

class EmergencyBreakTest : public ModelFixture {
protected:
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(preferences, bundleId);
    std::shared_ptr<BackendLog> log = std::make_shared<BackendLog>();
};

TEST_F(EmergencyBreakTest, StoredCombinationsAreReadOnlyWhenValid) {
    const GlobalShortcut fallback;
    struct Case {
        const char* name;
        std::optional<plat::PlistValue> stored;
        GlobalShortcut expected;
    };
    const Case cases[] = {
        {"missing", std::nullopt, fallback},
        {"command Q", data(R"({"keyCode":12,"modifiers":256,"displayString":"⌘Q"})"), {12, 256, "⌘Q"}},
        {"no display text", data(R"({"keyCode":12,"modifiers":256})"), fallback},
        {"text instead of data", plat::PlistValue(R"({"keyCode":12,"modifiers":256,"displayString":"x"})"), fallback},
        {"not JSON", data("keyCode=12"), fallback},
        {"an array", data("[12,256,\"x\"]"), fallback},
        {"key code as text", data(R"({"keyCode":"12","modifiers":256,"displayString":"x"})"), fallback},
        {"negative key code", data(R"({"keyCode":-1,"modifiers":256,"displayString":"x"})"), fallback},
        {"key code past the keyboard", data(R"({"keyCode":300,"modifiers":256,"displayString":"x"})"), fallback},
        {"fractional key code", data(R"({"keyCode":1.5,"modifiers":256,"displayString":"x"})"), fallback},
        {"huge modifiers", data(R"({"keyCode":12,"modifiers":1e20,"displayString":"x"})"), fallback},
        {"unknown modifier bit", data(R"({"keyCode":12,"modifiers":257,"displayString":"x"})"), fallback},
        {"no modifier", data(R"({"keyCode":12,"modifiers":0,"displayString":"x"})"), fallback},
        {"empty display text", data(R"({"keyCode":12,"modifiers":256,"displayString":""})"), fallback},
        {"display text a number", data(R"({"keyCode":12,"modifiers":256,"displayString":5})"), fallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->domains.clear();
        if (c.stored) preferences->domains[bundleId]["emergencyBreakShortcut"] = *c.stored;
        EXPECT_EQ(GlobalShortcut::emergencyBreak(*defaults), c.expected);
        EXPECT_EQ(preferences->domains[bundleId].count("emergencyBreakShortcut"), c.stored ? 1u : 0u)
            << "nothing is written back";
    }
    EXPECT_EQ(fallback, (GlobalShortcut{47, 0xB00, QStringLiteral("⌥⇧⌘.")}));
}

TEST_F(EmergencyBreakTest, AStoredCombinationReadsBack) {
    const GlobalShortcut shortcut{12, GlobalShortcut::command | GlobalShortcut::option, QStringLiteral("⌥⌘Q")};
    GlobalShortcut::setEmergencyBreak(*defaults, shortcut);
    EXPECT_EQ(GlobalShortcut::emergencyBreak(*defaults), shortcut);
}

// The combination is stored as the Mac writes it and shown to the user in this desktop's names.
TEST_F(EmergencyBreakTest, TheCombinationIsStoredInTheMacsSymbolsAndShownInThisDesktopsNames) {
    const std::pair<GlobalShortcut, const char*> cases[] = {
        {GlobalShortcut{}, "Ctrl+Alt+Shift+."},
        {GlobalShortcut{12, GlobalShortcut::command | GlobalShortcut::option, QStringLiteral("⌥⌘Q")}, "Ctrl+Alt+Q"},
        {GlobalShortcut{96, GlobalShortcut::control, QStringLiteral("⌃F5")}, "Super+F5"},
    };
    for (const auto& [shortcut, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(shortcut.shownText(), QString::fromUtf8(shown));
        GlobalShortcut::setEmergencyBreak(*defaults, shortcut);
        EXPECT_TRUE(QString::fromUtf8(shortcut.toJson()).contains(shortcut.displayString)) << "the stored form stays";
        EXPECT_EQ(GlobalShortcut::emergencyBreak(*defaults).shownText(), QString::fromUtf8(shown));
    }
}

TEST_F(EmergencyBreakTest, ChangingTheCombinationStoresAndRegistersItOnlyWhenItDiffers) {
    int triggered = 0;
    EmergencyBreak brake([&] { ++triggered; }, defaults, std::make_unique<FakeHotKeys>(log));
    EXPECT_EQ(log->installs, 1);
    ASSERT_EQ(log->registered.size(), 1u);
    EXPECT_EQ(brake.problem(), std::nullopt);
    QSignalSpy changed(&brake, &EmergencyBreak::shortcutChanged);

    brake.setShortcut(GlobalShortcut{});
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(log->registered.size(), 1u);
    EXPECT_FALSE(preferences->domains[bundleId].count("emergencyBreakShortcut"));

    const GlobalShortcut other{12, GlobalShortcut::command, QStringLiteral("⌘Q")};
    brake.setShortcut(other);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(log->unregisters, 1);
    ASSERT_EQ(log->registered.size(), 2u);
    EXPECT_EQ(log->registered.back(), other);
    EXPECT_EQ(GlobalShortcut::emergencyBreak(*defaults), other);
}

TEST_F(EmergencyBreakTest, ATakenCombinationIsAProblemUntilAFreeOneIsChosen) {
    auto free = [](const GlobalShortcut& s) { return s.keyCode != 47; };
    EmergencyBreak brake([] {}, defaults, std::make_unique<FakeHotKeys>(log, 0, free));
    ASSERT_TRUE(brake.problem());
    EXPECT_TRUE(brake.problem()->contains(QStringLiteral("Ctrl+Alt+Shift+."))) << brake.problem()->toStdString();
    QSignalSpy problem(&brake, &EmergencyBreak::problemChanged);
    brake.setShortcut(GlobalShortcut{12, GlobalShortcut::command, QStringLiteral("⌘Q")});
    EXPECT_EQ(brake.problem(), std::nullopt);
    EXPECT_EQ(problem.count(), 1);
    EXPECT_EQ(log->unregisters, 0) << "the taken combination was never registered";
}

TEST_F(EmergencyBreakTest, PressesTriggerLaterOnTheMainThreadAndOnlyForOurSignature) {
    int triggered = 0;
    EmergencyBreak brake([&] { ++triggered; }, defaults, std::make_unique<FakeHotKeys>(log));
    log->handler(0x41424344, 1);
    log->handler(EmergencyBreak::signature, 7);
    EXPECT_EQ(triggered, 0) << "never inside the handler";
    drain();
    EXPECT_EQ(triggered, 1);
}

TEST_F(EmergencyBreakTest, TheLatestInstanceIsTheTargetAndAnOlderOneEndingLeavesIt) {
    auto second = std::make_shared<BackendLog>();
    auto first = std::make_unique<EmergencyBreak>([] {}, defaults, std::make_unique<FakeHotKeys>(log));
    EXPECT_EQ(EmergencyBreak::target(), first.get());
    {
        EmergencyBreak latest([] {}, defaults, std::make_unique<FakeHotKeys>(second));
        EXPECT_EQ(EmergencyBreak::target(), &latest);
        first.reset();
        EXPECT_EQ(log->unregisters, 1);
        EXPECT_EQ(log->uninstalls, 1);
        EXPECT_EQ(EmergencyBreak::target(), &latest);
    }
    EXPECT_EQ(EmergencyBreak::target(), nullptr);
}

TEST_F(EmergencyBreakTest, AHandlerThatCannotBeInstalledIsReportedOnStandardOutput) {
    testing::internal::CaptureStdout();
    EmergencyBreak brake([] {}, defaults, std::make_unique<FakeHotKeys>(log, -9874));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Fremo: could not install the Emergency Break event handler (-9874)\n");
    EXPECT_EQ(log->registered.size(), 1u) << "the hot key is still registered";
}

}  // namespace
}  // namespace fremo::app
