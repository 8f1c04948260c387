#include "platform/system/picture_codecs.hpp"

#include <png.h>
#include <stdio.h>  // jpeglib.h needs FILE
#include <jpeglib.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <thread>

namespace fremo::plat {

// PNG

namespace {

void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}
void pngFlush(png_structp) {}

bool allOpaque(const std::uint8_t* rgba, int width, int height, std::size_t stride) {
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * stride;
        for (int x = 0; x < width; ++x)
            if (row[x * 4 + 3] != 255) return false;
    }
    return true;
}

// Everything that must outlive a longjmp is set up by the caller before setjmp.
bool pngEncodeRows(png_structp png, png_infop info, const std::uint8_t* rgba, int width, int height,
                   std::size_t stride, bool opaque, std::uint8_t* row, std::string* out) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Screen pictures: large flat areas and text. Paeth and Up with a fast deflate level compress them as well as
    // libpng's defaults at a fraction of the time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP | PNG_FILTER_PAETH);
    png_set_compression_level(png, 4);
    png_set_compression_mem_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * stride;
        if (opaque) {
            for (int x = 0; x < width; ++x) {
                row[x * 3] = src[x * 4];
                row[x * 3 + 1] = src[x * 4 + 1];
                row[x * 3 + 2] = src[x * 4 + 2];
            }
            png_write_row(png, row);
        } else {
            png_write_row(png, const_cast<std::uint8_t*>(src));
        }
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool encodePNG(const std::uint8_t* rgba, int width, int height, std::size_t stride, std::string& out) {
    if (width <= 0 || height <= 0) return false;
    out.clear();
    bool opaque = allOpaque(rgba, width, height, stride);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    bool ok = pngEncodeRows(png, info, rgba, width, height, stride, opaque, row.data(), &out);
    png_destroy_write_struct(&png, &info);
    return ok;
}

// JPEG

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(error->jump, 1);
}
void jpegSilence(j_common_ptr, int) {}
void jpegNoMessage(j_common_ptr) {}

// libjpeg's error manager set to jump back on errors and print nothing.
jpeg_error_mgr* silentJumpingErrors(JpegError& error) {
    jpeg_error_mgr* manager = jpeg_std_error(&error.manager);
    manager->error_exit = jpegErrorExit;
    manager->emit_message = jpegSilence;
    manager->output_message = jpegNoMessage;
    return manager;
}

bool jpegCompress(jpeg_compress_struct* cinfo, const std::uint8_t* rgbx, int width, int height, std::size_t stride,
                  int quality, unsigned char** buffer, unsigned long* size, JpegError* error) {
    if (setjmp(error->jump)) return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, size);
    cinfo->image_width = static_cast<JDIMENSION>(width);
    cinfo->image_height = static_cast<JDIMENSION>(height);
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    for (int c = 0; c < cinfo->num_components; ++c) {
        cinfo->comp_info[c].h_samp_factor = 1;
        cinfo->comp_info[c].v_samp_factor = 1;
    }
    cinfo->dct_method = JDCT_ISLOW;
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgbx + static_cast<std::size_t>(cinfo->next_scanline) * stride);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

bool jpegDecompress(jpeg_decompress_struct* cinfo, const std::string* bytes, std::uint64_t maxPixels,
                    DecodedPicture* out, JpegError* error) {
    if (setjmp(error->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes->data()),
                 static_cast<unsigned long>(bytes->size()));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return false;
    std::uint64_t pixels = static_cast<std::uint64_t>(cinfo->image_width) * cinfo->image_height;
    if (pixels == 0 || pixels > maxPixels) return false;
    cinfo->out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(cinfo);
    out->width = static_cast<int>(cinfo->output_width);
    out->height = static_cast<int>(cinfo->output_height);
    out->rgba.resize(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height) * 4);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = out->rgba.data() + static_cast<std::size_t>(cinfo->output_scanline) * out->width * 4;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

