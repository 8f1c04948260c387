// Picture codecs: PNG (libpng), JPEG (libjpeg-turbo) and lossless WebP (libwebp), encoding from and decoding to
// RGBA8 rows. Decoding is bounded: at most maxDecodedPixels pixels are ever allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fremo::plat {

// Straight (not premultiplied) RGBA8, rows of width * 4 bytes.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

constexpr std::uint64_t maxDecodedPixels = 100'000'000;

// PNG without ancillary chunks. `rgba` is straight RGBA8 with `stride` bytes per row; when every alpha is 255 the
// file is written as RGB (the same pixels, a quarter less data). False when encoding fails.
bool encodePNG(const std::uint8_t* rgba, int width, int height, std::size_t stride, std::string& out);

// Baseline JPEG at `quality` (1-100) without chroma subsampling (4:4:4). The fourth byte of each pixel is ignored.
bool encodeJPEG(const std::uint8_t* rgbx, int width, int height, std::size_t stride, int quality, std::string& out);

// Lossless WebP of straight RGBA8 (libwebp's lossless encoder at the effort below); the encoder's buffer is always
// released. RGB under fully transparent pixels may change, as with WebPEncodeLosslessRGBA.
constexpr int webpLosslessMethod = 2;
constexpr int webpLosslessQuality = 50;
bool encodeWebPLossless(const std::uint8_t* rgba, int width, int height, std::size_t stride, std::string& out);

enum class PictureKind { png, jpeg, webp, unknown };
PictureKind pictureKind(const std::string& bytes);

// Decodes a PNG, JPEG or WebP file's bytes (chosen by signature) to straight RGBA8. None for other formats, damaged
// data or more than maxPixels pixels. ICC profiles and EXIF orientation are ignored.
std::optional<DecodedPicture> decodePicture(const std::string& bytes, std::uint64_t maxPixels = maxDecodedPixels);

}  // namespace fremo::plat
