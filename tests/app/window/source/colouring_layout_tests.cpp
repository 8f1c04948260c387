#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/window/source/colouring_layout.hpp"
#include "FremoApp/window/source/fremo_text_editor.hpp"

namespace fremo::app {
namespace {

// The scanner's colours of the block's text, in position order, as the layout should carry them.
std::vector<ColourRange> expectedColours(const QTextBlock& block) {
    std::vector<ColourRange> expected;
    appendColours(block.text(), 0, expected);
    std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.start < b.start; });
    return expected;
}

bool hasColours(const QTextBlock& block) { return !block.layout()->formats().isEmpty(); }

// Lays every block out as the editor does, then checks that each carries exactly its text's colours.
void expectEveryBlockColoured(QTextDocument& document, const look::Palette& palette, const std::string& when) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        document.documentLayout()->blockBoundingRect(block);
        const std::vector<ColourRange> expected = expectedColours(block);
        const auto formats = block.layout()->formats();
        ASSERT_EQ(formats.size(), static_cast<qsizetype>(expected.size()))
            << when << ", block " << block.blockNumber() << ": " << block.text().toStdString();
        for (qsizetype i = 0; i < formats.size(); ++i) {
            const ColourRange& range = expected[static_cast<std::size_t>(i)];
            EXPECT_EQ(formats[i].start, range.start) << when << ", block " << block.blockNumber();
            EXPECT_EQ(formats[i].length, range.length) << when << ", block " << block.blockNumber();
            EXPECT_EQ(formats[i].format.foreground().color(), colourOf(range.role, palette))
                << when << ", block " << block.blockNumber();
        }
        EXPECT_TRUE(ColouringLayout::isColoured(block)) << when << ", block " << block.blockNumber();
    }
}

QString scriptOf(int lines) {
    QString text;
    for (int i = 0; i < lines; ++i) {
        if (i % 4 == 0) text += QString("shot screen-%1  # the list\n").arg(i);
        else if (i % 4 == 1) text += QString("  click \"Open %1\"\n").arg(i);
        else if (i % 4 == 2) text += "  type \"a \\\"b\\\" c\"\n";
        else text += "\n";
    }
    return text;
}

// A plain text editor over a document that the colouring layout lays out, on screen.
class ColouringLayoutTest : public ::testing::Test {
protected:
    const look::Palette palette = look::Palette::current();
    QPlainTextEdit edit;
    QTextDocument* document = new QTextDocument(&edit);

    void SetUp() override {
        document->setDocumentLayout(new ColouringLayout(document, palette));
        edit.setDocument(document);
        edit.resize(400, 300);
        edit.show();
    }

    void paint() {
        QCoreApplication::processEvents();
        edit.viewport()->repaint();
    }

    QTextBlock block(int number) const { return document->findBlockByNumber(number); }
};

// Every block carries exactly the ranges of its line (in position order), in the role's colour; a line end that the
// document keeps inside a block still ends a line of colours.
TEST_F(ColouringLayoutTest, EveryBlockLaidOutHasItsLineColours) {
    QTextCursor(document).insertText(QString("app \"Demo\" # the app\n\nshot main\n  click \"O") + QChar(0x2028) +
                                     "K\" now\nwait" + QChar(0x85) + "  type \"x\"");
    expectEveryBlockColoured(*document, palette, "loaded");
}

// A text put in colours what is drawn; the lines below are coloured once they come into view.
TEST_F(ColouringLayoutTest, OnlyTheLinesShownAreColouredUntilTheOthersComeIntoView) {
    QTextCursor(document).insertText(scriptOf(4000));
    paint();
    EXPECT_TRUE(hasColours(block(0)));
    EXPECT_TRUE(hasColours(edit.cursorForPosition(QPoint(0, 0)).block().next()));
    EXPECT_FALSE(hasColours(block(3001)));
    EXPECT_FALSE(ColouringLayout::isColoured(block(3001)));

    edit.verticalScrollBar()->setValue(3000);
    paint();
    ASSERT_EQ(edit.cursorForPosition(QPoint(0, 0)).block().blockNumber(), 3000);
    EXPECT_TRUE(hasColours(block(3001)));
    EXPECT_EQ(block(3001).layout()->formats().size(), 2);
    EXPECT_FALSE(hasColours(block(2000)));
}

