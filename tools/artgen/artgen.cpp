// artgen: writes the sample tree's plain images (buttons, surfaces, the cursor) as PNG files
// from a recipe, one image a line:
//   <path below assets/> <width>x<height> <shape> <colour> [shade=<percent>] [label=<text>]
// or an animation strip, "<path>.png" (the frames side by side) with its "<path>.xml"
// description (timeline "main" looping over every frame, 100 ms each; with the word "once" it
// stops on the last frame instead):
//   anim <path below assets/, no extension> <frame width>x<height> <frames> <shape> <colour> ...
// where the label "#" is each frame's number and a figure bobs up and down over the frames; with
// the word "grow" the shape grows from a third of the frame to all of it over the frames; with the
// word "door" the description also has the timelines "open" (first frame to last) and "close"
// (last to first), each played once.
// Shapes: box, pill (rounded ends), arrow (a pointer in the top-left corner), uparrow (an arrow
// head on a stem, pointing up), figure (a head over a rounded body). Colours are the
// names of the palette below; shade lightens (positive) or darkens (negative) it. A label is
// drawn centred in DejaVu Sans Bold, '_' standing for a blank; with the word "corner" small in the
// top right corner instead, leaving the middle to a text the game draws over it. The outline is the colour a third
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

// Signed distance of the point from the line through (x0,y0) and (x1,y1), positive on the side its
// normal (y1 - y0, x0 - x1) points to.
double SideDistance(double x, double y, double x0, double y0, double x1, double y1) {
    const double nx = y1 - y0, ny = x0 - x1, len = std::hypot(nx, ny);
    return ((x - x0) * nx + (y - y0) * ny) / len;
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
        auto side = [&](double x0, double y0, double x1, double y1) { return SideDistance(x, y, x0, y0, x1, y1); };
        // Walked A, C, B so each side's normal points out of the triangle.
        return std::max({side(ax, ay, cx, cy), side(cx, cy, bx, by), side(bx, by, ax, ay)});
    }
    if (shape == "uparrow") {
        // The head (w/2,0) (w,0.6h) (0,0.6h), walked clockwise so each side's normal points out,
        // over a stem in the middle third.
        auto side = [&](double x0, double y0, double x1, double y1) { return SideDistance(x, y, x0, y0, x1, y1); };
        const double head = std::max({side(w / 2.0, 0, w, 0.6 * h), side(w, 0.6 * h, 0, 0.6 * h),
                                      side(0, 0.6 * h, w / 2.0, 0)});
        const double stem = std::max({0.32 * w - x, x - 0.68 * w, 0.5 * h - y, y - h});
        return std::min(head, stem);
    }
    if (shape == "figure") {
        // The union of a round head and a body with rounded corners, both within the frame.
        const double r = 0.16 * std::min(w, h);
        const double head = std::hypot(x - w / 2.0, y - (r + 1)) - r;
        const double corner = 0.15 * w, left = 0.2 * w, right = 0.8 * w, top = 2 * r + 2, bottom = h - 1.0;
        const double qx = std::abs(x - (left + right) / 2) - ((right - left) / 2 - corner);
        const double qy = std::abs(y - (top + bottom) / 2) - ((bottom - top) / 2 - corner);
        const double body = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - corner;
        return std::min(head, body);
    }
    return std::max({-x, x - w, -y, y - h});
}

// The shape in the frame of size w by h at (left, top), drawn lowered by `drop` pixels.
void DrawShape(Image& image, const std::string& shape, Rgb fill, int left = 0, int top = 0, int w = 0, int h = 0,
               double drop = 0) {
    if (w == 0) {
        w = image.width;
        h = image.height;
    }
    const Rgb outline = Shade(fill, -35);
    const double border = std::max(1.5, std::min(w, h) / 20.0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = Edge(shape, x + 0.5, y + 0.5 - drop, w, h);
            image.Blend(left + x, top + y, outline, 0.5 - d);
            image.Blend(left + x, top + y, fill, -d - border + 0.5);
        }
}

// The strip's description: one frame after another, registered at the frame's centre.
std::string StripDescription(const std::string& name, int w, int h, int frames, bool once, bool door) {
    std::string xml = "<?xml version=\"1.0\" ?>\n<sequence name=\"" + name + "\" source=\"artgen\">\n  <img name=\"" +
                      name + ".png\" w=\"" + std::to_string(w * frames) + "\" h=\"" + std::to_string(h) +
                      "\"/>\n  <framelist>\n";
    for (int f = 0; f < frames; ++f)
        xml += "    <frame name=\"f" + std::to_string(f + 1) + "\" x=\"" + std::to_string(f * w) + "\" y=\"0\" w=\"" +
               std::to_string(w) + "\" h=\"" + std::to_string(h) + "\" regx=\"" + std::to_string(w / 2) + "\" regy=\"" +
               std::to_string(h / 2) + "\"/>\n";
    xml += "  </framelist>\n  <timeline name=\"main\" frametime=\"100\">\n";
    for (int f = 1; f <= frames; ++f)
        xml += "    <keyframe frame=\"" + std::to_string(f) + "\"" + (f == 1 ? " name=\"start\"" : "") + "/>\n";
    if (!once)
        xml += "    <keyframe jumpto=\"start\"/>\n";
    xml += "  </timeline>\n";
    if (door) {
        xml += "  <timeline name=\"open\" frametime=\"100\">\n";
        for (int f = 1; f <= frames; ++f)
            xml += "    <keyframe frame=\"" + std::to_string(f) + "\"/>\n";
        xml += "  </timeline>\n  <timeline name=\"close\" frametime=\"100\">\n";
        for (int f = frames; f >= 1; --f)
            xml += "    <keyframe frame=\"" + std::to_string(f) + "\"/>\n";
        xml += "  </timeline>\n";
    }
    xml += "</sequence>\n";
    return xml;
}

