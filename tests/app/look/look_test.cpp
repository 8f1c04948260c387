#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/look/plain_text.hpp"
#include "FremoApp/look/symbols.hpp"
#include "FremoApp/look/typography.hpp"
#include "FremoApp/look/wrapping_check_box.hpp"

using namespace fremo::look;

namespace {

// Every symbol name the views ask for.
const QStringList kUsedSymbols = {
    "accessibility", "app", "arrow.clockwise", "arrow.left.to.line", "arrow.right", "arrow.right.to.line",
    "arrow.up.left.and.arrow.down.right", "arrow.up.left.and.down.right.magnifyingglass", "camera", "checkmark",
    "checkmark.circle", "checkmark.circle.fill", "chevron.down", "chevron.right", "chevron.up", "circle",
    "circle.lefthalf.filled", "clock", "command", "cursorarrow.click", "cursorarrow.click.2", "display",
    "doc.on.doc", "doc.text", "ellipsis.circle", "exclamationmark.triangle", "exclamationmark.triangle.fill", "eye",
    "figure.stand", "folder", "gearshape", "info.circle.fill", "keyboard", "line.3.horizontal",
    "list.bullet.rectangle", "list.bullet.rectangle.fill", "macwindow", "magnifyingglass", "menubar.rectangle",
    "minus.circle.fill", "pencil", "photo", "photo.on.rectangle", "play.fill", "plus", "plus.circle.fill",
    "plus.square.on.square", "power", "questionmark.app.dashed", "questionmark.circle",
    "questionmark.square.dashed", "record.circle", "rectangle.dashed", "sidebar.left", "sidebar.right", "sparkles",
    "stop.fill", "terminal", "text.alignleft", "text.bubble", "trash", "wand.and.sparkles", "xmark",
    "xmark.circle", "xmark.circle.fill"};

int inkedPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++count;
    return count;
}

}  // namespace

TEST(Symbols, EveryNameTheViewsUseIsDrawnInItsTint) {
    for (const QString& name : kUsedSymbols) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Symbols::has(name));
        const QImage image = Symbols::pixmap(name, QSize(24, 24), QColor(255, 0, 0)).toImage();
        EXPECT_GT(inkedPixels(image), 8);
        // Only the tint shows: every fully opaque pixel is pure red.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                if (qAlpha(p) == 255) { ASSERT_EQ(QColor(p), QColor(255, 0, 0)); }
            }
    }
    EXPECT_EQ(Symbols::names().size(), kUsedSymbols.size());
}

TEST(Symbols, UnknownNamesGiveNullIconsAndEmptyPictures) {
    for (const QString& name : {QString(), QString("no.such.symbol"), QString("../symbols/folder")}) {
        EXPECT_FALSE(Symbols::has(name));
        EXPECT_TRUE(Symbols::icon(name).isNull());
        EXPECT_TRUE(Symbols::icon(name, Qt::red).isNull());
        EXPECT_EQ(inkedPixels(Symbols::pixmap(name, QSize(16, 16), Qt::red).toImage()), 0);
    }
}

TEST(Symbols, FilledFormsHaveTheirMarkCutThrough) {
    // The centre of the check mark is see-through, the rim of the disc is ink.
    const QImage image = Symbols::pixmap("checkmark.circle.fill", QSize(48, 48), Qt::blue).toImage();
    EXPECT_EQ(qAlpha(image.pixel(24, 6)), 255);
    const QPointF markOnPath(10.7 * 2, 15.4 * 2);
    EXPECT_EQ(qAlpha(image.pixel(markOnPath.toPoint())), 0);
}

