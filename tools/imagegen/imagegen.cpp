// imagegen: writes the source images the codec fixtures are made from: a colour PPM and a gray
// PGM, and planar raw samples for the JPEG 2000 encoder (alpha, low and high precision, signed,
// subsampled). Usage: imagegen <folder> <width> <height>. Same arguments, same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The XOR toggles bit 32 in every second band of 8 rows, and the result stays within 0 to 255. At
// the right edge the ramp gives 255 in rows 0 to 7 and 255 ^ 32 = 223 in rows 8 to 15.
int Red(int x, int y, int w, int) { return (x * 255) / (w > 1 ? w - 1 : 1) ^ ((y / 8) & 1) * 32; }
int Green(int, int y, int, int h) { return (y * 255) / (h > 1 ? h - 1 : 1); }
int Blue(int x, int y, int, int) { return ((x + y) * 5) & 255; }
// Wraps at 256 through the mask. With both sides capped at 8192, the product before the division
// still fits an int.
int Alpha(int x, int y, int w, int) { return ((x * 3 + y * 7) * 255 / (w + 1)) & 255; }

bool Write(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& header = {}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // An empty header writes 0 of 0 bytes and passes, so raw files take the same path as the PPM
    // and PGM.
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
              std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition so that it runs even after a short write, and because
    // buffered bytes may fail only there.
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: imagegen <folder> <width> <height>\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    // Text that is no number becomes 0 in atoi and is refused here.
    if (w < 1 || h < 1 || w > 8192 || h > 8192)
        return 2;
    const std::string size = std::to_string(w) + " " + std::to_string(h);
    std::vector<uint8_t> rgb, gray, rgba, gray4, rgb12, signed8, yuv;
    // The channel loop is outermost, so rgba and rgb12 come out planar: the whole red plane, then
    // green, then blue, with alpha last in rgba only.
    for (int c = 0; c < 4; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int v[4] = {Red(x, y, w, h), Green(x, y, w, h), Blue(x, y, w, h), Alpha(x, y, w, h)};
                rgba.push_back(static_cast<uint8_t>(v[c]));
                if (c < 3) {
                    // Scales to 12 bits, at most 255 * 16 + 15 = 4095, stored high byte first. A
                    // value of 200 at x = 5 gives 3205, bytes 0x0C and 0x85.
                    const int deep = v[c] * 16 + (x & 15);
                    rgb12.push_back(static_cast<uint8_t>(deep >> 8));
                    rgb12.push_back(static_cast<uint8_t>(deep));
                }
                // The first pass alone fills the one-per-pixel buffers. The rgb samples are
                // interleaved, as P6 needs.
                if (c == 0) {
                    for (int k = 0; k < 3; ++k)
                        rgb.push_back(static_cast<uint8_t>(v[k]));
                    const int g = (v[0] * 3 + v[1] * 5 + v[2] * 2) / 10;
                    gray.push_back(static_cast<uint8_t>(g));
                    gray4.push_back(static_cast<uint8_t>(g >> 4));
                    // Two's complement in a byte: gray 0 is stored as 0x80 (-128), gray 200 as 72.
                    signed8.push_back(static_cast<uint8_t>(g - 128));
                    yuv.push_back(static_cast<uint8_t>(g));
                }
            }
    // Two chroma planes at half size each way (rounded up).
    for (int c = 0; c < 2; ++c)
        for (int y = 0; y < (h + 1) / 2; ++y)
            for (int x = 0; x < (w + 1) / 2; ++x)
                yuv.push_back(static_cast<uint8_t>(c ? Blue(x * 2, y * 2, w, h) : Red(x * 2, y * 2, w, h)));
    // Gray then alpha.
    std::vector<uint8_t> graya = gray;
    // Alpha is the fourth plane of rgba, so it starts after 3 * w * h samples.
    graya.insert(graya.end(), rgba.begin() + std::ptrdiff_t{3} * w * h, rgba.end());
    // The first failed write skips the rest, and files already written stay. Write makes no
    // folder, so the target must exist.
    const bool ok = Write(dir + "/rgb.ppm", rgb, "P6\n" + size + "\n255\n") &&
                    Write(dir + "/gray.pgm", gray, "P5\n" + size + "\n255\n") &&
                    Write(dir + "/rgba8.raw", rgba) && Write(dir + "/gray4.raw", gray4) &&
                    Write(dir + "/rgb12.raw", rgb12) && Write(dir + "/signed8.raw", signed8) &&
                    Write(dir + "/yuv420.raw", yuv) &&
                    Write(dir + "/graya8.raw", graya);
    if (!ok) {
        std::fprintf(stderr, "imagegen: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
