#include "platform/system/picture_codecs.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fremo::plat {
namespace {

std::vector<std::uint8_t> pattern(int w, int h, bool opaque) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 13 + y);
            p[1] = static_cast<std::uint8_t>(y * 7);
            p[2] = static_cast<std::uint8_t>((x ^ y) * 3);
            p[3] = opaque ? 255 : static_cast<std::uint8_t>((x + y) * 17);
        }
    return px;
}

TEST(PictureCodecs, PngRoundTripsBitExactWithAndWithoutAlpha) {
    for (bool opaque : {true, false}) {
        auto px = pattern(37, 23, opaque);
        std::string file;
        ASSERT_TRUE(encodePNG(px.data(), 37, 23, 37 * 4, file));
        EXPECT_EQ(pictureKind(file), PictureKind::png);
        EXPECT_EQ(file[25], opaque ? 2 : 6);  // colour type: RGB for opaque pictures
        // No chunks but IHDR, IDAT and IEND.
        for (const char* chunk : {"gAMA", "sRGB", "iCCP", "tEXt", "pHYs", "tIME"})
            EXPECT_EQ(file.find(chunk), std::string::npos) << chunk;
        auto back = decodePicture(file);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->width, 37);
        EXPECT_EQ(back->height, 23);
        EXPECT_EQ(back->rgba, px);
    }
}

TEST(PictureCodecs, WebPLosslessRoundTripsBitExact) {
    auto px = pattern(19, 11, true);
    std::string file;
    ASSERT_TRUE(encodeWebPLossless(px.data(), 19, 11, 19 * 4, file));
    EXPECT_EQ(pictureKind(file), PictureKind::webp);
    auto back = decodePicture(file);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->rgba, px);
    // Partly transparent pixels keep their colour too (alpha 0 pixels may lose theirs).
    auto alpha = pattern(19, 11, false);
    for (std::size_t i = 3; i < alpha.size(); i += 4)
        if (alpha[i] == 0) alpha[i] = 1;
    ASSERT_TRUE(encodeWebPLossless(alpha.data(), 19, 11, 19 * 4, file));
    EXPECT_EQ(decodePicture(file)->rgba, alpha);
}

TEST(PictureCodecs, JpegAtFullQualityStaysClose) {
    auto px = pattern(40, 24, true);
    std::string file;
    ASSERT_TRUE(encodeJPEG(px.data(), 40, 24, 40 * 4, 100, file));
    EXPECT_EQ(pictureKind(file), PictureKind::jpeg);
    auto back = decodePicture(file);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->rgba.size(), px.size());
    int worst = 0;
    for (std::size_t i = 0; i < px.size(); ++i) worst = std::max(worst, std::abs(back->rgba[i] - px[i]));
    EXPECT_LE(worst, 6);
    // 4:4:4: every component's sampling factors are 1 (SOF0 marker, then 3 components of 3 bytes).
    auto sof = file.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(static_cast<unsigned char>(file[sof + 11 + c * 3]), 0x11);
}

TEST(PictureCodecs, DecodingRefusesOtherDataAndHugePictures) {
    EXPECT_FALSE(decodePicture("plain text"));
    EXPECT_FALSE(decodePicture(""));
    auto px = pattern(8, 8, true);
    for (int kind = 0; kind < 3; ++kind) {
        std::string file;
        if (kind == 0) encodePNG(px.data(), 8, 8, 32, file);
        if (kind == 1) encodeJPEG(px.data(), 8, 8, 32, 100, file);
        if (kind == 2) encodeWebPLossless(px.data(), 8, 8, 32, file);
        EXPECT_TRUE(decodePicture(file, 64)) << kind;
        EXPECT_FALSE(decodePicture(file, 63)) << kind;
        EXPECT_FALSE(decodePicture(file.substr(0, file.size() / 2))) << kind;
    }
}

}  // namespace
}  // namespace fremo::plat

namespace fremo::plat {
namespace {

TEST(PictureCodecs, LargeJpegsAreEncodedInStripsThatDecodeAsOnePicture) {
    const int w = 1203, h = 1001;  // neither a multiple of 8
    auto px = pattern(w, h, true);
    std::string file;
    ASSERT_TRUE(encodeJPEG(px.data(), w, h, static_cast<std::size_t>(w) * 4, 100, file));
    EXPECT_NE(file.find(std::string("\xFF\xDD\x00\x04", 4)), std::string::npos);  // restart interval
    auto back = decodePicture(file);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width, w);
    ASSERT_EQ(back->height, h);
    int worst = 0;
    for (std::size_t i = 0; i < px.size(); ++i) worst = std::max(worst, std::abs(back->rgba[i] - px[i]));
    EXPECT_LE(worst, 6);
}

}  // namespace
}  // namespace fremo::plat
