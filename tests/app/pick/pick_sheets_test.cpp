// The pick panel and its three sheets against a model whose runner is faked: what each body shows, filtering
// and taking labels, polling and taking a window size, the area pick through the overlay, and that every road
// out of a panel ends the pick launch.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "FremoApp/visual/pick/area_selection_view.hpp"
#include "FremoApp/visual/pick/pick_area_sheet.hpp"
#include "FremoApp/visual/pick/pick_element_sheet.hpp"
#include "FremoApp/visual/pick/pick_size_sheet.hpp"
#include "tests/app/pick/pick_fixture.hpp"
#include "tests/app/support/accessible_tree.hpp"

namespace fremo::app::pick {
namespace {

using Body = PickElementSheet::Body;

class LabelSheet : public PickFixture {
protected:
    std::vector<QString> used;
    int built = 0;

    PickElementSheet* openPanel(AppModel& model) {
        FloatingPanel::show(QStringLiteral("label"), QStringLiteral("editors.pickElementTitle"), model,
                            [&](CloseAction close) {
                                ++built;
                                return new PickElementSheet(model, close, [this](const QString& l) { used.push_back(l); });
                            });
        auto panel = FloatingPanel::open().value(QStringLiteral("label"));
        return panel ? static_cast<PickElementSheet*>(panel->content()) : nullptr;
    }
};

TEST_F(LabelSheet, FilteringAndTakingALabelEndsThePick) {
    auto model = openModel();
    QPointer<PickElementSheet> sheet = openPanel(*model);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(drainUntil([&] { return sheet->result().has_value(); }));
    EXPECT_EQ(sheet->body(), Body::labels);
    EXPECT_EQ(sheet->filtered(), (QStringList{"Open", "Save", "Save As…"}));
    EXPECT_EQ(sheet->list()->count(), 3);
    // Screen readers read each row's label from its item.
    for (int row = 0; row < sheet->list()->count(); ++row)
        EXPECT_EQ(sheet->list()->item(row)->data(Qt::AccessibleTextRole).toString(), sheet->filtered().at(row));
    EXPECT_EQ(sheet->bottomButton()->text(), QStringLiteral("editors.done"));

    struct Case {
        const char* query;
        QStringList shown;
    } cases[] = {
        {" save ", {"Save", "Save As…"}},
        {"\tSAVE as", {"Save As…"}},
        {"   ", {"Open", "Save", "Save As…"}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        sheet->filterField()->setText(QString::fromUtf8(c.query));
        EXPECT_EQ(sheet->filtered(), c.shown);
        EXPECT_EQ(sheet->list()->count(), c.shown.size());
    }
    // Return with no match or with two matches does nothing; the text stays.
    sheet->filterField()->setText(QStringLiteral(" save "));
    QTest::keyClick(sheet->filterField(), Qt::Key_Return);
    EXPECT_TRUE(used.empty());
    EXPECT_EQ(sheet->filterField()->text(), QStringLiteral(" save "));
    ASSERT_TRUE(model->pickSession());

    sheet->filterField()->setText(QStringLiteral("open"));
    QTest::keyClick(sheet->filterField(), Qt::Key_Return);
    EXPECT_EQ(used, (std::vector<QString>{"Open"}));
    EXPECT_FALSE(model->pickSession()) << "closing the panel ends the session";
    EXPECT_EQ(engine->ended.load(), 1);
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
}

TEST_F(LabelSheet, TheRowButtonAndADoubleClickTakeTheirLabel) {
    for (bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double-click" : "button");
        used.clear();
        auto model = openModel();
        QPointer<PickElementSheet> sheet = openPanel(*model);
        ASSERT_TRUE(drainUntil([&] { return sheet && sheet->list()->count() == 3; }));
        QListWidgetItem* item = sheet->list()->item(2);
        if (doubleClick) {
            emit sheet->list()->itemDoubleClicked(item);
        } else {
            auto* button = sheet->list()->itemWidget(item)->findChild<QPushButton*>(QStringLiteral("editors.useLabel"));
            ASSERT_TRUE(button);
            button->click();
        }
        EXPECT_EQ(used, (std::vector<QString>{"Save As…"}));
        drain();
        EXPECT_FALSE(sheet) << "the panel and its sheet are gone";
        EXPECT_FALSE(model->pickSession());
    }
}

// A screen reader finds the list's rows, each a list item named by its label and holding its "Use Label" button,
// and can press that button from the tree.
TEST_F(LabelSheet, EachRowAndItsUseButtonAreInTheAccessibilityTree) {
    auto model = openModel();
    QPointer<PickElementSheet> sheet = openPanel(*model);
    ASSERT_TRUE(drainUntil([&] { return sheet && sheet->list()->count() == 3; }));
    expectEveryControlNamedInTheTree(sheet->window());
    sheet->list()->item(1)->setSelected(true);

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sheet->list());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    QAccessibleInterface* press = nullptr;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        ASSERT_TRUE(row);
        SCOPED_TRACE(i);
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->text(QAccessible::Name), sheet->filtered().at(i));
        EXPECT_EQ(row->state().selected, i == 1);
        EXPECT_EQ(row->parent()->object(), sheet->list());
        EXPECT_EQ(list->indexOfChild(row), i);
        QAccessibleInterface* use = nullptr;
        for (int c = 0; c < row->childCount(); ++c)
            if (row->child(c)->role() == QAccessible::Button) use = row->child(c);
        ASSERT_TRUE(use);
        EXPECT_EQ(use->text(QAccessible::Name), QStringLiteral("editors.useLabel"));
        if (i == 2) press = use;
    }
    ASSERT_TRUE(press && press->actionInterface());
    press->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(drainUntil([&] { return !used.empty(); }));
    EXPECT_EQ(used, (std::vector<QString>{"Save As…"}));
}

