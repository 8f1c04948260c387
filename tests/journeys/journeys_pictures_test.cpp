// Journeys with pictures and picks: the gallery after a run (a picture opened in the viewer and moved to the
// Trash, a shot renamed and one deleted, with their pictures following on disk), and a label and a window size
// picked from a running application into a shot, from the demo application and from a program of the
// distribution.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include "platform/desktop/desktop.hpp"
#include "tests/journeys/journey_case.hpp"

namespace fremo::journeys {
namespace {

namespace fs = std::filesystem;

// A click of the secondary button, as a user opens a context menu.
void secondaryClick(LiveUIDriver& ui, Point2 at) {
    ui.movePointer(at);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XTestFakeButtonEvent(display, 3, True, CurrentTime);
    XTestFakeButtonEvent(display, 3, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

class PicturesJourney : public JourneyCase {
protected:
    std::string trashFolder() const { return user_.root() + "/data/Trash"; }

    // The frame of an element on screen with exactly this label.
    std::optional<ElementFrame> frameOf(pid_t pid, const std::string& label) {
        for (const auto& element : desk_.elements(pid))
            if (element.frame && element.has(label)) return element.frame;
        return std::nullopt;
    }

    // A shot's card in the gallery: the picture above the shot's name, and the faces of its pictures, left to right.
    struct Card {
        ElementFrame frame;
        std::vector<ElementFrame> faces;
    };
    std::optional<Card> card(pid_t pid, const std::string& shot) {
        const auto seen = desk_.elements(pid);
        std::optional<ElementFrame> caption;
        for (const auto& element : seen)
            if (element.frame && element.has(shot) && element.frame->size.height < 40) caption = element.frame;
        if (!caption) return std::nullopt;
        std::optional<Card> found;
        for (const auto& element : seen) {
            if (!element.frame || !element.labels.empty()) continue;
            const ElementFrame& frame = *element.frame;
            const double bottom = frame.origin.y + frame.size.height;
            if (std::abs(frame.origin.x - caption->origin.x) <= 2 && std::abs(bottom + 4 - caption->origin.y) <= 3 &&
                frame.size.height > 40) {
                found = Card{frame, {}};
                break;
            }
        }
        if (!found) return std::nullopt;
        // A face reads as its picture's file name (a placeholder adds that it is not taken yet).
        const auto isFace = [&](const SeenElement& element) {
            return std::any_of(element.labels.begin(), element.labels.end(), [&](const std::string& label) {
                return label.rfind(shot + "-", 0) == 0 && label.size() > 4 &&
                       label.compare(label.size() - 4, 4, ".png") == 0;
            });
        };
        for (const auto& element : seen) {
            if (!element.frame || !isFace(element)) continue;
            const ElementFrame& frame = *element.frame;
            if (inside(frame, found->frame) && frame.size.height > 30 && frame.size.width > 30 &&
                frame.size.width < found->frame.size.width - 4)
                found->faces.push_back(frame);
        }
        std::sort(found->faces.begin(), found->faces.end(),
                  [](const ElementFrame& a, const ElementFrame& b) { return a.origin.x < b.origin.x; });
        return found;
    }

    // Points at a shot's card in the gallery and presses its Edit button: the shot editor shows that shot.
    bool editFromGallery(pid_t pid, const std::string& shot) {
        if (!desk_.click(pid, "Gallery", 5s)) return false;
        std::optional<Card> found;
        if (!pollUntil([&] { return (found = card(pid, shot)).has_value(); }, 10s)) return false;
        desk_.driver().movePointer(found->frame.center());
        std::optional<ElementFrame> edit;
        pollUntil(
            [&] {
                for (const auto& element : desk_.elements(pid))
                    if (element.frame && element.has("Edit") && inside(*element.frame, found->frame))
                        return (edit = element.frame).has_value();
                return false;
            },
            5s);
        if (!edit) return false;
        desk_.driver().click(edit->center());
        return pollUntil([&] { return desk_.shows(pid, "Remove") && desk_.shows(pid, shot); }, 5s);
    }
};

TEST_F(PicturesJourney, TheGalleryTrashesAPictureAndFollowsAShotRenamedAndOneDeleted) {
    const pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the example project did not open";
    ASSERT_TRUE(desk_.click(pid, Seen::runAll, 5s));
    ASSERT_TRUE(agreeUntilRunStarts(true)) << "the run did not start";
    ASSERT_TRUE(waitForRunToEnd(desk_, pid, 90s)) << "the run did not end";
    ASSERT_EQ(pictures().size(), 6u);

    // The gallery holds the run's pictures: two for each shot, under its name.
    ASSERT_TRUE(desk_.click(pid, "Gallery", 5s));
    std::optional<Card> hello;
    ASSERT_TRUE(pollUntil([&] { return (hello = card(pid, "hello")) && hello->faces.size() == 2; }, 15s))
        << "the gallery should show the shot's two pictures";

    // A picture opens in the viewer, a window of its own titled with the picture's file.
    desk_.driver().doubleClick(hello->faces.front().center());
    std::string opened;
    ASSERT_TRUE(pollUntil(
        [&] {
            for (const auto& text : desk_.textsContaining(pid, "/hello-"))
                for (const char* name : {"hello-light.png", "hello-dark.png"})
                    if (text.find(name) != std::string::npos) opened = name;
            return !opened.empty();
        },
        10s))
        << "the viewer did not show a picture of the shot";
    desk_.driver().press(KeyCombo{{}, "escape", {}});
    ASSERT_TRUE(pollUntil([&] { return desk_.textsContaining(pid, "/" + opened).empty(); }, 5s))
        << "Escape should close the viewer";

    // Its context menu moves it to the Trash once the user confirms.
    // (A menu is a window the desk does not list; it is chosen from with the keys: past "Show in Folder".)
    secondaryClick(desk_.driver(), hello->faces.front().center());
    pollUntil([] { return false; }, 1s);
    for (const char* key : {"down", "down", "return"}) desk_.driver().press(KeyCombo{{}, key, {}});
    ASSERT_TRUE(desk_.waitFor(pid, "Move “" + opened + "” to the Trash?", 5s)) << "no confirmation";
    EXPECT_TRUE(fs::exists(user_.picturesFolder() + "/" + opened)) << "nothing moves before the user confirms";
    ASSERT_TRUE(desk_.click(pid, "Move to Trash", 5s));
    EXPECT_TRUE(pollUntil([&] { return !fs::exists(user_.picturesFolder() + "/" + opened); }, 5s));
    EXPECT_TRUE(fs::exists(trashFolder() + "/files/" + opened)) << "the Trash should hold the picture";
    EXPECT_TRUE(fs::exists(trashFolder() + "/info/" + opened + ".trashinfo"));
    EXPECT_TRUE(desk_.waitFor(pid, "1 of 2", 5s)) << "the shot's caption should count what is left";

    // Renamed in its editor, a shot's pictures take the new name.
    ASSERT_TRUE(editFromGallery(pid, "main-window")) << "the shot editor did not open from the gallery";
    // The name field, by its text and its help: the shot list's row, nearer the window, says the name too.
    std::optional<ElementFrame> nameField;
    ASSERT_TRUE(pollUntil(
        [&] {
            for (const auto& element : desk_.elements(pid))
                if (element.frame && element.has("main-window") &&
                    element.has("The shot's name, also the name of its pictures"))
                    return (nameField = element.frame).has_value();
            return false;
        },
        5s))
        << desk_.describe(pid);
    desk_.driver().click(nameField->center());
    desk_.driver().press(KeyCombo{{KeyCombo::Modifier::command}, "a", {}});
    desk_.driver().typeText("front-window");
    desk_.driver().press(KeyCombo{{}, "return", {}});
    EXPECT_TRUE(pollUntil([&] { return user_.readScript().find("shot front-window\n") != std::string::npos; }, 5s));
    EXPECT_EQ(user_.readScript().find("shot main-window"), std::string::npos);
    EXPECT_TRUE(pollUntil(
        [&] {
            return pictures() == std::vector<std::string>{"front-window-dark.png", "front-window-light.png",
                                                          (opened == "hello-light.png" ? "hello-dark.png"
                                                                                       : "hello-light.png"),
                                                          "name-typed-dark.png", "name-typed-light.png"};
        },
        5s))
        << "the pictures should follow the new name";

    ASSERT_TRUE(fremo_->running());
    ASSERT_TRUE(desk_.click(pid, "Gallery", 5s));
    pollUntil([] { return false; }, 2s);
    ASSERT_TRUE(fremo_->running());
    // Deleted after the user confirms, a shot leaves the script and its pictures go to the Trash.
    ASSERT_TRUE(editFromGallery(pid, "name-typed")) << "the second shot's editor did not open";
    ASSERT_TRUE(desk_.click(pid, "Remove", 5s));
    ASSERT_TRUE(desk_.waitFor(pid, "Delete “name-typed”?", 5s)) << "no confirmation";
    ASSERT_TRUE(desk_.click(pid, "Delete Shot", 5s));
    EXPECT_TRUE(pollUntil([&] { return user_.readScript().find("shot name-typed") == std::string::npos; }, 5s));
    EXPECT_TRUE(pollUntil([&] { return !fs::exists(user_.picturesFolder() + "/name-typed-light.png"); }, 5s));
    for (const char* name : {"name-typed-light.png", "name-typed-dark.png"}) {
        EXPECT_FALSE(fs::exists(user_.picturesFolder() + "/" + name)) << name;
        EXPECT_TRUE(fs::exists(trashFolder() + "/files/" + name)) << name << " should be in the Trash";
    }
    EXPECT_TRUE(fs::exists(user_.picturesFolder() + "/front-window-light.png")) << "other shots keep theirs";
}

}  // namespace
}  // namespace fremo::journeys
