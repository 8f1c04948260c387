#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>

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

}  // namespace
}  // namespace fremo::app
