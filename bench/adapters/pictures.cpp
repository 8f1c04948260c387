// Picture work on a 2880 x 1800 capture (a 1440 x 900 point window at scale 2): composing on a background with
// the shadow, and encoding as PNG (against libpng's default settings), JPEG and lossless WebP.
#include <benchmark/benchmark.h>
#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "adapters/live_image_writer.hpp"
#include "platform/system/picture_codecs.hpp"

namespace {

using fremo::Bitmap;
using fremo::CapturedImage;

constexpr int width = 2880, height = 1800;

void fill(Bitmap& b, int x0, int y0, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t bl) {
    for (int y = std::max(0, y0); y < std::min(b.height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(b.width, x0 + w); ++x) {
            std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
            p[0] = r;
            p[1] = g;
            p[2] = bl;
            p[3] = 255;
        }
}

// A font: 60 glyphs of anti-aliased strokes (coverage 0-255), drawn once and repeated as text is.
struct Glyph {
    int width = 0, height = 0, baseline = 0;
    std::vector<std::uint8_t> coverage;
};

const std::vector<Glyph>& font() {
    static std::vector<Glyph> glyphs = [] {
        std::mt19937 rng(3);
        std::vector<Glyph> out;
        for (int i = 0; i < 60; ++i) {
            Glyph g;
            g.width = 10 + static_cast<int>(rng() % 8);
            g.height = 24 + static_cast<int>(rng() % 6);
            g.baseline = 20;
            g.coverage.assign(static_cast<std::size_t>(g.width) * g.height, 0);
            int strokes = 2 + static_cast<int>(rng() % 3);
            for (int s = 0; s < strokes; ++s) {
                double x0 = rng() % g.width, y0 = 4 + rng() % 16, x1 = rng() % g.width, y1 = 4 + rng() % 16;
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x < g.width; ++x) {
                        double dx = x1 - x0, dy = y1 - y0;
                        double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy + 1e-9), 0.0, 1.0);
                        double d = std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
                        double cover = std::clamp(1.6 - d, 0.0, 1.0);
                        auto& c = g.coverage[static_cast<std::size_t>(y) * g.width + x];
                        c = static_cast<std::uint8_t>(std::max<double>(c, cover * 255));
                    }
            }
            out.push_back(std::move(g));
        }
        return out;
    }();
    return glyphs;
}

// Lines of text in dark grey on the given paper colour.
void text(Bitmap& b, std::mt19937& rng, int x0, int y0, int w, int lines, int lineHeight, std::uint8_t paper) {
    const auto& glyphs = font();
    for (int line = 0; line < lines; ++line) {
        int y = y0 + line * lineHeight;
        int x = x0;
        int end = x0 + static_cast<int>(w * (0.5 + (rng() % 50) / 100.0));
        while (x < end) {
            int word = 2 + static_cast<int>(rng() % 8);
            for (int c = 0; c < word && x < end; ++c) {
                const Glyph& g = glyphs[rng() % glyphs.size()];
                for (int gy = 0; gy < g.height; ++gy)
                    for (int gx = 0; gx < g.width; ++gx) {
                        int xx = x + gx, yy = y + gy;
                        if (xx >= b.width || yy >= b.height) continue;
                        int cover = g.coverage[static_cast<std::size_t>(gy) * g.width + gx];
                        if (!cover) continue;
                        std::uint8_t v = static_cast<std::uint8_t>(paper - (paper - 30) * cover / 255);
                        std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(yy) * b.width + xx) * 4];
                        p[0] = p[1] = p[2] = v;
                    }
                x += g.width + 1;
            }
            x += 12;
        }
    }
}

