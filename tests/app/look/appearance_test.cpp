// Switching the application between light and dark while its views are open: the palette Qt's widgets draw with,
// the look kit's colours, and every colour a view keeps (text, symbols, backgrounds, cards), each in its role.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>

#include <memory>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/palette.hpp"

using namespace fremo::look;

namespace {

// The colour of a symbol's most opaque pixel.
QColor inkOf(const QLabel& label) {
    const QImage image = label.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor pixel = image.pixelColor(x, y); pixel.alpha() > best.alpha()) best = pixel;
    return best;
}

// Qt hands a new application palette to the widgets through posted events.
void settle() { QCoreApplication::sendPostedEvents(); }

bool alike(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

class AppearanceSwitch : public ::testing::Test {
protected:
    void SetUp() override { started = QApplication::palette(); }
    void TearDown() override { showAppearance(Appearance::light); }
    QPalette started;
};

TEST_F(AppearanceSwitch, TheApplicationPaletteAndTheLookKitsColoursSwitchAndComeBack) {
    ASSERT_EQ(currentAppearance(), Appearance::light);
    showAppearance(Appearance::dark);
    EXPECT_EQ(currentAppearance(), Appearance::dark);
    EXPECT_EQ(QApplication::palette(), widgetPalette(Appearance::dark));
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 80);
    EXPECT_GT(QApplication::palette().color(QPalette::WindowText).lightness(), 180);
    EXPECT_EQ(Palette::current().label, Palette::forAppearance(Appearance::dark).label);
    // A new window of the dark application is dark from the start.
    QWidget window;
    EXPECT_LT(window.palette().color(QPalette::Window).lightness(), 80);

    // Light again: the palette the application started with, which is light, not one of the look kit's own; the
    // open window follows.
    showAppearance(Appearance::light);
    settle();
    EXPECT_EQ(currentAppearance(), Appearance::light);
    EXPECT_EQ(QApplication::palette(), started);
    EXPECT_GT(window.palette().color(QPalette::Window).lightness(), 180);
}

TEST_F(AppearanceSwitch, EveryKeptColourTakesItsRolesColourInTheNewAppearance) {
    const Palette light = Palette::forAppearance(Appearance::light);
    const Palette dark = Palette::forAppearance(Appearance::dark);
    QWidget window;
    auto* secondary = new QLabel("secondary", &window);
    setTextColour(secondary, light.secondaryLabel);
    auto* retoned = new QLabel("was red, now green", &window);
    setTextColour(retoned, light.red);
    setTextColour(retoned, light.green);
    auto* fixed = new QLabel("a colour of its own", &window);
    setTextColour(fixed, QColor(1, 2, 3));
    auto* symbol = new QLabel(&window);
    setSymbol(symbol, QStringLiteral("xmark.circle.fill"), QSize(16, 16), light.red, 1);
    auto* plainSymbol = new QLabel(&window);
    setSymbol(plainSymbol, QStringLiteral("xmark.circle.fill"), QSize(16, 16), QColor(), 1);
    auto* background = new QWidget(&window);
    setBackground(background, Role::windowBackground, 0.85);
    auto* card = new CardFrame(&window);
    card->setFill(Role::red, 0.08);
    card->setBorder(light.separator);
    auto* glass = glassCard(&window);
    auto* ownCard = new CardFrame(&window);
    ownCard->setFill(QColor(1, 2, 3));
    EXPECT_TRUE(alike(inkOf(*symbol), light.red));

    showAppearance(Appearance::dark);
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), dark.secondaryLabel);
    EXPECT_EQ(retoned->palette().color(QPalette::WindowText), dark.green);
    EXPECT_EQ(fixed->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    EXPECT_TRUE(alike(inkOf(*symbol), dark.red)) << inkOf(*symbol).name().toStdString();
    EXPECT_GT(inkOf(*plainSymbol).lightness(), 180) << "in the dark palette's text colour";
    EXPECT_EQ(background->palette().color(QPalette::Window), withOpacity(dark.windowBackground, 0.85));
    EXPECT_TRUE(background->autoFillBackground());
    EXPECT_EQ(card->fill(), withOpacity(dark.red, 0.08));
    EXPECT_EQ(card->borderColour(), dark.separator);
    EXPECT_EQ(glass->fill(), withOpacity(dark.quaternaryFill, 0.5));
    EXPECT_EQ(ownCard->fill(), QColor(1, 2, 3));

    showAppearance(Appearance::light);
    EXPECT_EQ(secondary->palette().color(QPalette::WindowText), light.secondaryLabel);
    EXPECT_TRUE(alike(inkOf(*symbol), light.red));
    EXPECT_EQ(card->fill(), withOpacity(light.red, 0.08));
}

TEST_F(AppearanceSwitch, FollowersRunOnEachChangeWhileTheirOwnerLivesAndNotForTheSameAppearance) {
    int calls = 0;
    auto owner = std::make_unique<QObject>();
    onAppearanceChange(owner.get(), [&calls] { ++calls; });
    showAppearance(Appearance::light);  // shown already
    EXPECT_EQ(calls, 0);
    showAppearance(Appearance::dark);
    showAppearance(Appearance::dark);
    EXPECT_EQ(calls, 1);
    owner.reset();
    showAppearance(Appearance::light);
    EXPECT_EQ(calls, 1);
}

TEST(PaletteRoles, RolesOfOneColourInOneAppearanceAreOfOneColourInTheOther) {
    // A kept colour is known by its role (the first role of its colour): that is sound only when roles that share
    // a colour in one appearance share it in the other too.
    const Palette light = Palette::forAppearance(Appearance::light);
    const Palette dark = Palette::forAppearance(Appearance::dark);
    for (int a = 0; a <= static_cast<int>(Role::quaternaryFill); ++a) {
        for (int b = a + 1; b <= static_cast<int>(Role::quaternaryFill); ++b) {
            const auto ra = static_cast<Role>(a), rb = static_cast<Role>(b);
            EXPECT_EQ(light.colour(ra) == light.colour(rb), dark.colour(ra) == dark.colour(rb)) << a << " " << b;
        }
        EXPECT_EQ(light.roleOf(light.colour(static_cast<Role>(a))).has_value(), true);
    }
    EXPECT_EQ(light.roleOf(QColor(1, 2, 3)), std::nullopt);
    EXPECT_EQ(light.roleOf(withOpacity(light.red, 0.5)), std::nullopt);
}

}  // namespace
