// The pick tools on the test desktop, through the shot editor's pick buttons and the model with its live services,
// with the demo application and with a program of the distribution wrapped in a bundle: the label list as the
// program shows it (sorted, each label once, nothing out of sight), its live window size followed as another
// client resizes it, and an area picked on the overlay and left with keys pressed by another X client. Each value
// taken becomes the step's line in the script on disk; after each pick no process of the program and no temporary
// folder is left.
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
#include "FremoApp/visual/visual_editors.hpp"
#include "adapters/live_ui_driver.hpp"
#include "tests/app/model_desktop/desktop_support.hpp"

namespace fremo::app::pick {
namespace {

// The hands-off warning and every other question answered "go on".
class GoOnAlerts final : public Alerts {
public:
    Answer warn(const QString&, const QString&, const QString&, const QString&) override { return {true, false}; }
    void showError(const QString&, const QString&) override {}
    bool confirm(const QString&, const QString&, const QString&) override { return true; }
    int choose(const QString&, const QString&, const QStringList& answers) override { return int(answers.size()) - 1; }
    void beep() override {}
};

// A program the pick tools are tried on.
struct Target {
    std::string name;
    e2e::Program program;             // no executable: the demo application
    int windowWait = 20;              // seconds the script waits for its window
    std::string label;                // a label on screen, to take from the list
    std::vector<std::string> hidden;  // labels of elements out of sight, never listed
    Size2 start;                      // the size the shot resizes the window to before its capture
    Size2 resized;                    // the size another client gives the live window during the size pick

    bool isDemo() const { return program.executable.empty(); }
    std::vector<int> running() const { return isDemo() ? e2e::demoProcesses() : program.running(); }
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

// A whole number of points as the script writes it.
std::string number(double value) { return std::to_string(static_cast<long long>(value)); }

// `text` in double quotes, built in place (GCC 12 sees a false overlap in "\"" + text + "\"").
std::string quoted(std::string text) {
    text.insert(text.begin(), '"');
    text.push_back('"');
    return text;
}

class PickPrograms : public ::testing::TestWithParam<Target> {
protected:
    const Target& target() const { return GetParam(); }

    void SetUp() override {
        if (auto problem = e2e::desktopProblem()) GTEST_SKIP() << *problem;
        sandbox_ = std::make_unique<e2e::Sandbox>();
        if (!target().isDemo() && !target().program.wrap(*sandbox_))
            GTEST_SKIP() << target().program.executable
                         << " is not installed (scripts/install-deps installs it from scripts/packages)";
        AppCopy::useKeysAsTexts(true);
        baseline_ = e2e::Baseline::of(*sandbox_);
        const std::string app = target().isDemo() ? quoted(e2e::demoBundle()) : target().program.name + ".app";
        // The click comes after the capture: an area pick runs the shot only up to its capture. As a user would
        // for a slow program, the startup waits for a label: a program may show its window well before it has told
        // the accessibility bus what is in it (GTK 4 on a busy machine).
        const std::string upTo = " up to " + std::to_string(target().windowWait) + " seconds\n";
        const std::string text = "app " + app + "\nwait for window" + upTo + "save to shots\n\nstartup\nwait for \"" +
                                 target().label + "\"" + upTo + "\nshot main\n" + startLine_ +
                                 "capture window area 100 x 50 at 10 20\nclick \"Placeholder\"\n";
        path_ = sandbox_->write("screenshots.fremo", text);
        AppServices services = AppServices::live({});
        services.alerts = std::make_shared<GoOnAlerts>();
        model_ = std::make_unique<AppModel>(services);
        ASSERT_EQ(model_->open(QUrl::fromLocalFile(QString::fromStdString(path_))), std::nullopt);
        ASSERT_TRUE(waitFor([&] { return !model_->isChecking(); }));
        ASSERT_TRUE(model_->diagnostics().empty()) << model_->diagnostics().front().message;
        editor_.reset(visual::makeShotEditor(*model_, QStringLiteral("main"), nullptr,
                                             visual::VisualHooks{{}, panelPickTools()}));
        editor_->show();
    }
    void TearDown() override {
        AreaOverlay::cancelShown();
        for (const auto& panel : FloatingPanel::open())
            if (panel) panel->close();
        if (model_) {
            model_->endPickElement();
            waitFor([this] { return target().running().empty(); }, 10000);
        }
        editor_.reset();
        model_.reset();
        sandbox_.reset();
        AppCopy::useKeysAsTexts(false);
    }