// Desktops that open items on a single click send the list's activation on that click: it only selects.
TEST_F(LabelSheet, AClickOrAnActivationOnlySelects) {
    auto model = openModel();
    QPointer<PickElementSheet> sheet = openPanel(*model);
    ASSERT_TRUE(drainUntil([&] { return sheet && sheet->list()->count() == 3; }));
    QListWidget* list = sheet->list();
    QListWidgetItem* item = list->item(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    emit list->itemActivated(item);
    emit list->activated(list->indexFromItem(item));
    emit list->itemClicked(item);
    drain();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(used.empty());
    EXPECT_EQ(sheet->selected(), QStringLiteral("Save"));
    EXPECT_TRUE(model->pickSession().has_value());
    EXPECT_EQ(FloatingPanel::open().size(), 1);
}

TEST_F(LabelSheet, ARefreshClearsTheSelectionAndKeepsTheFilter) {
    auto model = openModel();
    QPointer<PickElementSheet> sheet = openPanel(*model);
    ASSERT_TRUE(drainUntil([&] { return sheet->list()->count() == 3; }));
    sheet->filterField()->setText(QStringLiteral("save"));
    sheet->list()->item(0)->setSelected(true);
    EXPECT_EQ(sheet->selected(), QStringLiteral("Save"));
    auto* refresh = sheet->findChild<QPushButton*>(QStringLiteral("editors.refresh"));
    ASSERT_TRUE(refresh);
    // The first refresh button found is the failure body's; press the one beside the filter.
    for (auto* button : sheet->findChildren<QPushButton*>(QStringLiteral("editors.refresh")))
        if (button->isVisibleTo(sheet)) refresh = button;
    refresh->click();
    ASSERT_TRUE(drainUntil([&] { return sheet->filtered() == QStringList{"Save Again"}; }));
    EXPECT_EQ(sheet->filterField()->text(), QStringLiteral("save"));
    EXPECT_FALSE(sheet->selected());
    EXPECT_EQ(sheet->list()->count(), 1);
}

TEST_F(LabelSheet, BodiesFollowTheLaunchAndTheAnswer) {
    // While the launch starts: waiting, and the bottom button cancels.
    {
        auto model = openModel();
        auto latch = std::make_shared<Latch>();
        engine->latch = latch;
        QPointer<PickElementSheet> sheet = openPanel(*model);
        ASSERT_TRUE(drainUntil([&] { return model->isPickingElement(); }));
        EXPECT_EQ(sheet->body(), Body::waiting);
        EXPECT_EQ(sheet->bottomButton()->text(), QStringLiteral("editors.cancel"));
        latch->open();
        ASSERT_TRUE(drainUntil([&] { return sheet->result().has_value(); }));
        EXPECT_EQ(sheet->body(), Body::labels);
        EXPECT_EQ(sheet->bottomButton()->text(), QStringLiteral("editors.done"));
        // Escape presses the bottom button: the panel closes and the launch ends.
        QTest::keyClick(sheet->list(), Qt::Key_Escape);
        EXPECT_FALSE(model->pickSession());
        EXPECT_TRUE(FloatingPanel::open().isEmpty());
        engine->latch.reset();
    }
    // A failure without labels: the failure body with the runner's text, and refresh while the session can.
    struct Case {
        const char* name;
        bool openFile;
        bool canRefresh;
        QString failure;
        bool refreshShown;
    } cases[] = {
        {"no labels found", true, true, "no labels found", true},
        {"cannot refresh", true, false, "no labels found", false},
        {"the model refuses", false, true, "model.pick.saveFirst", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->session.result = PickedLabels{{}, "no labels found"};
        if (!c.canRefresh) engine->session.onRefresh = nullptr;
        auto model = c.openFile ? openModel() : makeModel();
        QPointer<PickElementSheet> sheet = openPanel(*model);
        ASSERT_TRUE(drainUntil([&] { return sheet->result().has_value(); }));
        EXPECT_EQ(sheet->body(), Body::failure);
        auto* text = sheet->findChild<QLabel*>(QStringLiteral("failureText"));
        ASSERT_TRUE(text);
        EXPECT_EQ(text->text(), c.failure);
        EXPECT_EQ(text->textFormat(), Qt::PlainText);
        const auto buttons = sheet->findChildren<QPushButton*>(QStringLiteral("editors.refresh"));
        bool shown = false;
        for (auto* button : buttons) shown |= button->isVisibleTo(sheet) && button->parentWidget()->isVisibleTo(sheet);
        EXPECT_EQ(shown, c.refreshShown);
        sheet->bottomButton()->click();
        EXPECT_TRUE(FloatingPanel::open().isEmpty());
    }
}

TEST_F(LabelSheet, APanelIsAParentlessWindowKeepingItsFirstTitleAndViewUntilItCloses) {
    auto model = openModel();
    CloseAction closeIt;
    auto content = [&](CloseAction close) {
        ++built;
        closeIt = close;
        return new QLabel(QStringLiteral("view"));
    };
    FloatingPanel::show(QStringLiteral("label"), QStringLiteral("Pick a label"), *model, content);
    QPointer<FloatingPanel> panel = FloatingPanel::open().value(QStringLiteral("label"));
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->parentWidget());
    EXPECT_TRUE(panel->isWindow());
    FloatingPanel::show(QStringLiteral("label"), QStringLiteral("Other title"), *model, content);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Pick a label"));
    EXPECT_EQ(built, 1);

    // Its view's close action closes it; the same kind afterwards builds a fresh view.
    closeIt();
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    FloatingPanel::show(QStringLiteral("label"), QStringLiteral("Pick a label"), *model, content);
    EXPECT_EQ(built, 2);
    closeIt();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(panel);
}

TEST_F(LabelSheet, ASecondPanelReplacesTheFirstAndOldCloseActionsDoNothing) {
    auto model = openModel();
    CloseAction firstClose;
    FloatingPanel::show(QStringLiteral("label"), QStringLiteral("t"), *model, [&](CloseAction close) {
        ++built;
        firstClose = close;
        return new PickElementSheet(*model, close, [this](const QString& l) { used.push_back(l); });
    });
    QPointer<FloatingPanel> first = FloatingPanel::open().value(QStringLiteral("label"));
    ASSERT_TRUE(drainUntil([&] { return model->pickSession().has_value(); }));
    // The same kind again: brought forward, its view kept.
    openPanel(*model);
    EXPECT_EQ(built, 1);
    EXPECT_EQ(FloatingPanel::open().value(QStringLiteral("label")), first);

    // Another kind: the first panel closes and its launch ends before the second opens.
    FloatingPanel::show(QStringLiteral("size"), QStringLiteral("t"), *model, [&](CloseAction close) {
        return new PickSizeSheet(*model, close, [](Size2) {});
    });
    EXPECT_EQ(FloatingPanel::open().keys(), QStringList{QStringLiteral("size")});
    EXPECT_EQ(engine->ended.load(), 1);
    drain();
    EXPECT_FALSE(first);
    firstClose();  // its panel has gone: nothing happens
    EXPECT_EQ(FloatingPanel::open().keys(), QStringList{QStringLiteral("size")});

    // The panel's own close button ends the pick like the sheet's cancel button.
    ASSERT_TRUE(drainUntil([&] { return model->pickSession().has_value(); }));
    FloatingPanel::open().value(QStringLiteral("size"))->close();
    EXPECT_FALSE(model->pickSession());
    EXPECT_EQ(engine->ended.load(), 2);
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
}

TEST_F(LabelSheet, ClosingWhileTheLaunchStartsDiscardsIt) {
    auto model = openModel();
    auto latch = std::make_shared<Latch>();
    engine->latch = latch;
    QPointer<PickElementSheet> sheet = openPanel(*model);
    ASSERT_TRUE(drainUntil([&] { return model->isPickingElement(); }));
    sheet->bottomButton()->click();
    // The launch returns after the panel closed: its application is quit at once.
    ASSERT_TRUE(drainUntil([&] { return !model->isPickingElement(); }));
    drain();
    EXPECT_FALSE(model->pickSession());
    EXPECT_EQ(engine->ended.load(), engine->picks.load());
    engine->latch.reset();
}

class SizeSheet : public PickFixture {
protected:
    std::vector<Size2> used;
    PickSizeSheet* openPanel(AppModel& model) {
        FloatingPanel::show(QStringLiteral("size"), QStringLiteral("editors.pickSizeTitle"), model, [&](CloseAction close) {
            return new PickSizeSheet(model, close, [this](Size2 s) { used.push_back(s); });
        });
        return static_cast<PickSizeSheet*>(FloatingPanel::open().value(QStringLiteral("size"))->content());
    }
};

TEST_F(SizeSheet, TheLiveSizeIsShownRoundedAndTakenAsRead) {
    auto model = openModel();
    QPointer<PickSizeSheet> sheet = openPanel(*model);
    EXPECT_EQ(sheet->body(), PickSizeSheet::Body::waiting);
    EXPECT_FALSE(sheet->takeButton());
    ASSERT_TRUE(drainUntil([&] { return model->pickSession().has_value() && live->reads.load() > 0; }));
    EXPECT_EQ(sheet->body(), PickSizeSheet::Body::waiting) << "no window found yet";
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(used.empty()) << "Return does nothing before a size was read";

    live->set(Size2{1280.4, 799.5});
    ASSERT_TRUE(drainUntil([&] { return sheet->size().has_value(); }, 3000));
    EXPECT_EQ(sheet->body(), PickSizeSheet::Body::size);
    ASSERT_TRUE(sheet->takeButton());
    EXPECT_EQ(sheet->takeButton()->text(), QStringLiteral("editors.useSize 1280 800"));

    // The application quits: the last size stays and can still be taken.
    live->set(std::nullopt);
    const int reads = live->reads.load();
    ASSERT_TRUE(drainUntil([&] { return live->reads.load() > reads + 1; }, 3000));
    ASSERT_TRUE(sheet->size());
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0], (Size2{1280.4, 799.5}));
    EXPECT_FALSE(model->pickSession());
    drain();
    EXPECT_FALSE(sheet);
    // The polling stopped with the sheet.
    const int after = live->reads.load();
    QTest::qWait(2 * PickSizeSheet::pollMilliseconds);
    EXPECT_EQ(live->reads.load(), after);
}

