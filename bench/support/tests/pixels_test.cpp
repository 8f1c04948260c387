// What the outside benchmarks take for a window's content and for a change of it: a flat fill or a bare frame is no
// content however large, 24 distinct colours are; a caret's blink is no change, a line of text drawn again is.
#include <gtest/gtest.h>

#include <cstdint>

#include "bench/support/outside.hpp"

namespace {

using fremo::bench::Box;
using fremo::bench::Pixels;

Pixels filled(int width, int height, std::uint32_t colour) {
    Pixels pixels;
    pixels.box = Box{0, 0, width, height};
    pixels.data.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
    return pixels;
}

TEST(Pixels, ColoursAreCountedUpToTheLimitAndAlphaIsNoColour) {
    Pixels window = filled(200, 100, 0xFFF0F0F0);
    EXPECT_EQ(window.colours(24), 1);
    window.data[5] = 0x00F0F0F0;  // the same colour with another alpha
    EXPECT_EQ(window.colours(24), 1);
    for (std::uint32_t shade = 0; shade < 40; ++shade) window.data[100 + shade] = 0xFF000000 | (shade * 0x010203);
    EXPECT_EQ(window.colours(24), 24);
    EXPECT_EQ(window.colours(1000), 41);
}

TEST(Pixels, DifferencesCountChangedPixelsAndAnotherSizeIsAChangeOfEveryPixel) {
    const Pixels before = filled(300, 40, 0xFFFFFFFF);
    Pixels caret = before;
    for (int y = 0; y < 16; ++y) caret.data[static_cast<std::size_t>(y * 300 + 10)] = 0xFF000000;
    EXPECT_EQ(caret.differences(before), 16);
    Pixels line = before;
    for (std::size_t i = 0; i < 300 * 14; i += 3) line.data[i] = 0xFF202020;
    EXPECT_GT(line.differences(before), 400);
    EXPECT_EQ(filled(300, 41, 0xFFFFFFFF).differences(before), 300 * 41);
}

}  // namespace
