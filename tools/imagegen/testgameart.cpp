// testgameart: writes the test game's sample images into the current folder as RGBA PNGs:
// "testgame/crate.png" (a boxed crate), "testgame/ball.png" (a soft-edged ball) and
// "testgame/star.png" (a five-pointed star). Same bytes on every run.
#include <zlib.h>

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

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

bool WritePng(const std::string& path, int w, int h, const std::vector<Rgba>& pixels) {
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < w; ++x) {
            const Rgba& p = pixels[static_cast<size_t>(y * w + x)];
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) return false;
    packed.resize(size);
    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(w));
    PutU32(header, static_cast<uint32_t>(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    return std::fclose(f) == 0 && ok;
}

// Coverage of a shape sampled 4 x 4 times per pixel, so edges are soft.
template <class Inside>
std::vector<Rgba> Draw(int w, int h, Rgba fill, Rgba edge, Inside inside) {
    std::vector<Rgba> pixels(static_cast<size_t>(w * h), Rgba{0, 0, 0, 0});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int in = 0, core = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
                    const int level = inside(px, py);
                    in += level > 0;
                    core += level > 1;
                }
            if (in == 0) continue;
            const Rgba c = core * 2 >= in ? fill : edge;
            pixels[static_cast<size_t>(y * w + x)] = Rgba{c.r, c.g, c.b, static_cast<uint8_t>(c.a * in / 16)};
        }
    return pixels;
}

}  // namespace

int main() {
    std::filesystem::create_directories("testgame");
    // 0 outside, 1 on the outline, 2 inside.
    const auto crate = Draw(64, 64, Rgba{196, 132, 60, 255}, Rgba{92, 52, 20, 255}, [](double x, double y) {
        if (x < 2 || y < 2 || x > 62 || y > 62) return 0;
        const bool frame = x < 8 || y < 8 || x > 56 || y > 56;
        const bool brace = std::fabs(x - y) < 4 || std::fabs(x + y - 64) < 4;
        return frame || brace ? 1 : 2;
    });
    const auto ball = Draw(48, 48, Rgba{60, 150, 240, 255}, Rgba{20, 60, 140, 255}, [](double x, double y) {
        const double d = std::hypot(x - 24, y - 24);
        return d > 22 ? 0 : d > 19 ? 1 : 2;
    });
    const auto star = Draw(56, 56, Rgba{250, 210, 40, 255}, Rgba{170, 110, 10, 255}, [](double x, double y) {
        // Inside the star when inside the pentagon of its inner points or one of its five tips.
        const double pi = 3.14159265358979323846;
        const double dx = x - 28, dy = y - 29;
        const double angle = std::atan2(dy, dx) + pi / 2;
        const double sector = std::fmod(angle + 4 * pi, 2 * pi / 5) - pi / 5;  // -pi/5..pi/5 about a tip
        const double r = std::hypot(dx, dy);
        // Radius of the star's edge at this angle: from 26 at a tip to 11 between tips.
        const double edge = 11 + 15 * (1 - std::fabs(sector) / (pi / 5));
        return r > edge ? 0 : r > edge - 3 ? 1 : 2;
    });
    const bool ok = WritePng("testgame/crate.png", 64, 64, crate) && WritePng("testgame/ball.png", 48, 48, ball) &&
                    WritePng("testgame/star.png", 56, 56, star);
    if (!ok) std::fprintf(stderr, "testgameart: could not write the images\n");
    return ok ? 0 : 1;
}
