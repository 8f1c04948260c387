#include "adapters/live_image_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <filesystem>
#include <system_error>
#include <thread>

#include "adapters/bitmap_crop.hpp"
#include "platform/system/files.hpp"
#include "platform/system/picture_codecs.hpp"

namespace fremo {

namespace {

constexpr std::size_t maxPictureFileBytes = std::size_t{512} << 20;

inline std::uint32_t div255(std::uint32_t x) {  // round(x / 255) for x <= 255 * 255
    x += 128;
    return (x + (x >> 8)) >> 8;
}

bool usable(const CapturedImage& image) {
    const Bitmap* b = image.bitmap.get();
    return b && b->width > 0 && b->height > 0 &&
           b->rgba.size() == static_cast<std::size_t>(b->width) * static_cast<std::size_t>(b->height) * 4;
}

bool opaque(const Bitmap& b) {
    const std::uint8_t* p = b.rgba.data();
    const std::size_t n = b.rgba.size();
    for (std::size_t i = 3; i < n; i += 4)
        if (p[i] != 255) return false;
    return true;
}

CapturedImage make(Bitmap&& bitmap, double scale) {
    return CapturedImage{std::make_shared<const Bitmap>(std::move(bitmap)), scale};
}

// A double pixel coordinate as an int that keeps every later sum in range.
int clampedInt(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// Halves away from zero.
int roundedPixel(double v) { return clampedInt(std::round(v)); }

void createParentFolder(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) throw std::system_error(ec, parent.string());
}

void writeOrFail(const std::string& path, const std::string& bytes) {
    try {
        plat::writeFileAtomically(path, bytes);
    } catch (const std::exception&) {
        throw ImageWriterError::cannotWrite(path);
    }
}

// Bilinear scaling of premultiplied RGBA8 (pixel centres aligned).
std::vector<std::uint8_t> scaled(const Bitmap& src, int w, int h) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    const double sx = static_cast<double>(src.width) / w, sy = static_cast<double>(src.height) / h;
    std::vector<int> x0(static_cast<std::size_t>(w));
    std::vector<int> fx(static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
        double u = std::clamp((x + 0.5) * sx - 0.5, 0.0, static_cast<double>(src.width - 1));
        x0[x] = static_cast<int>(u);
        fx[x] = static_cast<int>((u - x0[x]) * 256 + 0.5);
    }
    for (int y = 0; y < h; ++y) {
        double v = std::clamp((y + 0.5) * sy - 0.5, 0.0, static_cast<double>(src.height - 1));
        int y0 = static_cast<int>(v);
        int y1 = std::min(y0 + 1, src.height - 1);
        int fy = static_cast<int>((v - y0) * 256 + 0.5);
        const std::uint8_t* r0 = &src.rgba[static_cast<std::size_t>(y0) * src.width * 4];
        const std::uint8_t* r1 = &src.rgba[static_cast<std::size_t>(y1) * src.width * 4];
        std::uint8_t* o = &out[static_cast<std::size_t>(y) * w * 4];
        for (int x = 0; x < w; ++x) {
            int a = x0[x], b = std::min(a + 1, src.width - 1), f = fx[x];
            for (int c = 0; c < 4; ++c) {
                int top = r0[a * 4 + c] * (256 - f) + r0[b * 4 + c] * f;
                int bottom = r1[a * 4 + c] * (256 - f) + r1[b * 4 + c] * f;
                o[x * 4 + c] = static_cast<std::uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
            }
        }
    }
    return out;
}

// Runs work(begin, end) over bands of [0, count) on several threads when there are enough pixels to share.
template <typename Work>
void parallelRows(int count, std::size_t pixels, Work work) {
    const int threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    const int bands = pixels < (std::size_t{1} << 19) ? 1 : std::min(threads, count);
    if (bands <= 1) {
        work(0, count);
        return;
    }
    std::vector<std::thread> pool;
    for (int b = 1; b < bands; ++b)
        pool.emplace_back([&, b] { work(count * b / bands, count * (b + 1) / bands); });
    work(0, count / bands);
    for (auto& t : pool) t.join();
}

// Separable Gaussian blur of a w x h float field (zero outside).
void gaussianBlur(std::vector<float>& field, int w, int h, double sigma) {
    int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
    for (auto& k : kernel) k = static_cast<float>(k / sum);
    std::vector<float> tmp(field.size());
    for (int y = 0; y < h; ++y) {
        const float* in = &field[static_cast<std::size_t>(y) * w];
        float* out = &tmp[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            int lo = std::max(-radius, -x), hi = std::min(radius, w - 1 - x);
            for (int i = lo; i <= hi; ++i) acc += in[x + i] * kernel[i + radius];
            out[x] = acc;
        }
    }
    for (int y = 0; y < h; ++y) {
        float* out = &field[static_cast<std::size_t>(y) * w];
        int lo = std::max(-radius, -y), hi = std::min(radius, h - 1 - y);
        std::fill(out, out + w, 0.0f);
        for (int i = lo; i <= hi; ++i) {
            const float* in = &tmp[static_cast<std::size_t>(y + i) * w];
            float k = kernel[i + radius];
            for (int x = 0; x < w; ++x) out[x] += in[x] * k;
        }
    }
}

}  // namespace

