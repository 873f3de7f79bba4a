// particlegen: the sample tree's particle images, written into <folder>: "softdot.png", a white
// dot of 32 by 32 whose alpha falls smoothly from the centre to the edge, and "spark.png", four
// frames of different sizes in one row (a four-pointed spark that grows and then streaks), with
// their description "spark.xml" giving each frame its registration point. The bytes are the same
// on every run.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Frame {
    int x, w, h, regx, regy;
};
// Side by side in a row of height 32.
constexpr Frame kFrames[4] = {{0, 16, 16, 8, 8}, {16, 24, 24, 12, 12}, {40, 32, 32, 16, 16}, {72, 16, 32, 8, 28}};
constexpr int kSheetW = 88, kSheetH = 32;

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

std::vector<uint8_t> SoftDot() {
    constexpr int n = 32;
    std::vector<uint8_t> rgba(n * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double d = std::hypot(x + 0.5 - n / 2.0, y + 0.5 - n / 2.0) / (n / 2.0);
            const double t = std::clamp(1.0 - d, 0.0, 1.0);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * n + x) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = Byte(t * t * (3 - 2 * t));
        }
    return rgba;
}

std::vector<uint8_t> Sparks() {
    std::vector<uint8_t> rgba(static_cast<size_t>(kSheetW) * kSheetH * 4, 0);
    for (int f = 0; f < 4; ++f) {
        const Frame& fr = kFrames[f];
        // The spark's centre is the frame's registration point.
        const double cx = fr.regx, cy = fr.regy;
        const double reach = f == 3 ? 26.0 : fr.w / 2.0;
        for (int y = 0; y < fr.h; ++y)
            for (int x = 0; x < fr.w; ++x) {
                const double dx = std::fabs(x + 0.5 - cx), dy = std::fabs(y + 0.5 - cy);
                double a;
                if (f == 3) {
                    // A streak trailing upward from the point.
                    a = dx < 3 && y + 0.5 <= cy + 3 ? (1 - dx / 3) * std::clamp((y + 0.5) / reach, 0.0, 1.0) : 0;
                } else {
                    // Four points: bright where one offset is small against the other.
                    const double core = std::max(0.0, 1 - std::hypot(dx, dy) / (reach * 0.45));
                    const double rays = std::max(0.0, 1 - std::min(dx, dy) / 1.5) * std::max(0.0, 1 - std::max(dx, dy) / reach);
                    a = std::max(core, rays);
                }
                uint8_t* p = &rgba[(static_cast<size_t>(y) * kSheetW + fr.x + x) * 4];
                p[0] = 255;
                p[1] = Byte(0.95 - 0.2 * f);
                p[2] = Byte(0.5 - 0.15 * f);
                p[3] = Byte(a);
            }
    }
    return rgba;
}

std::string Description() {
    std::string xml = "<?xml version=\"1.0\" ?>\n<sequence name=\"spark\" source=\"particlegen\">\n";
    xml += "  <img name=\"spark.png\" w=\"" + std::to_string(kSheetW) + "\" h=\"" + std::to_string(kSheetH) +
           "\"/>\n  <framelist>\n";
    for (int f = 0; f < 4; ++f) {
        const Frame& fr = kFrames[f];
        xml += "    <frame name=\"spark" + std::to_string(f + 1) + "\" x=\"" + std::to_string(fr.x) + "\" y=\"0\" w=\"" +
               std::to_string(fr.w) + "\" h=\"" + std::to_string(fr.h) + "\" regx=\"" + std::to_string(fr.regx) +
               "\" regy=\"" + std::to_string(fr.regy) + "\"/>\n";
    }
    xml += "  </framelist>\n  <timeline name=\"main\" frametime=\"80\">\n";
    for (int f = 1; f <= 4; ++f) xml += "    <keyframe frame=\"" + std::to_string(f) + "\"/>\n";
    xml += "  </timeline>\n</sequence>\n";
    return xml;
}

bool WritePng(const std::filesystem::path& path, int w, int h, const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.string().c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

bool WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: particlegen <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!WritePng(folder / "softdot.png", 32, 32, SoftDot()) || !WritePng(folder / "spark.png", kSheetW, kSheetH, Sparks()) ||
        !WriteText(folder / "spark.xml", Description())) {
        std::fprintf(stderr, "particlegen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