TEST(Symbols, IconsDrawSharpAtEverySizeAndDimWhenDisabled) {
    const QIcon icon = Symbols::icon("xmark", QColor(0, 0, 0));
    for (int side : {12, 16, 24, 64}) {
        const QPixmap pm = icon.pixmap(QSize(side, side));
        EXPECT_EQ(pm.size(), QSize(side, side));
        EXPECT_GT(inkedPixels(pm.toImage()), 0);
    }
    const QImage normal = icon.pixmap(QSize(24, 24), QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
    EXPECT_EQ(qAlpha(normal.pixel(12, 12)), 255);
    EXPECT_LT(qAlpha(disabled.pixel(12, 12)), 255);
}

TEST(CardShape, RadiusRectangleAndInsetsCompose) {
    const QRectF card(0, 0, 200, 100);
    EXPECT_EQ(CardShape{}.radius(), 10);
    EXPECT_EQ(CardShape{}.rect(card), card);
    const CardShape border = CardShape{}.insetBy(0.5);  // a 1-wide border stroked inside
    EXPECT_EQ(border.radius(), 9.5);
    EXPECT_EQ(border.rect(card), QRectF(0.5, 0.5, 199, 99));
    EXPECT_EQ(CardShape{}.insetBy(2).insetBy(3).inset, 5);
    EXPECT_EQ(CardShape{}.path(card).boundingRect(), card);
    EXPECT_EQ(border.path(card).boundingRect(), QRectF(0.5, 0.5, 199, 99));
}

TEST(CardShape, CornersAreCutAndEdgesAreStraight) {
    const QPainterPath path = CardShape{}.path(QRectF(0, 0, 200, 100));
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(path.contains(QPointF(199.5, 99.5)));
    EXPECT_TRUE(path.contains(QPointF(100, 0.5)));
    EXPECT_TRUE(path.contains(QPointF(0.5, 50)));
    EXPECT_TRUE(path.contains(QPointF(5, 5)));
    // An inset past the radius squares the corners instead of failing; an empty rectangle gives no outline.
    EXPECT_TRUE(CardShape{12}.path(QRectF(0, 0, 100, 100)).contains(QPointF(12.2, 12.2)));
    EXPECT_TRUE(CardShape{60}.path(QRectF(0, 0, 100, 100)).isEmpty());
}

TEST(CardShape, BorderIsStrokedInsideTheOutline) {
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        CardShape{}.strokeBorder(painter, QRectF(0, 0, 40, 30), Qt::black, 1);
    }
    EXPECT_EQ(qAlpha(image.pixel(20, 0)), 255);  // outer edge on the outline
    EXPECT_EQ(qAlpha(image.pixel(20, 1)), 0);    // one pixel wide
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);     // corner rounded away
}

TEST(CardFrame, GlassCardFillsTheOutlineAndCountsClicksInsideIt) {
    std::unique_ptr<CardFrame> card(glassCard());
    card->resize(200, 100);
    EXPECT_EQ(card->fill(), withOpacity(Palette::current().quaternaryFill, 0.5));
    const QImage image = card->grab().toImage();
    EXPECT_GT(qAlpha(image.pixel(100, 50)), 0);
    EXPECT_TRUE(card->containsPoint(QPointF(100, 50)));
    EXPECT_FALSE(card->containsPoint(QPointF(0.5, 0.5)));
}

TEST(ButtonStyles, ProminentButtonsTakeTheAccentAndBorderedOnesTheirOwnPalette) {
    QPushButton button("Open");
    glassProminentButtonStyle(&button);
    EXPECT_TRUE(isProminent(&button));
    EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::Button), Palette::current().accent);
    glassButtonStyle(&button);
    EXPECT_FALSE(isProminent(&button));
    EXPECT_EQ(button.palette().color(QPalette::Active, QPalette::Button), QApplication::palette().color(QPalette::Button));
}

TEST(Palette, LightAndDarkSetsDifferWhereTextMustStayReadable) {
    const Palette light = Palette::forAppearance(Appearance::light);
    const Palette dark = Palette::forAppearance(Appearance::dark);
    EXPECT_LT(light.label.lightness(), light.windowBackground.lightness());
    EXPECT_GT(dark.label.lightness(), dark.windowBackground.lightness());
    EXPECT_NE(light.red, dark.red);
    EXPECT_DOUBLE_EQ(withOpacity(QColor(0, 0, 0, 255), 0.4).alphaF(), QColor::fromRgbF(0, 0, 0, 0.4f).alphaF());

    const QPalette saved = QApplication::palette();
    QPalette darkPalette = saved;
    darkPalette.setColor(QPalette::Window, QColor(40, 40, 40));
    darkPalette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QApplication::setPalette(darkPalette);
    EXPECT_EQ(currentAppearance(), Appearance::dark);
    QApplication::setPalette(saved);
    EXPECT_EQ(currentAppearance(), Appearance::light);
}