namespace {

// Hands the picture's pixels with the premultiplication undone to `encode`; an opaque picture needs no copy.
template <typename Encode>
bool withStraightPixels(const Bitmap& b, Encode encode) {
    if (opaque(b)) return encode(b.rgba.data());
    std::vector<std::uint8_t> straight(b.rgba.size());
    pictures::unpremultiply(b.rgba.data(), straight.data(), b.rgba.size() / 4);
    return encode(static_cast<const std::uint8_t*>(straight.data()));
}

}  // namespace

ImageWriterError ImageWriterError::cannotWrite(const std::string& path) {
    return ImageWriterError(Kind::cannotWrite, path, "could not write " + path);
}

ImageWriterError ImageWriterError::cannotRead(const std::string& path) {
    return ImageWriterError(Kind::cannotRead, path, "could not read " + path + " as an image");
}

namespace pictures {

void unpremultiply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint8_t* p = in + i * 4;
        std::uint8_t* o = out + i * 4;
        std::uint32_t a = p[3];
        if (a == 0 || a == 255) {
            std::memcpy(o, p, 4);
            continue;
        }
        for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (p[c] * 255u + a / 2) / a));
        o[3] = static_cast<std::uint8_t>(a);
    }
}

void premultiply(std::uint8_t* rgba, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* p = rgba + i * 4;
        std::uint32_t a = p[3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * a + 127) / 255);
    }
}