    // Presses the editor's pick button and answers the sheet of the panel it opened.
    template <typename Sheet>
    Sheet* press(const char* button, const char* kind) {
        auto* found = editor_->findChild<QPushButton*>(QString::fromLatin1(button));
        EXPECT_TRUE(found && found->isEnabled()) << button;
        if (!found) return nullptr;
        found->click();
        auto panel = FloatingPanel::open().value(QString::fromLatin1(kind));
        return panel ? static_cast<Sheet*>(panel->content()) : nullptr;
    }

    // The shot's lines in the script on disk.
    std::string shotOnDisk() const {
        const std::string text = e2e::readText(path_);
        const auto at = text.find("shot main\n");
        return at == std::string::npos ? text : text.substr(at + 10);
    }
    bool onDisk(const std::string& line) {
        return waitFor([&] { return shotOnDisk().find(line + "\n") != std::string::npos; }, 5000);
    }

    void expectNothingLeft() {
        EXPECT_TRUE(waitFor([this] { return target().running().empty(); }, 10000)) << target().name << " still runs";
        EXPECT_FALSE(model_->pickSession());
        e2e::expectLeftClean(*sandbox_, baseline_);
    }

    std::string startLine() const {
        return "resize window " + number(target().start.width) + " x " + number(target().start.height) + "\n";
    }

    std::unique_ptr<e2e::Sandbox> sandbox_;
    e2e::Baseline baseline_;
    std::string path_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<QWidget> editor_;
    const std::string startLine_ = startLine();
};

TEST_P(PickPrograms, ALabelTakenFromTheListBecomesTheClick) {
    QPointer<PickElementSheet> sheet = press<PickElementSheet>("editors.pickLabel", "label");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet->result().has_value() && !model_->isPickingElement(); }, 90000));
    ASSERT_FALSE(sheet->result()->failure) << *sheet->result()->failure;
    const auto& labels = sheet->result()->labels;
    EXPECT_TRUE(std::is_sorted(labels.begin(), labels.end()));
    EXPECT_EQ(std::adjacent_find(labels.begin(), labels.end()), labels.end())
        << "listed twice: " << *std::adjacent_find(labels.begin(), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), target().label), labels.end()) << target().label;
    for (const auto& hidden : target().hidden)
        EXPECT_EQ(std::find(labels.begin(), labels.end(), hidden), labels.end()) << "out of sight: " << hidden;
    ASSERT_EQ(sheet->list()->count(), static_cast<int>(labels.size()));
    EXPECT_FALSE(target().running().empty()) << "the program runs while the panel is open";

    QPushButton* use = nullptr;
    for (int row = 0; row < sheet->list()->count() && !use; ++row) {
        auto* button = sheet->list()->itemWidget(sheet->list()->item(row))->findChild<QPushButton*>(
            QStringLiteral("editors.useLabel"));
        if (button && button->property("label").toString().toStdString() == target().label) use = button;
    }
    ASSERT_TRUE(use);
    use->click();
    EXPECT_TRUE(onDisk("click \"" + target().label + "\"")) << shotOnDisk();
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    expectNothingLeft();
}

TEST_P(PickPrograms, TheLiveWindowSizeBecomesTheResize) {
    QPointer<PickSizeSheet> sheet = press<PickSizeSheet>("editors.pickSize", "size");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return sheet->takeButton() != nullptr || sheet->failure().has_value(); }, 90000));
    ASSERT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
    EXPECT_GT(sheet->size()->width, 100);
    EXPECT_GT(sheet->size()->height, 100);

    // The user resizes the window by hand; the sheet follows. The window is resized through its accessibility, so
    // first it has to be there (a program may show its window well before it has told the bus what is in it).
    const auto pids = target().running();
    ASSERT_EQ(pids.size(), 1u);
    LiveUIDriver driver;
    ASSERT_TRUE(waitFor([&] { return !driver.allLabels(pids.front()).empty(); }, 60000)) << "nothing accessible";
    driver.resizeWindow(pids.front(), WindowSize::points(target().resized));
    ASSERT_TRUE(waitFor([&] { return sheet->size() == target().resized; }, 10000))
        << "the sheet shows " << sheet->size()->width << " x " << sheet->size()->height;
    ASSERT_TRUE(sheet->takeButton());
    EXPECT_EQ(sheet->takeButton()->text(), AppCopy::Editors::useSize(target().resized.width, target().resized.height));
    sheet->takeButton()->click();
    EXPECT_TRUE(onDisk("resize window " + number(target().resized.width) + " x " + number(target().resized.height)))
        << shotOnDisk();
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    expectNothingLeft();
}