// Colouring the lines on screen is no change of the text: typing in one line lays out and colours that line again,
// and leaves the lines above it as they were drawn.
TEST_F(ColouringLayoutTest, TypingInALineLeavesTheOtherLinesShownAsTheyAre) {
    QTextCursor(document).insertText(scriptOf(200));
    paint();
    ASSERT_GT(block(3).layout()->lineCount(), 0);
    ASSERT_TRUE(ColouringLayout::isColoured(block(3)));
    QTextCursor cursor(block(10));
    cursor.insertText("\"");
    EXPECT_GT(block(3).layout()->lineCount(), 0);
    EXPECT_TRUE(ColouringLayout::isColoured(block(3)));
    paint();
    expectEveryBlockColoured(*document, palette, "typed");
}

// After any edit, of lines already coloured or of lines never shown, every block laid out carries the colours of
// its present text, never those of its text before.
TEST_F(ColouringLayoutTest, EditedLinesAreColouredForTheirNewText) {
    struct Edit {
        std::string name;
        std::function<void(QTextCursor&)> make;
    };
    auto at = [this](int blockNumber, int offset) { return block(blockNumber).position() + offset; };
    const std::vector<Edit> edits = {
        {"a quote typed into a shown line", [&](QTextCursor& c) { c.setPosition(at(1, 2)); c.insertText("\""); }},
        {"a note made of a line never shown",
         [&](QTextCursor& c) { c.setPosition(at(150, 0)); c.insertText("# "); }},
        {"a shown line split in two", [&](QTextCursor& c) { c.setPosition(at(5, 8)); c.insertBlock(); }},
        {"a line never shown split in two", [&](QTextCursor& c) { c.setPosition(at(160, 9)); c.insertBlock(); }},
        {"two shown lines joined",
         [&](QTextCursor& c) {
             c.setPosition(at(2, 0));
             c.movePosition(QTextCursor::EndOfBlock);
             c.deleteChar();
         }},
        {"lines pasted over a selection from a shown line to one never shown",
         [&](QTextCursor& c) {
             c.setPosition(at(6, 3));
             c.setPosition(at(120, 4), QTextCursor::KeepAnchor);
             c.insertText(QString("x \"y\"") + QChar(0x2029) + "shot z # n" + QChar(0x2029) + "wait");
         }},
        {"a quote closed in a line never shown", [&](QTextCursor& c) {
             c.setPosition(at(170, 0));
             c.movePosition(QTextCursor::EndOfBlock);
             c.insertText(" \"done\"");
         }},
        {"everything removed", [&](QTextCursor& c) { c.select(QTextCursor::Document); c.removeSelectedText(); }},
        {"everything replaced by one line",
         [&](QTextCursor& c) {
             c.select(QTextCursor::Document);
             c.insertText("click \"OK\" # at last");
         }},
    };
    for (const Edit& change : edits) {
        // Each change meets a script whose lines below the view have no colours yet.
        QTextCursor all(document);
        all.select(QTextCursor::Document);
        all.insertText(scriptOf(200));
        edit.verticalScrollBar()->setValue(0);
        paint();
        ASSERT_TRUE(hasColours(block(1)));
        ASSERT_FALSE(hasColours(block(150)));
        QTextCursor cursor(document);
        change.make(cursor);
        paint();
        expectEveryBlockColoured(*document, palette, change.name);
    }
}

// A source editor on screen with a script put in, as the source editor view puts it in.
struct ShownEditor {
    FremoTextEditor editor;
    EditorInputs inputs;
    explicit ShownEditor(const QString& text) {
        editor.resize(500, 300);
        editor.show();
        inputs.text = text;
        editor.apply(inputs);
        editor.finishTakingText();  // a long text's document is made off the main thread
    }
};

// One coloured range of the document: where it starts and how long it is, in the document's positions, and its
// colour.
struct Shown {
    int start = 0;
    int length = 0;
    QColor colour;
    bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& shown, std::ostream* out) {
    *out << shown.start << "+" << shown.length << " " << shown.colour.name().toStdString();
}

