// artgen: writes the sample tree's plain images (buttons, surfaces, the cursor) as PNG files
// from a recipe, one image a line:
//   <path below assets/> <width>x<height> <shape> <colour> [shade=<percent>] [label=<text>]
// Shapes: box, pill (rounded ends), arrow (a pointer in the top-left corner). Colours are the
// names of the palette below; shade lightens (positive) or darkens (negative) it. A label is
// drawn centred in DejaVu Sans Bold, '_' standing for a blank. The outline is the colour a third
// darker. Usage: artgen <recipe> <output folder> <font file>. Same recipe, same bytes.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

const std::map<std::string, Rgb> kPalette = {
    {"sand", {230, 205, 150}}, {"sea", {40, 120, 170}},    {"lagoon", {60, 170, 170}}, {"coral", {235, 110, 90}},
    {"palm", {70, 150, 70}},   {"sun", {250, 200, 60}},    {"night", {25, 35, 60}},    {"white", {245, 245, 240}},
    {"black", {20, 20, 20}},   {"wood", {150, 100, 60}},   {"shell", {240, 190, 200}}, {"sky", {140, 200, 240}},
    {"grey", {150, 150, 150}}, {"berry", {150, 50, 110}},  {"lime", {170, 220, 60}},   {"ink", {40, 40, 90}},
};

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    void Blend(int x, int y, Rgb c, double alpha) {
        if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0)
            return;
        alpha = std::min(alpha, 1.0);
        uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        const double a = p[3] / 255.0;
        const double out = alpha + a * (1 - alpha);
        const int parts[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i)
            p[i] = uint8_t(std::lround((parts[i] * alpha + p[i] * a * (1 - alpha)) / out));
        p[3] = uint8_t(std::lround(out * 255));
    }
};

Rgb Shade(Rgb c, int percent) {
    auto one = [percent](int v) {
        const int target = percent >= 0 ? 255 : 0;
        return std::clamp(v + (target - v) * std::abs(percent) / 100, 0, 255);
    };
    return {one(c.r), one(c.g), one(c.b)};
}

// Distance from the pixel centre to the shape's edge, negative inside.
double Edge(const std::string& shape, double x, double y, int w, int h) {
    if (shape == "pill") {
        const double r = h / 2.0;
        const double cx = std::clamp(x, r, w - r);
        return std::hypot(x - cx, y - r) - r;
    }
    if (shape == "arrow") {
        // The triangle (0,0) (0,0.8h) (0.55w,0.55h): the largest signed distance to its sides.
        const double ax = 0, ay = 0, bx = 0, by = 0.8 * h, cx = 0.55 * w, cy = 0.55 * h;
        auto side = [&](double x0, double y0, double x1, double y1) {
            const double nx = y1 - y0, ny = x0 - x1, len = std::hypot(nx, ny);
            return ((x - x0) * nx + (y - y0) * ny) / len;
        };
        // Walked A, C, B so each side's normal points out of the triangle.
        return std::max({side(ax, ay, cx, cy), side(cx, cy, bx, by), side(bx, by, ax, ay)});
    }
    return std::max({-x, x - w, -y, y - h});
}

void DrawShape(Image& image, const std::string& shape, Rgb fill) {
    const Rgb outline = Shade(fill, -35);
    const double border = std::max(1.5, std::min(image.width, image.height) / 20.0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const double d = Edge(shape, x + 0.5, y + 0.5, image.width, image.height);
            image.Blend(x, y, outline, 0.5 - d);
            image.Blend(x, y, fill, -d - border + 0.5);
        }
}

bool DrawLabel(Image& image, FT_Face face, std::string text, Rgb colour) {
    std::replace(text.begin(), text.end(), '_', ' ');
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(std::max(8, image.height * 2 / 5)));
    int width = 0;
    for (unsigned char ch : text)
        if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0)
            width += int(face->glyph->advance.x >> 6);
    const int ascent = int(face->size->metrics.ascender >> 6), descent = int(face->size->metrics.descender >> 6);
    int penX = (image.width - width) / 2;
    const int baseline = (image.height + ascent + descent) / 2;
    for (unsigned char ch : text) {
        if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0)
            return false;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row)
            for (unsigned col = 0; col < bitmap.width; ++col)
                image.Blend(penX + face->glyph->bitmap_left + int(col), baseline - face->glyph->bitmap_top + int(row),
                            colour, bitmap.buffer[row * unsigned(bitmap.pitch) + col] / 255.0);
        penX += int(face->glyph->advance.x >> 6);
    }
    return true;
}

bool WritePng(const std::string& path, const Image& image) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGBA,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y)
            png_write_row(png, &image.rgba[size_t(y) * size_t(image.width) * 4]);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: artgen <recipe> <output folder> <font file>\n");
        return 2;
    }
    std::ifstream recipe(argv[1]);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (!recipe || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[3], 0, &face) != 0) {
        std::fprintf(stderr, "artgen: cannot read %s or the font %s\n", argv[1], argv[3]);
        return 1;
    }
    std::string line;
    int failures = 0;
    for (int number = 1; std::getline(recipe, line); ++number) {
        std::istringstream words(line);
        std::string path, size, shape, colour, word;
        if (!(words >> path) || path[0] == '#')
            continue;
        Image image;
        char x = 0;
        if (!(words >> size >> shape >> colour) || !(std::istringstream(size) >> image.width >> x >> image.height) ||
            x != 'x' || image.width < 1 || image.height < 1 || image.width > 4096 || image.height > 4096 ||
            !kPalette.count(colour)) {
            std::fprintf(stderr, "artgen: line %d is not \"<path> <w>x<h> <shape> <colour> ...\"\n", number);
            ++failures;
            continue;
        }
        int shade = 0;
        std::string label;
        while (words >> word) {
            if (word.rfind("shade=", 0) == 0)
                shade = std::clamp(std::atoi(word.c_str() + 6), -100, 100);
            else if (word.rfind("label=", 0) == 0)
                label = word.substr(6);
        }
        image.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 0);
        const Rgb fill = Shade(kPalette.at(colour), shade);
        DrawShape(image, shape, fill);
        const Rgb ink = (fill.r * 3 + fill.g * 6 + fill.b) / 10 > 140 ? kPalette.at("ink") : kPalette.at("white");
        const std::string out = std::string(argv[2]) + "/" + path;
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        if ((!label.empty() && !DrawLabel(image, face, label, ink)) || !WritePng(out, image)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", out.c_str());
            ++failures;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return failures ? 1 : 0;
}
