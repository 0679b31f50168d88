#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QImage;

// A picture ready to be laid over a background: width × height pixels, top row
// first, four bytes a pixel in the order red, green, blue, alpha complement.
// Each colour byte is already multiplied by the pixel's opacity
// (colour × alpha / 255, truncated) and the fourth byte is 255 − alpha, so a
// pixel over background b shows b × (255 − alpha) / 256 + colour.
struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // height rows of width × 4 bytes

    const std::uint8_t* Row(int y) const { return pixels.data() + std::size_t(y) * width * 4; }
    std::uint8_t* Row(int y) { return pixels.data() + std::size_t(y) * width * 4; }
    bool IsNull() const { return width <= 0 || height <= 0; }

    // Builds one from straight (not premultiplied) 8-bit RGBA pixels, the
    // form libpng hands over, one row after another.
    static DecodedImage FromRgba(int width, int height, const std::uint8_t* rgba);
    // Builds one from any QImage (for tests and the control gallery).
    static DecodedImage FromQImage(const QImage& image);
};

// Decodes a PNG file with libpng and its "expand" transformation (palette and
// low bit depths to 8 bits a channel, a transparency chunk to alpha). Only an
// image that then has 32 bits a pixel (8-bit RGBA) is taken; a missing,
// damaged or other file gives no image.
std::optional<DecodedImage> DecodePng(const QString& path);