TEST_F(SizeSheet, FailuresStayAndEscapeCloses) {
    auto model = makeModel();  // no script file
    QPointer<PickSizeSheet> sheet = openPanel(*model);
    ASSERT_TRUE(drainUntil([&] { return sheet->failure().has_value(); }));
    EXPECT_EQ(sheet->body(), PickSizeSheet::Body::failure);
    EXPECT_EQ(*sheet->failure(), QStringLiteral("model.pick.saveFirst"));
    EXPECT_FALSE(sheet->takeButton());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
}

class AreaSheet : public PickFixture {
protected:
    std::vector<Frame> used;
    void SetUp() override {
        PickFixture::SetUp();
        // The second display (1000, 0, 800 x 600) holds the window.
        engine->area.screen = picture(800, 600);
        engine->area.referenceOrigin = {1100, 50};
        engine->area.windowFrame = Frame{{1100, 50}, {600, 400}};
    }
    PickAreaSheet* openPanel(AppModel& model, AreaMode mode, Frame current) {
        FloatingPanel::show(QStringLiteral("area"), QStringLiteral("editors.pickAreaTitle"), model,
                            [&](CloseAction close) {
                                return new PickAreaSheet(model, QStringLiteral("intro"), mode, current, close,
                                                         [this](Frame f) { used.push_back(f); });
                            });
        return static_cast<PickAreaSheet*>(FloatingPanel::open().value(QStringLiteral("area"))->content());
    }
};

