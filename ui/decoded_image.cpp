#include "ui/decoded_image.h"

#include <QFile>
#include <QImage>

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

DecodedImage DecodedImage::FromRgba(int width, int height, const std::uint8_t* rgba) {
    DecodedImage image;
    if (width <= 0 || height <= 0) return image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(width) * height * 4);
    const std::size_t n = std::size_t(width) * height;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned alpha = rgba[i * 4 + 3];
        for (int c = 0; c < 3; ++c)
            image.pixels[i * 4 + c] = std::uint8_t(rgba[i * 4 + c] * alpha / 255);
        image.pixels[i * 4 + 3] = std::uint8_t(255 - alpha);
    }
    return image;
}

DecodedImage DecodedImage::FromQImage(const QImage& source) {
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> straight(std::size_t(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* line = rgba.constScanLine(y);
        std::copy(line, line + rgba.width() * 4,
                  straight.begin() + std::ptrdiff_t(y) * rgba.width() * 4);
    }
    return FromRgba(rgba.width(), rgba.height(), straight.data());
}

namespace {

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Errors end the decoding quietly (the caller gets no image); nothing is
// written to the console.
[[noreturn]] void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp; nothing with a destructor may live
// between the setjmp and the calls that can fail, so the rows are decoded
// into a buffer owned by the caller.
bool ReadRgba(std::FILE* file, PngReader& r, int& width, int& height,
              std::vector<std::uint8_t>& rgba, std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_init_io(r.png, file);
    png_read_info(r.png, r.info);
    png_set_expand(r.png);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const png_uint_32 w = png_get_image_width(r.png, r.info);
    const png_uint_32 h = png_get_image_height(r.png, r.info);
    const int bits = png_get_bit_depth(r.png, r.info) * png_get_channels(r.png, r.info);
    if (bits != 32 || w == 0 || h == 0 || w > 0x4000 || h > 0x4000) return false;
    width = int(w);
    height = int(h);
    rgba.resize(std::size_t(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba.data() + std::size_t(y) * w * 4;
    png_read_image(r.png, rows.data());
    png_read_end(r.png, nullptr);
    return true;
}

}  // namespace

std::optional<DecodedImage> DecodePng(const QString& path) {
    std::unique_ptr<std::FILE, FileCloser> file(
        std::fopen(QFile::encodeName(path).constData(), "rb"));
    if (!file) return std::nullopt;
    png_byte signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return std::nullopt;
    PngReader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!r.png) return std::nullopt;
    r.info = png_create_info_struct(r.png);
    if (!r.info) return std::nullopt;
    png_set_sig_bytes(r.png, 8);
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::vector<png_bytep> rows;
    if (!ReadRgba(file.get(), r, width, height, rgba, rows)) return std::nullopt;
    return DecodedImage::FromRgba(width, height, rgba.data());
}
