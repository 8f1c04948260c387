#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "FremoApp/look/appearance.hpp"
#include "FremoApp/window/main/run_log_view.hpp"
#include "tests/app/mainview/mainview_fixture.hpp"

namespace fremo::app {
namespace {

using Kind = RunLogView::LineKind;

TEST(RunLogLines, KindIsDecidedBySubstringInOrder) {
    const std::pair<const char*, Kind> cases[] = {
        {"[09:30:00]     line 7: failed: nothing says \"OK\".", Kind::failure},
        {"[09:30:00]     line 9: saved main-light.png", Kind::pictureWritten},
        {"[09:30:00]     line 9: saved failed: both.png", Kind::failure},
        {"[09:30:00] note: the window is 800 x 600", Kind::plain},
        {"[09:30:00] saved without line", Kind::plain},
        {"[09:30:00] Failed: case matters", Kind::plain},
    };
    for (const auto& [line, kind] : cases) EXPECT_EQ(RunLogView::kindOf(QString::fromUtf8(line)), kind) << line;
}

class RunLogViewTest : public MainViewFixture {};

TEST_F(RunLogViewTest, EmptyLogShowsThePlaceholderAndCannotBeCopied) {
    RunLogView view;
    auto* copy = view.findChild<QPushButton*>(QStringLiteral("copyLog"));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(view.findChildren<QLabel*>(QStringLiteral("runLogLine")).isEmpty());
    view.setLines({QStringLiteral("a")});
    EXPECT_TRUE(copy->isEnabled());
}

TEST_F(RunLogViewTest, CopyJoinsLinesWithLineFeedsAndNoneAtTheEnd) {
    RunLogView view;
    view.setLines({QStringLiteral("[1] first"), QStringLiteral("[2] second")});
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("copyLog")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("[1] first\n[2] second"));
}

// The status dot is drawn in the green of the appearance shown, and again when the desktop's appearance changes.
TEST_F(RunLogViewTest, TheStatusDotFollowsTheAppearance) {
    RunLogView view;
    auto* dot = view.findChild<QLabel*>(QStringLiteral("runStatusDot"));
    ASSERT_NE(dot, nullptr);
    const auto middle = [dot] {
        const QImage image = dot->pixmap().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    for (look::Appearance appearance : {look::Appearance::dark, look::Appearance::light}) {
        look::showAppearance(appearance);
        EXPECT_EQ(middle(), look::Palette::current().green)
            << (appearance == look::Appearance::dark ? "dark" : "light");
    }
}

TEST_F(RunLogViewTest, LinesAreShownAsPlainTextAndRowsFollowTheLog) {
    RunLogView view;
    view.setLines({QStringLiteral("<b>bold?</b>"), QStringLiteral("x failed: y")});
    auto rows = view.findChildren<QLabel*>(QStringLiteral("runLogLine"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows[0]->text(), QStringLiteral("<b>bold?</b>"));
    EXPECT_EQ(rows[1]->property("lineKind").toInt(), static_cast<int>(Kind::failure));
    // A cleared log (a new run) leaves no row behind.
    view.setLines({});
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.findChildren<QLabel*>(QStringLiteral("runLogLine")).isEmpty());
}

TEST_F(RunLogViewTest, AnyLineIsOneRowOfPlainBoundedTextAndIsCopiedWhole) {
    RunLogView view;
    const QString markup = QStringLiteral("[09:30:00] <b>bold?</b> &amp; <img src=\"x\">");
    const QString controls = QString::fromUtf8("[09:30:00] line\nbreak\r\x1b[31mred\x07\tend");
    const QString huge = QStringLiteral("[09:30:00]     line 4: failed: ") + QString(100000, QLatin1Char('x'));
    view.setLines({markup, controls, huge});
    auto rows = view.findChildren<QLabel*>(QStringLiteral("runLogLine"));
    ASSERT_EQ(rows.size(), 3);
    for (QLabel* row : rows) EXPECT_EQ(row->textFormat(), Qt::PlainText);
    EXPECT_EQ(rows[0]->text(), markup);
    EXPECT_EQ(rows[1]->text(), QString::fromUtf8("[09:30:00] line\u240Abreak\u240D\u241B[31mred\u2407 end"));
    // The runaway line keeps its beginning up to the cap and says it goes on; it is still a failure.
    EXPECT_EQ(rows[2]->text().size(), RunLogView::longestShownLine);
    EXPECT_TRUE(rows[2]->text().startsWith("[09:30:00]     line 4: failed: xxx"));
    EXPECT_TRUE(rows[2]->text().endsWith(QString::fromUtf8("x\u2026")));
    EXPECT_EQ(rows[2]->property("lineKind").toInt(), static_cast<int>(Kind::failure));
    EXPECT_LT(rows[1]->sizeHint().height(), 2 * rows[0]->sizeHint().height());
    QTest::mouseClick(view.findChild<QPushButton*>(QStringLiteral("copyLog")), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), markup + "\n" + controls + "\n" + huge);
}

TEST_F(RunLogViewTest, TheNewestLineStaysWhollyInViewAsLinesArrive) {
    RunLogView view;
    view.resize(700, 160);
    view.show();
    auto* scroll = view.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    // Lines arrive one at a time, as during a run, and several at once, as at its end; each time the newest row ends
    // inside the visible part of the log, not cut off by its lower edge.
    const int batches[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1, 6, 1};
    QStringList lines;
    for (const int count : batches) {
        for (int i = 0; i < count; ++i) {
            lines << QStringLiteral("[03:25:%1]     line %2: saved hello-dark.png").arg(lines.size()).arg(lines.size());
            view.setLines(lines);
        }
        QTest::qWait(50);
        auto rows = view.findChildren<QLabel*>(QStringLiteral("runLogLine"));
        QLabel* newest = nullptr;
        for (auto* row : rows)
            if (row->text() == lines.last()) newest = row;
        ASSERT_NE(newest, nullptr);
        EXPECT_LE(newest->mapTo(scroll->viewport(), QPoint(0, newest->height())).y(), scroll->viewport()->height())
            << lines.size() << " lines";
    }
}

}  // namespace
}  // namespace fremo::app
