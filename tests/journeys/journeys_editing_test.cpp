// Journeys through the editors: a shot changed in the visual editor (its window size typed, a step added from the
// add menu) changes only those lines of the file, then runs alone from its gallery card and rewrites only its own
// pictures; undo and redo reach across the visual and the source editor, whichever one made the edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/journeys/journey_case.hpp"

namespace fremo::journeys {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A PNG's width in pixels, read from its header; 0 when it is no PNG.
unsigned pngWidth(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return 0;
    unsigned width = 0;
    for (int i = 16; i < 20; ++i) width = (width << 8) | static_cast<unsigned char>(bytes[i]);
    return width;
}

class EditingJourney : public JourneyCase {
protected:
    // What a picture is on disk: its bytes and when it was last written.
    struct PictureOnDisk {
        std::string bytes;
        fs::file_time_type written;
    };
    std::map<std::string, PictureOnDisk> picturesOnDisk() const {
        std::map<std::string, PictureOnDisk> found;
        for (const auto& name : pictures()) {
            const std::string path = user_.picturesFolder() + "/" + name;
            found[name] = {fileBytes(path), fs::last_write_time(path)};
        }
        return found;
    }

    // Picks a shot in the sidebar's list, as a user clicks its row; true once the shot editor shows it.
    bool selectInSidebar(pid_t pid, const std::string& shot) {
        std::optional<ElementFrame> row;
        pollUntil(
            [&] {
                for (const auto& element : desk_.elements(pid, true))
                    if (element.frame && element.has(shot) &&
                        (!row || element.frame->origin.x < row->origin.x))
                        row = element.frame;
                return row.has_value();
            },
            5s);
        if (!row) return false;
        desk_.driver().click(row->center());
        return pollUntil([&] { return desk_.shows(pid, Seen::removeShot) && desk_.shows(pid, shot); }, 5s);
    }

    // The shown shot's window size fields, as a screen reader names them ("Width", "Height"), showing these numbers.
    std::optional<std::pair<ElementFrame, ElementFrame>> sizeFields(pid_t pid, const std::string& width,
                                                                    const std::string& height) {
        std::optional<std::pair<ElementFrame, ElementFrame>> found;
        pollUntil(
            [&] {
                const auto seen = desk_.elements(pid);
                for (const auto& w : seen) {
                    if (!w.frame || !w.has(Seen::widthField) || !w.has(width)) continue;
                    for (const auto& h : seen)
                        if (h.frame && h.has(Seen::heightField) && h.has(height) &&
                            h.frame->origin.x > w.frame->origin.x &&
                            std::abs(h.frame->center().y - w.frame->center().y) < 4)
                            found = std::make_pair(*w.frame, *h.frame);
                }
                return found.has_value();
            },
            5s);
        return found;
    }

    // Types a new number into a number field of the visual editor and presses Return, as a user does.
    void typeNumber(const ElementFrame& field, const std::string& number) {
        auto& ui = desk_.driver();
        ui.click(field.center());
        ui.press(KeyCombo{{KeyCombo::Modifier::command}, "a", {}});
        ui.typeText(number);
        ui.press(KeyCombo{{}, "return", {}});
    }

    // The labels of the sidebar's row for a shot (its name, and what a screen reader reads of its status).
    std::vector<std::string> sidebarRow(pid_t pid, const std::string& shot) {
        std::optional<SeenElement> row;
        for (auto& element : desk_.elements(pid, true))
            if (element.frame && element.has(shot) && (!row || element.frame->origin.x < row->frame->origin.x))
                row = element;
        return row ? row->labels : std::vector<std::string>{};
    }
    bool sidebarRowReads(pid_t pid, const std::string& shot, const std::string& status) {
        const auto labels = sidebarRow(pid, shot);
        return std::any_of(labels.begin(), labels.end(),
                           [&](const std::string& label) { return label.find(status) != std::string::npos; });
    }

    // A shot's card in the gallery: the frame above the caption that carries the shot's name.
    std::optional<ElementFrame> galleryCard(pid_t pid, const std::string& shot) {
        const auto seen = desk_.elements(pid);
        std::optional<ElementFrame> caption;
        for (const auto& element : seen)
            if (element.frame && element.has(shot) && element.frame->size.height < 40) caption = element.frame;
        if (!caption) return std::nullopt;
        for (const auto& element : seen) {
            if (!element.frame || !element.labels.empty()) continue;
            const ElementFrame& frame = *element.frame;
            const double bottom = frame.origin.y + frame.size.height;
            if (std::abs(frame.origin.x - caption->origin.x) <= 2 && std::abs(bottom + 4 - caption->origin.y) <= 3 &&
                frame.size.height > 40)
                return frame;
        }
        return std::nullopt;
    }