TEST_P(PickPrograms, AnAreaOverTheCapturedScreenLeftWithEscapeThenMovedAndTaken) {
    OtherClient keys;
    ASSERT_TRUE(keys.connected());
    QPointer<PickAreaSheet> sheet = press<PickAreaSheet>("editors.pickArea", "area");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitFor([&] { return AreaOverlay::shownView() != nullptr || sheet->failure().has_value(); }, 90000));
    ASSERT_FALSE(sheet->failure()) << sheet->failure()->toStdString();
    EXPECT_TRUE(target().running().empty()) << "the area is picked on a picture, after the program has quit";
    AreaSelectionView* view = AreaOverlay::shownView();
    ASSERT_TRUE(view->windowOutline()) << "the program's window is outlined";
    EXPECT_EQ(view->windowOutline()->size(), QSizeF(target().start.width, target().start.height));
    EXPECT_EQ(view->selection, QRectF(view->anchor() + QPointF(10, 20), QSizeF(100, 50)));
    EXPECT_TRUE(waitFor([&] { return AreaOverlay::shownWindow()->isVisible(); }));
    pump(500);

    // Escape typed on the desktop reaches the overlay wherever the window manager put the focus.
    keys.press({}, "Escape");
    ASSERT_TRUE(waitFor([] { return AreaOverlay::shownWindow() == nullptr; }, 5000)) << "Escape did not leave";
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->state(), PickAreaSheet::State::picked);
    EXPECT_EQ(shotOnDisk().find("capture window area 100 x 50 at 10 20\n"), 0u + startLine_.size())
        << "nothing changes before an area is taken";

    // Selected again, moved ten points right with Shift and an arrow, and taken with Return.
    sheet->selectAgainButton()->click();
    ASSERT_TRUE(AreaOverlay::shownView());
    EXPECT_TRUE(waitFor([&] { return AreaOverlay::shownWindow() && AreaOverlay::shownWindow()->isVisible(); }));
    pump(500);
    keys.press({"Shift_L"}, "Right");
    keys.press({}, "Return");
    EXPECT_TRUE(onDisk("capture window area 100 x 50 at 20 20")) << shotOnDisk();
    EXPECT_TRUE(FloatingPanel::open().isEmpty());
    expectNothingLeft();
}

// Each panel closed as soon as the program has started for it, while its launch may still be under way: the
// launch is ended when it returns, and nothing of it is left.
TEST_P(PickPrograms, APanelClosedWhileItsProgramStartsLeavesNothing) {
    for (const auto& [button, kind] : {std::pair{"editors.pickLabel", "label"}, std::pair{"editors.pickSize", "size"},
                                       std::pair{"editors.pickArea", "area"}}) {
        SCOPED_TRACE(kind);
        auto* found = editor_->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(found);
        found->click();
        QPointer<FloatingPanel> panel = FloatingPanel::open().value(QString::fromLatin1(kind));
        ASSERT_TRUE(panel);
        ASSERT_TRUE(waitFor([&] { return !target().running().empty(); }, 60000)) << "the program did not start";
        panel->close();
        EXPECT_TRUE(FloatingPanel::open().isEmpty());
        ASSERT_TRUE(waitFor([&] { return !model_->isPickingElement(); }, 90000)) << "the launch did not return";
        EXPECT_EQ(AreaOverlay::shownWindow(), nullptr) << "no overlay after the panel has gone";
        expectNothingLeft();
        EXPECT_NE(e2e::readText(path_).find("shot main\n" + startLine_ +
                                            "capture window area 100 x 50 at 10 20\nclick \"Placeholder\"\n"),
                  std::string::npos)
            << "nothing is written: " << shotOnDisk();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, PickPrograms,
    ::testing::Values(Target{"Demo", {}, 20, "Hello", {"Second Button"}, {640, 420}, {700, 500}},
                      // GTK 3 and GTK 4: the pages of their notebooks not shown keep their elements in the tree
                      // (GTK 4 as "showing", at no size).
                      Target{"Gtk3WidgetFactory",
                             {"Gtk3Factory", "/usr/bin/gtk3-widget-factory", ""},
                             60,
                             "Page 2",
                             {"All systems are operating normally."},
                             {1400, 800},
                             {1380, 780}},
                      Target{"Gtk4WidgetFactory",
                             {"Gtk4Factory", "/usr/bin/gtk4-widget-factory", ""},
                             60,
                             "Page 2",
                             {"All systems are operating normally."},
                             {1400, 800},
                             {1380, 780}}),
    [](const ::testing::TestParamInfo<Target>& info) { return info.param.name; });

}  // namespace
}  // namespace fremo::app::pick
