// qzdialogimages: the sample dialog's images, drawn by fixed recipes: an opaque picture, the three
// pieces of a vertical slider rail and the slider's thumb in its normal and rollover looks.
// Usage: qzdialogimages <folder> (made when missing). Same folder contents, same bytes, on every run.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgba {
    uint8_t r, g, b, a;
};

uint8_t Clamp(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

bool WritePng(const std::string& path, int w, int h, const std::vector<Rgba>& pixels, bool alpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes;
    for (const Rgba& p : pixels) {
        bytes.insert(bytes.end(), {p.r, p.g, p.b});
        if (alpha) bytes.push_back(p.a);
    }
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

// A seaside picture: sky fading to the horizon, a sun, a sea in bands and a strip of sand.
std::vector<Rgba> Picture(int w, int h) {
    std::vector<Rgba> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double t = static_cast<double>(y) / h;
            Rgba p{Clamp(90 + 120 * t), Clamp(160 + 60 * t), 235, 255};
            const double sun = std::hypot(x - w * 0.72, y - h * 0.3);
            if (sun < h * 0.16) p = {255, 214, 80, 255};
            if (y >= h * 0.55) p = ((y / 3) & 1) ? Rgba{30, 110, 170, 255} : Rgba{40, 130, 190, 255};
            if (y >= h * 0.85) p = {232, 206, 150, 255};
            out.push_back(p);
        }
    return out;
}

// One rail piece of width w: a dark groove with a lighter edge; the caps are rounded at their
// outer end (top: its top edge, bottom: its bottom edge).
std::vector<Rgba> RailPiece(int w, int h, int cap) {
    std::vector<Rgba> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double edge = std::min(x, w - 1 - x);
            Rgba p = edge < 2 ? Rgba{150, 120, 80, 255} : Rgba{90, 64, 40, 255};
            const int fromEnd = cap < 0 ? y : (cap > 0 ? h - 1 - y : h);
            if (fromEnd < w / 2) {
                const double d = std::hypot(x + 0.5 - w / 2.0, (w / 2.0 - fromEnd - 0.5));
                if (d > w / 2.0) p.a = 0;
            }
            out.push_back(p);
        }
    return out;
}

// The thumb: a rounded knob with a grip line in the middle.
std::vector<Rgba> Thumb(int w, int h, bool lit) {
    std::vector<Rgba> out;
    const double r = 5;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = std::max({r - x - 0.5, 0.0, x + 0.5 - (w - r)});
            const double dy = std::max({r - y - 0.5, 0.0, y + 0.5 - (h - r)});
            const bool inside = std::hypot(dx, dy) <= r;
            Rgba p = lit ? Rgba{250, 236, 170, 255} : Rgba{214, 96, 48, 255};
            if (std::hypot(dx, dy) > r - 1.5) p = {70, 40, 20, 255};
            if (x == w / 2 && y > 5 && y < h - 6) p = {70, 40, 20, 255};
            if (!inside) p = {0, 0, 0, 0};
            out.push_back(p);
        }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qzdialogimages <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    const bool ok = WritePng(dir + "/picture.png", 96, 64, Picture(96, 64), false) &&
                    WritePng(dir + "/rail_top.png", 12, 8, RailPiece(12, 8, -1), true) &&
                    WritePng(dir + "/rail_mid.png", 12, 8, RailPiece(12, 8, 0), true) &&
                    WritePng(dir + "/rail_bot.png", 12, 8, RailPiece(12, 8, 1), true) &&
                    WritePng(dir + "/thumb.png", 20, 28, Thumb(20, 28, false), true) &&
                    WritePng(dir + "/thumb_roll.png", 20, 28, Thumb(20, 28, true), true);
    if (!ok) {
        std::fprintf(stderr, "qzdialogimages: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