// A window as captured: title bar, sidebar with a list, toolbar buttons, paragraphs, a photo.
CapturedImage windowPicture() {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.rgba.assign(static_cast<std::size_t>(width) * height * 4, 255);
    std::mt19937 rng(7);
    for (int y = 0; y < 104; ++y) fill(b, 0, y, width, 1, static_cast<std::uint8_t>(236 - y / 8), 236 - y / 8, 238 - y / 8);
    fill(b, 0, 104, width, 2, 200, 200, 200);
    for (int i = 0; i < 6; ++i) fill(b, 900 + i * 120, 30, 88, 48, 225, 225, 228);
    fill(b, 0, 106, 560, height - 106, 242, 242, 245);
    fill(b, 560, 106, 2, height - 106, 215, 215, 215);
    fill(b, 16, 300, 528, 56, 10, 110, 230);
    text(b, rng, 40, 140, 480, 30, 52, 242);
    text(b, rng, 640, 160, 2100, 22, 48, 255);
    for (int i = 0; i < 3; ++i) fill(b, 640 + i * 260, 1280, 220, 64, 10, 110, 230);
    // A photo: gradients, texture and fine grain.
    for (int y = 1400; y < 1760; ++y)
        for (int x = 1800; x < 2700; ++x) {
            std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            int n = static_cast<int>(rng() % 6);
            int t = static_cast<int>(20 * std::sin(x * 0.05) * std::cos(y * 0.07));
            p[0] = static_cast<std::uint8_t>(std::clamp((x - 1800) * 200 / 900 + t + n, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp((y - 1400) * 180 / 360 + t / 2 + n, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(150 - t + n, 0, 255));
        }
    return CapturedImage{std::make_shared<const Bitmap>(std::move(b)), 2.0};
}

CapturedImage background() {
    Bitmap b;
    b.width = 3456;
    b.height = 2234;
    b.rgba.resize(static_cast<std::size_t>(b.width) * b.height * 4);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
            p[0] = static_cast<std::uint8_t>(40 + x * 120 / b.width);
            p[1] = static_cast<std::uint8_t>(60 + y * 100 / b.height);
            p[2] = 170;
            p[3] = 255;
        }
    return CapturedImage{std::make_shared<const Bitmap>(std::move(b)), 1.0};
}

const CapturedImage& capture() {
    static CapturedImage picture = windowPicture();
    return picture;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void pngFlush(png_structp) {}

// libpng with its default settings, RGBA rows as they are.
bool libpngDefault(const Bitmap& b, std::string& out) {
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(b.width), static_cast<png_uint_32>(b.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < b.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&b.rgba[static_cast<std::size_t>(y) * b.width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void BM_ComposeWithShadow(benchmark::State& state) {
    fremo::LiveImageWriter writer;
    CapturedImage bg = background();
    for (auto _ : state) {
        auto out = writer.compose(capture(), bg, fremo::Placement{fremo::Placement::Center{}}, true);
        benchmark::DoNotOptimize(out.bitmap.get());
    }
}
BENCHMARK(BM_ComposeWithShadow)->Unit(benchmark::kMillisecond);

void BM_PngLibpngDefault(benchmark::State& state) {
    std::string out;
    for (auto _ : state) libpngDefault(*capture().bitmap, out);
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PngLibpngDefault)->Unit(benchmark::kMillisecond);

void BM_PngEncode(benchmark::State& state) {
    const Bitmap& b = *capture().bitmap;
    std::string out;
    for (auto _ : state) fremo::plat::encodePNG(b.rgba.data(), b.width, b.height, b.width * 4u, out);
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);

void BM_JpegEncode(benchmark::State& state) {
    const Bitmap& b = *capture().bitmap;
    std::string out;
    for (auto _ : state) fremo::plat::encodeJPEG(b.rgba.data(), b.width, b.height, b.width * 4u, 100, out);
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond);

void BM_WebPLosslessEncode(benchmark::State& state) {
    const Bitmap& b = *capture().bitmap;
    std::string out;
    for (auto _ : state) fremo::plat::encodeWebPLossless(b.rgba.data(), b.width, b.height, b.width * 4u, out);
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_WebPLosslessEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

// For comparison: libwebp's one-call lossless encoder (method 4, quality 70).
void BM_WebPLosslessOneCall(benchmark::State& state) {
    const Bitmap& b = *capture().bitmap;
    std::size_t size = 0;
    for (auto _ : state) {
        std::uint8_t* out = nullptr;
        size = WebPEncodeLosslessRGBA(b.rgba.data(), b.width, b.height, b.width * 4, &out);
        WebPFree(out);
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_WebPLosslessOneCall)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
