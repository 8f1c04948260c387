// The wheel turned over the fields of a page that scrolls, as a user scrolls through the page: a field without the
// focus changes nothing and the page scrolls; once the user has tabbed or clicked into it, the wheel changes it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include "FremoApp/look/page_wheel.hpp"
#include "tests/app/support/wheel.hpp"

using fremo::app::turnWheelOver;

namespace {

enum class Focus { tab, click };

struct FieldCase {
    const char* what;
    std::function<QWidget*()> make;
    std::function<double(QWidget*)> value;
    Focus focus;
};

QWidget* dropDown() {
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("PNG"), QStringLiteral("JPEG"), QStringLiteral("WebP")});
    combo->setCurrentIndex(1);
    return combo;
}
template <class Box>
QWidget* spinBox() {
    auto* box = new Box;
    box->setRange(0, 10);
    box->setValue(5);
    return box;
}
QWidget* slider() {
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(50);
    return slider;
}

const FieldCase fields[] = {
    {"a drop-down", dropDown, [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }, Focus::tab},
    {"a spin box", spinBox<QSpinBox>, [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }, Focus::click},
    {"a spin box of fractions", spinBox<QDoubleSpinBox>,
     [](QWidget* w) { return static_cast<QDoubleSpinBox*>(w)->value(); }, Focus::tab},
    {"a slider", slider, [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }, Focus::tab},
};

// A window holding a text field that has the focus and the field under test: on a page that scrolls, with room
// below, or straight in the window.
struct Page {
    QWidget window;
    QScrollArea* area = nullptr;
    QLineEdit* before = new QLineEdit;
    QWidget* field;

    explicit Page(QWidget* made, bool scrolls = true) : field(made) {
        QWidget* content = scrolls ? new QWidget : &window;
        auto* column = new QVBoxLayout(content);
        column->addWidget(before);
        column->addWidget(field);
        if (scrolls) {
            column->addSpacing(2000);
            area = new QScrollArea(&window);
            area->setWidget(content);
            area->setWidgetResizable(true);
            area->resize(320, 240);
        }
        window.resize(320, 240);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        before->setFocus();
    }
    int scrolled() const { return area->verticalScrollBar()->value(); }
};

class PageWheel : public ::testing::Test {
protected:
    void SetUp() override { fremo::look::letTheWheelScrollPages(*qApp); }
};

TEST_F(PageWheel, AFieldTakesTheWheelOnlyOnceTheUserHasGivenItTheFocus) {
    for (const auto& c : fields) {
        SCOPED_TRACE(c.what);
        Page page(c.make());
        const double shown = c.value(page.field);

        turnWheelOver(*page.field, 1);
        EXPECT_EQ(c.value(page.field), shown) << "the wheel over a field without the focus changed it";
        EXPECT_FALSE(page.field->hasFocus()) << "the wheel gave the field the focus";
        EXPECT_GT(page.scrolled(), 0) << "the page did not scroll";

        page.area->verticalScrollBar()->setValue(0);
        page.before->setFocus();
        const double unfocused = c.value(page.field);
        if (c.focus == Focus::tab) QTest::keyClick(page.before, Qt::Key_Tab);
        else QTest::mouseClick(page.field, Qt::LeftButton);
        EXPECT_TRUE(page.field->hasFocus());
        EXPECT_EQ(c.value(page.field), unfocused);
        turnWheelOver(*page.field, 1);
        EXPECT_NE(c.value(page.field), unfocused) << "the wheel over the field the user focused did not change it";
        EXPECT_EQ(page.scrolled(), 0) << "the focused field's wheel scrolled the page";
    }
}

// Where there is no page to scroll, a field keeps the wheel; the wheel still gives it no focus.
TEST_F(PageWheel, AFieldOnNoPageThatScrollsKeepsTheWheelButNotTheFocus) {
    Page window(dropDown(), false);
    turnWheelOver(*window.field, 1);
    EXPECT_EQ(static_cast<QComboBox*>(window.field)->currentIndex(), 2);
    EXPECT_TRUE(window.before->hasFocus()) << "the wheel gave the field the focus";
}

}  // namespace