Shadow::Shadow(const Bitmap& picture, double blur, double opacity) : opacity_(static_cast<float>(opacity)) {
    const double sigma = std::max(blur / 2, 0.0);
    margin_ = static_cast<int>(std::ceil(3 * sigma));
    width_ = picture.width + 2 * margin_;
    height_ = picture.height + 2 * margin_;
    // One grid cell per sigma / 3 pixels keeps the bilinear sampling smooth; small blurs work on the pixels.
    factor_ = std::clamp(static_cast<int>(sigma / 3), 1, 16);
    const int f = factor_;
    gridWidth_ = (width_ + f - 1) / f;
    gridHeight_ = (height_ + f - 1) / f;
    grid_.assign(static_cast<std::size_t>(gridWidth_) * gridHeight_, 0.0f);

    // Block averages of the alpha; bands of grid rows on several threads.
    const float norm = 1.0f / (255.0f * static_cast<float>(f * f));
    parallelRows(gridHeight_, static_cast<std::size_t>(picture.width) * picture.height, [&](int g0, int g1) {
        std::vector<std::uint32_t> sums(static_cast<std::size_t>(gridWidth_));
        const int y0 = std::max(0, g0 * f - margin_), y1 = std::min(picture.height, g1 * f - margin_);
        for (int y = y0; y < y1; ++y) {
            const int gy = (y + margin_) / f;
            const std::uint8_t* row = &picture.rgba[static_cast<std::size_t>(y) * picture.width * 4];
            std::fill(sums.begin(), sums.end(), 0u);
            int x = 0;
            while (x < picture.width) {
                const int gx = (x + margin_) / f;
                const int end = std::min(picture.width, (gx + 1) * f - margin_);
                std::uint32_t s = 0;
                for (; x < end; ++x) s += row[x * 4 + 3];
                sums[gx] += s;
            }
            float* g = &grid_[static_cast<std::size_t>(gy) * gridWidth_];
            for (int gx = 0; gx < gridWidth_; ++gx) g[gx] += static_cast<float>(sums[gx]) * norm;
        }
    });
    // The block average already blurs a little (variance (f^2 - 1) / 12); the grid's blur makes up the rest.
    if (sigma > 0) {
        double rest = (sigma * sigma - (f * f - 1) / 12.0) / (f * f);
        gaussianBlur(grid_, gridWidth_, gridHeight_, std::sqrt(std::max(rest, 0.09)));
    }

    column_.resize(static_cast<std::size_t>(width_));
    weight_.resize(static_cast<std::size_t>(width_));
    for (int x = 0; x < width_; ++x) {
        double u = (x - (f - 1) / 2.0) / f;
        double u0 = std::floor(u);
        column_[x] = static_cast<int>(u0);
        weight_[x] = static_cast<float>(u - u0);
    }
}

void Shadow::row(int y, int x0, int x1, std::uint8_t* out) const {
    const int f = factor_;
    double v = (y - (f - 1) / 2.0) / f;
    int v0 = static_cast<int>(std::floor(v));
    float fy = static_cast<float>(v - v0);
    auto gridRow = [&](int gy) -> const float* {
        return gy >= 0 && gy < gridHeight_ ? &grid_[static_cast<std::size_t>(gy) * gridWidth_] : nullptr;
    };
    const float* r0 = gridRow(v0);
    const float* r1 = gridRow(v0 + 1);
    auto cell = [&](const float* r, int gx) -> float {
        return r && gx >= 0 && gx < gridWidth_ ? r[gx] : 0.0f;
    };
    const float scale = opacity_ * 255.0f;
    for (int x = x0; x < x1; ++x) {
        int gx = column_[x];
        float w = weight_[x];
        float top = cell(r0, gx) * (1 - w) + cell(r0, gx + 1) * w;
        float bottom = cell(r1, gx) * (1 - w) + cell(r1, gx + 1) * w;
        float a = (top * (1 - fy) + bottom * fy) * scale;
        out[x - x0] = static_cast<std::uint8_t>(std::clamp(a + 0.5f, 0.0f, 255.0f));
    }
}

std::uint8_t Shadow::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    std::uint8_t a = 0;
    row(y, x, x + 1, &a);
    return a;
}

}  // namespace pictures

void LiveImageWriter::write(const CapturedImage& image, const std::string& path, OutputFormat format) {
    createParentFolder(path);
    if (format == OutputFormat::webp) {
        writeWebP(image, path);
        return;
    }
    if (!usable(image)) throw ImageWriterError::cannotWrite(path);
    const Bitmap& b = *image.bitmap;
    std::string bytes;
    bool ok;
    if (format == OutputFormat::png) {
        ok = withStraightPixels(b, [&](const std::uint8_t* rgba) {
            return plat::encodePNG(rgba, b.width, b.height, static_cast<std::size_t>(b.width) * 4, bytes);
        });
    } else {
        // JPEG has no alpha: the premultiplied colours are the picture on black.
        ok = plat::encodeJPEG(b.rgba.data(), b.width, b.height, static_cast<std::size_t>(b.width) * 4, 100, bytes);
    }
    if (!ok) throw ImageWriterError::cannotWrite(path);
    writeOrFail(path, bytes);
}

