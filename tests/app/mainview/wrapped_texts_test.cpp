// The centred screens of the main window (the welcome screen and the permissions onboarding) with their real
// texts: every text that wraps gets the height of the lines it takes, however wide the window, and a short text
// keeps to one line where there is room for it.
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>

#include "FremoApp/window/main/onboarding_view.hpp"
#include "FremoApp/window/main/welcome_view.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"

namespace fremo::app {
namespace {

class WrappedTextsTest : public MainViewFixture {
protected:
    // The real texts: keys have no spaces to wrap at.
    void SetUp() override { AppCopy::useKeysAsTexts(false); }

    // Lays the view out at the size and lists each wrapping text on screen that is lower than its lines.
    static std::string cutTexts(QWidget& view, QSize size) {
        view.resize(size);
        view.show();
        for (auto* layout : view.findChildren<QLayout*>()) layout->activate();
        QApplication::processEvents();
        QStringList cut;
        for (auto* label : view.findChildren<QLabel*>()) {
            if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty()) continue;
            const int needed = label->heightForWidth(label->width());
            if (label->height() < needed)
                cut << QStringLiteral("%1 (%2 wide: %3 high of %4)")
                           .arg(label->text())
                           .arg(label->width())
                           .arg(label->height())
                           .arg(needed);
        }
        return cut.join(QStringLiteral("; ")).toStdString();
    }

    static QLabel* labelWithText(QWidget& view, const QString& text) {
        for (auto* label : view.findChildren<QLabel*>())
            if (label->text() == text) return label;
        return nullptr;
    }
};

// From the main window's smallest size up.
const QSize sizes[] = {{800, 500}, {900, 600}, {1200, 760}, {1600, 1000}};

TEST_F(WrappedTextsTest, TheWelcomeScreenShowsItsTaglineWhole) {
    auto model = makeModel();
    for (const QSize size : sizes) {
        NoFileView view(*model, commands);
        EXPECT_EQ(cutTexts(view, size), "") << size.width() << " x " << size.height();
        auto* tagline = labelWithText(view, AppCopy::text("browser.tagline"));
        ASSERT_NE(tagline, nullptr);
        if (size.width() >= 800) {
            EXPECT_LT(tagline->height(), 2 * tagline->fontMetrics().lineSpacing()) << "one line at " << size.width();
        }
    }
}

TEST_F(WrappedTextsTest, TheOnboardingShowsItsExplanationsWhole) {
    // Screen recording withheld shows the note about starting again too.
    for (const bool capture : {true, false}) {
        fakes.permissions->trusted = false;
        fakes.permissions->capture = capture;
        auto model = makeModel();
        for (const QSize size : sizes) {
            PermissionsOnboardingView view(*model, [] {});
            EXPECT_EQ(cutTexts(view, size), "") << size.width() << " x " << size.height();
            auto* detail = labelWithText(view, AppCopy::text("shell.permissions.welcomeDetail"));
            ASSERT_NE(detail, nullptr);
            if (size.width() >= 800) {
                EXPECT_LT(detail->height(), 2 * detail->fontMetrics().lineSpacing()) << "one line at " << size.width();
            }
            // The cards stand in the middle of the column, up to 460 wide.
            auto* column = view.findChild<QScrollArea*>()->widget();
            auto* card = view.findChild<QWidget*>(QStringLiteral("accessibilityCard"));
            ASSERT_NE(card, nullptr);
            const QRect frame(card->mapTo(column, QPoint(0, 0)), card->size());
            EXPECT_NEAR(frame.center().x(), column->width() / 2, 2) << size.width();
            EXPECT_LE(frame.width(), 460);
        }
    }
}

}  // namespace
}  // namespace fremo::app
