#include "adapters/live_image_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <fstream>

#include "platform/system/files.hpp"
#include "platform/system/picture_codecs.hpp"
#include "tests/platform/system/temp_home.hpp"

namespace fremo {
namespace {

namespace fs = std::filesystem;

struct Rgba {
    std::uint8_t r, g, b, a;
};

CapturedImage solid(int w, int h, Rgba c, double scale = 1.0) {
    Bitmap b;
    b.width = w;
    b.height = h;
    for (int i = 0; i < w * h; ++i) b.rgba.insert(b.rgba.end(), {c.r, c.g, c.b, c.a});
    return CapturedImage{std::make_shared<const Bitmap>(std::move(b)), scale};
}

CapturedImage numbered(int w, int h, double scale = 1.0) {  // each pixel tells its position
    Bitmap b;
    b.width = w;
    b.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.rgba.insert(b.rgba.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255});
    return CapturedImage{std::make_shared<const Bitmap>(std::move(b)), scale};
}

Rgba pixel(const CapturedImage& image, int x, int y) {
    const auto& b = *image.bitmap;
    const std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

bool operator==(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
std::ostream& operator<<(std::ostream& o, Rgba c) {
    return o << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}

TEST(Pictures, UnpremultiplyFollowsTheIntegerRule) {
    struct Case {
        Rgba in, out;
    } cases[] = {
        {{64, 0, 128, 128}, {128, 0, 255, 128}},  // (64 * 255 + 64) / 128 = 128
        {{1, 1, 1, 1}, {255, 255, 255, 1}},
        {{200, 3, 0, 100}, {255, 8, 0, 100}},  // capped at 255
        {{9, 8, 7, 0}, {9, 8, 7, 0}},          // alpha 0 and 255 untouched
        {{9, 8, 7, 255}, {9, 8, 7, 255}},
    };
    for (const auto& c : cases) {
        Rgba out{};
        pictures::unpremultiply(&c.in.r, &out.r, 1);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

class WriterTest : public ::testing::Test {
protected:
    testing::TempHome home;
    LiveImageWriter writer;
};

TEST_F(WriterTest, WritesEachFormatIntoNewFoldersAndReadsItBack) {
    auto image = numbered(30, 20, 2.0);
    for (auto format : {OutputFormat::png, OutputFormat::jpeg, OutputFormat::webp}) {
        std::string path = home.root + "/a/b/shot." + std::to_string(static_cast<int>(format));
        writer.write(image, path, format);
        auto bytes = plat::readFileBounded(path, 1 << 20);
        ASSERT_TRUE(bytes);
        auto kind = plat::pictureKind(*bytes);
        EXPECT_EQ(kind, format == OutputFormat::png    ? plat::PictureKind::png
                        : format == OutputFormat::jpeg ? plat::PictureKind::jpeg
                                                       : plat::PictureKind::webp);
        auto back = writer.load(path);
        EXPECT_EQ(back.scale, 1.0);  // the scale is not written
        ASSERT_EQ(back.pixelWidth(), 30);
        ASSERT_EQ(back.pixelHeight(), 20);
        if (format != OutputFormat::jpeg) {
            EXPECT_EQ(back.bitmap->rgba, image.bitmap->rgba);
        } else {
            for (std::size_t i = 0; i < image.bitmap->rgba.size(); ++i)
                EXPECT_NEAR(back.bitmap->rgba[i], image.bitmap->rgba[i], 4) << i;
        }
    }
}

TEST_F(WriterTest, TranslucentPixelsSurviveAsStraightAlpha) {
    Bitmap b;
    b.width = 2;
    b.height = 1;
    b.rgba = {64, 32, 0, 128, 0, 0, 0, 0};
    CapturedImage image{std::make_shared<const Bitmap>(b), 1.0};
    for (auto format : {OutputFormat::png, OutputFormat::webp}) {
        std::string path = home.root + "/t" + std::to_string(static_cast<int>(format));
        writer.write(image, path, format);
        auto decoded = plat::decodePicture(*plat::readFileBounded(path, 1 << 20));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(std::vector<std::uint8_t>(decoded->rgba.begin(), decoded->rgba.begin() + 4),
                  (std::vector<std::uint8_t>{128, 64, 0, 128}));
        EXPECT_EQ(decoded->rgba[7], 0);
        EXPECT_EQ(writer.load(path).bitmap->rgba[0], 64);  // premultiplied again
    }
}

TEST_F(WriterTest, WriteReplacesAnExistingFileAndALinkWithoutFollowingIt) {
    std::string target = home.root + "/elsewhere.txt";
    std::ofstream(target) << "keep";
    std::string path = home.root + "/shot.png";
    fs::create_symlink(target, path);
    writer.write(numbered(4, 4), path, OutputFormat::png);
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(plat::readFileBounded(target, 100), "keep");
    writer.write(numbered(5, 5), path, OutputFormat::png);
    EXPECT_EQ(writer.load(path).pixelWidth(), 5);
}

TEST_F(WriterTest, FailuresNameThePath) {
    fs::create_directories(home.root + "/folder.png");
    for (auto format : {OutputFormat::png, OutputFormat::jpeg, OutputFormat::webp}) {
        try {
            writer.write(numbered(4, 4), home.root + "/folder.png", format);
            FAIL();
        } catch (const ImageWriterError& e) {
            EXPECT_EQ(std::string(e.what()), "could not write " + home.root + "/folder.png");
        }
    }
    std::ofstream(home.root + "/file") << "x";
    EXPECT_THROW(writer.write(numbered(4, 4), home.root + "/file/sub/shot.png", OutputFormat::png),
                 std::system_error);  // the folder cannot be made: the file system's error
    EXPECT_THROW(writer.write(CapturedImage{}, home.root + "/empty.png", OutputFormat::png), ImageWriterError);

    std::string text = home.root + "/notes.png";
    std::ofstream(text) << "not a picture";
    for (const std::string& path : {text, home.root + "/missing.png", home.root + "/folder.png"}) {
        try {
            writer.load(path);
            FAIL();
        } catch (const ImageWriterError& e) {
            EXPECT_EQ(std::string(e.what()), "could not read " + path + " as an image");
        }
    }
}

TEST(ImageWriterCrop, ConvertsPointsToPixelsAndClips) {
    LiveImageWriter writer;
    auto image = numbered(40, 30, 2.0);
    struct Case {
        Frame frame;
        int x, y, w, h;
    } cases[] = {
        {{{1, 2}, {5, 4}}, 2, 4, 10, 8},
        {{{0.25, 0.25}, {1, 1}}, 0, 0, 3, 3},          // made integral outwards
        {{{15, 10}, {100, 100}}, 30, 20, 10, 10},       // clipped
        {{{-5, -5}, {7, 6}}, 0, 0, 4, 2},
        {{{6, 5}, {-2, -3}}, 8, 4, 4, 6},               // negative sizes standardised
    };
    for (const auto& c : cases) {
        auto out = writer.crop(image, c.frame);
        EXPECT_EQ(out.scale, 2.0);
        ASSERT_EQ(out.pixelWidth(), c.w) << c.frame.origin.x;
        ASSERT_EQ(out.pixelHeight(), c.h);
        EXPECT_EQ(pixel(out, 0, 0), (Rgba{static_cast<std::uint8_t>(c.x), static_cast<std::uint8_t>(c.y), 7, 255}));
    }
    for (Frame empty : {Frame{{50, 50}, {5, 5}}, Frame{{1, 1}, {0, 5}}, Frame{{NAN, 0}, {1, 1}}}) {
        auto out = writer.crop(image, empty);
        EXPECT_EQ(out.bitmap, image.bitmap);  // the picture unchanged
    }
}

TEST(ImageWriterMask, WindowAlphaShapesTheScreenPixels) {
    LiveImageWriter writer;
    Bitmap w;
    w.width = 2;
    w.height = 2;
    w.rgba = {0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 128, 10, 10, 10, 255};
    CapturedImage window{std::make_shared<const Bitmap>(w), 2.0};
    auto screen = solid(2, 2, {200, 100, 50, 255}, 2.0);
    auto out = writer.mask(window, screen);
    EXPECT_EQ(out.scale, 2.0);
    EXPECT_EQ(pixel(out, 0, 0), (Rgba{200, 100, 50, 255}));
    EXPECT_EQ(pixel(out, 1, 0), (Rgba{0, 0, 0, 0}));  // a rounded corner
    EXPECT_EQ(pixel(out, 0, 1), (Rgba{100, 50, 25, 128}));
    // A larger screen picture is scaled to the window's pixels.
    auto big = writer.mask(solid(3, 3, {255, 255, 255, 255}), solid(9, 9, {40, 40, 40, 255}));
    EXPECT_EQ(big.pixelWidth(), 3);
    EXPECT_EQ(pixel(big, 1, 1), (Rgba{40, 40, 40, 255}));
    // Without pixels the window picture comes back.
    auto fallback = writer.mask(window, CapturedImage{});
    EXPECT_EQ(fallback.bitmap, window.bitmap);
}

TEST(ImageWriterCompose, PlacesThePicture) {
    LiveImageWriter writer;
    struct Case {
        int bw, bh, pw, ph;
        Placement placement;
        int x, top;
    } cases[] = {
        {200, 100, 101, 10, Placement{Placement::Center{}}, 49, 45},
        {10, 10, 14, 4, Placement{Placement::Center{}}, -2, 3},
        {30, 30, 4, 4, Placement{Placement::At{{10.5, -2.5}}}, 11, -3},
        {30, 30, 4, 4, Placement{Placement::At{{-0.5, 3.49}}}, -1, 3},
    };
    for (const auto& c : cases) {
        auto out = writer.compose(solid(c.pw, c.ph, {255, 0, 0, 255}, 2.0), solid(c.bw, c.bh, {0, 0, 255, 255}),
                                  c.placement, false);
        EXPECT_EQ(out.scale, 2.0);
        ASSERT_EQ(out.pixelWidth(), c.bw);
        ASSERT_EQ(out.pixelHeight(), c.bh);
        for (int y = 0; y < c.bh; ++y)
            for (int x = 0; x < c.bw; ++x) {
                bool inside = x >= c.x && x < c.x + c.pw && y >= c.top && y < c.top + c.ph;
                ASSERT_EQ(pixel(out, x, y), inside ? (Rgba{255, 0, 0, 255}) : (Rgba{0, 0, 255, 255}))
                    << x << "," << y << " case " << c.x;
            }
    }
    // Translucent pictures are drawn over the background.
    auto half = writer.compose(solid(1, 1, {100, 0, 0, 128}), solid(1, 1, {0, 0, 200, 255}),
                               Placement{Placement::Center{}}, false);
    EXPECT_EQ(pixel(half, 0, 0), (Rgba{100, 0, 100, 255}));
}

// The darkness the shadow adds to a white background at (x, y).
int darkness(const CapturedImage& out, int x, int y) { return 255 - pixel(out, x, y).r; }

TEST(ImageWriterCompose, ShadowFallsTwelvePointsBelowAndBlursWithTheScale) {
    LiveImageWriter writer;
    for (double scale : {1.0, 2.0}) {
        const int size = 60 * static_cast<int>(scale);
        const int canvas = 400;
        auto out = writer.compose(solid(size, size, {255, 255, 255, 255}, scale),
                                  solid(canvas, canvas, {255, 255, 255, 255}), Placement{Placement::Center{}}, true);
        const int x0 = (canvas - size) / 2, centre = x0 + size / 2;
        const int offset = static_cast<int>(12 * scale);
        // The picture itself is untouched by its shadow.
        EXPECT_EQ(darkness(out, centre, centre), 0);
        // Symmetric about the picture's centre moved down by the offset (points outside the picture).
        for (int t : {offset + size / 2 + 2, offset + size, 2 * offset + size}) {
            EXPECT_NEAR(darkness(out, centre, centre + offset + t), darkness(out, centre, centre + offset - t), 1)
                << scale << " " << t;
            EXPECT_NEAR(darkness(out, centre - t, centre + offset), darkness(out, centre + t, centre + offset), 1);
        }
        // Darker below than above; black at 35 % at most.
        EXPECT_GT(darkness(out, centre, x0 + size + 2), darkness(out, centre, x0 - 3));
        int peak = 0;
        for (int y = 0; y < canvas; ++y) peak = std::max(peak, darkness(out, centre, y));
        EXPECT_LE(peak, 90);
        EXPECT_GT(peak, 20);
        // The blur is 40 points: at 100 points from the picture the shadow has faded out at scale 1 but not
        // at the same pixel distance at scale 2.
        int far = darkness(out, centre, x0 + size + 60);
        if (scale == 1.0) EXPECT_LE(far, 2);
        else EXPECT_GE(far, 5);
    }
}

TEST(ImageWriterCompose, ShadowOfATinyPictureMatchesAGaussian) {
    // A 1 x 1 picture: its shadow is the Gaussian itself (sigma = blur / 2 = 2 pixels at scale 0.1).
    Bitmap dot;
    dot.width = 1;
    dot.height = 1;
    dot.rgba = {0, 0, 0, 255};
    pictures::Shadow shadow(dot, 4, 1.0);
    EXPECT_EQ(shadow.factor(), 1);
    EXPECT_EQ(shadow.margin(), 6);
    const int c = shadow.margin();
    double centre = shadow.at(c, c);
    EXPECT_NEAR(centre, 255 / (2 * std::numbers::pi * 4), 1.5);
    EXPECT_NEAR(shadow.at(c + 2, c) / centre, std::exp(-0.5), 0.05);
    EXPECT_EQ(shadow.at(c + 2, c), shadow.at(c - 2, c));
    EXPECT_EQ(shadow.at(c, c + 2), shadow.at(c + 2, c));
}

TEST(ImageWriterCompose, FallsBackToThePictureWithoutPixels) {
    LiveImageWriter writer;
    auto picture = solid(2, 2, {1, 2, 3, 255});
    EXPECT_EQ(writer.compose(picture, CapturedImage{}, Placement{}, true).bitmap, picture.bitmap);
}

}  // namespace
}  // namespace fremo
