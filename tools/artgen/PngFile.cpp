/*
 * Saves a Cairo image surface as a PNG, one row at a time: each row of four-byte ARGB pixels is
 * turned into straight RGBA in a single reused buffer, then handed to libpng.
 */
#include "PngFile.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace artgen {

namespace {
// Cairo keeps colour multiplied by alpha; PNG keeps it straight.
void Unpremultiply(const uint8_t* in, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        uint32_t argb;
        // Reading the pixel as a native 32-bit word keeps alpha in the top byte on either byte
        // order.
        std::memcpy(&argb, in + x * 4, 4);
        const uint32_t a = argb >> 24;
        uint32_t rgb[3] = {(argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF};
        for (uint32_t& v : rgb)
            v = a ? (v * 255 + a / 2) / a : 0;
        // A colour above its alpha overshoots, as 200 at alpha 100 gives 510, and would wrap in
        // the cast.
        out[x * 4] = uint8_t(rgb[0] > 255 ? 255 : rgb[0]);
        out[x * 4 + 1] = uint8_t(rgb[1] > 255 ? 255 : rgb[1]);
        out[x * 4 + 2] = uint8_t(rgb[2] > 255 ? 255 : rgb[2]);
        out[x * 4 + 3] = uint8_t(a);
    }
}
}  // namespace

bool WritePng(const std::string& path, cairo_surface_t* image) {
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const uint8_t* data = cairo_image_surface_get_data(image);
    // Checked before fopen, so a surface without pixels leaves an existing file untouched.
    if (!data || width < 1 || height < 1)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    std::vector<uint8_t> row(size_t(width) * 4);
    // libpng errors jump back here with a non-zero value; row is declared earlier so the jump
    // skips no destructor.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            // Rows are stride bytes apart, which may exceed width * 4.
            Unpremultiply(data + size_t(y) * size_t(stride), width, row.data());
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // fclose comes first so that it runs even after a failure; its own error, such as a failed
    // final flush, also returns false.
    return std::fclose(file) == 0 && ok;
}

}  // namespace artgen
