// samplegen: writes the sample tree's images from a recipe as PNG files (libpng). Usage:
// samplegen <recipe> <asset folder>. Same recipe, same bytes.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// RGBA bytes of one pixel of a pattern; every pattern marks its top-left corner so that turns
// and flips show.
void Pattern(const std::string& kind, int x, int y, int w, int h, uint8_t* out) {
    int r = 0, g = 0, b = 0, a = 255;
    if (kind == "bands") {
        static const int colours[4][3] = {{230, 90, 40}, {40, 160, 220}, {250, 220, 60}, {60, 180, 90}};
        // Four bands down the image, with the right half one colour ahead. In a 64 x 64 image,
        // pixel (40, 20) gives 1 + 1 = 2, the third colour. The modulo wraps the bottom right,
        // where 3 + 1 = 4, to the first.
        const int* c = colours[(y * 4 / h + x * 2 / w) % 4];
        r = c[0], g = c[1], b = c[2];
    } else if (kind == "disc") {
        const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
        // Squared distance in units of the image's size, so the limit 0.25 is a radius of one half
        // and the disc touches all four sides. It becomes an ellipse when w and h differ.
        const double d = dx * dx + dy * dy;
        r = 240, g = 200 - y * 100 / h, b = 120 + x * 100 / w;
        a = d < 0.2 ? 255 : d < 0.25 ? 128 : 0;
    } else if (kind == "ramp") {
        // The divisor falls back to 1 for an image one pixel wide or high.
        r = x * 255 / (w - 1 > 0 ? w - 1 : 1), g = 128, b = y * 255 / (h - 1 > 0 ? h - 1 : 1);
        a = 64 + (x + y) * 191 / (w + h);
    } else {
        // Any other kind word lands here, so a new pattern needs its own branch above.
        const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
        r = dark ? 40 : 220, g = dark ? 60 : 210, b = dark ? 120 : 190;
    }
    // Must follow the patterns: it overrides their colour and also the alpha, which is 0 in the
    // disc's corner.
    if (x < 4 && y < 4) r = g = b = 16, a = 255;
    out[0] = static_cast<uint8_t>(r), out[1] = static_cast<uint8_t>(g), out[2] = static_cast<uint8_t>(b);
    out[3] = static_cast<uint8_t>(a);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: samplegen <recipe> <asset folder>\n");
        return 2;
    }
    std::ifstream recipe(argv[1]);
    if (!recipe) return 1;
    const std::filesystem::path root = argv[2];
    for (std::string line; std::getline(recipe, line);) {
        std::istringstream words(line);
        std::string path, kind;
        int w = 0, h = 0;
        // Blank lines and lines whose first word starts with # are skipped.
        if (!(words >> path) || path[0] == '#') continue;
        // A bad line ends the run, but images from earlier lines stay on disk. Words after the
        // kind are not read.
        if (!(words >> w >> h >> kind) || w < 1 || h < 1 || w > 4096 || h > 4096) {
            std::fprintf(stderr, "samplegen: bad line: %s\n", line.c_str());
            return 1;
        }
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Pattern(kind, x, y, w, h, &pixels[(static_cast<size_t>(y) * w + x) * 4]);
        const std::filesystem::path file = root / path;
        // The recipe's path may name subfolders, and libpng does not create them.
        std::filesystem::create_directories(file.parent_path());
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(w);
        image.height = static_cast<png_uint_32>(h);
        image.format = PNG_FORMAT_RGBA;
        // A row stride of 0 tells libpng the rows are packed without gaps, which matches how
        // pixels is indexed.
        if (!png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr)) {
            std::fprintf(stderr, "samplegen: cannot write %s: %s\n", file.c_str(), image.message);
            return 1;
        }
    }
    return 0;
}
