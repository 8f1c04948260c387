// Fremo's source editor read as a screen reader and a screen magnifier read it, through AT-SPI, on a script of short
// lines and a line of 20,000 characters that the editor shows in pieces: the text read is the file's, the extents of
// a character on any line, scrolled out of view or into it, and in a piece of the long line, are where its glyph is
// on the screen, the middle of a character finds it again, and a key typed and taken back after the long line's
// joins is told of at its offset in the file.
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>

#include "tests/journeys/journey_case.hpp"
#include "tests/journeys/outside_view.hpp"
#include "tests/journeys/text_reader.hpp"

namespace fremo::journeys {
namespace {

// The source editor's name, as a screen reader reads it.
const std::string theScript = "The script";

// Where a line's X is: the lines around it have theirs far away, so that nothing else is drawn near it.
int columnOf(int line) { return 4 + (line * 7) % 24; }

// Sixty short notes, each an X after spaces, an empty line, then a note of 20,000 characters with an X between spaces
// in its third piece, then the example.
struct Script {
    std::string text;
    std::map<int, int> xOfLine;  // the offset of each short line's X
    int xOfLongLine = 0;
};

Script scriptBefore(const std::string& example) {
    Script script;
    for (int line = 1; line <= 60; ++line) {
        script.text += "#" + std::string(static_cast<std::size_t>(columnOf(line) - 1), ' ');
        script.xOfLine[line] = static_cast<int>(script.text.size());
        script.text += "X\n";
    }
    script.text += "\n";
    std::string note = "# ";
    for (int i = 0; note.size() < 20'000; ++i) {
        if (note.size() >= 5'000 && !script.xOfLongLine) {
            note += "    ";
            script.xOfLongLine = static_cast<int>(script.text.size() + note.size());
            note += "X    ";
        }
        note += std::string(static_cast<std::size_t>(1 + i % 9), static_cast<char>('a' + i % 26)) + ' ';
    }
    script.text += note + "\n" + example;
    return script;
}

// Whether a character's glyph is drawn in its box: around the box, from two characters before it to two after, on its
// row and as many rows above and below, pixels that are not the background of their row are found inside the box and
// nowhere else (give or take a pixel of its edges).
::testing::AssertionResult drawnIn(Screen& screen, const Box& box, int rows) {
    const Box around{box.x - 2 * box.width, box.y - rows * box.height, 5 * box.width, (2 * rows + 1) * box.height};
    const Pixels pixels = screen.grab(around);
    if (pixels.box.width != around.width || pixels.box.height != around.height)
        return ::testing::AssertionFailure() << "the box is not on the screen";
    const auto channel = [](std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); };
    int inside = 0, outside = 0;
    for (int y = 0; y < around.height; ++y) {
        const std::uint32_t* row = pixels.data.data() + static_cast<std::size_t>(y * around.width);
        std::map<std::uint32_t, int> counts;
        for (int x = 0; x < around.width; ++x) ++counts[row[x] & 0xFFFFFF];
        std::uint32_t background = 0;
        for (const auto& [colour, count] : counts)
            if (count > counts[background]) background = colour;
        for (int x = 0; x < around.width; ++x) {
            int difference = 0;
            for (const int shift : {0, 8, 16})
                difference = std::max(difference, std::abs(channel(row[x], shift) - channel(background, shift)));
            if (difference < 48) continue;
            const int sx = around.x + x, sy = around.y + y;
            const bool in = sx >= box.x - 1 && sx <= box.x + box.width && sy >= box.y - 1 && sy <= box.y + box.height;
            ++(in ? inside : outside);
        }
    }
    if (inside > 3 && outside == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << inside << " pixels of ink inside the box (" << box.x << ", " << box.y
                                         << ", " << box.width << " x " << box.height << ") and " << outside
                                         << " around it";
}

class ReaderJourney : public JourneyCase {};

TEST_F(ReaderJourney, ExtentsAreWhereTheCharactersAreDrawnAndChangesAreToldAtTheFilesOffsets) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    // Listening before Fremo starts, as a screen reader that runs already.
    TextReader reader;
    Screen screen;
    const Script script = scriptBefore(user_.readScript());
    user_.writeScript(script.text);
    user_.rememberSession("source");
    const pid_t pid = openScript();
    ASSERT_NE(pid, 0) << "the script did not open";
    ASSERT_TRUE(reader.find(pid, theScript, 30s)) << "no source editor among Fremo's elements";
    ASSERT_TRUE(pollUntil([&] { return reader.text() == script.text; }, 30s))
        << "the editor's text is not the file's: it reads " << reader.text().size() << " characters for "
        << script.text.size();
    ASSERT_TRUE(pollUntil([&] { return desk_.driver().receivesKeys(pid); }, 10s));
    const std::optional<Box> editor = reader.frame();
    ASSERT_TRUE(editor);

