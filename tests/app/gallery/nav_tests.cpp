#include <gtest/gtest.h>

#include "FremoApp/gallery/gallery_nav.hpp"

namespace fremo::app::gallery {
namespace {

GalleryPicture pic(const char* shot, const char* variant, bool dated = true) {
    const QString name = QString::fromLatin1(shot) + QLatin1Char('-') + QString::fromLatin1(variant);
    std::optional<QDateTime> modified;
    if (dated) modified = QDateTime(QDate(2026, 1, 2), QTime(9, 0));
    return {shot, variant, name + ".png", "/p/" + name + ".png", modified, false};
}

TEST(GalleryNav, ColumnsFollowWidthAndHeight) {
    struct Case { double width, height; int columns; };
    const Case cases[] = {{800, 220, 2}, {1200, 220, 3}, {800, 120, 3}, {800, 600, 1}, {1496, 220, 4},
                          {1480, 220, 3}, {10, 220, 1},  {0, 120, 1}};
    for (const auto& c : cases) EXPECT_EQ(columns(c.width, c.height), c.columns) << c.width << " " << c.height;
}

TEST(GalleryNav, StoredHeightsAreKeptInRange) {
    struct Case { std::optional<double> stored; double kept; };
    const Case cases[] = {{std::nullopt, 220}, {50, 120}, {700, 600}, {300, 300}, {std::nan(""), 220},
                          {-std::numeric_limits<double>::infinity(), 220}};
    for (const auto& c : cases) EXPECT_EQ(clampedThumbnailHeight(c.stored), c.kept);
}

TEST(GalleryNav, ArrowsStepThroughEveryPictureWithoutWrapping) {
    Gallery gallery{{pic("a", "light"), pic("a", "dark", false), pic("b", "light")}, 0};
    struct Case { std::optional<QString> from; int by; QString to; };
    const Case cases[] = {{std::nullopt, 1, "/p/a-light.png"},   {std::nullopt, -1, "/p/a-light.png"},
                          {"/p/gone.png", 1, "/p/a-light.png"},  {"/p/a-light.png", 1, "/p/a-dark.png"},
                          {"/p/b-light.png", 1, "/p/b-light.png"}, {"/p/a-light.png", -1, "/p/a-light.png"},
                          {"/p/a-dark.png", 5, "/p/b-light.png"}};
    for (const auto& c : cases) {
        const auto move = step(gallery, c.from, c.by);
        EXPECT_TRUE(move.handled);
        EXPECT_EQ(move.current, c.to) << c.from.value_or("none").toStdString() << " " << c.by;
    }
    EXPECT_FALSE(step(Gallery{}, std::nullopt, 1).handled);
}

TEST(GalleryNav, UpAndDownJumpByRowsOfShots) {
    // Five shots, three columns; the second shot has two pictures.
    Gallery gallery{{pic("s1", "light"), pic("s2", "light"), pic("s2", "dark"), pic("s3", "light"),
                     pic("s4", "light"), pic("s5", "light")},
                    0};
    struct Case { QString from; int rows; QString to; };
    const Case cases[] = {{"/p/s2-light.png", 1, "/p/s5-light.png"}, {"/p/s3-light.png", 1, "/p/s5-light.png"},
                          {"/p/s4-light.png", -1, "/p/s1-light.png"}, {"/p/s2-dark.png", 1, "/p/s5-light.png"},
                          {"/p/s5-light.png", -1, "/p/s2-light.png"}, {"/p/s1-light.png", -3, "/p/s1-light.png"}};
    for (const auto& c : cases) {
        const auto move = jump(gallery, c.from, c.rows, 3);
        EXPECT_TRUE(move.handled);
        EXPECT_EQ(move.current, c.to) << c.from.toStdString() << " " << c.rows;
    }
    // Going back up keeps the position within the shot when the shot has it.
    Gallery two{{pic("a", "light"), pic("a", "dark"), pic("b", "light"), pic("b", "dark")}, 0};
    EXPECT_EQ(jump(two, QString("/p/b-dark.png"), -1, 1).current, QString("/p/a-dark.png"));
    // No current picture: the first picture.
    EXPECT_EQ(jump(gallery, std::nullopt, 1, 3).current, QString("/p/s1-light.png"));
    EXPECT_FALSE(jump(Gallery{}, std::nullopt, 1, 3).handled);
}

TEST(GalleryNav, FirstPictureAndViewerListTakeOnlyExistingPictures) {
    Gallery gallery{{pic("a", "light", false), pic("b", "light", false), pic("b", "dark"), pic("c", "light")}, 0};
    EXPECT_EQ(firstPicture(gallery, std::nullopt), QString("/p/b-dark.png"));
    EXPECT_EQ(firstPicture(gallery, QString("c")), QString("/p/c-light.png"));
    EXPECT_EQ(firstPicture(gallery, QString("a")), QString("/p/b-dark.png"));
    EXPECT_EQ(firstPicture(Gallery{{pic("a", "light", false)}, 0}, std::nullopt), std::nullopt);

    const auto list = viewerList(gallery.pictures, "/p/c-light.png");
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->paths, QStringList({"/p/b-dark.png", "/p/c-light.png"}));
    EXPECT_EQ(list->index, 1);
    EXPECT_EQ(viewerList(gallery.pictures, "/p/gone.png")->index, 0);
    EXPECT_FALSE(viewerList({pic("a", "light", false)}, "/p/a-light.png").has_value());
}

}  // namespace
}  // namespace fremo::app::gallery