    // Points at a shot's card in the gallery and presses one of the buttons that slide over it.
    bool pressOnCard(pid_t pid, const std::string& shot, const std::string& button) {
        std::optional<ElementFrame> card;
        if (!pollUntil([&] { return (card = galleryCard(pid, shot)).has_value(); }, 10s)) return false;
        desk_.driver().movePointer(card->center());
        std::optional<ElementFrame> found;
        pollUntil(
            [&] {
                for (const auto& element : desk_.elements(pid))
                    if (element.frame && element.has(button) && inside(*element.frame, *card))
                        return (found = element.frame).has_value();
                return false;
            },
            5s);
        if (!found) return false;
        desk_.driver().click(found->center());
        return true;
    }

    bool runAllPastItsWarnings() {
        const pid_t pid = fremo_->pid();
        if (!desk_.click(pid, Seen::runAll, 5s) || !agreeUntilRunStarts(true)) return false;
        return waitForRunToEnd(desk_, pid, 90s);
    }
};

TEST_F(EditingJourney, AfterRunAllAShotEditedVisuallyChangesOnlyItsLinesAndRunsAloneFromItsCard) {
    const pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the example project did not open";
    ASSERT_TRUE(desk_.waitFor(pid, "6 pictures", 5s));
    for (const auto& shot : exampleShots)
        EXPECT_TRUE(pollUntil([&] { return sidebarRowReads(pid, shot, Seen::statusNotShot); }, 5s))
            << "before the first run the sidebar should read " << shot << " as not shot";
    ASSERT_TRUE(runAllPastItsWarnings()) << "the first run did not end";
    ASSERT_EQ(pictures().size(), 6u);

    // After the run the gallery shows every picture under its shot, each new; the sidebar reads every shot as up to
    // date, the status bar counts the pictures with nothing changed, and the run log stays shown.
    ASSERT_TRUE(desk_.click(pid, Seen::galleryMode, 5s));
    for (const auto& shot : exampleShots) {
        std::optional<ElementFrame> card;
        ASSERT_TRUE(pollUntil([&] { return (card = galleryCard(pid, shot)).has_value(); }, 10s))
            << "the gallery shows no card for " << shot;
        for (const char* appearance : {"-light.png", "-dark.png"}) {
            const std::string picture = shot + appearance;
            EXPECT_TRUE(pollUntil(
                [&] {
                    for (const auto& element : desk_.elements(pid))
                        if (element.frame && element.has(picture) && inside(*element.frame, *card)) return true;
                    return false;
                },
                5s))
                << "the card of " << shot << " should show " << picture;
        }
        EXPECT_TRUE(sidebarRowReads(pid, shot, Seen::statusUpToDate)) << shot << " should read as up to date";
    }
    int badges = 0;
    for (const auto& element : desk_.elements(pid)) badges += element.has(Seen::newBadge) ? 1 : 0;
    EXPECT_EQ(badges, 3) << "each shot's caption should mark its pictures as new";
    EXPECT_FALSE(desk_.shows(pid, Seen::notShotYet));
    EXPECT_TRUE(desk_.shows(pid, "6 pictures")) << "the status bar should count six pictures, none changed";
    const auto seen = desk_.elements(pid);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const SeenElement& element) {
        return element.has(Seen::runLog) && element.has(Seen::hideRunLog);
    })) << "the run-log toggle should read as showing the log, with no failures";
    const auto before = picturesOnDisk();
    const std::string original = user_.readScript();

    // The shot's window size, typed into its resize step's width field.
    ASSERT_TRUE(desk_.click(pid, Seen::visualMode, 5s));
    ASSERT_TRUE(selectInSidebar(pid, "hello")) << "the shot editor did not show the shot";
    {
        const auto shown = desk_.elements(pid);
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const SeenElement& element) {
            return element.has(Seen::removeShot) && element.has(Seen::removeShotHelp);
        })) << "the shot's delete button should say, as written, that it deletes the shot";
    }
    // A screen reader reads the editor's controls by their names: the shot's name field, the step cards' buttons
    // and, below, the width and height of the resize step.
    {
        const auto shown = desk_.elements(pid);
        const auto showsNamed = [&](const std::vector<std::string>& labels) {
            return std::any_of(shown.begin(), shown.end(), [&](const SeenElement& element) {
                return std::all_of(labels.begin(), labels.end(), [&](const auto& l) { return element.has(l); });
            });
        };
        EXPECT_TRUE(showsNamed({Seen::shotNameField, "hello"})) << "the shot's name field";
        for (const auto& button : {Seen::disableStep, Seen::removeStep, Seen::moveStepUp, Seen::moveStepDown})
            EXPECT_TRUE(showsNamed({button})) << "a step card's button named " << button;
    }
    const auto size = sizeFields(pid, "640", "420");
    ASSERT_TRUE(size) << "no width and height fields showing 640 x 420";
    typeNumber(size->first, "800");
    const std::string resized = replacedOnce(original, "shot hello\nresize window 640 x 420\n",
                                             "shot hello\nresize window 800 x 420\n");
    ASSERT_NE(resized, original);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == resized; }, 5s))
        << "only the shot's resize line should change:\n" << user_.readScript();

    // A step from the add menu lands at the end of the shot's steps. The menu stands below the steps: the editor is
    // scrolled down to it. (A menu is chosen from with the keys.)
    scrollWheel(desk_.driver(), size->first.center(), 10);
    pollUntil([] { return false; }, 500ms);
    ASSERT_TRUE(desk_.click(pid, Seen::addStep, 5s));
    pollUntil([] { return false; }, 1s);
    for (const char* key : {"down", "return"}) desk_.driver().press(KeyCombo{{}, key, {}});
    const std::string added = replacedOnce(resized, "wait for \"Hello clicked\"\ncapture window\n",
                                           "wait for \"Hello clicked\"\ncapture window\nwait 1 second\n");
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == added; }, 5s))
        << "the new step should be the only other line that changed:\n" << user_.readScript();
    EXPECT_TRUE(desk_.waitFor(pid, Seen::kindWait, 5s)) << "the editor should show the new step's card";

    // The edited shot is out of date: the status bar counts it and its row in the sidebar says so.
    EXPECT_TRUE(desk_.waitFor(pid, "6 pictures · 1 changed", 5s)) << "the status bar should count the changed shot";
    EXPECT_TRUE(pollUntil([&] { return sidebarRowReads(pid, "hello", Seen::statusChanged); }, 5s))
        << "the sidebar's row should read as changed";
    EXPECT_TRUE(sidebarRowReads(pid, "main-window", Seen::statusUpToDate));

    // Run from its card in the gallery: that shot alone is taken again, light and dark, at its new size.
    ASSERT_TRUE(desk_.click(pid, Seen::galleryMode, 5s));
    ASSERT_TRUE(pressOnCard(pid, "hello", Seen::runOnCard)) << "the card's run button did not show";
    const bool started = agreeUntilRunStarts(false);
    ASSERT_TRUE(waitForRunToEnd(desk_, pid, 60s)) << "the shot's run did not end";
    const auto after = picturesOnDisk();
    ASSERT_TRUE(started || after.at("hello-light.png").written != before.at("hello-light.png").written)
        << "the shot's run did not start";
    for (const auto& [name, was] : before) {
        ASSERT_TRUE(after.count(name)) << name << " is gone";
        const auto& now = after.at(name);
        if (name.rfind("hello-", 0) == 0) {
            EXPECT_NE(now.written, was.written) << name << " should be written again";
            EXPECT_NE(now.bytes, was.bytes) << name << " should show the new size";
            EXPECT_GT(pngWidth(now.bytes), pngWidth(was.bytes)) << name << " should be wider";
        } else {
            EXPECT_EQ(now.written, was.written) << name << " belongs to another shot";
            EXPECT_TRUE(now.bytes == was.bytes) << name << " belongs to another shot";
        }
    }
    EXPECT_EQ(user_.readScript(), added) << "running writes nothing into the script";
    std::vector<std::string> saved;
    for (const auto& line : desk_.textsContaining(pid, ": saved ")) saved.push_back(line.substr(line.find(": saved ")));
    std::sort(saved.begin(), saved.end());
    EXPECT_EQ(saved, (std::vector<std::string>{": saved hello-dark.png", ": saved hello-light.png"}))
        << "the run log should name the shot's two pictures and no other";
    EXPECT_TRUE(desk_.waitFor(pid, "6 pictures", 5s)) << "nothing should count as changed after the run";
    EXPECT_TRUE(pollUntil([&] { return sidebarRowReads(pid, "hello", Seen::statusUpToDate); }, 5s))
        << "the sidebar's row should read as up to date again";
    EXPECT_TRUE(demoGone()) << "the demo application was left running";
}

