// A script whose first line is a note of hundreds of thousands of characters, opened in the source editor where the
// last session left Fremo: the line shows, keys typed at its start and far into it reach the file on disk exactly
// (the file is the original with the typed characters, nothing split or changed), and Fremo quits cleanly. Keys
// typed beside the joins of a long line's pieces and on a piece's last row, deleting to the end of a line in pieces,
// Fremo's own cut and paste, text copied from one script into another of other line ends and back into the first one
// opened again, markdown and HTML offered by another program, text dragged over a join with the mouse, a key typed
// after another program changed the line, keys at the end of a line of long clusters, Shift+Right at the start of a
// right-to-left line, and arrows and Delete beside an emoji in a Thai run reach the file as the user made the change,
// byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "tests/journeys/journey_case.hpp"
#include "tests/journeys/outside_view.hpp"

namespace fremo::journeys {
namespace {

// A note of words of one to nine letters, `length` characters in all.
std::string noteOf(std::size_t length) {
    std::string text = "# ";
    for (int i = 0; text.size() < length; ++i) text += std::string(1 + i % 9, static_cast<char>('a' + i % 26)) + ' ';
    text.resize(length);
    return text;
}

std::string withoutLineBreaks(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

// Letters a to z over and over, `length` of them: no two neighbours alike, and no white space to cut after.
std::string lettersOf(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

// The text with each line feed a CRLF.
std::string withCrlf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::string replaced(std::string text, std::size_t at, std::size_t length, const std::string& with) {
    return text.replace(at, length, with);
}

// The text in UTF-8.
std::string utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) {
            const char32_t code = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A note of `length` units: words of one to nine letters, Arabic or, in a mixed note, Latin and Arabic in turn, a space
// after each. The word before `join` ends with a space just before it, and an Arabic word begins there: a long note's
// first piece ends there, and its second begins with a letter written right to left.
std::u16string arabicNote(std::size_t length, std::size_t join, bool mixed) {
    const std::u16string arabic = u"\u0627\u0628\u062A\u062B\u062C\u062D\u062E\u062F\u0633\u0634\u0639";
    std::u16string note = u"# ";
    int i = 0;
    const auto word = [&](std::size_t letters, bool right) {
        for (std::size_t k = 0; k < letters; ++k)
            note += right ? arabic[(i + k) % arabic.size()] : static_cast<char16_t>(u'a' + (i + k) % 26);
        note += u' ';
        ++i;
    };
    while (note.size() + 11 < join) word(1 + i % 9, !mixed || i % 2);
    word(join - 1 - note.size(), !mixed || i % 2);
    word(6, true);
    while (note.size() < length) word(1 + i % 9, !mixed || i % 2);
    note.resize(length);
    return note;
}

// Where a word move goes in a note of letters and spaces that begins with "#", as the editor moves in a line: forward
// over the word (or the sign) and the spaces after it, back over the spaces before and the word (or sign) before them.
std::size_t wordStep(const std::u16string& text, std::size_t at, bool forward) {
    const auto space = [](char16_t c) { return c == u' '; };
    const auto sign = [](char16_t c) { return c == u'#'; };
    if (forward) {
        if (at >= text.size()) return at;
        const bool signs = sign(text[at]);
        while (at < text.size() && !space(text[at]) && sign(text[at]) == signs) ++at;
        while (at < text.size() && space(text[at])) ++at;
        return at;
    }
    while (at > 0 && space(text[at - 1])) --at;
    if (at == 0) return at;
    const bool signs = sign(text[at - 1]);
    while (at > 0 && !space(text[at - 1]) && sign(text[at - 1]) == signs) --at;
    return at;
}

// Words of twelve letters and a hyphen after each, without white space, `length` units after "# ".
std::string hyphenatedOf(std::size_t length) {
    std::string text = "# ";
    for (std::size_t i = 0; text.size() < length + 2; ++i) text += i % 13 == 12 ? '-' : static_cast<char>('a' + i % 26);
    return text;
}

class LongLineJourney : public JourneyCase {
protected:
    // Fremo on `script` in its source editor, once it shows a line that begins with `shown` and its window has the
    // keyboard (on a busy machine the window manager may give it the focus after the text shows).
    pid_t openOn(const std::string& script, const std::string& shown) {
        user_.writeScript(script);
        user_.rememberSession("source");
        const pid_t pid = openScript();
        if (pid == 0) return 0;
        if (!pollUntil([&] { return !desk_.textsContaining(pid, shown).empty(); }, 30s)) return 0;
        if (!pollUntil([&] { return desk_.driver().receivesKeys(pid); }, 10s)) return 0;
        return pid;
    }

    // Fremo told to quit, as the desktop tells it at logout: it quits cleanly.
    void quit(pid_t pid) {
        kill(pid, SIGTERM);
        EXPECT_EQ(fremo_->waitForExit(20s), 0) << "Fremo did not quit cleanly; it said:\n" << fremo_->output();
    }

    // Where Fremo's window is on screen; none when it is not there.
    static std::optional<Box> windowFrame(Screen& screen, pid_t pid) {
        const auto windows = screen.windowsOf(pid);
        if (windows.empty()) return std::nullopt;
        return screen.frame(windows.front());
    }

    // Where four characters from a place of the first line show, the place reached by keys from the script's start and
    // the characters then selected by keys: where the screen in the window's frame changes most is the row they are on
    // (they may wrap onto two rows, the first counts), and the changes in that row run from their left to their right.
    struct Selected {
        int y = 0, left = 0, right = -1;
    };
    Selected shownAt(Screen& screen, const Box& frame, int from) {
        screen.key("Home", {"ctrl"});
        for (int i = 0; i < from; ++i) screen.key("Right");
        // Once the caret has arrived, nothing but its blinking changes on screen.
        Pixels before;
        if (!pollUntil(
                [&] {
                    before = screen.grab(frame);
                    std::this_thread::sleep_for(150ms);
                    return screen.grab(frame).difference(before).box.width <= 3;
                },
                10s))
            return Selected{};
        for (int i = 0; i < 4; ++i) screen.key("Right", {"shift"});
        Selected found;
        pollUntil(
            [&] {
                const Pixels after = screen.grab(frame);
                const Box& box = after.box;
                if (box.width != before.box.width || box.height != before.box.height) return false;
                int most = 0;
                for (int row = 0; row < box.height; ++row) {
                    int count = 0, left = box.width, right = -1;
                    for (int column = 0; column < box.width; ++column) {
                        const std::size_t at = static_cast<std::size_t>(row) * box.width + column;
                        if ((after.data[at] & 0xFFFFFF) == (before.data[at] & 0xFFFFFF)) continue;
                        ++count;
                        left = std::min(left, column), right = std::max(right, column);
                    }
                    if (count > most) most = count, found = {box.y + row, box.x + left, box.x + right};
                }
                return most >= 8;
            },
            10s);
        return found;
    }

    // Whether the script on disk (or the file at `path`) becomes the text; where it does not, where it differs from
    // it, escaped.
    ::testing::AssertionResult fileBecomes(const std::string& expected, const std::string& path = {}) {
        const auto read = [&] {
            std::ifstream in(path.empty() ? user_.script() : path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        std::string file;
        if (pollUntil([&] { return (file = read()) == expected; }, 10s)) return ::testing::AssertionSuccess();
        std::size_t at = 0;
        while (at < file.size() && at < expected.size() && file[at] == expected[at]) ++at;
        const auto around = [at](const std::string& text) {
            std::string out;
            for (std::size_t i = at < 20 ? 0 : at - 20; i < std::min(text.size(), at + 20); ++i) {
                const auto c = static_cast<unsigned char>(text[i]);
                out += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
            }
            return out;
        };
        return ::testing::AssertionFailure() << "the file (" << file.size() << " bytes) differs at byte " << at
                                             << ": \"" << around(file) << "\" where \"" << around(expected)
                                             << "\" (" << expected.size() << " bytes) was made";
    }
};

TEST_F(LongLineJourney, KeysInAVeryLongLineReachTheFileExactly) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    Screen screen;
    for (const std::size_t length : {400'000, 900'000}) {
        SCOPED_TRACE("a line of " + std::to_string(length) + " characters");
        const std::string line = noteOf(length);
        const std::string original = line + "\n" + example;
        user_.writeScript(original);
        user_.rememberSession("source");
        const pid_t pid = openScript();
        ASSERT_NE(pid, 0) << "the script did not open";

        // The line shows: the editor's text holds it whole (a screen reader hears a break where a piece ends).
        std::string shown;
        ASSERT_TRUE(pollUntil(
            [&] {
                const auto texts = desk_.textsContaining(fremo_->pid(), line.substr(0, 120));
                if (!texts.empty()) shown = texts.front();
                return !texts.empty();
            },
            30s))
            << "the source editor does not show the line";
        EXPECT_NE(withoutLineBreaks(shown).find(line), std::string::npos) << "the line does not read back whole";

        // Keys at the line's start.
        screen.key("Home", {"ctrl"});
        desk_.driver().typeText("#A1 ");
        const std::string started = "#A1 " + original;
        EXPECT_TRUE(pollUntil([&] { return user_.readScript() == started; }, 10s))
            << "the keys at the line's start did not reach the file as typed";

        // Keys far into the line, some pages down.
        for (int page = 0; page < 20; ++page) screen.key("Next");
        desk_.driver().typeText("QZ");
        std::string typed;
        ASSERT_TRUE(pollUntil(
            [&] {
                typed = user_.readScript();
                return typed.find("QZ") != std::string::npos;
            },
            10s))
            << "the keys far into the line did not reach the file";
        const std::size_t at = typed.find("QZ");
        EXPECT_GT(at, 10'000u) << "the keys went in near the line's start";
        EXPECT_LT(at, line.size()) << "the keys went in past the line";
        EXPECT_TRUE(typed.substr(0, at) + typed.substr(at + 2) == started) << "the file changed beyond the keys typed";

        quit(pid);
    }
}

// A note line of 20,001 characters without white space goes in as pieces of 2,001 characters (and 2,000 after):
// keys typed beside its first join, and Fremo's own cut and paste of characters a plain text editor would change,
// make the file what the user did, byte for byte.
TEST_F(LongLineJourney, EditsBesideAJoinAndFremosOwnCutAndPasteReachTheFileExactly) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    Screen screen;
    // Every key goes the same way, so that they come in the order they were pressed.
    const auto rights = [&](int times, const std::vector<std::string>& modifiers = {}) {
        for (int i = 0; i < times; ++i) screen.key("Right", modifiers);
    };
    const auto letters = [&](const std::string& keys) {
        for (const char key : keys) screen.key(std::string(1, key));
    };
    // The caret at the script's start, then `times` characters on.
    const auto caretAt = [&](int times) {
        screen.key("Home", {"ctrl"});
        rights(times);
    };
    const std::string note = "# " + lettersOf(19'999);  // the first join after its 2,001st character
    const std::string marked = replaced(note, 2'000, 1, "|");  // the first piece's last character a bar
    const std::string thumb = "\xF0\x9F\x91\x8D", tone = "\xF0\x9F\x8F\xBD";  // a thumb, and its skin tone
    const std::string thumbNote = "# " + lettersOf(1'995) + thumb + tone + lettersOf(18'000);
    const std::string nbsp = "\xC2\xA0", lineSeparator = "\xE2\x80\xA8";
    const std::string paragraph = "\xE2\x80\xA9", frame = "\xEF\xB7\x90";

    struct Case {
        const char* name;
        std::string script;
        std::function<void()> keys;
        std::vector<std::string> files;  // what the file becomes, after each part of the keys in turn
        std::vector<std::function<void()>> more = {};
    };
    const std::string original = note + "\n" + example;
    const std::string withBar = marked + "\n" + example;
    const std::string twelveThousand = "# " + lettersOf(11'998) + "\n" + example;  // in pieces of 2,000
    const std::string withThumb = thumbNote + "\n" + example;
    const std::string odd = "# a\rb\r\nc" + paragraph + "d" + frame + "e\n" + example;
    const std::string shortNote = "# short" + nbsp + "A" + lineSeparator + "B note\n" + example;
    const std::string crlf = withCrlf(example);
    const std::vector<Case> cases = {
        {"Return over the character before the join",
         original,
         [&] {
             caretAt(2'001);
             screen.key("Left", {"shift"});
             screen.key("Return");
             letters("qz");
         },
         {replaced(original, 2'000, 1, "\nqz")}},
        {"Delete twice before the piece's last character",
         original,
         [&] {
             caretAt(2'000);
             screen.key("Delete");
             screen.key("Delete");
         },
         {replaced(original, 2'000, 2, "")}},
        {"Backspace after a thumb that ends a piece, undone, then a letter after the thumb",
         withThumb,
         [&] {
             caretAt(1'998);
             screen.key("BackSpace");
         },
         {replaced(withThumb, 2'001, 4, ""), withThumb, replaced(withThumb, 2'005, 0, "q")},
         {[&] { screen.key("z", {"ctrl"}); },
          [&] {
              caretAt(1'998);
              letters("q");
          }}},
        {"End on the last row of a piece, then a letter",
         withBar,
         [&] {
             caretAt(2'000);
             screen.key("End");
             letters("q");
         },
         {replaced(withBar, 2'001, 0, "q")}},
        {"Up from the next piece's first row, End, then a letter",
         withBar,
         [&] {
             caretAt(2'005);
             screen.key("Up");
             screen.key("End");
             letters("q");
         },
         {replaced(withBar, 2'001, 0, "q")}},
        {"Shift+End over the last character of a piece, then a letter in its place",
         withBar,
         [&] {
             caretAt(2'000);
             screen.key("End", {"shift"});
             letters("q");
         },
         {replaced(withBar, 2'000, 1, "q")}},
        {"Ctrl+K over a selection from the line's 100th character to its 3,000th, and back from there",
         twelveThousand,
         [&] {
             caretAt(100);
             rights(2'900, {"shift"});
             screen.key("k", {"ctrl"});
         },
         {replaced(twelveThousand, 100, 11'900, ""), twelveThousand, replaced(twelveThousand, 3'000, 9'000, "")},
         {[&] { screen.key("z", {"ctrl"}); },
          [&] {
              caretAt(3'000);
              for (int i = 0; i < 10; ++i) screen.key("Up", {"shift"});
              screen.key("k", {"ctrl"});
          }}},
        {"Shift+Return in a CRLF file",
         crlf,
         [&] {
             screen.key("End", {"ctrl"});
             screen.key("Return", {"shift"});
             letters("qz");
         },
         {crlf + "\r\nqz"}},
        {"a no-break space and a line separator cut and pasted in place",
         shortNote,
         [&] {
             caretAt(5);
             rights(6, {"shift"});
             screen.key("x", {"ctrl"});
         },
         {replaced(shortNote, 5, 2 + nbsp.size() + 1 + lineSeparator.size() + 1, ""), shortNote},
         {[&] { screen.key("v", {"ctrl"}); }}},
        {"the whole file, with line ends not the file's own, cut and pasted",
         odd,
         [&] {
             screen.key("a", {"ctrl"});
             screen.key("x", {"ctrl"});
         },
         {"", odd},
         {[&] { screen.key("v", {"ctrl"}); }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = c.script.substr(0, 60);
        const pid_t pid = openOn(c.script, first.substr(0, first.find_first_of("\r\n")));
        ASSERT_NE(pid, 0) << "the script did not open in the source editor";
        c.keys();
        for (std::size_t step = 0; step < c.files.size(); ++step) {
            if (step > 0) c.more.at(step - 1)();
            EXPECT_TRUE(fileBecomes(c.files[step])) << "after part " << step + 1 << " of the keys the file is not what "
                                                    << "the user made it; on screen:\n" << desk_.describe(pid);
        }
        quit(pid);
    }
}

// A key typed into a line, then another program writes the file with three characters put in earlier in that line
// and a line added at its end: Fremo takes that version, and the next key lands beside the first, in the note line
// of 20,001 characters (pieces of 2,001) and in a short one. The file is the other program's version with the two
// keys, byte for byte.
TEST_F(LongLineJourney, AKeyAfterAnotherProgramChangedTheLineInTwoPlacesLandsBesideTheLastOne) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    Screen screen;
    struct Case {
        const char* name;
        std::string script;
        int typedAt, changedAt;
    };
    const std::vector<Case> cases = {
        {"a line in pieces", "# " + lettersOf(19'999) + "\n" + example, 2'001, 200},
        {"a short line", "# a short note of letters\n" + example, 12, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string first = c.script.substr(0, 60);
        const pid_t pid = openOn(c.script, first.substr(0, first.find('\n')));
        ASSERT_NE(pid, 0) << "the script did not open in the source editor";
        screen.key("Home", {"ctrl"});
        for (int i = 0; i < c.typedAt; ++i) screen.key("Right");
        screen.key("7");
        const std::string typed = replaced(c.script, c.typedAt, 0, "7");
        ASSERT_TRUE(fileBecomes(typed)) << "the first key did not reach the file";

        const std::string added = "# added by another program\n";
        const std::string outside = replaced(typed, c.changedAt, 0, "QQQ") + added;
        user_.writeScript(outside);
        ASSERT_TRUE(pollUntil([&] { return desk_.showsText(pid, added.substr(0, added.size() - 1)); }, 10s))
            << "Fremo did not take the other program's version";
        screen.key("8");
        EXPECT_TRUE(fileBecomes(replaced(outside, c.typedAt + 4, 0, "8"))) << "the key after the change";
        quit(pid);
    }
}

// The last characters of the first piece of that note line, selected by keys and dragged with the mouse a few
// characters into the next piece, move there, and nothing else changes: the line stays one line.
TEST_F(LongLineJourney, TextDraggedFromAPiecesEndIntoTheNextMovesAndNothingElse) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string original = "# " + lettersOf(19'999) + "\n" + user_.readScript();
    Screen screen;
    const pid_t pid = openOn(original, original.substr(0, 60));
    ASSERT_NE(pid, 0) << "the script did not open in the source editor";
    const std::optional<Box> frame = windowFrame(screen, pid);
    ASSERT_TRUE(frame) << "Fremo's window is not on screen";

    // The next piece's first characters begin its first row: where the text's rows begin, and how wide a character is.
    const Selected next = shownAt(screen, *frame, 2'001);
    ASSERT_GE(next.right - next.left, 8) << "the selection at the next piece's start does not show";
    const int width = (next.right - next.left + 1) / 4;
    // The last four characters of the first piece, dragged to nine characters into the next piece.
    const Selected last = shownAt(screen, *frame, 1'997);
    ASSERT_GE(last.right - last.left, 8) << "the selection at the piece's end does not show";
    screen.drag((last.left + last.right) / 2, last.y, next.left + 9 * width + width / 2, next.y);

    // The file is the original with the four characters taken out and put in again further on, in the note line.
    const std::string moved = original.substr(1'997, 4);
    const std::string rest = replaced(original, 1'997, 4, "");
    std::string file;
    const auto movedOnly = [&] {
        file = user_.readScript();
        if (file == original || file.size() != original.size()) return false;
        std::size_t at = 0;
        while (at < file.size() && file[at] == rest[at]) ++at;
        for (std::size_t start = at >= 4 ? at - 4 : 0; start <= at; ++start)
            if (replaced(rest, start, 0, moved) == file) return start > 1'997 && start < 20'001;
        return false;
    };
    EXPECT_TRUE(pollUntil(movedOnly, 10s)) << "the drag did not move the characters into the next piece alone: the "
                                           << "file's first line is now "
                                           << file.substr(0, file.find('\n')).size() << " characters long";
    quit(pid);
}

// Text copied in a script of line feeds and pasted into a script of CRLF ends, opened in the same Fremo: the line
// ends that were the first script's own take the second's, so that the next line break stays the second's too; the
// first script does not change.
TEST_F(LongLineJourney, TextCopiedFromOneScriptTakesTheLineEndOfTheScriptItIsPastedInto) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    Screen screen;
    const std::string copied = "# alpha\n# beta\n# gamma\n" + example;
    const std::string crlf = withCrlf("# xray\n# yankee\n" + example);
    const std::string other = user_.project() + "/other.fremo";
    std::ofstream(other, std::ios::binary) << crlf;

    const pid_t pid = openOn(copied, "# alpha");
    ASSERT_NE(pid, 0) << "the script did not open in the source editor";
    screen.key("Home", {"ctrl"});
    for (int i = 0; i < 3; ++i) screen.key("Down", {"shift"});
    screen.key("c", {"ctrl"});
    // The other script, handed to the running Fremo by a second start.
    const std::unique_ptr<FremoProcess> handing = user_.launch({other});
    ASSERT_TRUE(pollUntil([&] { return !desk_.textsContaining(pid, "# yankee").empty(); }, 30s))
        << "the other script did not open";
    screen.key("Home", {"ctrl"});
    screen.key("Down");
    screen.key("Down");
    screen.key("v", {"ctrl"});
    const std::string pasted = replacedOnce(crlf, "# yankee\r\n", "# yankee\r\n# alpha\r\n# beta\r\n# gamma\r\n");
    EXPECT_TRUE(fileBecomes(pasted, other)) << "the pasted lines did not take the script's own line end";
    screen.key("Return");
    EXPECT_TRUE(fileBecomes(replacedOnce(pasted, "# gamma\r\n", "# gamma\r\n\r\n"), other))
        << "the next line break did not take the script's own line end";
    EXPECT_TRUE(fileBecomes(copied)) << "the script copied from changed";
    quit(pid);
}

// Data that another program offers without plain text, pasted over a selection of a script with a lone carriage
// return after it: a table offered as markdown alone goes in as its text, with the file's own line ends, in the
// selection's place, and the keys typed next write what was typed; HTML alone changes nothing and the selection stays,
// so that copying then copies it, and pasting that at the end puts it there as it was. The carriage return stays.
TEST_F(LongLineJourney, DataWithoutPlainTextFromAnotherProgramGoesInAsItsTextOrNotAtAll) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string script = "app \"Demo\"\n# a note\r# on the same line\n" + user_.readScript();
    const std::string table = "| a | b |\n|---|---|\n| c | d |\n";
    const std::string selected = script.substr(4, 6);  // "Demo" in quotes
    struct Case {
        const char* name;
        std::string type, data;
        std::function<void()> keys;  // after the paste
        std::string file;
    };
    Screen screen;
    const std::vector<Case> cases = {
        {"markdown", "text/markdown", table,
         [&] {
             screen.key("End", {"ctrl"});
             for (const char* key : {"z", "z", "Return", "BackSpace"}) screen.key(key);
         },
         replaced(script, 4, 6, table) + "zz"},
        {"HTML", "text/html", "<table><tr><td>a</td><td>b</td></tr></table>",
         [&] {
             screen.key("c", {"ctrl"});
             screen.key("End", {"ctrl"});
             screen.key("v", {"ctrl"});
         },
         script + selected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = openOn(script, "app \"Demo\"");
        ASSERT_NE(pid, 0) << "the script did not open in the source editor";
        const std::unique_ptr<FremoProcess> offering = FremoProcess::program(
            FREMO_CLIPBOARD_OFFER, {c.type, c.data}, user_.environment(), user_.nextOutputFile());
        ASSERT_TRUE(pollUntil([&] { return offering->output().find("owned") != std::string::npos; }, 20s))
            << "the other program did not take the clipboard: " << offering->output();
        screen.key("Home", {"ctrl"});
        for (int i = 0; i < 4; ++i) screen.key("Right");
        for (int i = 0; i < 6; ++i) screen.key("Right", {"shift"});
        screen.key("v", {"ctrl"});
        c.keys();
        EXPECT_TRUE(fileBecomes(c.file)) << "the paste and the keys after it did not make the file what the user made";
        quit(pid);
    }
}

// Lines cut from a script of line feeds, so many that CRLF ends become its own, pasted into another script of CRLF
// ends opened in the same Fremo, where the line feeds that were the first script's own become CRLF ends; then the
// first script opened again and the lines pasted back where they were: it is byte for byte what it was before the cut.
TEST_F(LongLineJourney, FremosOwnTextGoesBackIntoItsScriptAsItWasOnceOpenedAgain) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    Screen screen;
    std::string notes;
    for (int line = 1; line <= 30; ++line) notes += "# note " + std::to_string(line) + "\n";
    const std::string first = notes + withCrlf(example);  // more line feeds than CRLF ends, until ten lines go
    std::string cut;
    for (int line = 1; line <= 10; ++line) cut += "# note " + std::to_string(line) + "\n";
    const std::string other = user_.project() + "/other.fremo";
    const std::string crlf = withCrlf("# xray\n# yankee\n" + example);
    std::ofstream(other, std::ios::binary) << crlf;

    const pid_t pid = openOn(first, "# note 1");
    ASSERT_NE(pid, 0) << "the script did not open in the source editor";
    screen.key("Home", {"ctrl"});
    for (int i = 0; i < 10; ++i) screen.key("Down", {"shift"});
    screen.key("x", {"ctrl"});
    ASSERT_TRUE(fileBecomes(first.substr(cut.size()))) << "the cut did not reach the file";

    // The other script, handed to the running Fremo by a second start.
    const std::unique_ptr<FremoProcess> handing = user_.launch({other});
    ASSERT_TRUE(pollUntil([&] { return !desk_.textsContaining(pid, "# yankee").empty(); }, 30s))
        << "the other script did not open";
    screen.key("Home", {"ctrl"});
    screen.key("Down");
    screen.key("v", {"ctrl"});
    EXPECT_TRUE(fileBecomes(replacedOnce(crlf, "# yankee\r\n", withCrlf(cut) + "# yankee\r\n"), other))
        << "the pasted lines did not take the other script's own line end";

    // The first script again.
    const std::unique_ptr<FremoProcess> back = user_.launch({user_.script()});
    ASSERT_TRUE(pollUntil([&] { return !desk_.textsContaining(pid, "# note 11").empty(); }, 30s))
        << "the first script did not open again";
    screen.key("Home", {"ctrl"});
    screen.key("v", {"ctrl"});
    EXPECT_TRUE(fileBecomes(first)) << "the lines pasted back did not make the script what it was";
    quit(pid);
}

// Keys in a note of 12,000 units of Arabic words, which reads right to left, and in one of Latin and Arabic words in
// turn, which reads left to right, whose second piece begins with Arabic: from the script's start, word moves and then
// arrows up to five characters before the first join, ten more arrows and a letter, then two word moves back over the
// join and a letter, two word moves on over it again and a letter, each key the one that moves that way in the line's
// direction (Left goes on in a right-to-left line). The file has the letters where the same keys put them in a short
// note of that writing, and in a line that is not cut: byte for byte.
TEST_F(LongLineJourney, ArrowsAndWordMovesGoTheLinesWayInRightToLeftAndMixedLines) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    Screen screen;
    struct Case {
        const char* name;
        std::u16string note;
        std::size_t join;
        bool rightToLeft;
    };
    const std::vector<Case> cases = {
        {"a long right-to-left line", arabicNote(12'000, 2'000, false), 2'000, true},
        {"a long mixed line", arabicNote(12'000, 2'000, true), 2'000, false},
        {"a short right-to-left line", arabicNote(60, 30, false), 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string note = c.note;
        const pid_t pid = openOn(utf8(note) + "\n" + example, utf8(note.substr(0, 20)));
        ASSERT_NE(pid, 0) << "the script did not open in the source editor";
        const std::string on = c.rightToLeft ? "Left" : "Right", back = c.rightToLeft ? "Right" : "Left";
        std::size_t caret = 0;
        screen.key("Home", {"ctrl"});
        while (wordStep(note, caret, true) + 10 < c.join) {
            screen.key(on, {"ctrl"});
            caret = wordStep(note, caret, true);
        }
        for (; caret < c.join + 5; ++caret) screen.key(on);
        const auto type = [&](char16_t letter) {
            screen.key(std::string(1, static_cast<char>(letter)));
            note.insert(caret++, 1, letter);
            return utf8(note) + "\n" + example;
        };
        EXPECT_TRUE(fileBecomes(type(u'q'))) << "ten arrows from five characters before the join, and a letter";
        for (int i = 0; i < 2; ++i) {
            screen.key(back, {"ctrl"});
            caret = wordStep(note, caret, false);
        }
        ASSERT_LT(caret, c.join);
        EXPECT_TRUE(fileBecomes(type(u'z'))) << "two word moves back over the join, and a letter";
        for (int i = 0; i < 2; ++i) {
            screen.key(on, {"ctrl"});
            caret = wordStep(note, caret, true);
        }
        ASSERT_GT(caret, c.join);
        EXPECT_TRUE(fileBecomes(type(u'y'))) << "two word moves on over the join, and a letter";
        quit(pid);
    }
}

// A script whose second line is a note of 12,000 units that begins with an emoji before its first letter, Arabic, and
// so reads right to left. From the first line's end, Right goes to the note's start; Shift+Right there goes back over
// the line's end, as it does at the start of any right-to-left line, and a letter takes the line end's place.
TEST_F(LongLineJourney, ShiftRightAtTheStartOfARightToLeftLineSelectsTheLineEndBeforeIt) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    const std::u16string note = u"# \U0001F44D " + arabicNote(12'000, 2'000, false).substr(2);
    const std::string first = "# first";
    Screen screen;
    const pid_t pid = openOn(first + "\n" + utf8(note) + "\n" + example, first);
    ASSERT_NE(pid, 0) << "the script did not open in the source editor";
    screen.key("Home", {"ctrl"});
    screen.key("End");
    screen.key("Right");
    screen.key("Right", {"shift"});
    screen.key("x");
    EXPECT_TRUE(fileBecomes(first + "x" + utf8(note) + "\n" + example))
        << "Shift+Right at the line's start did not select the line end before it";
    quit(pid);
}

// A note of Thai with an emoji in it, short and 12,000 units long: the text layout has a place inside the emoji's
// surrogate pair, which no key leaves the caret at. Five arrows on from the script's start go past the emoji, and a
// letter goes in after it; two arrows back go before it, and Delete takes it whole. The file stays UTF-8, byte for
// byte what the keys made.
TEST_F(LongLineJourney, KeysInAThaiRunNeverSplitAnEmoji) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    const std::u16string thai = u"\u0E01\u0E02\U0001F44D\u0E04\u0E07\u0E08\u0E09 ";
    std::u16string longNote = u"# ";
    while (longNote.size() < 12'000) longNote += thai;
    struct Case {
        const char* name;
        std::u16string note;
    };
    const std::vector<Case> cases = {{"a short line", u"# " + thai}, {"a long line", longNote}};
    Screen screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = openOn(utf8(c.note) + "\n" + example, utf8(c.note.substr(0, 8)));
        ASSERT_NE(pid, 0) << "the script did not open in the source editor";
        screen.key("Home", {"ctrl"});
        for (int i = 0; i < 5; ++i) screen.key("Right");
        screen.key("q");
        std::u16string note = c.note;
        note.insert(6, u"q");
        EXPECT_TRUE(fileBecomes(utf8(note) + "\n" + example)) << "five arrows and a letter";
        for (int i = 0; i < 2; ++i) screen.key("Left");
        screen.key("Delete");
        note.erase(4, 2);
        EXPECT_TRUE(fileBecomes(utf8(note) + "\n" + example)) << "two arrows back and Delete";
        quit(pid);
    }
}

// A script whose last line is a note of 200,000 units of one cluster run: a letter and nothing but combining accents
// after it, or flags. The script opens, and keys typed at the line's end (two letters, then Backspace three times,
// which takes the letters and the run's last code point out) reach the file on disk exactly.
TEST_F(LongLineJourney, KeysAtTheEndOfALineOfLongClustersReachTheFileExactly) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    Screen screen;
    const auto repeated = [](const std::string& unit, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i) text += unit;
        return text;
    };
    const std::string accent = "\xCC\x81", flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    struct Case {
        const char* name;
        std::string line;
        std::size_t lastCodePoint;  // its length in bytes
    };
    const std::vector<Case> cases = {
        {"a letter and accents", "# e" + repeated(accent, 199'997), accent.size()},
        {"flags", "# " + repeated(flag, 49'999), flag.size() / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string script = example + c.line + "\n";
        const std::string first = example.substr(0, example.find('\n'));
        const pid_t pid = openOn(script, first);
        ASSERT_NE(pid, 0) << "the script did not open in the source editor";
        screen.key("End", {"ctrl"});
        screen.key("Left");
        for (const char* key : {"q", "z"}) screen.key(key);
        EXPECT_TRUE(fileBecomes(example + c.line + "qz\n")) << "the letters did not reach the file as typed";
        for (int i = 0; i < 3; ++i) screen.key("BackSpace");
        EXPECT_TRUE(fileBecomes(example + c.line.substr(0, c.line.size() - c.lastCodePoint) + "\n"))
            << "Backspace did not take out the letters and the run's last code point alone";
        quit(pid);
    }
}

// A double click on a word that runs over the first join of a note of 20,001 units of hyphenated words, and a letter:
// the whole word goes, as in a line that is not cut. A triple click in the note, and a letter: the whole line and its
// end go, as in a short line.
TEST_F(LongLineJourney, ADoubleClickSelectsAWordOverAJoinAndATripleClickTheWholeLine) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    const std::string note = hyphenatedOf(19'999);  // the first join after its 2,001st character
    const std::string original = note + "\n" + example;
    // The word around the join: from after the hyphen before it to the hyphen after it.
    const std::size_t wordStart = note.rfind('-', 2'000) + 1, wordEnd = note.find('-', 2'001);
    ASSERT_LT(wordEnd, 2'010u);
    struct Case {
        const char* name;
        int clicks;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"a double click", 2, replaced(original, wordStart, wordEnd - wordStart, "x")},
        {"a triple click", 3, "x" + example},
    };
    Screen screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = openOn(original, note.substr(0, 60));
        ASSERT_NE(pid, 0) << "the script did not open in the source editor";
        const std::optional<Box> frame = windowFrame(screen, pid);
        ASSERT_TRUE(frame) << "Fremo's window is not on screen";
        // The last two characters of the first piece, where they show.
        const Selected shown = shownAt(screen, *frame, 1'999);
        ASSERT_GE(shown.right - shown.left, 4) << "the characters before the join do not show";
        for (int i = 0; i < c.clicks; ++i) screen.click((shown.left + shown.right) / 2, shown.y);
        // The clicks and the key come to Fremo by different ways, and the key could overtake them.
        ASSERT_TRUE(waitUntilIdle(pid, 10s)) << "Fremo did not take the clicks";
        screen.key("x");
        EXPECT_TRUE(fileBecomes(c.file)) << "the letter did not take the place of what the clicks select";
        quit(pid);
    }
}

// A note of 12,000 letters goes in as pieces of 2,000. Deleting from its third character to its end (Ctrl+K) and
// undoing that gives the pieces back as they were: End on the last row of the first piece, and a letter, put the
// letter at the end of that piece, as before the deletion.
TEST_F(LongLineJourney, AfterALineDeletedAndPutBackByUndoItsPiecesEndWhereTheyDid) {
    if (auto problem = Screen::problem()) GTEST_SKIP() << *problem;
    const std::string example = user_.readScript();
    const std::string original = "# " + lettersOf(11'998) + "\n" + example;
    Screen screen;
    const pid_t pid = openOn(original, original.substr(0, 60));
    ASSERT_NE(pid, 0) << "the script did not open in the source editor";
    screen.key("Home", {"ctrl"});
    for (int i = 0; i < 2; ++i) screen.key("Right");
    screen.key("k", {"ctrl"});
    ASSERT_TRUE(fileBecomes("# \n" + example)) << "Ctrl+K did not delete to the line's end";
    screen.key("z", {"ctrl"});
    ASSERT_TRUE(fileBecomes(original)) << "the undo did not put the line back";
    screen.key("Home", {"ctrl"});
    for (int i = 0; i < 1'999; ++i) screen.key("Right");
    screen.key("End");
    screen.key("q");
    EXPECT_TRUE(fileBecomes(replaced(original, 2'000, 0, "q"))) << "the first piece no longer ends where it did";
    quit(pid);
}

}  // namespace
}  // namespace fremo::journeys
