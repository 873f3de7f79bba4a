// qzfontconv: writes ".mvec" vector fonts from TrueType/OpenType fonts with FreeType.
//
//   qzfontconv [--coverage <list>] [--report] <font> <out.mvec> [<font> <out.mvec> ...]
//
// Each glyph of the coverage list becomes one record and one outline of moves, lines and
// quadratic curves with fill 1 (cubic outlines are split into quadratics), coordinates in 1/128
// of a font unit with y growing downward. One scale for the whole font makes every coordinate
// and advance fit a signed 16-bit value. The engine fills glyphs even-odd, so every glyph is
// also rendered by FreeType with both fill rules and those whose contours overlap are reported.
// With --report, FreeType's own figures for the ascent and descent are printed beside the
// glyph count, so that a reader of the file can be checked against them.
// The output depends only on the inputs: the same font and list give the same bytes.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kMaxCoordinate = 32767;
constexpr int kOverlapPixels = 48;  // size of the even-odd / non-zero comparison

// Without a list: printable ASCII and Latin-1.
std::set<std::uint32_t> DefaultCoverage() {
    std::set<std::uint32_t> codes;
    for (std::uint32_t c = 0x20; c <= 0x7E; ++c)
        codes.insert(c);
    for (std::uint32_t c = 0xA0; c <= 0xFF; ++c)
        codes.insert(c);
    return codes;
}

bool ReadCoverage(const char* path, std::set<std::uint32_t>* codes) {
    std::ifstream in(path);
    if (!in)
        return false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.empty())
            continue;
        char* end = nullptr;
        const unsigned long first = std::strtoul(line.c_str(), &end, 0);
        unsigned long last = first;
        if (*end == '-')
            last = std::strtoul(end + 1, &end, 0);
        if (*end != '\0' || last < first || last > 0x10FFFF) {
            std::fprintf(stderr, "qzfontconv: %s:%d: not a code or range: %s\n", path, number, line.c_str());
            return false;
        }
        for (unsigned long c = first; c <= last; ++c)
            codes->insert(static_cast<std::uint32_t>(c));
    }
    return true;
}

struct Point {
    double x = 0, y = 0;
};

// One glyph's outline in design units, as FreeType decomposes it.
struct Command {
    std::uint8_t op;  // 4 move, 5 line, 6 quadratic curve
    Point control, to;
};

struct Glyph {
    std::uint32_t code = 0;
    std::vector<Command> commands;
    double advance = 0;
    FT_Glyph_Metrics metrics{};
    bool empty = true;
};

struct Decomposer {
    std::vector<Command>* out;
    Point pen;
};

Point ToPoint(const FT_Vector* v) { return Point{static_cast<double>(v->x), static_cast<double>(v->y)}; }

int MoveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->pen = ToPoint(to);
    d->out->push_back(Command{4, {}, d->pen});
    return 0;
}

int LineTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->pen = ToPoint(to);
    d->out->push_back(Command{5, {}, d->pen});
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->pen = ToPoint(to);
    d->out->push_back(Command{6, ToPoint(control), d->pen});
    return 0;
}

Point Lerp(Point a, Point b, double t) { return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// A cubic becomes four quadratics: each quarter of the curve is replaced by the quadratic whose
// control point is the mean of the two the cubic's end tangents point at.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    const Point p0 = d->pen, p1 = ToPoint(c1), p2 = ToPoint(c2), p3 = ToPoint(to);
    constexpr int kPieces = 4;
    auto at = [&](double t) {
        const Point a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
        return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
    };
    auto tangent = [&](double t) {  // derivative / 3
        const Point a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
        const Point ab = Lerp(a, b, t), bc = Lerp(b, c, t);
        return Point{bc.x - ab.x, bc.y - ab.y};
    };
    for (int i = 0; i < kPieces; ++i) {
        const double t0 = double(i) / kPieces, t1 = double(i + 1) / kPieces, h = t1 - t0;
        const Point s = at(t0), e = at(t1), ts = tangent(t0), te = tangent(t1);
        const Point q1{s.x + 1.5 * h * ts.x, s.y + 1.5 * h * ts.y};
        const Point q2{e.x - 1.5 * h * te.x, e.y - 1.5 * h * te.y};
        d->out->push_back(Command{6, Point{(q1.x + q2.x) / 2, (q1.y + q2.y) / 2}, e});
    }
    d->pen = p3;
    return 0;
}

