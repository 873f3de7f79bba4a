// animgen: the sample tree's frame sheet, written into <folder>: "swimmer.png" (eight frames of 48
// by 48 in a 4 by 2 grid), its text description "swimmer.xml" with the timelines "main" (a loop
// by jump) and "wave" (back to "main" from a Lua keyframe), and the same frames in the old binary form "swimmer.anm" (little-endian, version 2).
// The bytes are the same on every run.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kFrame = 48, kColumns = 4, kRows = 2, kFrames = kColumns * kRows;
constexpr int kRegX = 24, kRegY = 44;

// RGBA bytes of the sheet: each frame a ball that rises and falls, its colour turning, with a
// white notch that moves one step per frame so every frame tells itself apart.
std::vector<uint8_t> Sheet() {
    const int w = kFrame * kColumns, h = kFrame * kRows;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0);
    for (int f = 0; f < kFrames; ++f) {
        const int left = f % kColumns * kFrame, top = f / kColumns * kFrame;
        const double phase = f * 2.0 * 3.14159265358979 / kFrames;
        const double cx = 24, cy = 22 + 8 * std::sin(phase), r = 15;
        const uint8_t red = static_cast<uint8_t>(128 + 100 * std::cos(phase));
        const uint8_t green = static_cast<uint8_t>(128 + 100 * std::sin(phase));
        for (int y = 0; y < kFrame; ++y)
            for (int x = 0; x < kFrame; ++x) {
                uint8_t* p = &rgba[((static_cast<size_t>(top + y) * w) + left + x) * 4];
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= r) {
                    p[0] = red, p[1] = green, p[2] = 200, p[3] = 255;
                } else if (y >= 44 && x >= 4 + f * 5 && x < 8 + f * 5) {
                    p[0] = p[1] = p[2] = p[3] = 255;
                }
            }
    }
    return rgba;
}

std::string Description() {
    std::string xml = "<?xml version=\"1.0\" ?>\n<sequence name=\"swimmer\" source=\"animgen\">\n";
    xml += "  <img name=\"swimmer.png\" w=\"" + std::to_string(kFrame * kColumns) + "\" h=\"" +
           std::to_string(kFrame * kRows) + "\"/>\n  <framelist>\n";
    for (int f = 0; f < kFrames; ++f) {
        xml += "    <frame name=\"f" + std::to_string(f + 1) + "\" x=\"" + std::to_string(f % kColumns * kFrame) +
               "\" y=\"" + std::to_string(f / kColumns * kFrame) + "\" w=\"48\" h=\"48\"";
        // The first frame's registration point serves the rest.
        if (f == 0) xml += " regx=\"" + std::to_string(kRegX) + "\" regy=\"" + std::to_string(kRegY) + "\"";
        xml += "/>\n";
    }
    xml += "  </framelist>\n  <timeline name=\"main\" frametime=\"100\">\n";
    for (int f = 1; f <= kFrames; ++f)
        xml += "    <keyframe frame=\"" + std::to_string(f) + "\"" + (f == 1 ? " name=\"start\"" : "") + "/>\n";
    xml += "    <keyframe jumpto=\"start\"/>\n  </timeline>\n  <timeline name=\"wave\" frametime=\"60\">\n";
    for (int f = kFrames; f >= 1; --f) xml += "    <keyframe frame=\"" + std::to_string(f) + "\"/>\n";
    // Counted in Lua, then back to "main" through the dialog library's helper.
    xml += "    <keyframe lua=\"gSwimmerWaves = ( gSwimmerWaves or 0 ) + 1; GotoTimeline( 'main' )\"/>\n"
           "  </timeline>\n</sequence>\n";
    return xml;
}

void Int(std::string& out, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}
void Float(std::string& out, float value) {
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    Int(out, bits);
}
void Text(std::string& out, const std::string& text) {
    Int(out, static_cast<int32_t>(text.size()));
    out += text;
}

std::string OldForm() {
    std::string b = "ANIM";
    Int(b, 0);
    Int(b, 2);
    Text(b, "swimmer");
    Text(b, "animgen");
    b += "IMGN";
    for (int32_t v : {0, 0, kFrame * kColumns, kFrame * kRows}) Int(b, v);
    Text(b, "swimmer.png");
    Text(b, "");
    b += "FRMS";
    Int(b, kFrames);
    for (int f = 0; f < kFrames; ++f) {
        for (int32_t v : {kRegX, kRegY, f % kColumns * kFrame, f / kColumns * kFrame, kFrame, kFrame}) Int(b, v);
        Float(b, 1.0f);
        for (float v : {-10000000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) Float(b, v);
        Text(b, "f" + std::to_string(f + 1));
        Int(b, 0);
    }
    return b;
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: animgen <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::vector<uint8_t> rgba = Sheet();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kFrame * kColumns;
    image.height = kFrame * kRows;
    image.format = PNG_FORMAT_RGBA;
    const std::string png = (folder / "swimmer.png").string();
    if (png_image_write_to_file(&image, png.c_str(), 0, rgba.data(), 0, nullptr) == 0 ||
        !WriteBytes(folder / "swimmer.xml", Description()) || !WriteBytes(folder / "swimmer.anm", OldForm())) {
        std::fprintf(stderr, "animgen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