namespace {

bool encodeJPEGWhole(const std::uint8_t* rgbx, int width, int height, std::size_t stride, int quality,
                     std::string& out) {
    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegError error;
    cinfo.err = silentJumpingErrors(error);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    bool ok = jpegCompress(&cinfo, rgbx, width, height, stride, quality, &buffer, &size, &error);
    jpeg_destroy_compress(&cinfo);
    if (ok && buffer && size > 0) out.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return ok && size > 0;
}

// The segments of a JPEG file up to its scan: where the frame header's height is and where the scan's
// entropy-coded data begins.
struct JpegLayout {
    std::size_t frameHeight = 0;  // offset of the 16-bit height in SOF0
    std::size_t scanHeader = 0;   // offset of the SOS marker
    std::size_t scanData = 0;     // first byte after the SOS segment
};

std::optional<JpegLayout> jpegLayout(const std::string& s) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
    if (byte(s.size() - 2) != 0xFF || byte(s.size() - 1) != 0xD9) return std::nullopt;
    JpegLayout layout;
    std::size_t pos = 2;
    while (pos + 4 <= s.size()) {
        if (byte(pos) != 0xFF) return std::nullopt;
        unsigned char marker = byte(pos + 1);
        std::size_t length = (static_cast<std::size_t>(byte(pos + 2)) << 8) | byte(pos + 3);
        if (length < 2 || pos + 2 + length > s.size()) return std::nullopt;
        if (marker == 0xC0) layout.frameHeight = pos + 5;
        if (marker == 0xDA) {
            if (!layout.frameHeight) return std::nullopt;
            layout.scanHeader = pos;
            layout.scanData = pos + 2 + length;
            return layout;
        }
        pos += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

// Large pictures are encoded in horizontal strips on several threads, each strip an interval between restart
// markers: the strips' entropy-coded data are joined with RSTn markers under one header with a DRI segment. The
// pixels and tables are those of a single-threaded encoding; decoders reset their DC prediction at each marker as
// each strip's encoder did.
bool encodeJPEG(const std::uint8_t* rgbx, int width, int height, std::size_t stride, int quality, std::string& out) {
    if (width <= 0 || height <= 0) return false;
    const int mcusPerRow = (width + 7) / 8;
    const int mcuRows = (height + 7) / 8;
    const int threads = static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    if (threads < 2 || static_cast<long long>(width) * height < 1'000'000 || mcusPerRow > 65535)
        return encodeJPEGWhole(rgbx, width, height, stride, quality, out);
    int rowsPerStrip = std::min((mcuRows + threads - 1) / threads, 65535 / mcusPerRow);
    const int strips = (mcuRows + rowsPerStrip - 1) / rowsPerStrip;

    std::vector<std::string> parts(static_cast<std::size_t>(strips));
    std::vector<char> done(static_cast<std::size_t>(strips), 0);
    std::atomic<int> next{0};
    auto work = [&] {
        for (int k = next++; k < strips; k = next++) {
            int y0 = k * rowsPerStrip * 8;
            int h = std::min(height - y0, rowsPerStrip * 8);
            done[k] = encodeJPEGWhole(rgbx + static_cast<std::size_t>(y0) * stride, width, h, stride, quality,
                                      parts[k]);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < std::min(threads, strips); ++t) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    for (char ok : done)
        if (!ok) return false;

    auto first = jpegLayout(parts[0]);
    if (!first) return false;
    out.assign(parts[0], 0, first->scanHeader);
    out[first->frameHeight] = static_cast<char>((height >> 8) & 0xFF);
    out[first->frameHeight + 1] = static_cast<char>(height & 0xFF);
    const int interval = rowsPerStrip * mcusPerRow;
    const char dri[] = {'\xFF', '\xDD', 0, 4, static_cast<char>((interval >> 8) & 0xFF), static_cast<char>(interval & 0xFF)};
    out.append(dri, sizeof dri);
    out.append(parts[0], first->scanHeader, first->scanData - first->scanHeader);
    for (int k = 0; k < strips; ++k) {
        auto layout = k == 0 ? first : jpegLayout(parts[k]);
        if (!layout) return false;
        if (k > 0) {
            out += '\xFF';
            out += static_cast<char>(0xD0 + (k - 1) % 8);
        }
        out.append(parts[k], layout->scanData, parts[k].size() - 2 - layout->scanData);
    }
    out += "\xFF\xD9";
    return true;
}

// WebP

bool encodeWebPLossless(const std::uint8_t* rgba, int width, int height, std::size_t stride, std::string& out) {
    if (width <= 0 || height <= 0 || stride > static_cast<std::size_t>(INT32_MAX)) return false;
    // Lossless at a moderate effort: libwebp's one-call lossless encoder (method 4, quality 70) spends about a
    // third more time on a screen picture for files only a few per cent smaller.
    WebPConfig config;
    if (!WebPConfigInit(&config)) return false;
    config.lossless = 1;
    config.method = webpLosslessMethod;
    config.quality = webpLosslessQuality;
    WebPPicture picture;
    if (!WebPPictureInit(&picture)) return false;
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    bool ok = WebPPictureImportRGBA(&picture, rgba, static_cast<int>(stride)) && WebPEncode(&config, &picture) &&
              writer.size > 0;
    if (ok) out.assign(reinterpret_cast<const char*>(writer.mem), writer.size);
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);  // the encoder's output is released in every case
    return ok;
}

// Decoding

PictureKind pictureKind(const std::string& bytes) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return PictureKind::png;
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0) return PictureKind::jpeg;
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
        std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
        return PictureKind::webp;
    return PictureKind::unknown;
}

std::optional<DecodedPicture> decodePicture(const std::string& bytes, std::uint64_t maxPixels) {
    DecodedPicture picture;
    switch (pictureKind(bytes)) {
    case PictureKind::png: {
        png_image image;
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return std::nullopt;
        std::uint64_t pixels = static_cast<std::uint64_t>(image.width) * image.height;
        if (pixels == 0 || pixels > maxPixels) {
            png_image_free(&image);
            return std::nullopt;
        }
        image.format = PNG_FORMAT_RGBA;
        picture.width = static_cast<int>(image.width);
        picture.height = static_cast<int>(image.height);
        picture.rgba.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
            png_image_free(&image);
            return std::nullopt;
        }
        return picture;
    }
    case PictureKind::jpeg: {
        jpeg_decompress_struct cinfo;
        std::memset(&cinfo, 0, sizeof cinfo);
        JpegError error;
        cinfo.err = silentJumpingErrors(error);
        bool ok = jpegDecompress(&cinfo, &bytes, maxPixels, &picture, &error);
        jpeg_destroy_decompress(&cinfo);
        if (!ok) return std::nullopt;
        return picture;
    }
    case PictureKind::webp: {
        int width = 0, height = 0;
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (!WebPGetInfo(data, bytes.size(), &width, &height)) return std::nullopt;
        std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        if (width <= 0 || height <= 0 || pixels > maxPixels) return std::nullopt;
        picture.width = width;
        picture.height = height;
        picture.rgba.resize(static_cast<std::size_t>(pixels) * 4);
        if (!WebPDecodeRGBAInto(data, bytes.size(), picture.rgba.data(), picture.rgba.size(), width * 4))
            return std::nullopt;
        return picture;
    }
    case PictureKind::unknown:
        break;
    }
    return std::nullopt;
}

}  // namespace fremo::plat