// Renders an outline (already scaled to pixels) with one fill rule into a grey map.
std::vector<unsigned char> Render(FT_Library library, const FT_Outline& source, bool evenOdd, int width,
                                  int height, FT_Pos dx, FT_Pos dy) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height, 0);
    FT_Outline copy;
    if (FT_Outline_New(library, source.n_points, source.n_contours, &copy) != 0)
        return pixels;
    FT_Outline_Copy(&source, &copy);
    FT_Outline_Translate(&copy, dx, dy);
    if (evenOdd)
        copy.flags |= FT_OUTLINE_EVEN_ODD_FILL;
    else
        copy.flags &= ~FT_OUTLINE_EVEN_ODD_FILL;
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.pitch = width;
    bitmap.buffer = pixels.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    bitmap.num_grays = 256;
    FT_Outline_Get_Bitmap(library, &copy, &bitmap);
    FT_Outline_Done(library, &copy);
    return pixels;
}

// Whether the even-odd and non-zero fills of the glyph differ: its contours overlap.
bool Overlaps(FT_Library library, FT_Face face, FT_UInt index) {
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    const FT_Outline& outline = face->glyph->outline;
    if (outline.n_points == 0)
        return false;
    FT_BBox box;
    FT_Outline_Get_CBox(&outline, &box);
    const int width = static_cast<int>((box.xMax - box.xMin) / 64) + 3;
    const int height = static_cast<int>((box.yMax - box.yMin) / 64) + 3;
    const FT_Pos dx = -(box.xMin & ~63) + 64, dy = -(box.yMin & ~63) + 64;
    const auto a = Render(library, outline, true, width, height, dx, dy);
    const auto b = Render(library, outline, false, width, height, dx, dy);
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > 64)
            return true;
    }
    return false;
}

