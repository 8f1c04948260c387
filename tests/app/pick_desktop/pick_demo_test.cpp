// The pick tools on the test desktop with the demo application, through the model with its live services: the
// label list as the demo shows it, its window size, and an area picked on the overlay and left with keys pressed
// by another X client. After each pick no demo process and no temporary folder is left.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include <algorithm>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/model/services/services.hpp"
#include "FremoApp/visual/pick/area_overlay.hpp"
#include "FremoApp/visual/pick/area_selection_view.hpp"
#include "FremoApp/visual/pick/pick_area_sheet.hpp"
#include "FremoApp/visual/pick/pick_element_sheet.hpp"
#include "FremoApp/visual/pick/pick_panel.hpp"
#include "FremoApp/visual/pick/pick_size_sheet.hpp"
#include "FremoApp/visual/pick/pick_tools.hpp"
#include "tests/app/model/model_test_access.hpp"
#include "tests/app/model_desktop/desktop_support.hpp"

namespace fremo::app::pick {
namespace {

// The hands-off warning and every other question answered "go on".
class GoOnAlerts final : public Alerts {
public:
    Answer warn(const QString&, const QString&, const QString&, const QString&) override { return {true, false}; }
    void showError(const QString&, const QString&) override {}
    bool confirm(const QString&, const QString&, const QString&) override { return true; }
    void beep() override {}
};

class PickDemo : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto problem = e2e::desktopProblem()) GTEST_SKIP() << *problem;
        AppCopy::useKeysAsTexts(true);
        sandbox_ = std::make_unique<e2e::Sandbox>();
        baseline_ = e2e::Baseline::of(*sandbox_);
        const std::string text = "app \"" + e2e::demoBundle() + "\"\n" +
                                 "wait for window up to 20 seconds\n"
                                 "save to shots\n"
                                 "\n"
                                 "shot main\n"
                                 "capture window\n";
        const std::string path = sandbox_->write("screenshots.fremo", text);
        AppServices services = AppServices::live({});
        services.alerts = std::make_shared<GoOnAlerts>();
        model_ = std::make_unique<AppModel>(services);
        ModelTestAccess::openText(*model_, QString::fromStdString(path), QString::fromStdString(text));
    }
    void TearDown() override {
        AreaOverlay::cancelShown();
        for (const auto& panel : FloatingPanel::open())
            if (panel) panel->close();
        if (model_) {
            model_->endPickElement();
            waitFor([] { return e2e::demoProcesses().empty(); }, 10000);
        }
        model_.reset();
        sandbox_.reset();
        AppCopy::useKeysAsTexts(false);
    }

    template <typename Sheet>
    Sheet* sheetOf(const char* kind) {
        auto panel = FloatingPanel::open().value(QString::fromLatin1(kind));
        return panel ? static_cast<Sheet*>(panel->content()) : nullptr;
    }

    void expectNothingLeft() {
        EXPECT_TRUE(waitFor([] { return e2e::demoProcesses().empty(); }, 10000)) << "the demo still runs";
        EXPECT_FALSE(model_->pickSession());
        e2e::expectLeftClean(*sandbox_, baseline_);
    }

    std::unique_ptr<e2e::Sandbox> sandbox_;
    e2e::Baseline baseline_;
    std::unique_ptr<AppModel> model_;
    std::shared_ptr<visual::PickTools> tools_ = panelPickTools();
};

TEST_F(PickDemo, ALabelFromTheDemosList) {
    std::vector<QString> taken;
    tools_->pickLabel(*model_, [&](const QString& label) { taken.push_back(label); });
    QPointer<PickElementSheet> sheet = sheetOf<PickElementSheet>("label");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet->result().has_value() && !model_->isPickingElement(); }, 60000));
    ASSERT_FALSE(sheet->result()->failure) << *sheet->result()->failure;
    const auto& labels = sheet->result()->labels;
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
    EXPECT_EQ(std::adjacent_find(labels.begin(), labels.end()), labels.end()) << "a label listed twice";
    ASSERT_NE(std::find(labels.begin(), labels.end(), "Hello"), labels.end());
    ASSERT_EQ(sheet->list()->count(), static_cast<int>(labels.size()));
    EXPECT_FALSE(e2e::demoProcesses().empty()) << "the demo runs while the panel is open";

    for (int row = 0; row < sheet->list()->count(); ++row) {
        QListWidgetItem* item = sheet->list()->item(row);
        auto* use = sheet->list()->itemWidget(item)->findChild<QPushButton*>(QStringLiteral("editors.useLabel"));
        if (use && use->property("label").toString() == QStringLiteral("Hello")) {
            use->click();
            break;
        }
    }
    EXPECT_EQ(taken, (std::vector<QString>{QStringLiteral("Hello")}));
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    expectNothingLeft();
}

TEST_F(PickDemo, TheDemosWindowSize) {
    std::vector<Size2> taken;
    tools_->pickSize(*model_, [&](Size2 size) { taken.push_back(size); });
    QPointer<PickSizeSheet> sheet = sheetOf<PickSizeSheet>("size");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet->takeButton() != nullptr || sheet->failure().has_value(); }, 60000));
    ASSERT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
    const Size2 shown = *sheet->size();
    EXPECT_GT(shown.width, 100);
    EXPECT_GT(shown.height, 100);
    sheet->takeButton()->click();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], shown);
    expectNothingLeft();
}

TEST_F(PickDemo, AnAreaOnTheOverlayLeftWithEscapeThenTakenWithReturn) {
    OtherClient keys;
    ASSERT_TRUE(keys.connected());
    std::vector<Frame> taken;
    const Frame current{{10, 20}, {100, 50}};
    tools_->pickArea(*model_, QStringLiteral("main"), visual::AreaMode::window, current,
                     [&](Frame frame) { taken.push_back(frame); });
    QPointer<PickAreaSheet> sheet = sheetOf<PickAreaSheet>("area");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return AreaOverlay::shownView() != nullptr || sheet->failure().has_value(); }, 60000));
    ASSERT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
    AreaSelectionView* view = AreaOverlay::shownView();
    ASSERT_TRUE(view->windowOutline()) << "the demo's window is outlined";
    EXPECT_EQ(view->selection, QRectF(view->anchor() + QPointF(10, 20), QSizeF(100, 50)));
    EXPECT_TRUE(waitFor([&] { return AreaOverlay::shownWindow()->isVisible(); }));
    pump(500);

    // Escape typed on the desktop reaches the overlay wherever the window manager put the focus.
    keys.press({}, "Escape");
    ASSERT_TRUE(waitFor([] { return AreaOverlay::shownWindow() == nullptr; }, 5000)) << "Escape did not leave";
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->state(), PickAreaSheet::State::picked);
    EXPECT_TRUE(taken.empty());

    sheet->selectAgainButton()->click();
    ASSERT_TRUE(AreaOverlay::shownView());
    EXPECT_TRUE(waitFor([&] { return AreaOverlay::shownWindow() && AreaOverlay::shownWindow()->isVisible(); }));
    pump(500);
    keys.press({}, "Return");
    ASSERT_TRUE(waitFor([&] { return !taken.empty(); }, 5000)) << "Return did not accept";
    EXPECT_EQ(taken, (std::vector<Frame>{current})) << "the starting area accepted unchanged";
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    expectNothingLeft();
}

}  // namespace
}  // namespace fremo::app::pick
