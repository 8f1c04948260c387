#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <set>

#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/look/motion.hpp"

#include "FremoApp/visual/setup_editor.hpp"
#include "FremoApp/visual/step_card.hpp"
#include "FremoApp/visual/symbol_title.hpp"
#include "FremoApp/visual/visual_copy.hpp"
#include "tests/app/support/accessible_tree.hpp"
#include "tests/app/visual/visual_fixture.hpp"

namespace fremo::app::visual {
namespace {

class SetupEditorTest : public VisualFixture {
public:
    SetupEditorView* editor = nullptr;
    void openEditor(const QString& text) {
        openScript(text);
        editor = show(new SetupEditorView(*model, fakeHooks.hooks()));
    }
    void closeEditor() {
        window->layout()->removeWidget(editor);
        delete editor;
        editor = nullptr;
    }
    QWidget* content(const char* id) {
        auto* card = editor->card(QString::fromLatin1(id));
        if (card->foldable()->folded()) card->foldable()->setFolded(false);
        return card->foldable()->content();
    }
    template <class T>
    T* in(const char* id, const char* name) {
        auto* found = content(id)->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QCheckBox* box(const char* id, const char* name) { return in<QCheckBox>(id, name); }
    std::optional<bool> storedFold(const QString& key) {
        return model->services().defaults->boolValue(key);
    }
};

const QString shotOnly = QStringLiteral("shot a\ncapture window\n");

TEST_F(SetupEditorTest, AScriptWithoutSetupShowsTheDefaults) {
    openEditor(shotOnly);
    EXPECT_EQ(in<CommitField>("app", "path.app")->text(), "");
    EXPECT_EQ(in<CommitField>("app", "path.saveTo")->text(), "");
    EXPECT_EQ(in<QComboBox>("app", "editors.format")->currentText(), "PNG");
    EXPECT_TRUE(in<QLabel>("app", "editors.failurePicturesPng")->isHidden());
    EXPECT_EQ(in<QComboBox>("windowAndAppearance", "editors.appearance")->currentText(), "editors.lightAndDark");
    EXPECT_FALSE(box("windowAndAppearance", "editors.switchMacAppearance")->isChecked());
    EXPECT_FALSE(box("windowAndAppearance", "editors.cleanDesktop")->isChecked());
    EXPECT_FALSE(box("windowAndAppearance", "editors.waitForWindowToggle")->isChecked());
    EXPECT_TRUE(box("windowAndAppearance", "editors.restartBetweenShots")->isChecked());
    EXPECT_EQ(in<QComboBox>("background", "editors.position")->currentText(), "editors.center");
    EXPECT_TRUE(box("background", "editors.shadowUnderCapture")->isChecked());
    EXPECT_FALSE(box("background", "editors.shadowUnderCapture")->isEnabledTo(window.get()));
    typeAndReturn(in<CommitField>("app", "path.app"), QStringLiteral("A.app"));
    EXPECT_EQ(disk(), QStringLiteral("app A.app\n\nshot a\ncapture window\n"));
}

// Each control writes exactly the setting line the table says, and nothing else changes.
TEST_F(SetupEditorTest, EachControlWritesItsSetting) {
    using Edit = std::function<void(SetupEditorTest&)>;
    struct Case {
        const char* name;
        const char* setup;
        Edit edit;
        const char* expected;
    };
    const auto click = [](const char* id, const char* box) -> Edit {
        return [=](SetupEditorTest& t) { t.box(id, box)->click(); };
    };
    const auto pick = [](const char* id, const char* name, int index) -> Edit {
        return [=](SetupEditorTest& t) { choose(t.in<QComboBox>(id, name), index); };
    };
    const auto type = [](const char* id, const char* name, const char* typed) -> Edit {
        return [=](SetupEditorTest& t) { typeAndReturn(t.in<QLineEdit>(id, name), QString::fromUtf8(typed)); };
    };
    const Case cases[] = {
        {"jpeg", "app A.app\n", pick("app", "editors.format", 1), "app A.app\noutput format jpeg\n"},
        {"png removes", "app A.app\noutput format webp\n", pick("app", "editors.format", 0), "app A.app\n"},
        {"empty save to", "app A.app\nsave to shots\n", type("app", "path.saveTo", ""), "app A.app\n"},
        // An empty path has no line form, so the core keeps the line as written rather than lose it.
        {"empty app stays", "app A.app\n", type("app", "path.app", ""), "app A.app\n"},
        {"light and dark", "app A.app\n", pick("windowAndAppearance", "editors.appearance", 2),
         "app A.app\nappearance light and dark\n"},
        {"switch on", "app A.app\n", click("windowAndAppearance", "editors.switchMacAppearance"),
         "app A.app\nswitch mac appearance\n"},
        {"clean off", "app A.app\ndesktop clean\n", click("windowAndAppearance", "editors.cleanDesktop"),
         "app A.app\n"},
        {"restart off", "app A.app\n", click("windowAndAppearance", "editors.restartBetweenShots"),
         "app A.app\nrestart no\n"},
        {"restart yes goes", "app A.app\nrestart yes\n", [](SetupEditorTest& t) {
             auto* restart = t.box("windowAndAppearance", "editors.restartBetweenShots");
             restart->click();  // off: restart no
             restart->click();  // on: the line goes
         }, "app A.app\n"},
        {"wait on", "app A.app\n", click("windowAndAppearance", "editors.waitForWindowToggle"),
         "app A.app\nwait for window up to 10 seconds\n"},
        {"wait seconds", "app A.app\nwait for window up to 10 seconds\n",
         type("windowAndAppearance", "waitForWindow.seconds", "20"), "app A.app\nwait for window up to 20 seconds\n"},
        {"wait emptied", "app A.app\nwait for window up to 10 seconds\n",
         type("windowAndAppearance", "waitForWindow.seconds", ""), "app A.app\nwait for window up to 10 seconds\n"},
        {"wait off", "app A.app\nwait for window up to 10 seconds\n",
         click("windowAndAppearance", "editors.waitForWindowToggle"), "app A.app\n"},
        {"custom", "app A.app\n", pick("background", "editors.position", 1), "app A.app\nplace at 0 0\n"},
        {"x", "app A.app\nplace at 0 0\n", type("background", "place.x", "40"), "app A.app\nplace at 40 0\n"},
        {"center", "app A.app\nplace at 4 5\n", pick("background", "editors.position", 0), "app A.app\n"},
        {"image", "app A.app\n", type("background", "path.background", "bg.png"), "app A.app\nbackground bg.png\n"},
        {"empty image", "app A.app\nbackground bg.png\n", type("background", "path.background", ""), "app A.app\n"},
        {"shadow off", "app A.app\nbackground bg.png\n", click("background", "editors.shadowUnderCapture"),
         "app A.app\nbackground bg.png\nshadow off\n"},
        {"first of two", "app A.app\nrestart no\nrestart no   # again\n",
         click("windowAndAppearance", "editors.restartBetweenShots"), "app A.app\nrestart no   # again\n"},
        {"note kept", "app A.app\ndesktop as is  # for now\n", click("windowAndAppearance", "editors.cleanDesktop"),
         "app A.app\ndesktop clean  # for now\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tail = QStringLiteral("\nshot a\ncapture window\n");
        openEditor(QString::fromUtf8(c.setup) + tail);
        c.edit(*this);
        EXPECT_EQ(disk(), QString::fromUtf8(c.expected) + tail);
        closeEditor();
    }
}

TEST_F(SetupEditorTest, ChooseButtonsWriteTheAnsweredPath) {
    openEditor(QStringLiteral("app A.app\n\nshot a\ncapture window\n"));
    in<QPushButton>("app", "choose.app")->click();
    EXPECT_EQ(disk(), QStringLiteral("app A.app\n\nshot a\ncapture window\n"));
    fakeHooks.chosenPath = QStringLiteral("build/B.app");
    in<QPushButton>("app", "choose.app")->click();
    fakeHooks.chosenPath = QStringLiteral("~/shots");
    in<QPushButton>("app", "choose.saveTo")->click();
    EXPECT_EQ(disk(), QStringLiteral("app build/B.app\nsave to ~/shots\n\nshot a\ncapture window\n"));
    ASSERT_EQ(fakeHooks.asked.size(), 3u);
    EXPECT_EQ(fakeHooks.asked[0].first, PathKind::app);
    EXPECT_EQ(fakeHooks.asked[2].first, PathKind::folder);
    EXPECT_EQ(fakeHooks.asked[2].second, home.path());
}

TEST_F(SetupEditorTest, AChosenDesktopEntryOrProgramIsTheApplicationLineQuotedWhereItMustBe) {
    openEditor(QStringLiteral("app A.app # the demo\n\nshot a\ncapture window\n"));
    const struct {
        const char* chosen;
        const char* line;
    } cases[] = {
        {"/usr/share/applications/org.gnome.Calculator.desktop",
         "app /usr/share/applications/org.gnome.Calculator.desktop # the demo"},
        {"~/.local/share/applications/My Calc.desktop", "app ~/.local/share/applications/My Calc.desktop # the demo"},
        // A path that would read back otherwise is quoted.
        {"~/apps/Calc #2.desktop", "app \"~/apps/Calc #2.desktop\" # the demo"},
        {"/usr/bin/xcalc", "app /usr/bin/xcalc # the demo"},
    };
    for (const auto& c : cases) {
        fakeHooks.chosenPath = QString::fromUtf8(c.chosen);
        in<QPushButton>("app", "choose.app")->click();
        EXPECT_EQ(disk(), QString::fromUtf8(c.line) + QStringLiteral("\n\nshot a\ncapture window\n"));
        EXPECT_EQ(in<CommitField>("app", "path.app")->value(), QString::fromUtf8(c.chosen));
        EXPECT_EQ(fakeHooks.asked.back().first, PathKind::app);
    }
}

TEST_F(SetupEditorTest, ListCardsAddChangeAndRemoveTheirLines) {
    openEditor(QStringLiteral("app A.app\n\nshot a\ncapture window\n"));
    EXPECT_FALSE(in<QLabel>("list.argument", "editors.none")->isHidden());
    in<QPushButton>("list.argument", "editors.add")->click();
    EXPECT_EQ(disk(), QStringLiteral("app A.app\nargument -Name value\n\nshot a\ncapture window\n"));
    EXPECT_TRUE(in<QLabel>("list.argument", "editors.none")->isHidden());
    typeAndReturn(in<CommitField>("list.argument", "argument.values"), QStringLiteral("a b"));
    EXPECT_EQ(disk(), QStringLiteral("app A.app\nargument -Name \"a b\"\n\nshot a\ncapture window\n"));
    typeAndReturn(in<CommitField>("list.argument", "argument.key"), QString());
    EXPECT_EQ(disk(), QStringLiteral("app A.app\nargument \"\" \"a b\"\n\nshot a\ncapture window\n"));
    in<QToolButton>("list.argument", "removeEntry")->click();
    EXPECT_EQ(disk(), QStringLiteral("app A.app\n\nshot a\ncapture window\n"));
    EXPECT_FALSE(in<QLabel>("list.argument", "editors.none")->isHidden());

    in<QPushButton>("list.environment", "editors.add")->click();
    in<QPushButton>("list.copy", "editors.add")->click();
    in<QPushButton>("list.environment", "editors.add")->click();
    EXPECT_EQ(disk(), QStringLiteral("app A.app\nenvironment NAME value\nenvironment NAME value\n"
                                     "copy demo-data to {tmp}/data\n\nshot a\ncapture window\n"));
    fakeHooks.chosenPath = QStringLiteral("data");
    in<QPushButton>("list.copy", "editors.choose")->click();
    EXPECT_TRUE(disk().contains(QStringLiteral("copy data to {tmp}/data\n"))) << disk().toStdString();
    EXPECT_EQ(fakeHooks.asked.back().first, PathKind::fileOrFolder);
}

TEST_F(SetupEditorTest, AnArgumentWithTwoValuesShowsThemJoinedAndKeepsThemOnAKeyChange) {
    openEditor(QStringLiteral("app A.app\nargument -AppleLanguages one two\n\nshot a\ncapture window\n"));
    EXPECT_EQ(in<CommitField>("list.argument", "argument.values")->text(), "one two");
    typeAndReturn(in<CommitField>("list.argument", "argument.key"), QStringLiteral("-Other"));
    EXPECT_EQ(disk(), QStringLiteral("app A.app\nargument -Other one two\n\nshot a\ncapture window\n"));
}

TEST_F(SetupEditorTest, OtherLinesAreListedAndOpenTheSourceEditor) {
    openEditor(QStringLiteral("app A.app\n# a note\n\nshot a\ncapture window\n"));
    EXPECT_TRUE(editor->card("otherLines")->isHidden());
    model->setText(QStringLiteral("app A.app\n# a note\nshadow off # dark shots\nfrobnicate now\n\nshot a\ncapture window\n"));
    EXPECT_FALSE(editor->card("otherLines")->isHidden());
    EXPECT_FALSE(editor->card("otherLines")->foldable()->folded());
    const auto lines = content("otherLines")->findChildren<look::ElidedLabel*>("otherLine");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front()->text(), "frobnicate now");
    // A setting with a note is still a setting: the toggle shows it, and the line is no other line.
    EXPECT_FALSE(box("background", "editors.shadowUnderCapture")->isChecked());
    in<QPushButton>("otherLines", "editors.editInSource")->click();
    EXPECT_EQ(model->mode(), EditorMode::source);
}

// Every card's header draws its symbol, from the look kit's set, in the title's colour before the title.
TEST_F(SetupEditorTest, EveryCardHeaderDrawsItsSymbolBeforeItsTitle) {
    openEditor(QStringLiteral("app A.app\nfrobnicate now\n\nshot a\ncapture window\n"));
    const std::vector<std::pair<Foldable*, QString>> headers = {
        {editor->card("app")->foldable(), "app"},
        {editor->card("windowAndAppearance")->foldable(), "macwindow"},
        {editor->blockCard(Stage::afterLaunch)->foldable(), "power"},
        {editor->blockCard(Stage::beforeEachShot)->foldable(), "arrow.right.to.line"},
        {editor->blockCard(Stage::afterEachShot)->foldable(), "arrow.left.to.line"},
        {editor->card("background")->foldable(), "photo"},
        {editor->card("list.argument")->foldable(), "terminal"},
        {editor->card("list.environment")->foldable(), "list.bullet.rectangle"},
        {editor->card("list.copy")->foldable(), "doc.on.doc"},
        {editor->card("otherLines")->foldable(), "text.alignleft"},
    };
    for (const auto& [foldable, symbol] : headers) {
        SCOPED_TRACE(symbol.toStdString());
        QWidget* mark = foldable->foldButton()->findChild<QWidget*>(QStringLiteral("symbol"));
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->property("symbol").toString(), symbol);
        ASSERT_TRUE(mark->isVisible());
        auto* title = static_cast<SymbolTitle*>(mark->parentWidget())->title();
        EXPECT_LE(mark->mapTo(window.get(), QPoint(mark->width(), 0)).x(), title->mapTo(window.get(), QPoint()).x());
        // The drawing is there, in the title's colour.
        const QColor ink = title->palette().color(title->foregroundRole());
        const QImage picture = mark->grab().toImage();
        const auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        // Pixels nearer the title's colour than the background around the symbol.
        const QColor background = picture.pixelColor(0, 0);
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (distance(picture.pixelColor(x, y), ink) < distance(picture.pixelColor(x, y), background)) ++inked;
        EXPECT_GT(inked, 8) << "of " << picture.width() << " x " << picture.height();
    }
}

// A step group's header lays out as the other cards' headers do, at every width of the window: the chevron is drawn
// beside the title, and the description runs across the whole header, on one line where it fits.
TEST_F(SetupEditorTest, AStepGroupsChevronIsBesideItsTitleAndItsDescriptionRunsAcrossTheHeader) {
    AppCopy::useKeysAsTexts(false);
    openEditor(shotOnly);
    for (const int width : {900, 1280, 1800}) {
        window->resize(width, 2400);
        for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        for (const Stage stage : Stages::blocks()) {
            const BlockTexts texts = blockTexts(stage);
            SCOPED_TRACE(texts.title.toStdString() + " at " + std::to_string(width));
            QAbstractButton* button = editor->blockCard(stage)->foldable()->foldButton();
            const QLabel* title = button->findChild<QLabel*>(QStringLiteral("title"));
            const QLabel* detail = nullptr;
            for (const QLabel* label : button->findChildren<QLabel*>())
                if (label->text() == texts.detail) detail = label;
            ASSERT_TRUE(title && detail);

            // The chevron, the only drawing in the first 12 points of the row, is centred on the title's row.
            const QImage picture = button->grab().toImage();
            const QColor background = picture.pixelColor(0, 0);
            const auto drawn = [&](int x, int y) {
                const QColor colour = picture.pixelColor(x, y);
                return std::abs(colour.red() - background.red()) + std::abs(colour.green() - background.green()) +
                           std::abs(colour.blue() - background.blue()) > 60;
            };
            int top = picture.height(), bottom = -1;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < 12 * picture.devicePixelRatio(); ++x)
                    if (drawn(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
            ASSERT_GE(bottom, 0) << "no chevron";
            const double chevronCentre = (top + bottom) / 2.0 / picture.devicePixelRatio();
            const QRect titleRow(title->mapTo(button, QPoint()), title->size());
            EXPECT_NEAR(chevronCentre, titleRow.center().y(), 2.0);

            // The header reaches the end of the row and its description takes the header's width.
            const QWidget* header = detail->parentWidget();
            EXPECT_EQ(header->geometry().right(), button->width() - 1);
            EXPECT_EQ(detail->width(), header->layout()->contentsRect().width());
            EXPECT_LT(detail->height(), 2 * detail->fontMetrics().lineSpacing()) << "the description wraps";
        }
    }
    AppCopy::useKeysAsTexts(true);
}

// Every control of the setup editor, every card unfolded and holding entries, is in the accessibility tree under a
// name a screen reader can read: the fold buttons, the number fields and the entries' remove buttons included.
TEST_F(SetupEditorTest, EveryControlIsInTheAccessibilityTreeWithAName) {
    openEditor(QStringLiteral("app A.app\nwait for window up to 5 seconds\nbackground bg.png\nplace at 4 5\n"
                              "argument -Key value\nenvironment NAME value\ncopy data to {tmp}/data\nfrobnicate now\n\n"
                              "startup\nwait 1 seconds\n\nshot a\ncapture window\n"));
    for (const char* id : {"background", "list.argument", "list.environment", "list.copy"}) content(id);
    EXPECT_GT(expectEveryControlNamedInTheTree(window.get()), 30u);

    EXPECT_EQ(accessibleName(in<NumberField>("windowAndAppearance", "waitForWindow.seconds")),
              "editors.numberSeconds");
    EXPECT_EQ(accessibleName(in<NumberField>("background", "place.x")), "editors.numberX");
    EXPECT_EQ(accessibleName(in<NumberField>("background", "place.y")), "editors.numberY");
    EXPECT_EQ(accessibleName(content("list.argument")->findChild<QToolButton*>()), "editors.removeEntry");
    EXPECT_EQ(accessibleName(editor->card("background")->foldable()->foldButton()), "editors.background");
    EXPECT_EQ(accessibleName(editor->blockCard(Stage::afterLaunch)->foldable()->foldButton()), "editors.startup");
}

TEST_F(SetupEditorTest, FoldedStatesStartAsSpecifiedAndAreStored) {
    openEditor(shotOnly);
    const std::pair<const char*, bool> defaults[] = {
        {"app", false}, {"windowAndAppearance", false}, {"background", true},
        {"list.argument", true}, {"list.environment", true}, {"list.copy", true}, {"otherLines", false}};
    for (const auto& [id, folded] : defaults) {
        EXPECT_EQ(editor->card(QString::fromLatin1(id))->foldable()->folded(), folded) << id;
        EXPECT_EQ(editor->card(QString::fromLatin1(id))->foldable()->content() == nullptr, folded) << id;
    }
    for (const Stage stage : Stages::blocks()) EXPECT_FALSE(editor->blockCard(stage)->foldable()->folded());

    auto* background = editor->card("background")->foldable();
    EXPECT_EQ(background->foldButton()->property("helpKey").toString(), "editors.unfoldCard");
    EXPECT_EQ(background->foldButton()->property("rotation").toInt(), 0);
    // A click on the free width right of the title unfolds it.
    QTest::mouseClick(background->foldButton(), Qt::LeftButton, {},
                      QPoint(background->foldButton()->width() - 5, background->foldButton()->height() / 2));
    EXPECT_FALSE(background->folded());
    EXPECT_EQ(background->foldButton()->property("helpKey").toString(), "editors.foldCard");
    EXPECT_EQ(background->foldButton()->property("rotation").toInt(), 90);
    EXPECT_EQ(storedFold("foldedCard.background"), false);
    editor->blockCard(Stage::afterLaunch)->foldable()->foldButton()->click();
    EXPECT_EQ(storedFold("foldedCard.block.afterLaunch"), true);
    EXPECT_EQ(editor->blockCard(Stage::afterLaunch)->addMenu(), nullptr);

    // Another editor, as after a restart, shows the stored states.
    closeEditor();
    editor = show(new SetupEditorView(*model, fakeHooks.hooks()));
    EXPECT_FALSE(editor->card("background")->foldable()->folded());
    EXPECT_TRUE(editor->blockCard(Stage::afterLaunch)->foldable()->folded());
}

TEST_F(SetupEditorTest, BlockCardsShowTheirStepsAndCreateTheBlockOnTheFirstAdd) {
    openEditor(QStringLiteral("app A.app\n\nstartup\n# only a note\n\nshot a\ncapture window\n"));
    auto* startup = editor->blockCard(Stage::afterLaunch);
    ASSERT_EQ(startup->cards().size(), 1u);
    EXPECT_EQ(startup->cards().front()->number(), 1);
    EXPECT_TRUE(startup->emptyText()->isHidden());
    auto* before = editor->blockCard(Stage::beforeEachShot);
    EXPECT_TRUE(before->cards().empty());
    EXPECT_FALSE(before->emptyText()->isHidden());
    EXPECT_EQ(before->emptyText()->text(), "editors.beforeEachShotEmptyDetail");
    EXPECT_EQ(before->addMenu()->menu()->actions().size(), 10);
    EXPECT_EQ(before->addMenu()->menu()->actions().back()->text(), "editors.kindResizeWindow");
    before->addMenu()->menu()->actions().front()->trigger();
    EXPECT_TRUE(disk().contains(QStringLiteral("before each shot\nwait 1 second\n")));
    ASSERT_EQ(before->cards().size(), 1u);
    // A step of a block has the pick-label button and never a pick-area button.
    before->addMenu()->menu()->actions().at(2)->trigger();
    ASSERT_EQ(before->cards().size(), 2u);
    EXPECT_NE(before->cards().back()->findChild<QPushButton*>("editors.pickLabel"), nullptr);
    typeAndReturn(before->cards().back()->findChild<CommitField*>("editors.label"), QStringLiteral("OK"));
    EXPECT_TRUE(disk().contains(QStringLiteral("before each shot\nwait 1 second\nclick \"OK\"\n")));
    before->cards().back()->upButton()->click();
    EXPECT_TRUE(disk().contains(QStringLiteral("before each shot\nclick \"OK\"\nwait 1 second\n")));
}

// Edit a field of the setup editor or of a block card, then use another card's control before the field commits:
// the click moves the focus first, so the draft is written, and the control's own change follows without undoing it.
TEST_F(SetupEditorTest, InterleavedEditsKeepEveryChange) {
    const QString script = QStringLiteral(
        "app A.app\nwait for window up to 10 seconds\n\nstartup\nclick \"A\"\nwait 1 second\n\n"
        "after each shot\nclick \"Z\"\n\nshot a\ncapture window\n");
    using Draft = std::function<QLineEdit*(SetupEditorTest&)>;
    using Other = std::function<QWidget*(SetupEditorTest&)>;  // the control the user clicks, before the click
    const Draft appPath = [](SetupEditorTest& t) { return t.in<QLineEdit>("app", "path.app"); };
    const Draft waitSeconds = [](SetupEditorTest& t) {
        return t.in<QLineEdit>("windowAndAppearance", "waitForWindow.seconds");
    };
    const Draft startupLabel = [](SetupEditorTest& t) -> QLineEdit* {
        return t.editor->blockCard(Stage::afterLaunch)->cards().front()->findChild<CommitField*>("editors.label");
    };
    const auto startupCard = [](SetupEditorTest& t, int index) {
        return t.editor->blockCard(Stage::afterLaunch)->cards().at(static_cast<std::size_t>(index));
    };
    struct Case {
        const char* name;
        Draft draft;
        const char* typed;
        Other other;
        const char* expected;
    };
    const Case cases[] = {
        {"app path, then a setup toggle", appPath, "New.app",
         [](SetupEditorTest& t) -> QWidget* { return t.box("windowAndAppearance", "editors.restartBetweenShots"); },
         "app New.app\nwait for window up to 10 seconds\nrestart no\n\nstartup\nclick \"A\"\nwait 1 second\n\n"
         "after each shot\nclick \"Z\"\n\nshot a\ncapture window\n"},
        {"wait seconds, then a block step's remove button", waitSeconds, "30",
         [](SetupEditorTest& t) -> QWidget* {
             return t.editor->blockCard(Stage::afterEachShot)->cards().front()->removeButton();
         },
         "app A.app\nwait for window up to 30 seconds\n\nstartup\nclick \"A\"\nwait 1 second\n\n"
         "after each shot\n\nshot a\ncapture window\n"},
        {"block label, then a setup toggle", startupLabel, "New",
         [](SetupEditorTest& t) -> QWidget* { return t.box("windowAndAppearance", "editors.cleanDesktop"); },
         "app A.app\nwait for window up to 10 seconds\ndesktop clean\n\nstartup\nclick \"New\"\nwait 1 second\n\n"
         "after each shot\nclick \"Z\"\n\nshot a\ncapture window\n"},
        {"block label, then a move in the same block", startupLabel, "New",
         [startupCard](SetupEditorTest& t) -> QWidget* { return startupCard(t, 1)->upButton(); },
         "app A.app\nwait for window up to 10 seconds\n\nstartup\nwait 1 second\nclick \"New\"\n\n"
         "after each shot\nclick \"Z\"\n\nshot a\ncapture window\n"},
        {"block label, then disabling the next step", startupLabel, "New",
         [startupCard](SetupEditorTest& t) -> QWidget* { return startupCard(t, 1)->iconButton(); },
         "app A.app\nwait for window up to 10 seconds\n\nstartup\nclick \"New\"\n# wait 1 second\n\n"
         "after each shot\nclick \"Z\"\n\nshot a\ncapture window\n"},
        {"block label, then another block's step", startupLabel, "New",
         [](SetupEditorTest& t) -> QWidget* {
             return t.editor->blockCard(Stage::afterEachShot)->cards().front()->findChild<CommitField*>(
                 "editors.label");
         },
         "app A.app\nwait for window up to 10 seconds\n\nstartup\nclick \"New\"\nwait 1 second\n\n"
         "after each shot\nclick \"Z\"\n\nshot a\ncapture window\n"},
        {"block label, then a setup field", startupLabel, "New", appPath,
         "app A.app\nwait for window up to 10 seconds\n\nstartup\nclick \"New\"\nwait 1 second\n\n"
         "after each shot\nclick \"Z\"\n\nshot a\ncapture window\n"},
        {"block label, then a list card's add button", startupLabel, "New",
         [](SetupEditorTest& t) -> QWidget* { return t.in<QPushButton>("list.environment", "editors.add"); },
         "app A.app\nwait for window up to 10 seconds\nenvironment NAME value\n\nstartup\nclick \"New\"\n"
         "wait 1 second\n\nafter each shot\nclick \"Z\"\n\nshot a\ncapture window\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openEditor(script);
        // The controls exist before the draft is typed: unfolding a card later would be a redraw of its own.
        QWidget* other = c.other(*this);
        ASSERT_NE(other, nullptr);
        QLineEdit* field = c.draft(*this);
        ASSERT_NE(field, nullptr);
        typeOnly(field, QString::fromUtf8(c.typed));
        ASSERT_EQ(disk(), script) << "typing alone writes nothing";
        // The click moves the focus first, as a mouse press does, then acts.
        other->setFocus(Qt::MouseFocusReason);
        if (auto* button = qobject_cast<QAbstractButton*>(other)) button->click();
        EXPECT_EQ(disk(), QString::fromUtf8(c.expected));
        closeEditor();
    }
}

// Folding and unfolding move with a spring: the state changes at once, the content opens or closes (the chevron
// turning with it) and the card comes to rest at the end. The test reads the end state once the motion finished.
TEST_F(SetupEditorTest, FoldingAndUnfoldingMoveWithTheSpringAndComeToRest) {
    look::Motion::setEnabled(true);
    openEditor(shotOnly);
    auto* app = editor->card("app")->foldable();
    const auto frames = [app] { return app->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(); };
    ASSERT_FALSE(app->folded());
    EXPECT_EQ(app->animation(), nullptr);
    EXPECT_EQ(app->chevronAngle(), 90);

    // A draft in a field of the card: folding drops it, it never reaches the file.
    const QString before = disk();
    typeOnly(in<CommitField>("app", "path.app"), QStringLiteral("Draft.app"));
    QTest::mouseClick(app->foldButton(), Qt::LeftButton);
    EXPECT_TRUE(app->folded());
    EXPECT_EQ(app->content(), nullptr);
    EXPECT_EQ(storedFold("foldedCard.app"), true);
    ASSERT_NE(app->animation(), nullptr);
    EXPECT_EQ(app->animation()->duration(), (look::Spring{0.2, 0.85}.durationMs()));
    EXPECT_EQ(app->foldButton()->property("rotation").toInt(), 0);
    EXPECT_EQ(frames(), 2);  // the button and the closing picture of the content
    QSignalSpy folded(app->animation(), &QAbstractAnimation::finished);
    ASSERT_TRUE(folded.wait(3000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->animation(), nullptr);
    EXPECT_EQ(app->chevronAngle(), 0);
    EXPECT_EQ(frames(), 1);
    EXPECT_EQ(disk(), before);

    // Unfolding builds the content at once and opens it from nothing to its full height.
    QTest::mouseClick(app->foldButton(), Qt::LeftButton);
    ASSERT_NE(app->content(), nullptr);
    ASSERT_NE(app->animation(), nullptr);
    QWidget* frame = app->content()->parentWidget();
    EXPECT_LT(frame->sizeHint().height(), app->content()->sizeHint().height());
    QSignalSpy unfolded(app->animation(), &QAbstractAnimation::finished);
    ASSERT_TRUE(unfolded.wait(3000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(app->chevronAngle(), 90);
    EXPECT_GE(frame->height(), app->content()->sizeHint().height() + 14);
    EXPECT_EQ(app->content()->y(), 14);

    // Folding again while it still opens turns back from where it is and ends folded.
    QTest::mouseClick(app->foldButton(), Qt::LeftButton);
    QTest::mouseClick(app->foldButton(), Qt::LeftButton);
    QTest::mouseClick(app->foldButton(), Qt::LeftButton);
    EXPECT_TRUE(app->folded());
    ASSERT_NE(app->animation(), nullptr);
    QSignalSpy again(app->animation(), &QAbstractAnimation::finished);
    ASSERT_TRUE(again.wait(3000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app->chevronAngle(), 0);
    EXPECT_EQ(frames(), 1);
}

TEST_F(SetupEditorTest, WithoutAnimationsACardFoldsAndUnfoldsAtOnce) {
    look::Motion::setEnabled(false);
    openEditor(shotOnly);
    auto* app = editor->card("app")->foldable();
    QTest::mouseClick(app->foldButton(), Qt::LeftButton);
    EXPECT_EQ(app->animation(), nullptr);
    EXPECT_EQ(app->chevronAngle(), 0);
    QTest::mouseClick(app->foldButton(), Qt::LeftButton);
    EXPECT_EQ(app->animation(), nullptr);
    EXPECT_EQ(app->chevronAngle(), 90);
    ASSERT_NE(app->content(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_GE(app->content()->parentWidget()->height(), app->content()->sizeHint().height() + 14);
    look::Motion::setEnabled(true);
}

// Every row title shows whole, in the default font and in the larger fonts of other desktop styles, and the
// controls of all rows start at one edge.
class SetupRowTitlesTest : public SetupEditorTest, public ::testing::WithParamInterface<int> {};

TEST_P(SetupRowTitlesTest, EveryRowTitleFitsItsColumn) {
    const QFont original = QApplication::font();
    QFont font = original;
    if (GetParam() > 0) font.setPointSize(GetParam());
    QApplication::setFont(font);
    openEditor(shotOnly);
    for (const char* id : {"app", "windowAndAppearance", "background"}) content(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const auto titles = editor->findChildren<QLabel*>(QStringLiteral("rowTitle"));
    EXPECT_GE(titles.size(), 9);
    std::set<int> edges;
    for (auto* title : titles) {
        EXPECT_LE(title->sizeHint().width(), title->width()) << title->text().toStdString();
        EXPECT_GE(title->width(), 120);
        edges.insert(title->width());
    }
    EXPECT_EQ(edges.size(), 1u);
    QApplication::setFont(original);
}

INSTANTIATE_TEST_SUITE_P(Fonts, SetupRowTitlesTest, ::testing::Values(0, 11, 14, 18));

}  // namespace
}  // namespace fremo::app::visual