bool DrawLabel(Image& image, FT_Face face, std::string text, Rgb colour, bool corner) {
    std::replace(text.begin(), text.end(), '_', ' ');
    const auto measure = [&](int size) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
        int width = 0;
        for (unsigned char ch : text)
            if (FT_Load_Char(face, ch, FT_LOAD_DEFAULT) == 0)
                width += int(face->glyph->advance.x >> 6);
        return width;
    };
    int size = std::max(8, corner ? image.height / 4 : image.height * 2 / 5);
    int width = measure(size);
    // A word wider than the image is drawn smaller, not cut at both sides.
    const int room = image.width * 9 / 10;
    while (width > room && size > 8)
        width = measure(--size);
    const int ascent = int(face->size->metrics.ascender >> 6), descent = int(face->size->metrics.descender >> 6);
    int penX = corner ? image.width * 4 / 5 - width : (image.width - width) / 2;
    const int baseline = corner ? image.height / 16 + ascent : (image.height + ascent + descent) / 2;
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
        const bool strip = path == "anim";
        int frames = 1;
        if (strip && !(words >> path))
            frames = 0;
        Image image;
        char x = 0;
        if (!(words >> size) || (strip && !(words >> frames)) || !(words >> shape >> colour) ||
            !(std::istringstream(size) >> image.width >> x >> image.height) || x != 'x' || image.width < 1 ||
            image.height < 1 || frames < 1 || frames > 64 || image.width * frames > 4096 || image.height > 4096 ||
            !kPalette.count(colour)) {
            std::fprintf(stderr, "artgen: line %d is not \"[anim] <path> <w>x<h> [<frames>] <shape> <colour> ...\"\n",
                         number);
            ++failures;
            continue;
        }
        int shade = 0;
        bool once = false;
        bool grow = false;
        bool door = false;
        bool corner = false;
        std::string label;
        while (words >> word) {
            if (word == "once")
                once = true;
            else if (word == "grow")
                grow = true;
            else if (word == "door")
                door = true;
            else if (word == "corner")
                corner = true;
            else if (word.rfind("shade=", 0) == 0)
                shade = std::clamp(std::atoi(word.c_str() + 6), -100, 100);
            else if (word.rfind("label=", 0) == 0)
                label = word.substr(6);
        }
        const int frameWidth = image.width;
        image.width *= frames;
        image.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 0);
        const Rgb fill = Shade(kPalette.at(colour), shade);
        const Rgb ink = (fill.r * 3 + fill.g * 6 + fill.b) / 10 > 140 ? kPalette.at("ink") : kPalette.at("white");
        bool ok = true;
        for (int f = 0; f < frames; ++f) {
            Image frame;
            frame.width = frameWidth;
            frame.height = image.height;
            frame.rgba.assign(size_t(frame.width) * size_t(frame.height) * 4, 0);
            // A figure bobs by up to 2 pixels over its frames.
            const double drop = strip && shape == "figure" ? 1.0 + std::sin(6.283185307179586 * f / frames) : 0.0;
            if (grow) {
                // Centred, from a third of the frame to the whole of it.
                const double part = frames > 1 ? 1.0 / 3 + (2.0 / 3) * f / (frames - 1) : 1.0;
                const int w = std::max(1, int(std::lround(frame.width * part)));
                const int h = std::max(1, int(std::lround(frame.height * part)));
                DrawShape(frame, shape, fill, (frame.width - w) / 2, (frame.height - h) / 2, w, h, drop);
            } else {
                DrawShape(frame, shape, fill, 0, 0, 0, 0, drop);
            }
            const std::string text = strip && label == "#" ? std::to_string(f + 1) : label;
            ok = ok && (text.empty() || DrawLabel(frame, face, text, ink, corner));
            for (int y = 0; y < frame.height; ++y)
                std::copy_n(&frame.rgba[size_t(y) * size_t(frame.width) * 4], size_t(frame.width) * 4,
                            &image.rgba[(size_t(y) * size_t(image.width) + size_t(f * frameWidth)) * 4]);
        }
        const std::string out = std::string(argv[2]) + "/" + path + (strip ? ".png" : "");
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        if (strip && ok) {
            std::ofstream xml(std::string(argv[2]) + "/" + path + ".xml", std::ios::binary);
            xml << StripDescription(std::filesystem::path(path).filename().string(), frameWidth, image.height, frames,
                                    once, door);
            ok = bool(xml);
        }
        if (!ok || !WritePng(out, image)) {
            std::fprintf(stderr, "artgen: cannot write %s\n", out.c_str());
            ++failures;
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return failures ? 1 : 0;
}