TEST_F(AreaSheet, ThePickOpensTheOverlayAndTheAcceptedAreaGoesBack) {
    auto model = openModel();
    const Frame current{{10, 20}, {300, 200}};
    QPointer<PickAreaSheet> sheet = openPanel(*model, AreaMode::window, current);
    EXPECT_EQ(sheet->state(), PickAreaSheet::State::running);
    ASSERT_TRUE(drainUntil([&] { return AreaOverlay::shownView() != nullptr; }));
    EXPECT_EQ(engine->lastShot, std::optional<std::string>("intro"));
    EXPECT_EQ(sheet->state(), PickAreaSheet::State::picked);
    AreaSelectionView* view = AreaOverlay::shownView();
    EXPECT_EQ(AreaOverlay::shownWindow()->geometry(), QRect(1000, 0, 800, 600)) << "the display of the window";
    EXPECT_EQ(view->selection, QRectF(110, 70, 300, 200));
    EXPECT_EQ(QWidget::keyboardGrabber(), view) << "the overlay holds the keyboard";

    // Escape leaves the overlay only; the panel stays, and Return there opens the overlay again.
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(AreaOverlay::shownWindow());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->state(), PickAreaSheet::State::picked);
    ASSERT_TRUE(sheet->selectAgainButton());
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(AreaOverlay::shownView());
    view = AreaOverlay::shownView();
    EXPECT_EQ(view->selection, QRectF(110, 70, 300, 200)) << "again from the step's rectangle";
    view->selection = QRectF(120, 60, 50, 40);
    QTest::keyClick(view, Qt::Key_Escape);
    sheet->selectAgainButton()->click();
    view = AreaOverlay::shownView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->selection, QRectF(110, 70, 300, 200)) << "not the rectangle drawn before cancelling";

    // Accepting: the area measured from the window's corner, handed back once, then the panel closes.
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0], (Frame{{20, 20}, {300, 200}}));
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    EXPECT_FALSE(AreaOverlay::shownWindow());
    EXPECT_EQ(QWidget::keyboardGrabber(), nullptr);
}

