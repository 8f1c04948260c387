#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <random>

#include "FremoApp/model/png_thumbnail.hpp"

namespace fremo::app {
namespace {

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

// Noise, gradients and flat areas, so the encoder uses every row filter.
QImage mixed(int width, int height, QImage::Format format, unsigned seed) {
    QImage image(width, height, format);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int kind = (y / 7) % 3;
            const int alpha = format == QImage::Format_ARGB32 ? static_cast<int>(random() % 256) : 255;
            if (kind == 0) image.setPixel(x, y, qRgba(int(random() % 256), int(random() % 256), int(random() % 256), alpha));
            else if (kind == 1) image.setPixel(x, y, qRgba(x % 256, y % 256, (x + y) % 256, alpha));
            else image.setPixel(x, y, qRgba(40, 90, 200, alpha));
        }
    return image;
}

TEST(PngThumbnail, PicturesWithinTheSizeComeBackPixelForPixel) {
    for (auto format : {QImage::Format_RGB32, QImage::Format_ARGB32}) {
        const QImage original = mixed(97, 61, format, 3);
        const auto thumbnail = pngThumbnail(png(original), 200);
        ASSERT_TRUE(thumbnail.has_value());
        const QImage expected = original.convertToFormat(thumbnail->format());
        int differing = 0, worst = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x) {
                const QRgb a = thumbnail->pixel(x, y), b = expected.pixel(x, y);
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                if (d) ++differing;
                worst = std::max(worst, d);
            }
        EXPECT_EQ(thumbnail->size(), expected.size());
        // Opaque pictures exactly; premultiplied ones may round a channel the other way.
        if (format == QImage::Format_RGB32) {
            EXPECT_EQ(differing, 0);
        }
        EXPECT_LE(worst, format == QImage::Format_RGB32 ? 0 : 1);
    }
}

TEST(PngThumbnail, ScaledPicturesAverageTheirAreas) {
    // 2 x 2 blocks of one colour each halve to exactly the block colours.
    const QImage half = mixed(50, 30, QImage::Format_RGB32, 5);
    const QImage doubled = half.scaled(100, 60);  // nearest: every pixel becomes a 2 x 2 block
    const auto thumbnail = pngThumbnail(png(doubled), 50);
    ASSERT_TRUE(thumbnail.has_value());
    EXPECT_EQ(thumbnail->size(), QSize(50, 30));
    EXPECT_EQ(thumbnail->convertToFormat(QImage::Format_RGB32), half);

    // Tall pictures keep their proportion; transparent areas weigh nothing in the colour.
    QImage tall(40, 400, QImage::Format_ARGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 40; ++x) tall.setPixel(x, y, x % 2 ? qRgba(0, 0, 0, 0) : qRgba(200, 100, 50, 255));
    const auto narrow = pngThumbnail(png(tall), 100);
    ASSERT_TRUE(narrow.has_value());
    EXPECT_EQ(narrow->size(), QSize(10, 100));
    const QColor pixel = narrow->pixelColor(3, 50);
    EXPECT_EQ(pixel.alpha(), 128);
    EXPECT_NEAR(pixel.red(), 200, 1);
    EXPECT_NEAR(pixel.green(), 100, 1);
}

TEST(PngThumbnail, OtherKindsAndDamagedDataAreDeclined) {
    const QByteArray good = png(mixed(64, 64, QImage::Format_RGB32, 9));
    QByteArray flipped = good;
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x55);
    QImage palette(16, 16, QImage::Format_Indexed8);
    palette.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    palette.fill(1);
    QImage gray(16, 16, QImage::Format_Grayscale8);
    gray.fill(7);
    struct Case { const char* what; QByteArray bytes; };
    const Case cases[] = {
        {"empty", {}},
        {"cut short", good.left(good.size() / 2)},
        {"a flipped byte", flipped},
        {"a palette", png(palette)},
        {"grey", png(gray)},
        {"not a PNG", QByteArray(200, 'x')},
    };
    for (const auto& c : cases) EXPECT_FALSE(pngThumbnail(c.bytes, 32).has_value()) << c.what;
    EXPECT_FALSE(pngThumbnail(good, 0).has_value());
}

}  // namespace
}  // namespace fremo::app
