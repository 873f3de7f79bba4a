// qzsampleimages: the sample tree's images of the three kinds the engine reads, drawn by fixed
// recipes: a PNG with alpha, a JPEG with its companion ".mask.png", and a JPEG 2000 image with
// alpha. Usage: qzsampleimages <folder> (made when missing). Same folder contents, same bytes, on every run.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// 0 outside, 1 inside, a one-pixel ramp across the edge of a disc.
double Coverage(double distance, double radius) { return std::clamp(radius - distance + 0.5, 0.0, 1.0); }

bool WritePng(const std::string& path, int w, int h, const std::vector<Rgba>& pixels, bool alpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes;
    for (const Rgba& p : pixels) {
        bytes.insert(bytes.end(), {p.r, p.g, p.b});
        if (alpha) bytes.push_back(p.a);
    }
    if (!alpha) image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

bool WriteJpeg(const std::string& path, int w, int h, const std::vector<Rgba>& pixels) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // a library error ends the program: a build step fails
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba& p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
            row[static_cast<size_t>(x) * 3] = p.r;
            row[static_cast<size_t>(x) * 3 + 1] = p.g;
            row[static_cast<size_t>(x) * 3 + 2] = p.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// Four components, 8 bits, lossless, in the JP2 file format.
bool WriteJp2(const std::string& path, int w, int h, const std::vector<Rgba>& pixels) {
    opj_image_cmptparm_t parameters[4]{};
    for (opj_image_cmptparm_t& c : parameters) {
        c.dx = c.dy = 1;
        c.w = static_cast<OPJ_UINT32>(w);
        c.h = static_cast<OPJ_UINT32>(h);
        c.prec = 8;
        c.sgnd = 0;
    }
    opj_image_t* image = opj_image_create(4, parameters, OPJ_CLRSPC_SRGB);
    if (image == nullptr) return false;
    image->x1 = static_cast<OPJ_UINT32>(w);
    image->y1 = static_cast<OPJ_UINT32>(h);
    image->comps[3].alpha = 1;
    for (size_t i = 0; i < pixels.size(); ++i) {
        image->comps[0].data[i] = pixels[i].r;
        image->comps[1].data[i] = pixels[i].g;
        image->comps[2].data[i] = pixels[i].b;
        image->comps[3].data[i] = pixels[i].a;
    }
    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    settings.tcp_rates[0] = 0;  // lossless
    settings.cp_disto_alloc = 1;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_stream_t* stream = nullptr;
    bool ok = codec != nullptr && opj_setup_encoder(codec, &settings, image);
    if (ok) stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    ok = ok && stream != nullptr && opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
         opj_end_compress(codec, stream);
    if (stream != nullptr) opj_stream_destroy(stream);
    if (codec != nullptr) opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok;
}

// A round badge: an orange disc with a dark ring, a yellow glow towards its top left and a
// see-through hole in its middle.
std::vector<Rgba> Badge(int size) {
    std::vector<Rgba> out;
    const double c = (size - 1) / 2.0, outer = size / 2.0 - 3, hole = size / 9.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c);
            const double glow = std::clamp(1.0 - std::hypot(x - c * 0.7, y - c * 0.7) / outer, 0.0, 1.0);
            const bool ring = d > outer - 5;
            const double a = Coverage(d, outer) * (1.0 - Coverage(d, hole));
            out.push_back(ring ? Rgba{110, 40, 10, Clamp(a * 255)}
                               : Rgba{Clamp(230 + 25 * glow), Clamp(120 + 110 * glow), Clamp(30 + 40 * glow),
                                      Clamp(a * 255)});
        }
    return out;
}

// A seaside picture: sky over sea over sand, smooth enough for JPEG.
std::vector<Rgba> Photo(int w, int h) {
    std::vector<Rgba> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double t = static_cast<double>(y) / (h - 1);
            const double wave = 4 * std::sin(x / 9.0);
            if (y < h * 0.45 + wave * 0.3) {
                out.push_back({Clamp(120 + 80 * t), Clamp(180 + 40 * t), 240, 255});
            } else if (y < h * 0.75 + wave) {
                out.push_back({Clamp(20 + 30 * t), Clamp(90 + 40 * t), Clamp(160 - 40 * t), 255});
            } else {
                out.push_back({235, Clamp(205 - 20 * t), Clamp(150 - 30 * t), 255});
            }
        }
    return out;
}

// The photo's mask: opaque inside a rounded frame, fading to nothing over its last 12 pixels.
std::vector<Rgba> PhotoMask(int w, int h) {
    std::vector<Rgba> out;
    const double fade = 12, radius = 18;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = std::max({radius - x, x - (w - 1 - radius), 0.0});
            const double dy = std::max({radius - y, y - (h - 1 - radius), 0.0});
            const double inside = radius - std::hypot(dx, dy);  // distance inside the rounded frame
            const uint8_t m = Clamp(std::clamp(inside / fade, 0.0, 1.0) * 255);
            out.push_back({m, m, m, 255});
        }
    return out;
}

// Tiles of two colours, opaque on the left, half see-through on the right, clear at the rim.
std::vector<Rgba> Tiles(int size) {
    std::vector<Rgba> out;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            const bool rim = x < 4 || y < 4 || x >= size - 4 || y >= size - 4;
            const uint8_t a = rim ? 0 : (x < size / 2 ? 255 : 128);
            out.push_back(dark ? Rgba{40, 140, 130, a} : Rgba{150, 60, 170, a});
        }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qzsampleimages <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const bool ok = WritePng(dir + "/badge.png", 96, 96, Badge(96), true) &&
                    WriteJpeg(dir + "/photo.jpg", 128, 96, Photo(128, 96)) &&
                    WritePng(dir + "/photo.mask.png", 128, 96, PhotoMask(128, 96), false) &&
                    WriteJp2(dir + "/tiles.jp2", 64, 64, Tiles(64));
    if (!ok) {
        std::fprintf(stderr, "qzsampleimages: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
