// The live picture writer and compositor: PNG, JPEG and lossless WebP files, backgrounds, crops, window-shaped
// masks and composition on a background with a drop shadow. Pictures are RGBA8 with premultiplied alpha.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>
#include <string>

#include "core/runner/ports/ports.hpp"

namespace fremo {

class ImageWriterError : public std::runtime_error {
public:
    enum class Kind { cannotWrite, cannotRead };
    // "could not write " + path
    static ImageWriterError cannotWrite(const std::string& path);
    // "could not read " + path + " as an image"
    static ImageWriterError cannotRead(const std::string& path);

    Kind kind() const { return kind_; }
    const std::string& path() const { return path_; }

private:
    ImageWriterError(Kind kind, std::string path, const std::string& message)
        : std::runtime_error(message), kind_(kind), path_(std::move(path)) {}
    Kind kind_;
    std::string path_;
};

class LiveImageWriter final : public ImageWriter {
public:
    void write(const CapturedImage& image, const std::string& path, OutputFormat format) override;
    CapturedImage mask(const CapturedImage& window, const CapturedImage& screen) override;
    CapturedImage crop(const CapturedImage& image, const Frame& toPoints) override;
    CapturedImage load(const std::string& path) override;
    CapturedImage compose(const CapturedImage& capture, const CapturedImage& onto, const Placement& placement,
                          bool shadow) override;

    // Lossless WebP of the picture, premultiplication undone.
    static void writeWebP(const CapturedImage& image, const std::string& path);
};

// The steps of the picture work, exposed for tests and benchmarks.
namespace pictures {

// Undoes premultiplication: for 0 < a < 255 each colour becomes min(255, (c * 255 + a / 2) / a).
void unpremultiply(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels);
// Premultiplies straight RGBA in place: c = (c * a + 127) / 255.
void premultiply(std::uint8_t* rgba, std::size_t pixels);

// The shadow of a picture: its alpha blurred with a Gaussian of sigma = blur / 2, scaled by `opacity`. It covers the
// picture grown by `margin` pixels on every side; it is computed on a grid `factor` times coarser than the pixels
// (wide blurs need no finer one) and sampled bilinearly.
class Shadow {
public:
    Shadow(const Bitmap& picture, double blur, double opacity);

    int margin() const { return margin_; }
    int width() const { return width_; }    // picture width + 2 * margin
    int height() const { return height_; }  // picture height + 2 * margin
    int factor() const { return factor_; }

    // The shadow's alpha (0-255) at (x, y), counted from the grown area's top-left corner; 0 outside it.
    std::uint8_t at(int x, int y) const;
    // The alphas of row y, columns [x0, x1) (within [0, width)), into out[0 .. x1 - x0).
    void row(int y, int x0, int x1, std::uint8_t* out) const;

private:
    int margin_ = 0, width_ = 0, height_ = 0, factor_ = 1, gridWidth_ = 0, gridHeight_ = 0;
    float opacity_ = 0;
    std::vector<float> grid_;    // blurred alpha, 0-1
    std::vector<int> column_;    // per pixel column: left grid column
    std::vector<float> weight_;  // per pixel column: weight of the right grid column
};

}  // namespace pictures

}  // namespace fremo