TEST(Typography, TheScaleRunsFromLargeTitleToCaption) {
    const std::vector<std::pair<TextStyle, int>> sizes = {
        {TextStyle::largeTitle, 26}, {TextStyle::title, 22}, {TextStyle::title2, 17}, {TextStyle::title3, 15},
        {TextStyle::headline, 13}, {TextStyle::body, 13}, {TextStyle::callout, 12}, {TextStyle::subheadline, 11},
        {TextStyle::footnote, 10}, {TextStyle::caption, 10}, {TextStyle::caption2, 10}};
    for (auto [style, px] : sizes) EXPECT_EQ(font(style).pixelSize(), px);
    EXPECT_EQ(font(TextStyle::headline).weight(), QFont::Bold);
    EXPECT_EQ(font(TextStyle::body).weight(), QFont::Normal);
    EXPECT_EQ(font(TextStyle::title3, {.weight = QFont::DemiBold}).weight(), QFont::DemiBold);
    EXPECT_TRUE(QFontInfo(font(TextStyle::callout, {.weight = std::nullopt, .monospaced = true})).fixedPitch());
}

namespace {
QString spokenName(QWidget& widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}
}  // namespace

TEST(ElidedLabel, ScreenReadersGetTheWholeTextHoweverItIsCut) {
    fremo::look::ElidedLabel label(QStringLiteral("a-rather-long-shot-name"), Qt::ElideMiddle);
    label.resize(40, 20);
    EXPECT_NE(label.shownText(), label.text()) << "narrow enough to be cut";
    EXPECT_EQ(spokenName(label), QStringLiteral("a-rather-long-shot-name"));
    label.setText(QStringLiteral("renamed"));
    EXPECT_EQ(spokenName(label), QStringLiteral("renamed"));
}

// A path too long for its lines keeps its beginning and its end, and shows whole in the tooltip; one that fits
// wraps onto the lines it is given and needs no tooltip.
TEST(ElidedLabel, ALongPathWrapsOntoItsLinesAndIsCutInTheMiddleWithTheWholeInTheTooltip) {
    const QString path = QStringLiteral("~/projects/a-rather-long-folder-name/screenshots/of/the/application/dark");
    fremo::look::ElidedLabel label(path, Qt::ElideMiddle);
    label.setMaximumLines(2);
    label.setWholeTextTip(true);
    const int oneLine = label.fontMetrics().horizontalAdvance(path);
    const int lineHeight = label.fontMetrics().lineSpacing();
    ASSERT_TRUE(label.hasHeightForWidth());
    struct Case {
        int width;
        int lines;
        bool cut;
    };
    for (const Case c : {Case{oneLine + 10, 1, false}, Case{oneLine * 2 / 3, 2, false}, Case{oneLine / 4, 2, true}}) {
        SCOPED_TRACE(c.width);
        label.resize(c.width, label.heightForWidth(c.width));
        label.show();
        QCoreApplication::processEvents();
        const QStringList lines = label.shownText().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), c.lines) << label.shownText().toStdString();
        EXPECT_GE(label.height(), label.fontMetrics().height() + (c.lines - 1) * lineHeight);
        for (const QString& line : lines) EXPECT_LE(label.fontMetrics().horizontalAdvance(line.trimmed()), c.width);
        EXPECT_EQ(label.isCut(), c.cut);
        const QString shown = lines.join(QString());
        if (c.cut) {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("~/pro")) && shown.endsWith(QStringLiteral("/dark")) &&
                        shown.contains(QChar(0x2026)))
                << shown.toStdString();
            EXPECT_TRUE(label.toolTip().contains(path)) << label.toolTip().toStdString();
        } else {
            EXPECT_EQ(shown, path);
            EXPECT_TRUE(label.toolTip().isEmpty()) << label.toolTip().toStdString();
        }
    }
    // A label not told so leaves the tooltip to the view it stands in.
    fremo::look::ElidedLabel inCard(path, Qt::ElideMiddle);
    inCard.resize(oneLine / 4, inCard.sizeHint().height());
    inCard.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(inCard.isCut());
    EXPECT_TRUE(inCard.toolTip().isEmpty());
}

