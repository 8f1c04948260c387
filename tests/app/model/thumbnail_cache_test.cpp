// The thumbnail cache keeps within its byte budget: filling it past the budget drops the least recently used
// pictures first, the pictures kept never take more bytes than the budget, and a newer revision drops every
// picture of older ones that cannot show its file is unchanged. Small budgets stand in for the gallery's 128 MB.
#include <gtest/gtest.h>

#include <QImage>

#include "FremoApp/model/thumbnail_cache.hpp"

namespace fremo::app {
namespace {

// 20 x 20 pixels of 4 bytes: 1,600 bytes, a little over one and a half kibibytes.
QImage picture(int shade) {
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(QColor(shade % 256, 0, 0));
    return image;
}

QString key(int i) { return QStringLiteral("/shots/%1.png#7#96").arg(i); }

TEST(ThumbnailCacheTest, FillingPastTheBudgetDropsTheOldestAndStaysWithinIt) {
    const qint64 budget = 64 * 1024;
    ThumbnailCache cache(budget);
    ASSERT_EQ(picture(0).sizeInBytes(), 1600);
    for (int i = 0; i < 100; ++i) {
        cache.store(key(i), 7, picture(i));
        EXPECT_LE(cache.costBytes(), budget) << i;
        EXPECT_LE(static_cast<qint64>(cache.count()) * 1600, budget) << i;
    }
    // Each picture counts as two whole kibibytes: 32 fit, and they are the last 32 stored.
    EXPECT_EQ(cache.count(), 32);
    for (int i = 0; i < 68; ++i) EXPECT_FALSE(cache.find(key(i), 7).has_value()) << i;
    for (int i = 68; i < 100; ++i) {
        const auto found = cache.find(key(i), 7);
        ASSERT_TRUE(found.has_value()) << i;
        EXPECT_EQ(found->pixelColor(0, 0), QColor(i % 256, 0, 0));
    }
}

TEST(ThumbnailCacheTest, APictureLookedAtLatelyOutlivesOlderOnes) {
    ThumbnailCache cache(64 * 1024);
    for (int i = 0; i < 32; ++i) cache.store(key(i), 7, picture(i));
    ASSERT_TRUE(cache.find(key(0), 7).has_value());  // the gallery draws it again
    for (int i = 32; i < 40; ++i) cache.store(key(i), 7, picture(i));
    EXPECT_TRUE(cache.find(key(0), 7).has_value());
    for (int i = 1; i <= 8; ++i) EXPECT_FALSE(cache.find(key(i), 7).has_value()) << i;
    EXPECT_TRUE(cache.find(key(9), 7).has_value());
    EXPECT_EQ(cache.count(), 32);
}

TEST(ThumbnailCacheTest, APictureLargerThanTheBudgetIsNotKeptAndDropsNothing) {
    ThumbnailCache cache(64 * 1024);
    for (int i = 0; i < 4; ++i) cache.store(key(i), 7, picture(i));
    QImage large(200, 200, QImage::Format_ARGB32);  // 160,000 bytes
    large.fill(Qt::blue);
    cache.store(QStringLiteral("/shots/large.png#7#220"), 7, large);
    EXPECT_FALSE(cache.find(QStringLiteral("/shots/large.png#7#220"), 7).has_value());
    EXPECT_EQ(cache.count(), 4);
    EXPECT_LE(cache.costBytes(), 64 * 1024);
}

TEST(ThumbnailCacheTest, ANewerRevisionDropsEveryPictureOfOlderOnes) {
    ThumbnailCache cache(1024 * 1024);
    for (int i = 0; i < 10; ++i) cache.store(QStringLiteral("/shots/%1.png#3#96").arg(i), 3, picture(i));
    cache.store(QStringLiteral("/shots/a.png#4#96"), 4, picture(1));
    EXPECT_EQ(cache.count(), 1);
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(cache.find(QStringLiteral("/shots/%1.png#3#96").arg(i), 3).has_value());
    // More pictures of the same revision are kept beside it.
    cache.store(QStringLiteral("/shots/b.png#4#96"), 4, picture(2));
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.costBytes(), 2 * 2 * 1024);
}


TEST(ThumbnailCacheTest, AStampedPictureServesANewerRevisionWhileItsFileIsTheSame) {
    ThumbnailCache cache(1024 * 1024);
    const PictureStamp read{1, 42, 1600, 1000, 1000};
    PictureStamp now = read;
    const auto current = [&now]() -> std::optional<PictureStamp> { return now; };
    cache.store(QStringLiteral("/shots/a.png#96"), 3, picture(1), read);
    cache.store(QStringLiteral("/shots/b.png#96"), 3, picture(2));  // no stamp: cannot show it is current
    cache.store(QStringLiteral("/shots/c.png#96"), 4, picture(3), read);
    EXPECT_EQ(cache.count(), 2) << "the picture without a stamp goes with the newer revision";
    // The same file: the picture kept for revision 3 serves revision 4, and 5 after it.
    ASSERT_TRUE(cache.find(QStringLiteral("/shots/a.png#96"), 4, current).has_value());
    EXPECT_EQ(cache.find(QStringLiteral("/shots/a.png#96"), 5, current)->pixelColor(0, 0), QColor(1, 0, 0));
    // Asked without a way to look at the file, or once the file changed: dropped.
    EXPECT_FALSE(cache.find(QStringLiteral("/shots/c.png#96"), 5).has_value());
    now.changed += 1;
    EXPECT_FALSE(cache.find(QStringLiteral("/shots/a.png#96"), 6, current).has_value());
    EXPECT_EQ(cache.count(), 0);
}


}  // namespace
}  // namespace fremo::app
