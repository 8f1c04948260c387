#include <QAccessible>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

#include "FremoApp/gallery/image_info.hpp"
#include "FremoApp/visual/shot_editor.hpp"
#include "tests/app/support/accessible_tree.hpp"
#include "tests/app/visual/visual_fixture.hpp"

namespace fremo::app::visual {
namespace {

const QString scriptS = QStringLiteral(
    "app Demo.app\n"
    "\n"
    "shot main\n"
    "appearance dark\n"
    "click \"A\"\n"
    "shadow off\n"
    "click \"B\"\n"
    "capture window\n"
    "\n"
    "shot other\n"
    "click   \"Keep\"   # as written\n");

QString withMain(const QString& lines) {
    return QStringLiteral("app Demo.app\n\nshot main\n") + lines +
           QStringLiteral("\n\nshot other\nclick   \"Keep\"   # as written\n");
}

class ShotEditorTest : public VisualFixture {
public:
    ShotEditorView* editor = nullptr;
    void openEditor(const QString& text, const QString& shot = QStringLiteral("main")) {
        openScript(text);
        editor = show(new ShotEditorView(*model, shot, fakeHooks.hooks()));
    }
    StepCard* step(int number) { return editor->stepCards().at(static_cast<std::size_t>(number - 1)); }
    template <class T>
    T* in(QWidget* card, const char* name) {
        auto* found = card->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    NumberField* numberIn(QWidget* card, int index) { return card->findChildren<NumberField*>().at(index); }
    QStringList menuTexts(AddMenuButton* menu) {
        QStringList out;
        for (auto* action : menu->menu()->actions()) out << action->text();
        return out;
    }
    void pick(AddMenuButton* menu, const char* key) {
        for (auto* action : menu->menu()->actions()) {
            if (action->text() == QString::fromLatin1(key)) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu item " << key;
    }
};

// Each kind of step: one field edited and committed rewrites exactly that line; the other shot keeps its bytes.
TEST_F(ShotEditorTest, EachStepKindEditsOnlyItsLine) {
    using Edit = std::function<void(ShotEditorTest&, StepCard*)>;
    const auto number = [](int index, const char* typed) -> Edit {
        return [=](ShotEditorTest& t, StepCard* card) { typeAndReturn(t.numberIn(card, index), QString::fromUtf8(typed)); };
    };
    const auto field = [](const char* name, const char* typed) -> Edit {
        return [=](ShotEditorTest& t, StepCard* card) {
            typeAndReturn(t.in<CommitField>(card, name), QString::fromUtf8(typed));
        };
    };
    const auto tick = [](const char* name) -> Edit {
        return [=](ShotEditorTest& t, StepCard* card) { t.in<QAbstractButton>(card, name)->click(); };
    };
    const auto picker = [](const char* name, int index) -> Edit {
        return [=](ShotEditorTest& t, StepCard* card) { choose(t.in<QComboBox>(card, name), index); };
    };
    struct Case {
        const char* line;
        Edit edit;
        const char* expected;
    };
    const Case cases[] = {
        {"wait 0.5 seconds", number(0, "2.5"), "wait 2.5 seconds"},
        {"wait 0.5 seconds", number(0, "-1"), "wait -1 seconds"},
        {"wait 0.5 seconds", number(0, ""), "wait 0.5 seconds"},
        {"wait 0.5 seconds", number(0, "inf"), "wait 0.5 seconds"},
        {"wait for \"A\" up to 20 seconds", field("editors.label", "B"), "wait for \"B\" up to 20 seconds"},
        {"wait for \"A\" up to 20 seconds", number(0, "10"), "wait for \"A\""},
        {"click \"OK\"", field("editors.label", "Save As"), "click \"Save As\""},
        {"click \"OK\"", field("editors.label", ""), "click \"\""},
        {"double click \"OK\"", field("editors.label", " x "), "double click \" x \""},
        {"click at 10 20", number(0, "15"), "click at 15 20"},
        {"double click at 10 20", number(1, "-4.5"), "double click at 10 -4.5"},
        {"type \"hello\"", field("editors.typeText", "bye"), "type \"bye\""},
        {"press cmd+shift+s", tick("modifier.cmd"), "press shift+s"},
        {"press s", tick("modifier.option"), "press option+s"},
        {"press f13+f14+cmd+s", picker("editors.hold", 3), "press f15+cmd+s"},
        {"press f13+cmd+s", picker("editors.hold", 0), "press cmd+s"},
        {"press cmd+s", field("editors.key", "t"), "press cmd+t"},
        {"press cmd+s", tick("editors.withoutFocus"), "press cmd+s without focus"},
        {"resize window maximized", picker("editors.windowSize", 0), "resize window 900 x 600"},
        {"resize window 1280 x 800", picker("editors.windowSize", 2), "resize window full screen"},
        {"resize window 900 x 600", number(0, "1440"), "resize window 1440 x 600"},
        {"capture window", tick("editors.area"), "capture window area 400 x 300 at 0 0"},
        {"capture window area 10 x 20 at 1 2", tick("editors.area"), "capture window"},
        {"capture window area 10 x 20 at 1 2", number(3, "7"), "capture window area 10 x 20 at 1 7"},
        {"capture window", field("editors.anyWindow", "My Doc"), "capture window \"My Doc\""},
        {"capture window \"Doc\" with overlay", field("editors.anyWindow", ""), "capture window with overlay"},
        {"capture window \"Doc\"", tick("editors.overlay"), "capture window \"Doc\" with overlay"},
        {"capture screen 560 x 380 at -180 0", number(2, "12"), "capture screen 560 x 380 at 12 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        openEditor(withMain(QString::fromUtf8(c.line)));
        c.edit(*this, step(1));
        EXPECT_EQ(disk(), withMain(QString::fromUtf8(c.expected)));
        EXPECT_EQ(model->text(), withMain(QString::fromUtf8(c.expected)));
        window->layout()->removeWidget(editor);
        delete editor;
    }
}

TEST_F(ShotEditorTest, EachShotSettingEditsOnlyItsLine) {
    using Edit = std::function<void(ShotEditorTest&, StepCard*)>;
    const auto tick = [](const char* name) -> Edit {
        return [=](ShotEditorTest& t, StepCard* card) { t.in<QAbstractButton>(card, name)->click(); };
    };
    const auto picker = [](const char* name, int index) -> Edit {
        return [=](ShotEditorTest& t, StepCard* card) { choose(t.in<QComboBox>(card, name), index); };
    };
    struct Case {
        const char* line;
        Edit edit;
        const char* expected;
    };
    const Case cases[] = {
        {"appearance dark", picker("editors.appearance", 0), "appearance light"},
        {"appearance light", picker("editors.appearance", 2), "appearance light and dark"},
        {"desktop clean", tick("editors.desktopAsIs"), "desktop as is"},
        {"background bg.png", [](ShotEditorTest& t, StepCard* card) {
             typeAndReturn(t.in<CommitField>(card, "editors.imagePathPrompt"), QString());
         }, "background none"},
        {"place center", picker("editors.position", 1), "place at 0 0"},
        {"place at 4 5", picker("editors.position", 0), "place center"},
        {"place at 4 5", [](ShotEditorTest& t, StepCard* card) { typeAndReturn(t.numberIn(card, 1), "9"); },
         "place at 4 9"},
        {"shadow on", tick("editors.shadowUnderCapture"), "shadow off"},
        {"restart yes", tick("editors.restartBeforeShot"), "restart no"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString tail = QStringLiteral("\nclick \"A\"");
        openEditor(withMain(QString::fromUtf8(c.line) + tail));
        ASSERT_EQ(editor->settingCards().size(), 1u);
        c.edit(*this, editor->settingCards().front());
        EXPECT_EQ(disk(), withMain(QString::fromUtf8(c.expected) + tail));
        window->layout()->removeWidget(editor);
        delete editor;
    }
}

TEST_F(ShotEditorTest, BackgroundChooserWritesThePathAndCancelChangesNothing) {
    openEditor(withMain(QStringLiteral("background none")));
    auto* card = editor->settingCards().front();
    EXPECT_TRUE(in<QLabel>(card, "editors.noBackground")->isVisible());
    in<QPushButton>(card, "editors.choose")->click();
    EXPECT_EQ(disk(), withMain(QStringLiteral("background none")));
    fakeHooks.chosenPath = QStringLiteral("pictures/bg.png");
    in<QPushButton>(card, "editors.choose")->click();
    EXPECT_EQ(disk(), withMain(QStringLiteral("background pictures/bg.png")));
    ASSERT_EQ(fakeHooks.asked.size(), 2u);
    EXPECT_EQ(fakeHooks.asked[0].first, PathKind::image);
    EXPECT_EQ(fakeHooks.asked[0].second, home.path());
    EXPECT_FALSE(editor->settingCards().front()->findChild<QLabel*>("editors.noBackground")->isVisible());
}

// A size in points ends with what it comes to in pixels on this screen, or with the warning that the screen is too
// small for it; the hint follows every edit of the size.
TEST_F(ShotEditorTest, AWindowSizeShowsItsPixelsOrThatTheScreenIsTooSmall) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const int w = screen->availableGeometry().width(), h = screen->availableGeometry().height();
    const int scale = static_cast<int>(screen->devicePixelRatio());
    ASSERT_GT(w, 100);
    ASSERT_EQ(screen->devicePixelRatio(), scale);
    const auto size = [](int width, int height) { return QStringLiteral("resize window %1 x %2").arg(width).arg(height); };
    const auto pixels = [&](int width, int height) {
        return QStringLiteral("browser.sizeInPixels %1 %2").arg(width * scale).arg(height * scale);
    };
    const QString pixelsHelp = QStringLiteral("browser.sizeInPixelsHelp %1").arg(scale);
    openEditor(withMain(size(w, h)));
    const auto hint = [&] { return step(1)->findChild<app::SizeHint*>(); };
    ASSERT_NE(hint(), nullptr);
    EXPECT_TRUE(hint()->isVisible());
    // As large as the screen's free area still fits.
    EXPECT_FALSE(hint()->warns());
    EXPECT_EQ(hint()->text(), pixels(w, h));
    EXPECT_EQ(hint()->help(), pixelsHelp);

    const struct {
        int field;
        QString typed, line;
        bool warns;
        QString text, help;
    } edits[] = {
        {0, QString::number(w + 1), size(w + 1, h), true, "browser.screenTooSmall", "browser.screenTooSmallHelp"},
        {0, QString::number(w), size(w, h), false, pixels(w, h), pixelsHelp},
        {1, QString::number(h + 1), size(w, h + 1), true, "browser.screenTooSmall", "browser.screenTooSmallHelp"},
        {1, "300.75", QStringLiteral("resize window %1 x 300.75").arg(w), false,
         QStringLiteral("browser.sizeInPixels %1 %2").arg(w * scale).arg(static_cast<int>(300.75 * scale)), pixelsHelp},
        {0, "99.5", QStringLiteral("resize window 99.5 x 300.75"), false,
         QStringLiteral("browser.sizeInPixels %1 %2").arg(static_cast<int>(99.5 * scale)).arg(static_cast<int>(300.75 * scale)),
         pixelsHelp},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.line.toStdString());
        typeAndReturn(numberIn(step(1), edit.field), edit.typed);
        ASSERT_EQ(disk(), withMain(edit.line));
        ASSERT_NE(hint(), nullptr);
        EXPECT_EQ(hint()->warns(), edit.warns);
        EXPECT_EQ(hint()->text(), edit.text);
        EXPECT_EQ(hint()->help(), edit.help);
    }
    // Maximized and full screen have no size of their own, and no hint.
    choose(in<QComboBox>(step(1), "editors.windowSize"), 1);
    ASSERT_EQ(disk(), withMain(QStringLiteral("resize window maximized")));
    EXPECT_EQ(hint(), nullptr);
}

TEST_F(ShotEditorTest, AddMenusOfferTheMissingSettingsAndAppendSteps) {
    openEditor(scriptS);
    EXPECT_EQ(menuTexts(editor->addSettingMenu()),
              (QStringList{"editors.kindDesktop", "editors.kindBackground", "editors.kindPlace", "editors.kindRestart"}));
    EXPECT_EQ(menuTexts(editor->addStepMenu()).size(), 13);
    EXPECT_EQ(menuTexts(editor->addStepMenu()).mid(10),
              (QStringList{"editors.kindCaptureWindow", "editors.kindCaptureScreen", "editors.kindCaptureFullScreen"}));

    pick(editor->addStepMenu(), "editors.kindCaptureScreen");
    pick(editor->addSettingMenu(), "editors.kindRestart");
    EXPECT_EQ(disk(), QStringLiteral("app Demo.app\n\nshot main\nappearance dark\nrestart yes\nclick \"A\"\nshadow off\n"
                                     "click \"B\"\ncapture window\ncapture screen 560 x 380 at -180 0\n\nshot other\n"
                                     "click   \"Keep\"   # as written\n"));
    EXPECT_EQ(menuTexts(editor->addSettingMenu()),
              (QStringList{"editors.kindDesktop", "editors.kindBackground", "editors.kindPlace"}));
}

TEST_F(ShotEditorTest, WithAllSixSettingsTheMenuGoesAndDisablingOneBringsItBack) {
    openEditor(withMain(QStringLiteral("appearance dark\ndesktop clean\nbackground none\nplace center\nshadow off\n"
                                       "restart no\nclick \"A\"")));
    EXPECT_FALSE(editor->addSettingMenu()->isVisible());
    editor->settingCards().at(1)->iconButton()->click();
    EXPECT_TRUE(editor->addSettingMenu()->isVisible());
    EXPECT_EQ(menuTexts(editor->addSettingMenu()), QStringList{"editors.kindDesktop"});
    EXPECT_TRUE(model->text().contains(QStringLiteral("\n# desktop clean\n")));
}

TEST_F(ShotEditorTest, MoveButtonsMoveAmongStepsAndLeaveSettingsInPlace) {
    struct Case {
        int card;
        bool up;
        const char* lines;
    };
    const Case cases[] = {
        {2, true, "appearance dark\nclick \"B\"\nclick \"A\"\nshadow off\ncapture window"},
        {1, false, "appearance dark\nshadow off\nclick \"B\"\nclick \"A\"\ncapture window"},
        {3, true, "appearance dark\nclick \"A\"\nshadow off\ncapture window\nclick \"B\""},
    };
    for (const auto& c : cases) {
        openEditor(scriptS);
        auto* card = step(c.card);
        (c.up ? card->upButton() : card->downButton())->click();
        EXPECT_EQ(disk(), withMain(QString::fromUtf8(c.lines)));
        window->layout()->removeWidget(editor);
        delete editor;
    }
    openEditor(scriptS);
    EXPECT_FALSE(step(1)->upButton()->isEnabled());
    EXPECT_TRUE(step(1)->downButton()->isEnabled());
    EXPECT_FALSE(step(3)->downButton()->isEnabled());
    const auto itemNames = [](StepCard* card) {
        QStringList names;
        std::unique_ptr<QMenu> menu(card->buildContextMenu());
        for (auto* action : menu->actions()) names << action->objectName();
        return names;
    };
    EXPECT_EQ(itemNames(step(1)), (QStringList{"editors.disableStepItem", "editors.showInSource", "editors.moveDown",
                                               "editors.removeStepItem"}));
    EXPECT_EQ(itemNames(step(3)), (QStringList{"editors.disableStepItem", "editors.showInSource", "editors.moveUp",
                                               "editors.removeStepItem"}));
    auto* setting = editor->settingCards().front();
    EXPECT_FALSE(setting->upButton()->isVisible());
    EXPECT_EQ(setting->removeButton()->property("helpKey").toString(), "editors.removeSetting");
    EXPECT_EQ(step(1)->removeButton()->property("helpKey").toString(), "editors.removeStep");
}

TEST_F(ShotEditorTest, DropsMoveStepsAndRefuseEverythingElse) {
    struct Case {
        const char* payload;
        int onCard;  // step card number
        const char* lines;  // none: refused
    };
    const Case cases[] = {
        {"1", 2, "appearance dark\nshadow off\nclick \"B\"\nclick \"A\"\ncapture window"},
        {"4", 1, "appearance dark\ncapture window\nclick \"A\"\nshadow off\nclick \"B\""},
        {"+3", 1, "appearance dark\nclick \"B\"\nclick \"A\"\nshadow off\ncapture window"},
        {"abc", 1, nullptr}, {"", 1, nullptr}, {"2", 1, nullptr}, {"3", 2, nullptr},
        {" 3", 1, nullptr}, {"3 ", 1, nullptr}, {"9", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        openEditor(scriptS);
        const int undoSteps = model->undoStack().size();
        auto* card = step(c.onCard);
        QMimeData data;
        data.setText(QString::fromUtf8(c.payload));
        QDropEvent drop(QPointF(10, 10), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the card's own handling: the application forwards drops only during a real drag.
        static_cast<QObject*>(card)->event(&drop);
        EXPECT_EQ(drop.isAccepted(), c.lines != nullptr);
        EXPECT_EQ(disk(), c.lines ? withMain(QString::fromUtf8(c.lines)) : scriptS);
        if (!c.lines) {
            EXPECT_EQ(model->undoStack().size(), undoSteps);
        }
        window->layout()->removeWidget(editor);
        delete editor;
    }
    openEditor(scriptS);
    EXPECT_FALSE(editor->drop(1, {}));
}

TEST_F(ShotEditorTest, DisablingAndEnablingAStepAndTheStatesOfLines) {
    openEditor(withMain(QStringLiteral("wait 0.5 seconds\n# Placeholder for steps.\nargument -Language en")));
    auto* wait = step(1);
    EXPECT_EQ(wait->iconButton()->property("symbol").toString(), "clock");
    EXPECT_EQ(wait->iconButton()->property("helpKey").toString(), "editors.disableHelp");
    wait->iconButton()->click();
    EXPECT_EQ(disk(), withMain(QStringLiteral("# wait 0.5 seconds\n# Placeholder for steps.\nargument -Language en")));
    ASSERT_EQ(step(1), wait);  // the same card, drawn anew
    EXPECT_EQ(wait->state(), StepCard::State::disabled);
    EXPECT_EQ(wait->iconButton()->property("symbol").toString(), "clock");
    EXPECT_EQ(wait->iconButton()->property("level").toInt(), static_cast<int>(Level::tertiary));
    EXPECT_EQ(wait->iconButton()->property("helpKey").toString(), "editors.disabledHelp");
    EXPECT_NE(wait->findChild<QLabel*>("editors.disabled"), nullptr);
    {
        std::unique_ptr<QMenu> menu(wait->buildContextMenu());
        EXPECT_EQ(menu->actions().front()->objectName(), "editors.enableStepItem");
    }
    wait->iconButton()->click();
    EXPECT_EQ(disk(), withMain(QStringLiteral("wait 0.5 seconds\n# Placeholder for steps.\nargument -Language en")));

    auto* comment = step(2);
    EXPECT_EQ(comment->state(), StepCard::State::comment);
    EXPECT_FALSE(comment->iconButton()->isEnabled());
    EXPECT_EQ(comment->iconButton()->property("symbol").toString(), "text.bubble");
    EXPECT_EQ(comment->iconButton()->property("helpKey").toString(), "editors.comment");
    {
        std::unique_ptr<QMenu> menu(comment->buildContextMenu());
        EXPECT_EQ(menu->actions().front()->objectName(), "editors.showInSource");
    }

    // An argument line in a shot is a settings line the editor has no fields for.
    auto* argument = editor->settingCards().front();
    EXPECT_EQ(argument->state(), StepCard::State::unsupported);
    EXPECT_NE(argument->findChild<QLabel*>("editors.noFieldsYet"), nullptr);
    argument->iconButton()->click();
    EXPECT_TRUE(disk().contains(QStringLiteral("\n# argument -Language en\n")));
    // Commented out, it is still a settings line; its toggle is a line kept as written.
    argument = editor->settingCards().front();
    EXPECT_EQ(argument->iconButton()->property("symbol").toString(), "text.alignleft");
    EXPECT_EQ(argument->iconButton()->property("level").toInt(), static_cast<int>(Level::tertiary));
    EXPECT_EQ(editor->stepCount(), 2);
}

TEST_F(ShotEditorTest, RemoveAndShowInSource) {
    openEditor(scriptS);
    step(2)->removeButton()->click();
    EXPECT_EQ(disk(), withMain(QStringLiteral("appearance dark\nclick \"A\"\nshadow off\ncapture window")));
    QSignalSpy jumps(model.get(), &AppModel::sourceJumpChanged);
    std::unique_ptr<QMenu> menu(step(2)->buildContextMenu());
    for (auto* action : menu->actions()) {
        if (action->objectName() == "editors.showInSource") action->trigger();
    }
    // The header is script line 3; "capture window" at position 3 is script line 7 (index 6).
    ASSERT_TRUE(model->sourceJump().has_value());
    EXPECT_EQ(model->sourceJump()->lines.first, 6);
    EXPECT_EQ(model->mode(), EditorMode::source);
}

// A field being edited keeps its focus and draft while the model's text changes around it.
TEST_F(ShotEditorTest, AFocusedDraftSurvivesARedraw) {
    openEditor(scriptS);
    auto* label = in<CommitField>(step(2), "editors.label");
    typeOnly(label, QStringLiteral("Draft"));
    ASSERT_TRUE(label->hasFocus());
    // Another edit of the same shot (as the source editor or undo would make it).
    QString text = model->text();
    text.replace(QStringLiteral("capture window"), QStringLiteral("capture full screen"));
    model->setText(text);
    EXPECT_EQ(in<CommitField>(step(2), "editors.label"), label);
    EXPECT_TRUE(label->hasFocus());
    EXPECT_EQ(label->text(), "Draft");
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_TRUE(disk().contains(QStringLiteral("click \"Draft\"\ncapture full screen")));
    // A change of the value from outside replaces the draft.
    typeOnly(label, QStringLiteral("Other"));
    text = model->text();
    text.replace(QStringLiteral("click \"Draft\""), QStringLiteral("click \"Undone\""));
    model->setText(text);
    EXPECT_EQ(label->text(), "Undone");
}

// Edit a field, then use another card's control before the field commits: nothing is lost.
TEST_F(ShotEditorTest, InterleavedEditsKeepEveryChange) {
    struct Case {
        const char* name;
        std::function<void(ShotEditorTest&)> other;
        const char* expected;
    };
    const Case cases[] = {
        {"overlay toggle", [](ShotEditorTest& t) { t.step(3)->findChild<QCheckBox*>("editors.overlay")->click(); },
         "appearance dark\nclick \"New\"\nshadow off\nclick \"B\"\ncapture window with overlay"},
        {"move button", [](ShotEditorTest& t) { t.step(3)->upButton()->click(); },
         "appearance dark\nclick \"New\"\nshadow off\ncapture window\nclick \"B\""},
        {"remove button", [](ShotEditorTest& t) { t.editor->settingCards().at(1)->removeButton()->click(); },
         "appearance dark\nclick \"New\"\nclick \"B\"\ncapture window"},
        {"add menu", [](ShotEditorTest& t) { t.pick(t.editor->addStepMenu(), "editors.kindWait"); },
         "appearance dark\nclick \"New\"\nshadow off\nclick \"B\"\ncapture window\nwait 1 second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openEditor(scriptS);
        auto* label = in<CommitField>(step(1), "editors.label");
        typeOnly(label, QStringLiteral("New"));
        // The click moves the focus first, as a mouse press does.
        step(3)->setFocus(Qt::MouseFocusReason);
        auto* focusTaker = step(3)->findChild<QCheckBox*>("editors.overlay");
        focusTaker->setFocus(Qt::MouseFocusReason);
        c.other(*this);
        EXPECT_EQ(disk(), withMain(QString::fromUtf8(c.expected)));
        window->layout()->removeWidget(editor);
        delete editor;
    }
}

TEST_F(ShotEditorTest, CommitFieldCommitsOnReturnAndLeavingButNotWhenHidden) {
    openEditor(scriptS);
    auto* label = in<CommitField>(step(1), "editors.label");
    typeAndReturn(label, QStringLiteral("Save"));
    const auto undoAfterFirst = model->undoStack().size();
    QTest::keyClick(label, Qt::Key_Return);
    EXPECT_EQ(model->undoStack().size(), undoAfterFirst);
    // Retyping the value commits nothing.
    typeAndReturn(label, QStringLiteral("Save"));
    EXPECT_EQ(model->undoStack().size(), undoAfterFirst);
    // Leaving the field commits once.
    typeOnly(label, QStringLiteral("Cancel"));
    in<CommitField>(step(2), "editors.label")->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(disk().contains(QStringLiteral("click \"Cancel\"")));
    // A window that loses its activation, or a field hidden with its draft, commits nothing.
    typeOnly(label, QStringLiteral("Hidden"));
    QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(label, &away);
    label->hide();
    EXPECT_TRUE(disk().contains(QStringLiteral("click \"Cancel\"")));
    EXPECT_FALSE(disk().contains(QStringLiteral("Hidden")));
}

TEST_F(ShotEditorTest, NameFieldShowsProblemsAndRenames) {
    openEditor(QStringLiteral("shot main\nclick \"A\"\n\nshot detail\n# note\nclick \"OK\"\n"),
               QStringLiteral("detail"));
    auto* name = editor->nameField();
    EXPECT_EQ(name->text(), "detail");
    EXPECT_EQ(name->line()->text(), AppCopy::Editors::stepCount(2));
    typeOnly(name, QStringLiteral("main"));
    EXPECT_EQ(name->line()->text(), "Another shot is already called \"main\".");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(name->text(), "main");
    in<CommitField>(step(2), "editors.label")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(name->text(), "detail");
    EXPECT_EQ(disk(), QStringLiteral("shot main\nclick \"A\"\n\nshot detail\n# note\nclick \"OK\"\n"));
    typeOnly(name, QStringLiteral("a/b"));
    EXPECT_EQ(name->line()->text(), "A name cannot contain \"/\": it becomes the picture's file name.");
    typeAndReturn(name, QStringLiteral("overview"));
    EXPECT_EQ(disk(), QStringLiteral("shot main\nclick \"A\"\n\nshot overview\n# note\nclick \"OK\"\n"));
    EXPECT_EQ(editor->name(), "overview");
    EXPECT_EQ(editor->stepCards().size(), 2u);
}

TEST_F(ShotEditorTest, DuplicateAndDeleteWithConfirmation) {
    openEditor(scriptS);
    editor->duplicateButton()->click();
    EXPECT_TRUE(disk().contains(QStringLiteral("shot main-copy\n")));
    editor->deleteButton()->click();
    auto* box = editor->deleteConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), AppCopy::Editors::deleteShotTitle("main"));
    box->button(QMessageBox::Cancel)->click();
    EXPECT_TRUE(disk().contains(QStringLiteral("shot main\n")));
    editor->deleteButton()->click();
    editor->deleteConfirmation()->findChild<QPushButton*>("editors.deleteShot")->click();
    EXPECT_FALSE(disk().contains(QStringLiteral("shot main\n")));
    // The shot is gone: only the header is left.
    EXPECT_FALSE(editor->stepsSection()->isVisible());
}

// A screen reader reads each button's help as written, without the markup that wraps a tooltip's lines.
TEST_F(ShotEditorTest, ScreenReadersReadTheHelpAsWritten) {
    openEditor(scriptS);
    const auto spoken = [](QWidget* widget) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(widget);
        return read ? read->text(QAccessible::Description) : QString();
    };
    EXPECT_EQ(spoken(editor->deleteButton()), QStringLiteral("editors.removeHelp"));
    EXPECT_EQ(spoken(editor->duplicateButton()), QStringLiteral("editors.duplicateHelp"));
    EXPECT_EQ(spoken(in<QToolButton>(step(2), "remove")), QStringLiteral("editors.removeStep"));
    EXPECT_EQ(spoken(in<QToolButton>(step(2), "moveUp")), QStringLiteral("editors.moveStepUp"));
}

// Every control of the shot editor, with a card of every kind of line, is in the accessibility tree under a name
// a screen reader can read: the name field, the number fields and the cards' icon buttons included.
TEST_F(ShotEditorTest, EveryControlIsInTheAccessibilityTreeWithAName) {
    openEditor(withMain(QStringLiteral(
        "appearance dark\ndesktop clean\nbackground bg.png\nplace at 4 5\nshadow off\nrestart no\n"
        "wait 1 seconds\nwait for \"A\" up to 5 seconds\nclick \"A\"\ndouble click \"A\"\nclick at 10 20\n"
        "double click at 10 20\npress cmd+s\ntype \"x\"\nclick menu bar item \"M\"\nresize window 800 x 600\n"
        "# a note\n# click \"B\"\nfrobnicate now\ncapture window area 400 x 300 at 10 20\n"
        "capture screen 560 x 380 at -180 0")));
    EXPECT_GT(expectEveryControlNamedInTheTree(window.get()), 60u);

    EXPECT_EQ(accessibleName(editor->findChild<QLineEdit*>(QStringLiteral("editors.shotName"))), "editors.shotName");
    StepCard* wait = step(1);
    EXPECT_EQ(accessibleName(numberIn(wait, 0)), "editors.numberSeconds");
    EXPECT_EQ(accessibleName(wait->iconButton()), "editors.disableStepItem");
    EXPECT_EQ(accessibleName(in<QToolButton>(wait, "remove")), "editors.removeStep");
    EXPECT_EQ(accessibleName(in<QToolButton>(wait, "moveUp")), "editors.moveStepUp");
    EXPECT_EQ(accessibleName(in<QToolButton>(wait, "moveDown")), "editors.moveStepDown");
    EXPECT_EQ(accessibleName(in<QToolButton>(editor->settingCards().front(), "remove")), "editors.removeSetting");
    EXPECT_EQ(accessibleName(step(11)->iconButton()), "editors.comment");
    EXPECT_EQ(accessibleName(step(12)->iconButton()), "editors.enableStepItem");
    const auto resize = step(10)->findChildren<NumberField*>();
    ASSERT_EQ(resize.size(), 2);
    EXPECT_EQ(accessibleName(resize[0]), "editors.numberWidth");
    EXPECT_EQ(accessibleName(resize[1]), "editors.numberHeight");
    QStringList area;
    for (auto* field : step(14)->findChildren<NumberField*>()) area << accessibleName(field);
    EXPECT_EQ(area, (QStringList{"editors.numberWidth", "editors.numberHeight", "editors.numberX", "editors.numberY"}));
}

// The modifier toggles of a key press name this desktop's keys (the command key is Control here); their help keeps
// the script's words.
TEST_F(ShotEditorTest, ModifierTogglesNameThisDesktopsKeys) {
    openEditor(withMain(QStringLiteral("press cmd+s")));
    const std::pair<const char*, const char*> toggles[] = {
        {"cmd", "Ctrl"}, {"shift", "Shift"}, {"option", "Alt"}, {"control", "Super"}};
    for (const auto& [word, shown] : toggles) {
        SCOPED_TRACE(word);
        auto* toggle = in<QToolButton>(step(1), (std::string("modifier.") + word).c_str());
        ASSERT_TRUE(toggle);
        EXPECT_EQ(toggle->text(), QString::fromLatin1(shown));
        EXPECT_EQ(toggle->toolTip(), QString::fromLatin1(word));
    }
}

TEST_F(ShotEditorTest, PickButtonsAreOffDuringARunAndPickedValuesGoToTheirLine) {
    openEditor(withMain(QStringLiteral("wait for \"A\"\ncapture window\nresize window 900 x 600")));
    auto* pickLabel = in<QPushButton>(step(1), "editors.pickLabel");
    pickLabel->click();
    ASSERT_TRUE(fakeHooks.tools->useLabel);
    // The limit changes while the panel is open; the picked label comes with the limit shown at opening.
    typeAndReturn(numberIn(step(1), 0), QStringLiteral("30"));
    fakeHooks.tools->useLabel(QStringLiteral("Picked"));
    EXPECT_TRUE(disk().contains(QStringLiteral("\nwait for \"Picked\"\ncapture window")));
    // A capture without an area shows no usable pick-area button.
    auto* pickArea = in<QPushButton>(step(2), "editors.pickArea");
    EXPECT_FALSE(pickArea->isVisible());
    step(2)->findChild<QCheckBox*>("editors.area")->click();
    pickArea = in<QPushButton>(step(2), "editors.pickArea");
    EXPECT_TRUE(pickArea->isVisible());
    pickArea->click();
    ASSERT_TRUE(fakeHooks.tools->areaCurrent.has_value());
    EXPECT_EQ(fakeHooks.tools->areaCurrent->size.width, 400);
    in<QPushButton>(step(3), "editors.pickSize")->click();
    fakeHooks.tools->useSize(Size2{1280.4, 799.5});
    EXPECT_TRUE(disk().contains(QStringLiteral("resize window 1280.4 x 799.5")));
    // A pick whose line meanwhile holds another kind writes nothing.
    step(2)->removeButton()->click();
    const QString before = disk();
    fakeHooks.tools->useArea(Frame{Point2{1, 2}, Size2{3, 4}});
    EXPECT_EQ(disk(), before);
}

}  // namespace
}  // namespace fremo::app::visual
