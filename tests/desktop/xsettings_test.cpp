// XSETTINGS: the settings block read and written byte for byte, and the theme name switched and put back on the
// test desktop, whose settings manager (the furniture's menu bar) publishes "Adwaita".
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/desktop/xsettings.hpp"

namespace fremo::plat {
namespace {

// A settings block built by hand, in either byte order: Gtk/CursorBlink (integer 1), Net/ThemeName (string),
// Gtk/Colour (colour).
class BlockBytes {
public:
    explicit BlockBytes(bool msbFirst) : msbFirst_(msbFirst) {}
    std::string build(std::uint32_t serial, const std::string& theme) const {
        std::string out;
        out.push_back(msbFirst_ ? 1 : 0);
        out.append(3, '\0');
        number(out, serial, 4);
        number(out, 3, 4);
        header(out, 0, "Gtk/CursorBlink", 7);
        number(out, 1, 4);
        header(out, 1, "Net/ThemeName", 8);
        number(out, static_cast<std::uint32_t>(theme.size()), 4);
        out += theme;
        out.append((4 - theme.size() % 4) % 4, '\0');
        header(out, 2, "Gtk/Colour", 9);
        for (std::uint32_t channel : {0x1111u, 0x2222u, 0x3333u, 0xffffu}) number(out, channel, 2);
        return out;
    }

private:
    void number(std::string& out, std::uint32_t value, int size) const {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (msbFirst_ ? size - 1 - i : i);
            out.push_back(static_cast<char>((value >> shift) & 0xff));
        }
    }
    void header(std::string& out, std::uint8_t type, const std::string& name, std::uint32_t serial) const {
        out.push_back(static_cast<char>(type));
        out.push_back('\0');
        number(out, static_cast<std::uint32_t>(name.size()), 2);
        out += name;
        out.append((4 - name.size() % 4) % 4, '\0');
        number(out, serial, 4);
    }
    bool msbFirst_;
};

TEST(XSettingsBlock, ReadsAndWritesEachByteOrderKeepingTheOtherSettings) {
    for (const bool msbFirst : {false, true}) {
        const BlockBytes bytes(msbFirst);
        const std::string original = bytes.build(41, "Adwaita");
        auto block = XSettingsBlock::parse(original);
        ASSERT_TRUE(block) << msbFirst;
        EXPECT_EQ(block->serial(), 41u);
        EXPECT_EQ(block->string("Net/ThemeName"), "Adwaita");
        EXPECT_EQ(block->string("Gtk/CursorBlink"), std::nullopt) << "not a string";
        EXPECT_EQ(block->string("Net/IconThemeName"), std::nullopt);
        EXPECT_EQ(block->serialize(), original) << "unchanged, byte for byte";

        block->setString("Net/ThemeName", "Adwaita-dark");
        EXPECT_EQ(block->serial(), 42u);
        const auto changed = XSettingsBlock::parse(block->serialize());
        ASSERT_TRUE(changed);
        EXPECT_EQ(changed->string("Net/ThemeName"), "Adwaita-dark");
        // The same block as if its manager had written it at serial 42, where only the theme changed.
        std::string expected = bytes.build(42, "Adwaita-dark");
        const std::string marker = std::string("Net/ThemeName") + std::string(3, '\0');
        const auto at = expected.find(marker) + marker.size();
        for (int i = 0; i < 4; ++i) expected[at + static_cast<std::size_t>(i)] =
            static_cast<char>((42u >> (8 * (msbFirst ? 3 - i : i))) & 0xff);
        EXPECT_EQ(block->serialize(), expected);

        block->setString("Net/ThemeName", std::nullopt);
        block->setString("Net/IconThemeName", "Adwaita");
        const auto moved = XSettingsBlock::parse(block->serialize());
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->string("Net/ThemeName"), std::nullopt);
        EXPECT_EQ(moved->string("Net/IconThemeName"), "Adwaita");
        EXPECT_EQ(moved->serial(), 44u);
    }
}

TEST(XSettingsBlock, RefusesWhatIsNoSettingsBlock) {
    const std::string good = BlockBytes(false).build(1, "Adwaita");
    std::string badType = good;
    badType[12] = 7;
    std::string tooLong = good;
    tooLong[good.find("Adwaita") - 4] = 100;  // a string longer than the block
    std::string tooMany = good;
    tooMany[8] = 4;
    for (const std::string& bytes : {std::string(), std::string(11, '\0'), good.substr(0, good.size() - 1), badType,
                                     tooLong, tooMany})
        EXPECT_FALSE(XSettingsBlock::parse(bytes)) << bytes.size();
    EXPECT_TRUE(XSettingsBlock::parse(std::string(12, '\0'))) << "a block without settings";
}

class XSettingsOnTheTestDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("FREMO_DESKTOP_SESSION") || !std::getenv("DISPLAY"))
            GTEST_SKIP() << "no test desktop: run through tests/desktop/with-desktop";
        if (!theme.read()) GTEST_SKIP() << "no settings manager runs (the furniture was not started)";
    }
    void TearDown() override {
        if (theme.read()) theme.restore("Adwaita");
    }
    // The theme name as a program reads it: from the manager's window, parsed on its own connection.
    static std::optional<std::string> seenByAProgram() {
        Display* dpy = XOpenDisplay(nullptr);
        if (!dpy) return std::nullopt;
        std::optional<std::string> name;
        const Window owner = XGetSelectionOwner(dpy, XInternAtom(dpy, "_XSETTINGS_S0", False));
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom property = XInternAtom(dpy, "_XSETTINGS_SETTINGS", False);
        if (owner != None && XGetWindowProperty(dpy, owner, property, 0, 65536, False, property, &type, &format,
                                                &count, &after, &data) == Success && data) {
            const auto block = XSettingsBlock::parse(std::string(reinterpret_cast<char*>(data), count));
            if (block) name = block->string("Net/ThemeName");
        }
        if (data) XFree(data);
        XCloseDisplay(dpy);
        return name;
    }
    XSettingsThemeName theme;
};

TEST_F(XSettingsOnTheTestDesktop, TheThemeNameIsSwitchedAndPutBack) {
    EXPECT_EQ(theme.name(), "XSETTINGS Net/ThemeName");
    EXPECT_EQ(theme.read(), "Adwaita");
    theme.write(true);
    EXPECT_EQ(theme.read(), "Adwaita-dark");
    EXPECT_EQ(seenByAProgram(), "Adwaita-dark");
    theme.write(false);
    EXPECT_EQ(seenByAProgram(), "Adwaita");
    theme.restore("");
    EXPECT_EQ(theme.read(), "") << "not set";
    EXPECT_EQ(seenByAProgram(), std::nullopt);
    theme.restore("Adwaita");
    EXPECT_EQ(seenByAProgram(), "Adwaita");
}

}  // namespace
}  // namespace fremo::plat