void LiveImageWriter::writeWebP(const CapturedImage& image, const std::string& path) {
    if (!usable(image)) throw ImageWriterError::cannotWrite(path);
    const Bitmap& b = *image.bitmap;
    std::string bytes;
    bool ok = withStraightPixels(b, [&](const std::uint8_t* rgba) {
        return plat::encodeWebPLossless(rgba, b.width, b.height, static_cast<std::size_t>(b.width) * 4, bytes);
    });
    if (!ok) throw ImageWriterError::cannotWrite(path);
    writeOrFail(path, bytes);
}

CapturedImage LiveImageWriter::load(const std::string& path) {
    auto bytes = plat::readFileBounded(path, maxPictureFileBytes);
    if (!bytes) throw ImageWriterError::cannotRead(path);
    auto decoded = plat::decodePicture(*bytes);
    if (!decoded) throw ImageWriterError::cannotRead(path);
    Bitmap bitmap;
    bitmap.width = decoded->width;
    bitmap.height = decoded->height;
    bitmap.rgba = std::move(decoded->rgba);
    pictures::premultiply(bitmap.rgba.data(), bitmap.rgba.size() / 4);
    return make(std::move(bitmap), 1.0);
}

CapturedImage LiveImageWriter::crop(const CapturedImage& image, const Frame& toPoints) {
    if (!usable(image)) return image;
    const double s = image.scale;
    auto cropped = cropBitmap(*image.bitmap, toPoints.origin.x * s, toPoints.origin.y * s, toPoints.size.width * s,
                              toPoints.size.height * s);
    if (!cropped) return image;
    return make(std::move(*cropped), image.scale);
}

CapturedImage LiveImageWriter::mask(const CapturedImage& window, const CapturedImage& screen) {
    if (!usable(window) || !usable(screen)) return window;
    const Bitmap& win = *window.bitmap;
    const Bitmap& scr = *screen.bitmap;
    Bitmap out;
    out.width = win.width;
    out.height = win.height;
    if (scr.width == win.width && scr.height == win.height) out.rgba = scr.rgba;
    else out.rgba = scaled(scr, win.width, win.height);
    const std::size_t n = out.rgba.size();
    for (std::size_t i = 0; i < n; i += 4) {
        std::uint32_t a = win.rgba[i + 3];
        if (a == 255) continue;
        for (int c = 0; c < 3; ++c) out.rgba[i + c] = static_cast<std::uint8_t>(out.rgba[i + c] * a / 255);
        out.rgba[i + 3] = static_cast<std::uint8_t>(a);
    }
    return make(std::move(out), window.scale);
}