// Every block of the editor laid out as a paint would lay it out, with the colours its layout then carries.
std::vector<Shown> shownColours(const FremoTextEditor& editor) {
    std::vector<Shown> shown;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        editor.document()->documentLayout()->blockBoundingRect(block);
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            shown.push_back({block.position() + range.start, range.length, range.format.foreground().color()});
    }
    return shown;
}

// The scanner's colours of the whole script text at once, moved to the document's positions.
std::vector<Shown> wholeTextColours(const FremoTextEditor& editor, const look::Palette& palette) {
    std::vector<Shown> expected;
    for (const ColourRange& range : colours(editor.scriptText())) {
        const int start = editor.bridge().documentPosition(range.start);
        expected.push_back({start, editor.bridge().documentPosition(range.start + range.length) - start,
                            colourOf(range.role, palette)});
    }
    std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.start < b.start; });
    return expected;
}

// Coloured block by block as the lines come into view, every script shows exactly the colours the scanner gives
// its whole text: every kind of line end, quotes, notes, tabs and characters of two units.
TEST(SourceEditorColours, BlockByBlockTheColoursAreThoseOfTheWholeText) {
    const look::Palette palette = look::Palette::current();
    const std::vector<std::pair<const char*, QString>> scripts = {
        {"line feeds", "app \"Demo\" # the app\n\nshot main\n  click \"Save all\"\n  wait 2 seconds\n"},
        {"CRLF and lone CR", "app \"Demo\"\r\nshot one # first\r  click \"OK\"\r\n\r\n  wait\t2 seconds"},
        {"separators inside a block",
         QString("shot \"a") + QChar(0x2028) + "b\" # n" + QChar(0x85) + "  type \"x\"" + QChar(0x2029) + "click#x"},
        {"escapes and open quotes",
         "  type \"a \\\"b\\\" c\" # greet\n  type \"open # not a note\n\"quoted\" rest\n   # just a note\n"},
        {"two-unit characters",
         QString("shot ") + QChar(0xD83D) + QChar(0xDE00) + " \"" + QChar(0xD83D) + QChar(0xDE00) + "\" # " +
             QChar(0xD83D) + QChar(0xDE00) + "\n"},
        {"a long script", scriptOf(3000)},
        {"no text", ""},
    };
    for (const auto& [name, text] : scripts) {
        ShownEditor shown(text);
        shown.editor.viewport()->repaint();
        EXPECT_EQ(shownColours(shown.editor), wholeTextColours(shown.editor, palette)) << name;
    }
}

// The desktop's appearance changing while a script is open: every line takes the new appearance's colours, those on
// screen at once and the others as they come into view, and back again.
TEST(SourceEditorColours, TheColoursFollowTheAppearance) {
    ShownEditor shown(scriptOf(3000));
    shown.editor.viewport()->repaint();
    for (look::Appearance appearance : {look::Appearance::dark, look::Appearance::light}) {
        look::showAppearance(appearance);
        QCoreApplication::processEvents();
        const look::Palette palette = look::Palette::forAppearance(appearance);
        ASSERT_NE(colourOf(ColourRole::firstWord, palette),
                  colourOf(ColourRole::firstWord, look::Palette::forAppearance(appearance == look::Appearance::dark
                                                                                   ? look::Appearance::light
                                                                                   : look::Appearance::dark)));
        shown.editor.viewport()->repaint();
        EXPECT_TRUE(ColouringLayout::isColoured(shown.editor.document()->firstBlock()));
        EXPECT_EQ(shownColours(shown.editor), wholeTextColours(shown.editor, palette))
            << (appearance == look::Appearance::dark ? "dark" : "light");
    }
}

// How many pixels of the image are drawn in the colour, give or take the blending of a glyph's edge.
int pixelsOf(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                    std::abs(pixel.blue() - colour.blue()) <=
                24)
                ++count;
        }
    }
    return count;
}