void Put16(std::string& out, std::int32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

struct Converted {
    std::string bytes;
    std::size_t glyphs = 0;
    std::vector<std::uint32_t> missing;
    std::vector<std::uint32_t> overlapping;
    double ascent = 0;   // FreeType's figures, in the file's font units
    double descent = 0;
};

bool Convert(FT_Library library, const char* fontPath, const std::set<std::uint32_t>& coverage, Converted* result) {
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) {
        std::fprintf(stderr, "qzfontconv: cannot open the font %s\n", fontPath);
        return false;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    // The overlap check renders at this size; the outlines written are read unscaled.
    FT_Set_Pixel_Sizes(face, 0, kOverlapPixels);

    std::vector<Glyph> glyphs;
    double largest = 1;
    for (std::uint32_t code : coverage) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0) {
            result->missing.push_back(code);
            continue;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            result->missing.push_back(code);
            continue;
        }
        Glyph glyph;
        glyph.code = code;
        glyph.metrics = face->glyph->metrics;
        glyph.advance = static_cast<double>(face->glyph->metrics.horiAdvance);
        Decomposer d{&glyph.commands, {}};
        const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &d);
        glyph.empty = glyph.commands.empty();
        largest = std::max(largest, std::abs(glyph.advance));
        for (const Command& c : glyph.commands) {
            for (const Point& p : {c.control, c.to})
                largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
        }
        glyphs.push_back(std::move(glyph));
    }

    // Design units to stored units (1/128 of a font unit): the largest value just fits.
    const double scale = std::min(1.0, kMaxCoordinate / largest);
    auto q = [&](double v) {
        return static_cast<std::int32_t>(std::clamp<double>(std::lround(v * scale), -kMaxCoordinate, kMaxCoordinate));
    };

    const std::size_t count = glyphs.size();
    if (count > 0xFFFF) {
        std::fprintf(stderr, "qzfontconv: %zu glyphs do not fit one file\n", count);
        FT_Done_Face(face);
        return false;
    }
    std::string records;
    std::string outlines;
    const std::size_t outlineBase = 12 + 18 * count;
    for (const Glyph& g : glyphs) {
        std::int32_t left = 0, right = 0, top = 0, bottom = 0;
        bool first = true;
        const std::size_t offset = outlineBase + outlines.size();
        bool filled = false;
        for (const Command& c : g.commands) {
            outlines.push_back(static_cast<char>(c.op));
            if (c.op == 6) {
                Put16(outlines, q(c.control.x));
                Put16(outlines, q(-c.control.y));
            }
            Put16(outlines, q(c.to.x));
            Put16(outlines, q(-c.to.y));
            if (c.op == 4 && !filled) {
                outlines.push_back(2);
                outlines.push_back(1);
                filled = true;
            }
            for (const Point& p : c.op == 6 ? std::vector<Point>{c.control, c.to} : std::vector<Point>{c.to}) {
                const std::int32_t x = q(p.x), y = q(-p.y);
                if (first) {
                    left = right = x;
                    top = bottom = y;
                    first = false;
                }
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        outlines.push_back(8);
        Put32(records, g.code);
        Put16(records, left);
        Put16(records, right);
        Put16(records, top);
        Put16(records, bottom);
        Put16(records, q(g.advance));
        Put32(records, static_cast<std::uint32_t>(offset));

        const FT_UInt index = FT_Get_Char_Index(face, g.code);
        if (!g.empty && Overlaps(library, face, index))
            result->overlapping.push_back(g.code);
        // FreeType's own figures: the bearing of "W" above the baseline, and the lowest bottom
        // among the ASCII glyphs other than the underscore.
        const double bearing = static_cast<double>(g.metrics.horiBearingY);
        const double depth = static_cast<double>(g.metrics.height) - bearing;
        if (g.code == 'W')
            result->ascent = bearing * scale / 128.0;
        if (g.code < 128 && g.code != '_' && !g.empty)
            result->descent = std::max(result->descent, depth * scale / 128.0);
    }

    std::string& out = result->bytes;
    out = "MVC4";
    Put16(out, static_cast<std::int32_t>(count));
    out.append(6, '\0');
    out += records;
    out += outlines;
    result->glyphs = count;
    FT_Done_Face(face);
    return true;
}

bool WriteFile(const char* path, const std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

std::string CodeList(const std::vector<std::uint32_t>& codes) {
    std::ostringstream text;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%sU+%04X", i ? " " : "", codes[i]);
        text << buffer;
    }
    return text.str();
}

int Usage() {
    std::fprintf(stderr, "usage: qzfontconv [--coverage <list>] [--report] <font> <out.mvec> [<font> <out.mvec> ...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::set<std::uint32_t> coverage = DefaultCoverage();
    bool report = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--coverage") == 0 && i + 1 < argc) {
            coverage.clear();
            if (!ReadCoverage(argv[++i], &coverage))
                return 1;
        } else if (std::strcmp(argv[i], "--report") == 0) {
            report = true;
        } else if (argv[i][0] == '-') {
            return Usage();
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty() || files.size() % 2 != 0)
        return Usage();

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "qzfontconv: FreeType does not start\n");
        return 1;
    }
    int status = 0;
    for (std::size_t i = 0; i < files.size(); i += 2) {
        Converted result;
        if (!Convert(library, files[i], coverage, &result) || !WriteFile(files[i + 1], result.bytes)) {
            std::fprintf(stderr, "qzfontconv: %s was not written\n", files[i + 1]);
            status = 1;
            continue;
        }
        if (!result.missing.empty())
            std::fprintf(stderr, "qzfontconv: %s lacks %s\n", files[i], CodeList(result.missing).c_str());
        if (!result.overlapping.empty())
            std::fprintf(stderr, "qzfontconv: %s: contours overlap (even-odd fill differs) in %s\n", files[i],
                         CodeList(result.overlapping).c_str());
        if (report) {
            std::printf("file %s\nglyphs %zu\nascent %.6f\ndescent %.6f\nmissing %zu\noverlapping %zu\n",
                        files[i + 1], result.glyphs, result.ascent, result.descent, result.missing.size(),
                        result.overlapping.size());
        }
    }
    FT_Done_FreeType(library);
    return status;
}
