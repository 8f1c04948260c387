// The wrapping row of the editors' fields: one line where everything fits, the next item on a new line where it
// does not, stretches sharing what is left of a line, texts that wrap taking the rest of a line, and nested
// layouts on lines of their own.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "FremoApp/visual/flow_row.hpp"

namespace fremo::app::visual {
namespace {

QWidget* box(QWidget* parent, int width, int height = 20) {
    auto* widget = new QWidget(parent);
    widget->setFixedSize(width, height);
    return widget;
}

TEST(FlowRow, ItemsWrapToTheNextLineOnlyWhenTheyDoNotFit) {
    struct Case {
        int width;
        std::vector<QRect> expected;
        int height;
    } cases[] = {
        {400, {{0, 0, 100, 20}, {108, 0, 100, 20}, {216, 0, 100, 20}}, 20},
        {316, {{0, 0, 100, 20}, {108, 0, 100, 20}, {216, 0, 100, 20}}, 20},
        {315, {{0, 0, 100, 20}, {108, 0, 100, 20}, {0, 28, 100, 20}}, 48},
        {100, {{0, 0, 100, 20}, {0, 28, 100, 20}, {0, 56, 100, 20}}, 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        QWidget host;
        auto* row = new FlowRow(8);
        host.setLayout(row);
        std::vector<QWidget*> items{box(&host, 100), box(&host, 100), box(&host, 100)};
        for (QWidget* item : items) row->addWidget(item);
        row->addStretch(1);
        EXPECT_EQ(row->heightForWidth(c.width), c.height);
        row->setGeometry(QRect(0, 0, c.width, c.height));
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->geometry(), c.expected[i]) << i;
        EXPECT_EQ(row->minimumSize().width(), 100) << "the widest item";
        EXPECT_EQ(row->sizeHint(), QSize(316, 20)) << "everything on one line";
    }
}

TEST(FlowRow, StretchesShareTheRestOfTheirLineAndShortItemsAreCentred) {
    QWidget host;
    auto* row = new FlowRow(8);
    host.setLayout(row);
    auto* fixed = box(&host, 100, 30);
    auto* field = new QLineEdit(&host);
    field->setMaximumWidth(250);
    row->addWidget(fixed);
    row->addWidget(field, 1);
    row->setGeometry(QRect(0, 0, 300, row->heightForWidth(300)));
    EXPECT_EQ(field->geometry().left(), 108);
    EXPECT_EQ(field->geometry().right(), 299) << "the field takes what is left of the line";
    EXPECT_EQ(field->geometry().center().y(), fixed->geometry().center().y());
    row->setGeometry(QRect(0, 0, 500, row->heightForWidth(500)));
    EXPECT_EQ(field->width(), 250) << "up to its maximum";
}

TEST(FlowRow, AWrappingTextTakesTheRestOfALineWhenThatIsAFairPartOfIt) {
    QWidget host;
    auto* row = new FlowRow(8);
    host.setLayout(row);
    auto* lead = box(&host, 100);
    auto* text = new QLabel(QStringLiteral("words enough to need more than one line at the width of this row"), &host);
    text->setWordWrap(true);
    row->addWidget(lead);
    row->addWidget(text);
    const int oneLine = text->heightForWidth(10000);
    row->setGeometry(QRect(0, 0, 400, row->heightForWidth(400)));
    EXPECT_EQ(text->geometry().left(), 108) << "beside the box";
    EXPECT_EQ(text->geometry().right(), 399);
    EXPECT_GT(text->height(), oneLine) << "wrapped";
    // With no fair part of the line left, the text starts a line of its own.
    row->setGeometry(QRect(0, 0, 130, row->heightForWidth(130)));
    EXPECT_EQ(text->geometry().left(), 0);
    EXPECT_GE(text->geometry().top(), lead->geometry().bottom());
    // Where the whole text fits beside the box, it stays on one line.
    const int wide = 108 + QFontMetrics(text->font()).horizontalAdvance(text->text()) + 40;
    row->setGeometry(QRect(0, 0, wide, row->heightForWidth(wide)));
    EXPECT_EQ(text->geometry().left(), 108);
    EXPECT_EQ(text->height(), oneLine);
}

TEST(FlowRow, ANestedLayoutTakesALineOfItsOwn) {
    QWidget host;
    auto* row = new FlowRow(8);
    host.setLayout(row);
    auto* before = box(&host, 50);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    auto* inner = box(&host, 60, 30);
    column->addWidget(inner);
    row->addWidget(before);
    row->addLayout(column);
    row->setGeometry(QRect(0, 0, 400, row->heightForWidth(400)));
    EXPECT_EQ(before->geometry(), QRect(0, 0, 50, 20));
    EXPECT_EQ(inner->geometry().top(), 28);
    EXPECT_EQ(row->heightForWidth(400), 58);
}

}  // namespace
}  // namespace fremo::app::visual
