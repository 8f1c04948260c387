#include "FremoApp/model/png_thumbnail.hpp"

#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace fremo::app {

namespace {

// Larger pictures go through the general reader, which has its own allocation limit.
constexpr std::uint64_t maxFastPixels = 40'000'000;

std::uint32_t bigEndian(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes one row's filter in place; false for an unknown filter type.
bool unfilter(int type, unsigned char* row, const unsigned char* previous, std::size_t length, int bpp) {
    switch (type) {
    case 0: return true;
    case 1:
        for (std::size_t i = static_cast<std::size_t>(bpp); i < length; ++i) row[i] = std::uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2:
        for (std::size_t i = 0; i < length; ++i) row[i] = std::uint8_t(row[i] + previous[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < length; ++i) {
            const int left = i >= static_cast<std::size_t>(bpp) ? row[i - bpp] : 0;
            row[i] = std::uint8_t(row[i] + ((left + previous[i]) >> 1));
        }
        return true;
    case 4:
        for (std::size_t i = 0; i < length; ++i) {
            const bool hasLeft = i >= static_cast<std::size_t>(bpp);
            const int left = hasLeft ? row[i - bpp] : 0;
            const int upLeft = hasLeft ? previous[i - bpp] : 0;
            row[i] = std::uint8_t(row[i] + paeth(left, previous[i], upLeft));
        }
        return true;
    default: return false;
    }
}

struct Decompressor {
    libdeflate_decompressor* handle = libdeflate_alloc_decompressor();
    ~Decompressor() {
        if (handle) libdeflate_free_decompressor(handle);
    }
};

}  // namespace

std::optional<QImage> pngThumbnail(const QByteArray& bytes, int largest) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    if (largest < 1 || size < 8 + 25 || std::memcmp(data, signature, 8) != 0) return std::nullopt;

    std::uint32_t width = 0, height = 0;
    int channels = 0;
    std::string compressed;
    bool ended = false;
    for (std::size_t at = 8; at + 12 <= size && !ended;) {
        const std::uint32_t length = bigEndian(data + at);
        if (length > size - at - 12) return std::nullopt;
        const std::string_view type(reinterpret_cast<const char*>(data + at + 4), 4);
        const unsigned char* body = data + at + 8;
        const std::uint32_t crc = bigEndian(body + length);
        if (libdeflate_crc32(0, data + at + 4, length + 4) != crc) return std::nullopt;
        if (at == 8) {
            // IHDR first: 8-bit truecolour with or without alpha, standard compression and filters, no interlace.
            if (type != "IHDR" || length != 13) return std::nullopt;
            width = bigEndian(body);
            height = bigEndian(body + 4);
            if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return std::nullopt;
            channels = body[9] == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            compressed.append(reinterpret_cast<const char*>(body), length);
        } else if (type == "IEND") {
            ended = true;
        } else if (type == "tRNS" || type == "eXIf" || type == "PLTE") {
            return std::nullopt;  // a transparent colour or an orientation: the general reader applies them
        } else if (!(type[0] & 0x20)) {
            return std::nullopt;  // an unknown critical chunk
        }
        at += 12 + length;
    }
    if (!ended || width == 0 || height == 0 || compressed.empty()) return std::nullopt;
    if (std::uint64_t(width) * height > maxFastPixels) return std::nullopt;

    const std::size_t stride = std::size_t(width) * static_cast<std::size_t>(channels);
    // Left uninitialised: the decompressor fills every byte or fails.
    const std::size_t rawSize = (stride + 1) * height;
    std::unique_ptr<unsigned char[]> raw(new (std::nothrow) unsigned char[rawSize]);
    if (!raw) return std::nullopt;
    static thread_local Decompressor decompressor;
    if (!decompressor.handle) return std::nullopt;
    std::size_t produced = 0;
    if (libdeflate_zlib_decompress(decompressor.handle, compressed.data(), compressed.size(), raw.get(), rawSize,
                                   &produced) != LIBDEFLATE_SUCCESS ||
        produced != rawSize)
        return std::nullopt;

    // The thumbnail's size: the largest side at most `largest`, the other in proportion, never enlarged.
    int outWidth = static_cast<int>(width), outHeight = static_cast<int>(height);
    if (width > std::uint32_t(largest) || height > std::uint32_t(largest)) {
        if (width >= height) {
            outWidth = largest;
            outHeight = std::max(1, static_cast<int>((std::uint64_t(height) * largest + width / 2) / width));
        } else {
            outHeight = largest;
            outWidth = std::max(1, static_cast<int>((std::uint64_t(width) * largest + height / 2) / height));
        }
    }
    // Each source column and row falls into one thumbnail column and row; a thumbnail pixel is the average of
    // the premultiplied source pixels that fall into it.
    std::vector<int> column(width);
    std::vector<std::uint64_t> perColumn(static_cast<std::size_t>(outWidth), 0);
    for (std::uint32_t x = 0; x < width; ++x) {
        column[x] = static_cast<int>(std::uint64_t(x) * outWidth / width);
        ++perColumn[static_cast<std::size_t>(column[x])];
    }
    QImage image(outWidth, outHeight, channels == 4 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(outWidth) * 4, 0);
    std::vector<unsigned char> zero(stride, 0);
    const unsigned char* previous = zero.data();
    int outRow = 0;
    std::uint64_t rowsInOutRow = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        unsigned char* row = raw.get() + std::size_t(y) * (stride + 1);
        if (!unfilter(row[0], row + 1, previous, stride, channels)) return std::nullopt;
        previous = row + 1;
        const unsigned char* pixel = row + 1;
        if (channels == 4) {
            for (std::uint32_t x = 0; x < width; ++x, pixel += 4) {
                std::uint64_t* sum = &sums[std::size_t(column[x]) * 4];
                const std::uint32_t alpha = pixel[3];
                sum[0] += pixel[0] * alpha;
                sum[1] += pixel[1] * alpha;
                sum[2] += pixel[2] * alpha;
                sum[3] += alpha;
            }
        } else {
            for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
                std::uint64_t* sum = &sums[std::size_t(column[x]) * 4];
                sum[0] += pixel[0];
                sum[1] += pixel[1];
                sum[2] += pixel[2];
            }
        }
        ++rowsInOutRow;
        const int nextOutRow = y + 1 < height ? static_cast<int>(std::uint64_t(y + 1) * outHeight / height) : outHeight;
        if (nextOutRow == outRow) continue;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(outRow));
        for (int x = 0; x < outWidth; ++x) {
            std::uint64_t* sum = &sums[std::size_t(x) * 4];
            const std::uint64_t count = perColumn[std::size_t(x)] * rowsInOutRow;
            if (channels == 4) {
                // Premultiplied channels: the sums of colour times alpha, scaled back by 255.
                const std::uint64_t scale = count * 255;
                line[x] = qRgba(int((sum[0] + scale / 2) / scale), int((sum[1] + scale / 2) / scale),
                                int((sum[2] + scale / 2) / scale), int((sum[3] + count / 2) / count));
            } else {
                line[x] = qRgb(int((sum[0] + count / 2) / count), int((sum[1] + count / 2) / count),
                               int((sum[2] + count / 2) / count));
            }
            sum[0] = sum[1] = sum[2] = sum[3] = 0;
        }
        outRow = nextOutRow;
        rowsInOutRow = 0;
    }
    return image;
}

}  // namespace fremo::app