TEST_F(EditingJourney, UndoAndRedoReachAcrossTheVisualAndTheSourceEditor) {
    const pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the example project did not open";
    const std::string original = user_.readScript();
    auto& ui = desk_.driver();
    const KeyCombo undo{{KeyCombo::Modifier::command}, "z", {}};
    const KeyCombo redo{{KeyCombo::Modifier::command, KeyCombo::Modifier::shift}, "z", {}};

    // Made in the visual editor, undone and redone from the source editor.
    ASSERT_TRUE(desk_.click(pid, Seen::visualMode, 5s));
    ASSERT_TRUE(selectInSidebar(pid, "main-window")) << "the shot editor did not show the shot";
    const auto size = sizeFields(pid, "640", "420");
    ASSERT_TRUE(size) << "no width and height fields showing 640 x 420";
    typeNumber(size->second, "500");
    const std::string visual = replacedOnce(original, "shot main-window\nresize window 640 x 420\n",
                                            "shot main-window\nresize window 640 x 500\n");
    ASSERT_TRUE(pollUntil([&] { return user_.readScript() == visual; }, 5s))
        << "the visual edit did not reach the file:\n" << user_.readScript();

    ASSERT_TRUE(desk_.click(pid, Seen::sourceMode, 5s));
    ASSERT_TRUE(pollUntil([&] { return desk_.showsText(pid, "shot main-window\nresize window 640 x 500"); }, 5s))
        << "the source editor should show the visual edit";
    ui.press(undo);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == original; }, 5s))
        << "undo in the source editor should take back the visual edit:\n" << user_.readScript();
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "shot main-window\nresize window 640 x 420"); }, 5s));
    ui.press(redo);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == visual; }, 5s))
        << "redo in the source editor should make the visual edit again:\n" << user_.readScript();
    EXPECT_TRUE(pollUntil([&] { return desk_.showsText(pid, "shot main-window\nresize window 640 x 500"); }, 5s));

    // Typed in the source editor, undone and redone while the visual editor shows.
    ASSERT_TRUE(desk_.click(pid, Seen::visualMode, 5s));
    ASSERT_TRUE(selectInSidebar(pid, "name-typed")) << "the shot editor did not show the last shot";
    ASSERT_TRUE(desk_.click(pid, Seen::sourceMode, 5s));
    std::optional<ElementFrame> editor;
    ASSERT_TRUE(pollUntil([&] { return (editor = desk_.frameOfText(pid, "shot name-typed")).has_value(); }, 5s));
    // Below the last line puts the caret at the end of the script, on the line after the last shot's capture.
    ui.click({editor->origin.x + 80, editor->origin.y + editor->size.height - 12});
    const std::string note = "# checked by hand";
    ui.typeText(note);
    const std::string typed = visual + note;
    ASSERT_TRUE(pollUntil([&] { return user_.readScript() == typed; }, 5s))
        << "typing should be saved as it happens:\n" << user_.readScript();

    ASSERT_TRUE(desk_.click(pid, Seen::visualMode, 5s));
    ASSERT_TRUE(desk_.waitFor(pid, "checked by hand", 5s)) << "the visual editor should show the typed note";
    for (int presses = 0; presses < 20 && user_.readScript() != visual; ++presses) {
        const std::string now = user_.readScript();
        ui.press(undo);
        pollUntil([&] { return user_.readScript() != now; }, 2s);
    }
    EXPECT_EQ(user_.readScript(), visual) << "undo in the visual editor should take back what was typed";
    EXPECT_TRUE(desk_.waitForNo(pid, "checked by hand", 5s)) << "the visual editor should follow the undo";
    EXPECT_TRUE(desk_.shows(pid, Seen::addStep)) << "the visual editor should still show";
    ui.press(redo);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() != visual; }, 5s)) << "redo should bring typing back";
    EXPECT_EQ(user_.readScript().rfind(visual, 0), 0u) << "redo should only add to the end";
    ui.press(undo);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == visual; }, 5s));

    // And the visual edit, made first, is the next one back.
    ui.press(undo);
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == original; }, 5s))
        << "undo should go on to the visual edit:\n" << user_.readScript();
    EXPECT_TRUE(fremo_->running());
}

}  // namespace
}  // namespace fremo::journeys