// A scroll far into a long script draws the lines it brings into view in their colours in the very frame that
// shows them, and so does a jump.
TEST(SourceEditorColours, AFarScrollOrJumpShowsItsLinesColouredInTheFirstFrame) {
    const look::Palette palette = look::Palette::current();
    ShownEditor shown(scriptOf(8000));
    FremoTextEditor& editor = shown.editor;
    editor.viewport()->repaint();
    const auto coloured = [&](const char* when) {
        const QImage frame = editor.viewport()->grab().toImage();
        EXPECT_GT(pixelsOf(frame, colourOf(ColourRole::firstWord, palette)), 20) << when;
        EXPECT_GT(pixelsOf(frame, colourOf(ColourRole::quoted, palette)), 20) << when;
    };

    // The view scrolls by rows, and every line here fits one row.
    editor.verticalScrollBar()->setValue(5000);
    ASSERT_FALSE(hasColours(editor.document()->findBlockByNumber(5001)));
    coloured("scrolled");
    EXPECT_TRUE(hasColours(editor.document()->findBlockByNumber(5001)));

    shown.inputs.jump = SourceJump{QUuid::createUuid(), {7000, 7001}, 7000};
    editor.apply(shown.inputs);
    QCoreApplication::processEvents();  // the jump is carried out on the next turn
    ASSERT_GT(editor.verticalScrollBar()->value(), 6900);
    coloured("jumped");
    EXPECT_TRUE(hasColours(editor.document()->findBlockByNumber(7000)));
}

// The source editor colours through the layout: a script put in shows its colours, and typing colours the line
// again.
TEST(SourceEditorColours, TheEditorShowsTheScannersColoursAndFollowsTyping) {
    ShownEditor shown(scriptOf(3000));
    FremoTextEditor& editor = shown.editor;
    EditorInputs& inputs = shown.inputs;
    QObject::connect(&editor, &FremoTextEditor::textEdited, &editor, [&](const QString& text) {
        inputs.text = text;
        editor.apply(inputs);
    });
    editor.viewport()->repaint();
    QTextBlock first = editor.document()->firstBlock();
    EXPECT_EQ(first.layout()->formats().size(), 2);  // the first word and the note
    EXPECT_FALSE(hasColours(editor.document()->findBlockByNumber(2501)));

    QTextCursor caret(first);
    caret.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(caret);
    QTest::keyClicks(&editor, " \"x\"");
    editor.viewport()->repaint();
    first = editor.document()->firstBlock();
    ASSERT_EQ(first.text(), "shot screen-0  # the list \"x\"");
    EXPECT_EQ(first.layout()->formats().size(), 2);  // the quote is part of the note
    QTextCursor start(first);
    editor.setTextCursor(start);
    QTest::keyClicks(&editor, "\"");
    editor.viewport()->repaint();
    first = editor.document()->firstBlock();
    const std::vector<ColourRange> expected = expectedColours(first);
    ASSERT_EQ(first.layout()->formats().size(), static_cast<qsizetype>(expected.size()));
    for (qsizetype i = 0; i < first.layout()->formats().size(); ++i) {
        EXPECT_EQ(first.layout()->formats()[i].start, expected[static_cast<std::size_t>(i)].start);
        EXPECT_EQ(first.layout()->formats()[i].length, expected[static_cast<std::size_t>(i)].length);
    }
}


// The scanner's colours of the whole script, split at the document's blocks: a range over a long line's pieces
// shows as a range in each.
std::vector<Shown> wholeTextColoursByBlock(const FremoTextEditor& editor, const look::Palette& palette) {
    std::vector<Shown> expected;
    for (const ColourRange& range : colours(editor.scriptText())) {
        const int start = editor.bridge().documentPosition(range.start);
        const int end = editor.bridge().documentPosition(range.start + range.length);
        for (QTextBlock block = editor.document()->findBlock(start); block.isValid() && block.position() < end;
             block = block.next()) {
            const int from = std::max(start, block.position());
            const int to = std::min(end, block.position() + block.length() - 1);
            if (from < to) expected.push_back({from, to - from, colourOf(range.role, palette)});
        }
    }
    std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.start < b.start; });
    return expected;
}