// The texts of the area pick, as the English table writes them, say what the keys and the button do: the overlay
// names Return, which accepts the selection, and Escape, which leaves it; the note of the picked state says that
// Select Again reopens the same picture, which it does without launching the app again.
TEST_F(AreaSheet, ItsTextsSayWhatReturnEscapeAndSelectAgainDo) {
    AppCopy::useKeysAsTexts(false);
    const QString instructions = AppCopy::text("editors.pickAreaInstructions");
    EXPECT_TRUE(instructions.contains(QStringLiteral("Return"))) << instructions.toStdString();
    EXPECT_TRUE(instructions.contains(QStringLiteral("Escape"))) << instructions.toStdString();

    auto model = openModel();
    QPointer<PickAreaSheet> sheet = openPanel(*model, AreaMode::window, Frame{{10, 20}, {300, 200}});
    ASSERT_TRUE(drainUntil([&] { return AreaOverlay::shownView() != nullptr; }));
    QTest::keyClick(AreaOverlay::shownView(), Qt::Key_Escape);
    ASSERT_TRUE(sheet);
    auto* note = sheet->findChild<QLabel*>(QStringLiteral("editors.pickAreaAgainNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), AppCopy::text("editors.pickAreaAgainNote"));
    EXPECT_TRUE(note->text().contains(QStringLiteral("same picture"))) << note->text().toStdString();
    EXPECT_FALSE(note->text().contains(QStringLiteral("launched"))) << note->text().toStdString();

    const int launches = engine->picks.load();
    sheet->selectAgainButton()->click();
    ASSERT_TRUE(AreaOverlay::shownView());
    drain();
    EXPECT_EQ(engine->picks.load(), launches) << "the same picture, no new launch";
    QTest::keyClick(AreaOverlay::shownView(), Qt::Key_Return);
    EXPECT_EQ(used.size(), 1u) << "Return used the selection";
}

TEST_F(AreaSheet, FailuresAndEscapeWhileRunning) {
    {
        auto model = makeModel();
        QPointer<PickAreaSheet> sheet = openPanel(*model, AreaMode::screen, Frame{{0, 0}, {10, 10}});
        ASSERT_TRUE(drainUntil([&] { return sheet->failure().has_value(); }));
        EXPECT_EQ(sheet->state(), PickAreaSheet::State::failed);
        EXPECT_EQ(*sheet->failure(), QStringLiteral("model.pick.saveFirst"));
        EXPECT_FALSE(sheet->selectAgainButton()) << "no retry";
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_TRUE(FloatingPanel::open().isEmpty());
    }
    {
        auto model = openModel();
        auto latch = std::make_shared<Latch>();
        engine->latch = latch;
        QPointer<PickAreaSheet> sheet = openPanel(*model, AreaMode::screen, Frame{{0, 0}, {10, 10}});
        ASSERT_TRUE(drainUntil([&] { return model->isPickingElement(); }));
        QTest::keyClick(sheet, Qt::Key_Escape);
        EXPECT_TRUE(FloatingPanel::open().isEmpty());
        ASSERT_TRUE(drainUntil([&] { return !model->isPickingElement(); }));
        drain();
        EXPECT_FALSE(AreaOverlay::shownWindow()) << "a pick still running when the panel closed delivers nothing";
        engine->latch.reset();
    }
}

}  // namespace
}  // namespace fremo::app::pick