CapturedImage LiveImageWriter::compose(const CapturedImage& capture, const CapturedImage& onto,
                                       const Placement& placement, bool shadow) {
    if (!usable(capture) || !usable(onto)) return capture;
    const Bitmap& pic = *capture.bitmap;
    const Bitmap& bg = *onto.bitmap;
    const int W = bg.width, H = bg.height, w = pic.width, h = pic.height;

    int x, top;
    if (const auto* at = std::get_if<Placement::At>(&placement.value)) {
        x = roundedPixel(at->point.x);
        top = roundedPixel(at->point.y);
    } else {
        x = clampedInt(std::floor((W - w) * 0.5));
        top = clampedInt(std::floor((H - h) * 0.5));
    }

    Bitmap canvas;
    canvas.width = W;
    canvas.height = H;
    canvas.rgba = bg.rgba;

    // Is the picture fully opaque at canvas pixel (cx, cy)? Then its shadow there is hidden.
    auto coveredRow = [&](int cy) -> const std::uint8_t* {
        int py = cy - top;
        return py >= 0 && py < h ? &pic.rgba[static_cast<std::size_t>(py) * w * 4] : nullptr;
    };

    const double s = capture.scale > 0 && std::isfinite(capture.scale) ? capture.scale : 1.0;
    std::optional<pictures::Shadow> sh;
    int left = 0, upper = 0, cx0 = 0, cx1 = 0, cy0 = 0, cy1 = 0;
    if (shadow) {
        sh.emplace(pic, 40 * s, 0.35);
        const int offset = clampedInt(std::round(12 * s));  // downwards
        left = x - sh->margin();
        upper = top + offset - sh->margin();
        cx0 = std::max(0, left);
        cx1 = std::min(W, left + sh->width());
        cy0 = std::max(0, upper);
        cy1 = std::min(H, upper + sh->height());
    }
    const int px0 = std::max(0, x), px1 = std::min(W, x + w);
    const int py0 = std::max(0, top), py1 = std::min(H, top + h);

    // Row by row (bands of rows on several threads): the shadow, then the picture over it, cut at the edges.
    parallelRows(H, static_cast<std::size_t>(W) * H, [&](int r0, int r1) {
        std::vector<std::uint8_t> alphas(static_cast<std::size_t>(std::max(0, cx1 - cx0)));
        for (int cy = r0; cy < r1; ++cy) {
            const std::uint8_t* covered = coveredRow(cy);
            if (sh && cy >= cy0 && cy < cy1) {
                auto shade = [&](int from, int to) {
                    if (from >= to) return;
                    sh->row(cy - upper, from - left, to - left, alphas.data());
                    std::uint8_t* out = &canvas.rgba[(static_cast<std::size_t>(cy) * W + from) * 4];
                    for (int cx = from; cx < to; ++cx, out += 4) {
                        std::uint32_t sa = alphas[cx - from];
                        if (sa == 0) continue;
                        if (covered && cx >= x && cx < x + w && covered[(cx - x) * 4 + 3] == 255) continue;
                        std::uint32_t keep = 255 - sa;
                        out[0] = static_cast<std::uint8_t>(div255(out[0] * keep));
                        out[1] = static_cast<std::uint8_t>(div255(out[1] * keep));
                        out[2] = static_cast<std::uint8_t>(div255(out[2] * keep));
                        out[3] = static_cast<std::uint8_t>(sa + div255(out[3] * keep));
                    }
                };
                const int in0 = std::max(cx0, x), in1 = std::min(cx1, x + w);
                if (!covered || in0 >= in1) {
                    shade(cx0, cx1);
                } else {
                    // The picture hides its shadow where it is opaque: skip its opaque ends on this row.
                    int a = in0;
                    while (a < in1 && covered[(a - x) * 4 + 3] == 255) ++a;
                    int b = in1;
                    while (b > a && covered[(b - 1 - x) * 4 + 3] == 255) --b;
                    shade(cx0, in0);
                    shade(a, b);
                    shade(in1, cx1);
                }
            }
            if (cy < py0 || cy >= py1 || px0 >= px1) continue;
            const std::uint8_t* src = &pic.rgba[(static_cast<std::size_t>(cy - top) * w + (px0 - x)) * 4];
            std::uint8_t* dst = &canvas.rgba[(static_cast<std::size_t>(cy) * W + px0) * 4];
            const int n = px1 - px0;
            int i = 0;
            while (i < n) {
                // Runs of opaque pixels are copied as they are.
                int run = i;
                while (run < n && src[run * 4 + 3] == 255) ++run;
                if (run > i) {
                    std::memcpy(dst + i * 4, src + i * 4, static_cast<std::size_t>(run - i) * 4);
                    i = run;
                    continue;
                }
                std::uint32_t keep = 255 - src[i * 4 + 3];
                for (int c = 0; c < 4; ++c)
                    dst[i * 4 + c] = static_cast<std::uint8_t>(src[i * 4 + c] + div255(dst[i * 4 + c] * keep));
                ++i;
            }
        }
    });
    return make(std::move(canvas), capture.scale);
}

}  // namespace fremo