    // Scrolled down some rows: each X on screen is drawn in its extents, and its middle finds it; the lines above
    // the view lie above it.
    scrollWheel(desk_.driver(), Point2{editor->x + editor->width / 2.0, editor->y + editor->height / 2.0}, 8);
    ASSERT_TRUE(waitUntilIdle(pid, 20s));
    int shown = 0, above = 0;
    for (const auto& [line, offset] : script.xOfLine) {
        SCOPED_TRACE("the X of line " + std::to_string(line));
        const std::optional<Box> box = reader.characterExtents(offset);
        ASSERT_TRUE(box);
        if (box->y + box->height <= editor->y) {
            ++above;
            continue;
        }
        if (box->y < editor->y || box->y + box->height > editor->y + editor->height) continue;
        ++shown;
        EXPECT_TRUE(drawnIn(screen, *box, 1));
        EXPECT_EQ(reader.offsetAt(box->x + box->width / 2, box->y + box->height / 2), offset);
    }
    EXPECT_GE(shown, 5) << "too few lines on screen";
    EXPECT_GE(above, 10) << "the view did not scroll, or the lines above it are not above it";

    // The caret put in the long line's third piece through the reader: the view follows it, and the X there is
    // drawn in its extents.
    reader.forget();
    const int caret = script.xOfLongLine + 4;
    ASSERT_TRUE(reader.moveCaret(caret));
    reader.hear([&](const std::vector<Told>& told) { return !told.empty(); }, 10s);
    EXPECT_EQ(reader.caret(), caret);
    ASSERT_TRUE(waitUntilIdle(pid, 20s));
    const std::optional<Box> x = reader.characterExtents(script.xOfLongLine);
    ASSERT_TRUE(x);
    EXPECT_TRUE(drawnIn(screen, *x, 0)) << "the rows around it are full of the line's words";
    EXPECT_EQ(reader.offsetAt(x->x + x->width / 2, x->y + x->height / 2), script.xOfLongLine);

    // A key typed there and taken back: told of where the file changed, with what changed.
    reader.forget();
    desk_.driver().typeText("Z");
    const Told typed{"insert", caret, "Z"};
    EXPECT_EQ(reader.hear([&](const auto& told) { return !told.empty() && told.back().kind == "caret"; }, 10s),
              (std::vector<Told>{typed, {"caret", caret + 1, ""}}));
    std::string withZ = script.text;
    withZ.insert(static_cast<std::size_t>(caret), "Z");
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == withZ; }, 10s)) << "the key did not reach the file";
    reader.forget();
    screen.key("BackSpace");
    EXPECT_EQ(reader.hear([&](const auto& told) { return !told.empty() && told.back().kind == "caret"; }, 10s),
              (std::vector<Told>{{"delete", caret, "Z"}, {"caret", caret, ""}}));
    EXPECT_TRUE(pollUntil([&] { return user_.readScript() == script.text; }, 10s));

    kill(pid, SIGTERM);
    EXPECT_EQ(fremo_->waitForExit(20s), 0) << "Fremo did not quit cleanly";
}

}  // namespace
}  // namespace fremo::journeys