namespace fremo::app::pick {
namespace {

TEST_F(SizeSheet, EscapeReachesTheSheetFromAnyFocusInThePanel) {
    for (bool onPanel : {false, true}) {
        SCOPED_TRACE(onPanel ? "the panel itself" : "the cancel button");
        auto model = makeModel();
        QPointer<PickSizeSheet> sheet = openPanel(*model);
        QWidget* panel = FloatingPanel::open().value(QStringLiteral("size"));
        QTest::keyClick(onPanel ? panel : static_cast<QWidget*>(sheet->cancelButton()), Qt::Key_Escape);
        EXPECT_TRUE(FloatingPanel::open().isEmpty());
    }
    // A key the sheet does not take comes back to the panel once, and no further.
    auto model = makeModel();
    openPanel(*model);
    QTest::keyClick(FloatingPanel::open().value(QStringLiteral("size")), Qt::Key_A);
    EXPECT_EQ(FloatingPanel::open().size(), 1);
}

TEST_F(LabelSheet, EscapeInTheFilterFieldClosesThePanel) {
    auto model = openModel();
    QPointer<PickElementSheet> sheet = openPanel(*model);
    ASSERT_TRUE(drainUntil([&] { return sheet->list()->count() == 3; }));
    sheet->filterField()->setText(QStringLiteral("sa"));
    QTest::keyClick(sheet->filterField(), Qt::Key_Escape);
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    EXPECT_TRUE(used.empty());
    EXPECT_FALSE(model->pickSession());
}

}  // namespace
}  // namespace fremo::app::pick

namespace fremo::app::pick {
namespace {

// A panel opened while the pick launch of the panel it replaces is still starting: the model ignores its request
// and the panel never starts a launch of its own. A label panel waits until that launch has returned and then
// shows an empty list whose refresh does nothing; a size panel keeps waiting and an area panel keeps running until
// the user closes them. A panel opened after that starts its launch as usual.
class SecondPanel : public PickFixture {
protected:
    std::vector<QString> labels;
    std::vector<Size2> sizes;
    std::vector<Frame> areas;

