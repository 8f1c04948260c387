// Every number field of the visual editor against text that reads as no usable number: not a number, infinite,
// beyond the range of a double, a whole number the script's number form cannot hold, empty, or written with the
// wrong decimal separator. Nothing is handed over, so the file on disk, the model's text and the undo history stay
// as they were, whether the user presses Return or leaves the field. A negative number goes through as typed.
#include <QLocale>

#include "FremoApp/visual/block_card.hpp"
#include "FremoApp/visual/setup_editor.hpp"
#include "FremoApp/visual/shot_editor.hpp"
#include "FremoApp/visual/step_card.hpp"
#include "tests/app/visual/visual_fixture.hpp"

namespace fremo::app::visual {
namespace {

class NumberFieldsTest : public VisualFixture {
protected:
    QLocale locale;
    QWidget* editor = nullptr;

    void SetUp() override {
        VisualFixture::SetUp();
        // The decimal separator is the user's: with English, "1,5" is no number (and "1,500" is fifteen hundred).
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        QLocale::setDefault(locale);
        VisualFixture::TearDown();
    }
    void closeEditor() {
        if (!editor) return;
        window->layout()->removeWidget(editor);
        delete editor;
        editor = nullptr;
    }
};

enum class Editor { shot, setup };

struct FieldCase {
    const char* name;
    Editor editor;
    const char* script;
    std::function<NumberField*(QWidget* editor)> find;
    const char* afterMinusOne;  // the whole script once "-1" was typed in the field
};

// The index-th number field of the first step card (or setting card) of the shot editor.
std::function<NumberField*(QWidget*)> stepNumber(int index, bool setting = false) {
    return [=](QWidget* widget) -> NumberField* {
        auto* editor = static_cast<ShotEditorView*>(widget);
        const auto cards = setting ? editor->settingCards() : editor->stepCards();
        if (cards.empty()) return nullptr;
        const auto fields = cards.front()->findChildren<NumberField*>();
        return index < fields.size() ? fields.at(index) : nullptr;
    };
}

std::function<NumberField*(QWidget*)> setupNumber(const char* card, const char* name) {
    return [=](QWidget* widget) -> NumberField* {
        auto* editor = static_cast<SetupEditorView*>(widget);
        auto* foldable = editor->card(QString::fromLatin1(card))->foldable();
        if (foldable->folded()) foldable->setFolded(false);
        return foldable->content()->findChild<NumberField*>(QString::fromLatin1(name));
    };
}

std::function<NumberField*(QWidget*)> blockNumber(Stage stage, int index) {
    return [=](QWidget* widget) -> NumberField* {
        auto* block = static_cast<SetupEditorView*>(widget)->blockCard(stage);
        if (block->cards().empty()) return nullptr;
        const auto fields = block->cards().front()->findChildren<NumberField*>();
        return index < fields.size() ? fields.at(index) : nullptr;
    };
}

#define SHOT(lines) "app Demo.app\n\nshot main\n" lines "\nclick \"A\"\n\nshot other\nclick   \"Keep\"   # as written\n"
#define SETUP(lines) "app Demo.app\n" lines "\n\nshot main\ncapture window\n"

const FieldCase fieldCases[] = {
    {"wait seconds", Editor::shot, SHOT("wait 0.5 seconds"), stepNumber(0), SHOT("wait -1 seconds")},
    {"wait for limit", Editor::shot, SHOT("wait for \"A\" up to 20 seconds"), stepNumber(0),
     SHOT("wait for \"A\" up to -1 seconds")},
    {"click at x", Editor::shot, SHOT("click at 10 20"), stepNumber(0), SHOT("click at -1 20")},
    {"click at y", Editor::shot, SHOT("click at 10 20"), stepNumber(1), SHOT("click at 10 -1")},
    {"double click at x", Editor::shot, SHOT("double click at 10 20"), stepNumber(0), SHOT("double click at -1 20")},
    {"double click at y", Editor::shot, SHOT("double click at 10 20"), stepNumber(1), SHOT("double click at 10 -1")},
    {"window width", Editor::shot, SHOT("resize window 900 x 600"), stepNumber(0), SHOT("resize window -1 x 600")},
    {"window height", Editor::shot, SHOT("resize window 900 x 600"), stepNumber(1), SHOT("resize window 900 x -1")},
    {"window area width", Editor::shot, SHOT("capture window area 10 x 20 at 1 2"), stepNumber(0),
     SHOT("capture window area -1 x 20 at 1 2")},
    {"window area height", Editor::shot, SHOT("capture window area 10 x 20 at 1 2"), stepNumber(1),
     SHOT("capture window area 10 x -1 at 1 2")},
    {"window area x", Editor::shot, SHOT("capture window area 10 x 20 at 1 2"), stepNumber(2),
     SHOT("capture window area 10 x 20 at -1 2")},
    {"window area y", Editor::shot, SHOT("capture window area 10 x 20 at 1 2"), stepNumber(3),
     SHOT("capture window area 10 x 20 at 1 -1")},
    {"screen width", Editor::shot, SHOT("capture screen 560 x 380 at -180 0"), stepNumber(0),
     SHOT("capture screen -1 x 380 at -180 0")},
    {"screen height", Editor::shot, SHOT("capture screen 560 x 380 at -180 0"), stepNumber(1),
     SHOT("capture screen 560 x -1 at -180 0")},
    {"screen x", Editor::shot, SHOT("capture screen 560 x 380 at -180 0"), stepNumber(2),
     SHOT("capture screen 560 x 380 at -1 0")},
    {"screen y", Editor::shot, SHOT("capture screen 560 x 380 at -180 0"), stepNumber(3),
     SHOT("capture screen 560 x 380 at -180 -1")},
    {"shot place x", Editor::shot, SHOT("place at 4 5"), stepNumber(0, true), SHOT("place at -1 5")},
    {"shot place y", Editor::shot, SHOT("place at 4 5"), stepNumber(1, true), SHOT("place at 4 -1")},
    {"wait for window", Editor::setup, SETUP("wait for window up to 10 seconds"),
     setupNumber("windowAndAppearance", "waitForWindow.seconds"), SETUP("wait for window up to -1 seconds")},
    {"background x", Editor::setup, SETUP("place at 4 5"), setupNumber("background", "place.x"),
     SETUP("place at -1 5")},
    {"background y", Editor::setup, SETUP("place at 4 5"), setupNumber("background", "place.y"),
     SETUP("place at 4 -1")},
    {"startup wait", Editor::setup, SETUP("\nstartup\nwait 1 second"), blockNumber(Stage::afterLaunch, 0),
     SETUP("\nstartup\nwait -1 seconds")},
    {"before each shot click at y", Editor::setup, SETUP("\nbefore each shot\nclick at 3 4"),
     blockNumber(Stage::beforeEachShot, 1), SETUP("\nbefore each shot\nclick at 3 -1")},
};

#undef SHOT
#undef SETUP

// Texts that read as no number the script can hold.
const char* const refusedInputs[] = {
    "nan", "NaN", "inf", "-inf",
    "1e309",                 // beyond a double
    "9223372036854775808",   // 2^63: no whole-number form in the script
    "-9223372036854775808",  // -2^63
    "99999999999999999999", "1e300",
    "",     // emptied
    "1,5",  // a decimal comma where the locale has a point
    "abc",
};

TEST_F(NumberFieldsTest, UnreadableAndHugeNumbersAreRefusedByEveryField) {
    for (const auto& field : fieldCases) {
        SCOPED_TRACE(field.name);
        const QString script = QString::fromUtf8(field.script);
        openScript(script);
        if (field.editor == Editor::shot) editor = show(new ShotEditorView(*model, QStringLiteral("main"), fakeHooks.hooks()));
        else editor = show(new SetupEditorView(*model, fakeHooks.hooks()));
        NumberField* number = field.find(editor);
        ASSERT_NE(number, nullptr);
        const QString shown = number->text();
        const int undoSteps = model->undoStack().size();

        for (const char* input : refusedInputs) {
            SCOPED_TRACE(input);
            // Return, then leaving the field for another control of the window: neither hands anything over.
            typeAndReturn(number, QString::fromUtf8(input));
            editor->setFocus(Qt::MouseFocusReason);
            EXPECT_EQ(disk(), script);
            EXPECT_EQ(model->text(), script);
            EXPECT_EQ(model->undoStack().size(), undoSteps);
            ASSERT_EQ(field.find(editor), number) << "the card was drawn anew";
            // The draft stays for the user to correct; the script's value is still the one the field stands for.
            EXPECT_EQ(number->text(), QString::fromUtf8(input));
            typeAndReturn(number, shown);
            EXPECT_EQ(disk(), script);
        }

        // The same field hands a negative number over as typed.
        typeAndReturn(number, QStringLiteral("-1"));
        EXPECT_EQ(disk(), QString::fromUtf8(field.afterMinusOne));
        EXPECT_EQ(model->undoStack().size(), undoSteps + 1);
        closeEditor();
    }
}

// The reading rule itself, at its edges: the largest whole numbers below 2^63 are taken, 2^63 and beyond are not.
TEST_F(NumberFieldsTest, TheReadingRuleStopsAtTwoToTheSixtyThird) {
    struct Case {
        const char* text;
        std::optional<double> read;
    };
    const Case cases[] = {
        {"9223372036854774784", 9223372036854774784.0},  // the largest double below 2^63
        {"-9223372036854774784", -9223372036854774784.0},
        {"9223372036854775807", std::nullopt},  // rounds to 2^63
        {"1e18", 1e18},
        {"2.5", 2.5},
        {" 7 ", 7.0},
        {"1,500", 1500.0},
        {"Infinity", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NumberField::read(QString::fromUtf8(c.text)), c.read);
    }
    // In a locale with a decimal comma, "1,5" is one and a half.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NumberField::read(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(NumberField::read(QStringLiteral("nan")), std::nullopt);
}

}  // namespace
}  // namespace fremo::app::visual
