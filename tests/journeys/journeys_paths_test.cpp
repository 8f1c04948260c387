// The setup's path fields, used from outside as a user uses them: each Choose opens the open panel, whose items are
// clicked and double-clicked, and what is chosen is written into the script as a path from the script's folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/journeys/journey_case.hpp"

namespace fremo::journeys {
namespace {

namespace fs = std::filesystem;

using PathsJourney = JourneyCase;

// The path fields of the project's setup choose through the open panel: a folder for a copy, chosen rather than
// opened, and a bundle for the application, found in a folder opened on the way.
TEST_F(PathsJourney, PathFieldsChooseAFolderAndABundleInTheOpenPanel) {
    fs::create_directories(user_.project() + "/build/Other.app/Contents");
    for (const char* folder : {"/assets", "/demo-data"}) fs::create_directories(user_.project() + folder);
    const pid_t pid = openProjectPage();
    ASSERT_NE(pid, 0) << "the project's setup did not show";
    auto& ui = desk_.driver();
    // The highest element on screen with that label (the first of a column of them).
    const auto topmost = [&](const std::string& label) {
        std::optional<ElementFrame> found;
        pollUntil(
            [&] {
                for (const auto& element : desk_.elements(pid, true))
                    if (element.frame && element.has(label) && (!found || element.frame->origin.y < found->origin.y))
                        found = element.frame;
                return found.has_value();
            },
            10s);
        return found;
    };
    const auto lowest = [&](const std::string& label) {
        std::optional<ElementFrame> found;
        for (const auto& element : desk_.elements(pid, true))
            if (element.frame && element.has(label) && (!found || element.frame->origin.y > found->origin.y))
                found = element.frame;
        return found;
    };

    // An item of the open panel's list, clicked once or twice once it shows; false when it never did.
    const auto clickItem = [&](const std::string& name, bool twice) {
        const auto item = topmost(name);
        if (!item) return false;
        if (twice) ui.doubleClick(item->center());
        else ui.click(item->center());
        return true;
    };
    // The panel's Open button: below its window, which bears the same name.
    const auto pressOpen = [&] {
        const auto button = lowest(Seen::open);
        ASSERT_TRUE(button) << "the open panel has no Open button";
        ui.click(button->center());
    };
    // The editor scrolled, a few notches at a time, until the lowest (or highest) element with the label stands
    // between the toolbar and the run log; its frame, none when it never came into view.
    const auto visualMode = topmost(Seen::visualMode);
    const auto runLog = topmost(Seen::copyLog);
    const auto inEditor = topmost(Seen::choose);
    ASSERT_TRUE(visualMode && runLog && inEditor);
    const auto scrolledTo = [&](const std::string& label, bool lowestOne) {
        std::optional<ElementFrame> found;
        const bool shown = pollUntil(
            [&] {
                found = lowestOne ? lowest(label) : topmost(label);
                if (!found) return false;
                const double top = visualMode->origin.y + visualMode->size.height;
                if (found->origin.y > top && found->origin.y + found->size.height < runLog->origin.y) return true;
                scrollWheel(ui, {inEditor->center().x, runLog->origin.y - 60}, found->origin.y > top ? 5 : -5);
                return false;
            },
            10s);
        return shown ? found : std::nullopt;
    };

    // A copy before the launch: its Choose takes the folder selected, and does not open it.
    const auto copies = scrolledTo(Seen::copyBeforeLaunch, true);
    ASSERT_TRUE(copies) << "the copies' card did not come into view";
    ui.click(copies->center());
    const auto add = scrolledTo(Seen::add, true);
    ASSERT_TRUE(add) << "the copies' card did not unfold";
    ui.click(add->center());
    ASSERT_TRUE(pollUntil(
        [&] { return user_.readScript().find("copy demo-data to {tmp}/data") != std::string::npos; }, 5s))
        << user_.readScript();
    const std::string withCopy = user_.readScript();
    ASSERT_TRUE(desk_.waitFor(pid, Seen::from, 5s)) << "the copy's row did not show";
    const auto chooseCopy = scrolledTo(Seen::choose, true);
    ASSERT_TRUE(chooseCopy);
    ui.click(chooseCopy->center());
    ASSERT_TRUE(clickItem("assets", false)) << "the open panel did not show the project's folder";
    pressOpen();
    const std::string folderCopied = replacedOnce(withCopy, "copy demo-data to", "copy assets to");
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == folderCopied; }, 5s))
        << "the chosen folder should be what is copied:\n" << user_.readScript();

    // The application's Choose, at the top of the editor: the panel opens in the project's folder; "build" opens,
    // "Other.app" is chosen.
    const auto chooseApp = scrolledTo(Seen::choose, false);
    ASSERT_TRUE(chooseApp) << "no Choose button";
    ui.click(chooseApp->center());
    ASSERT_TRUE(clickItem("build", true)) << "the open panel did not show the project's folder";
    ASSERT_TRUE(clickItem("Other.app", false)) << "the folder did not open in the panel";
    pressOpen();
    const std::string withApp = replacedOnce(folderCopied, "app DemoApp.app\n", "app build/Other.app\n");
    ASSERT_NE(withApp, folderCopied);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == withApp; }, 5s))
        << "the chosen bundle should be the application:\n" << user_.readScript();
    EXPECT_TRUE(fremo_->running());
}

}  // namespace
}  // namespace fremo::journeys