TEST(WrappingCheckBox, ANarrowBoxWrapsItsWordsAndAClickOnAnyLineTogglesIt) {
    fremo::look::WrappingCheckBox box(QStringLiteral("Switch the appearance of the whole desktop for each pass"));
    const QSize oneLine = box.sizeHint();
    EXPECT_EQ(box.heightForWidth(oneLine.width()), oneLine.height()) << "wide enough: one line, as a check box";
    EXPECT_LT(box.minimumSizeHint().width(), oneLine.width() / 3) << "never narrower than its longest word";
    const int narrow = box.minimumSizeHint().width();
    ASSERT_GT(box.heightForWidth(narrow), 3 * box.fontMetrics().lineSpacing()) << "one word a line";
    box.resize(narrow, box.heightForWidth(narrow));
    // The last line is below the indicator, yet part of the box.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(narrow / 2, box.height() - box.fontMetrics().height() / 2 - 1));
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(spokenName(box), box.text()) << "screen readers hear the whole text";
}

TEST(PlainText, ControlCharactersBecomeVisibleAndLengthsAreBounded) {
    struct Case {
        const char* what;
        QString text;
        int limit;
        Qt::TextElideMode mode;
        QString shown;
    };
    const QString pair = QString::fromUtf8("\xF0\x9F\x93\xB7");  // one character, two code units
    const std::vector<Case> cases = {
        {"markup stays as it is", "<b>x</b> &amp;", 100, Qt::ElideMiddle, "<b>x</b> &amp;"},
        {"line breaks and escapes become pictures", QString::fromUtf8("a\nb\r\x1b[31m\x07"), 100, Qt::ElideMiddle,
         QString::fromUtf8("a\u240Ab\u240D\u241B[31m\u2407")},
        {"a tab is a space, delete its picture", QString::fromUtf8("a\tb\x7F"), 100, Qt::ElideMiddle,
         QString::fromUtf8("a b\u2421")},
        {"other breaks and controls", QString::fromUtf8("a\u2028b\u2029c\u0085d"), 100, Qt::ElideMiddle,
         QString::fromUtf8("a\uFFFDb\uFFFDc\uFFFDd")},
        {"at the limit: whole", "abcdefgh", 8, Qt::ElideMiddle, "abcdefgh"},
        {"longer: both ends kept", "abcdefghij", 8, Qt::ElideMiddle, QString::fromUtf8("abcd\u2026hij")},
        {"longer: the beginning kept", "abcdefghij", 8, Qt::ElideRight, QString::fromUtf8("abcdefg\u2026")},
        {"a pair at the cut stays whole", "abc" + pair + "xyz", 5, Qt::ElideRight, QString::fromUtf8("abc\u2026")},
        {"pairs at both middle cuts stay whole", "ab" + pair + "cdefg" + pair + "h", 6, Qt::ElideMiddle,
         QString::fromUtf8("ab\u2026h")},
    };
    for (const auto& c : cases) {
        const QString shown = plainLine(c.text, c.limit, c.mode);
        EXPECT_EQ(shown, c.shown) << c.what << ": " << shown.toStdString();
        EXPECT_LE(shown.size(), c.limit) << c.what;
    }
}

TEST(PlainText, TooltipsSayTheirTextWhateverMarkupItHolds) {
    // What the tooltip draws is the plain text, one line, bounded: read back as the tooltip reads it.
    auto drawn = [](const QString& tip) {
        if (!Qt::mightBeRichText(tip)) return tip;
        QTextDocument document;
        document.setHtml(tip);
        return document.toPlainText();
    };
    const std::pair<QString, QString> cases[] = {
        {"/tmp/<b>bold</b>/screenshots.fremo", "/tmp/<b>bold</b>/screenshots.fremo"},
        {"/tmp/a &amp; b/x.fremo", "/tmp/a &amp; b/x.fremo"},
        {"/tmp/&lt;x&gt;", "/tmp/&lt;x&gt;"},
        {"/tmp/two  spaces/x.fremo", "/tmp/two  spaces/x.fremo"},
        {QString::fromUtf8("/tmp/line\nbreak"), QString::fromUtf8("/tmp/line\u240Abreak")},
        {"<img src=\"x\"><script>", "<img src=\"x\"><script>"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(drawn(plainToolTip(text)), shown) << text.toStdString();
    const QString huge = "/" + QString(100000, 'a') + "/screenshots.fremo";
    const QString shown = drawn(plainToolTip(huge));
    EXPECT_EQ(shown.size(), longestToolTip);
    EXPECT_TRUE(shown.startsWith("/aaa"));
    EXPECT_TRUE(shown.endsWith("a/screenshots.fremo"));
    EXPECT_TRUE(plainToolTip(QString()).isEmpty());
}