// A long line shows in pieces coloured as the one line it is: a quote opened in its first piece and closed in its
// last colours every piece between; a quote typed into the first piece recolours the pieces after it as they are
// drawn, and a letter typed into a note recolours only its own piece.
TEST(SourceEditorColours, ALongLineIsColouredAsOneLine) {
    const look::Palette palette = look::Palette::current();
    QString quoted;
    for (int i = 0; quoted.size() < 9'000; ++i) quoted += QString("word%1 ").arg(i);
    ShownEditor shown("app \"Demo\"\n  type \"" + quoted + "\" # typed\nshot one\n");
    FremoTextEditor& editor = shown.editor;
    QObject::connect(&editor, &FremoTextEditor::textEdited, &editor, [&](const QString& text) {
        shown.inputs.text = text;
        editor.apply(shown.inputs);
    });
    editor.resize(800, 2000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.viewport()->repaint();
    const QTextBlock line = editor.document()->findBlockByNumber(1);
    ASSERT_LT(editor.bridge().lineOfBlock(2), 0);  // the line is in pieces
    ASSERT_LT(editor.bridge().lineOfBlock(3), 0);
    EXPECT_EQ(shownColours(editor), wholeTextColoursByBlock(editor, palette));
    EXPECT_EQ(editor.document()->findBlockByNumber(2).layout()->formats().size(), 1);  // all of it quoted

    // A quote typed after the opening one closes it: the rest of the line is coloured otherwise, piece by piece as
    // the pieces are drawn.
    QTextCursor caret(line);
    caret.setPosition(line.position() + 8);
    editor.setTextCursor(caret);
    QTest::keyClicks(&editor, "\"");
    editor.viewport()->repaint();
    const QTextBlock second = editor.document()->findBlockByNumber(2);
    EXPECT_TRUE(ColouringLayout::isColoured(second));
    EXPECT_EQ(shownColours(editor), wholeTextColoursByBlock(editor, palette));

    // Typing in a note lays out its piece alone.
    ShownEditor note("# " + quoted + quoted + "\nshot one\n");
    note.editor.resize(800, 2000);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&note.editor));
    note.editor.viewport()->repaint();
    QTextCursor end(note.editor.document()->findBlockByNumber(1));
    note.editor.setTextCursor(end);
    const long long before = note.editor.laidOutCharacters();
    QTest::keyClicks(&note.editor, "\"");
    note.editor.viewport()->repaint();
    EXPECT_LE(note.editor.laidOutCharacters() - before, note.editor.document()->findBlockByNumber(1).length());
    EXPECT_EQ(shownColours(note.editor), wholeTextColoursByBlock(note.editor, palette));
}

// The pieces of a long line laid out after one change read the line once for their colours: the first scans the whole
// line, the others take their part of that scan, however many are laid out (on opening, scrolling through the line,
// every piece at once). A key typed into a piece has the line scanned once again. The line's quotes each close in the
// piece after the one they open in, so that no piece is coloured right from its own text alone.
TEST(SourceEditorColours, ThePiecesOfALongLineLaidOutTogetherReadTheLineOnce) {
    const look::Palette palette = look::Palette::current();
    QString line = "  type";
    for (int i = 0; line.size() < 200'000; ++i) line += QString(" \"quoted %1").arg(i).repeated(1 + i % 3) + "\" x";
    ShownEditor shown("app \"Demo\"\n" + line + "\nshot one\n");
    FremoTextEditor& editor = shown.editor;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_GT(editor.document()->blockCount(), 60);  // the line is in pieces
    const auto coloured = [&] {
        return dynamic_cast<const ColouringLayout&>(*editor.document()->documentLayout()).unitsColoured();
    };
    const qsizetype shortLines = editor.scriptText().size() - line.size();
    for (const int scrolled : {0, editor.verticalScrollBar()->maximum() / 2, editor.verticalScrollBar()->maximum()}) {
        editor.verticalScrollBar()->setValue(scrolled);
        editor.viewport()->repaint();
    }
    EXPECT_EQ(shownColours(editor), wholeTextColoursByBlock(editor, palette));
    EXPECT_LE(coloured(), line.size() + shortLines);

    QTextCursor caret(editor.document()->findBlockByNumber(editor.document()->blockCount() / 2));
    editor.setTextCursor(caret);
    const long long beforeKey = coloured();
    QTest::keyClicks(&editor, "\"");
    editor.viewport()->repaint();
    EXPECT_EQ(shownColours(editor), wholeTextColoursByBlock(editor, palette));
    EXPECT_LE(coloured() - beforeKey, line.size() + 1);
}

}  // namespace
}  // namespace fremo::app