    QWidget* open(AppModel& model, const QString& kind) {
        FloatingPanel::show(kind, QStringLiteral("t"), model, [&](CloseAction close) -> QWidget* {
            if (kind == QStringLiteral("label"))
                return new PickElementSheet(model, close, [this](const QString& l) { labels.push_back(l); });
            if (kind == QStringLiteral("size"))
                return new PickSizeSheet(model, close, [this](Size2 s) { sizes.push_back(s); });
            return new PickAreaSheet(model, QStringLiteral("intro"), AreaMode::screen, Frame{{0, 0}, {10, 10}}, close,
                                     [this](Frame f) { areas.push_back(f); });
        });
        auto panel = FloatingPanel::open().value(kind);
        return panel ? panel->content() : nullptr;
    }
    // The body the second panel shows: waiting (or running) while it has nothing to show.
    static bool waiting(QWidget* sheet, const QString& kind) {
        if (kind == QStringLiteral("label"))
            return static_cast<PickElementSheet*>(sheet)->body() == PickElementSheet::Body::waiting;
        if (kind == QStringLiteral("size"))
            return static_cast<PickSizeSheet*>(sheet)->body() == PickSizeSheet::Body::waiting;
        return static_cast<PickAreaSheet*>(sheet)->state() == PickAreaSheet::State::running;
    }
};

TEST_F(SecondPanel, ARequestMadeWhileAnEarlierLaunchStartsIsIgnoredUntilThePanelCloses) {
    struct Case {
        const char* first;
        const char* second;
    };
    const Case cases[] = {{"size", "label"}, {"area", "label"}, {"label", "size"}, {"label", "area"}};
    for (const auto& c : cases) {
        const QString first = QString::fromLatin1(c.first);
        const QString second = QString::fromLatin1(c.second);
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        engine->picks = 0;
        engine->ended = 0;
        labels.clear();
        sizes.clear();
        areas.clear();
        live->reads = 0;
        live->set(std::nullopt);
        auto model = openModel();
        engine->latch = std::make_shared<Latch>();
        open(*model, first);
        auto latch = engine->latch;
        ASSERT_TRUE(drainUntil([&] { return latch->waitReached(std::chrono::milliseconds(1)); }));
        ASSERT_TRUE(model->isPickingElement());

        // The second panel replaces the first, whose launch is told to stop; it is still starting.
        QPointer<QWidget> sheet = open(*model, second);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(FloatingPanel::open().keys(), QStringList{second});
        EXPECT_TRUE(model->isPickingElement());
        EXPECT_TRUE(waiting(sheet, second));

        // The first launch returns: its application is quit at once, and nothing starts for the second panel.
        ASSERT_TRUE(drainUntil([&] { return !model->isPickingElement(); }));
        QTest::qWait(3 * PickSizeSheet::pollMilliseconds);
        drain();
        EXPECT_EQ(engine->picks.load(), 1);
        EXPECT_EQ(engine->ended.load(), first == QStringLiteral("area") ? 0 : 1);
        EXPECT_FALSE(model->pickSession());
        EXPECT_FALSE(AreaOverlay::shownWindow());
        ASSERT_TRUE(sheet);
        if (second == QStringLiteral("label")) {
            auto* labelSheet = static_cast<PickElementSheet*>(sheet.data());
            EXPECT_EQ(labelSheet->body(), PickElementSheet::Body::labels);
            EXPECT_EQ(labelSheet->list()->count(), 0);
            for (auto* refresh : labelSheet->findChildren<QPushButton*>(QStringLiteral("editors.refresh")))
                if (refresh->isVisibleTo(labelSheet) && refresh->isEnabled()) refresh->click();
            drain();
            EXPECT_EQ(labelSheet->list()->count(), 0) << "a refresh without a session does nothing";
            EXPECT_EQ(labelSheet->bottomButton()->text(), QStringLiteral("editors.done"));
        } else {
            EXPECT_TRUE(waiting(sheet, second));
            EXPECT_EQ(live->reads.load(), 0) << "no session: nothing is read";
        }
        EXPECT_TRUE(labels.empty() && sizes.empty() && areas.empty());

        // Closed, the panel is gone; the same kind opened again starts its launch.
        FloatingPanel::open().value(second)->close();
        drain();
        EXPECT_FALSE(sheet);
        EXPECT_TRUE(FloatingPanel::open().isEmpty());
        engine->latch.reset();
        live->set(Size2{800, 600});
        QPointer<QWidget> again = open(*model, second);
        ASSERT_TRUE(drainUntil(
            [&] { return engine->picks.load() == 2 && !model->isPickingElement() && again && !waiting(again, second); },
            3000));
        FloatingPanel::open().value(second)->close();
        AreaOverlay::cancelShown();
        drain();
    }
}

}  // namespace
}  // namespace fremo::app::pick
