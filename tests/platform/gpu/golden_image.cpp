/*
 * Checks an image read back from a device against an expected one and, on a mismatch, leaves PNG
 * files to look at. A reference check first decodes the stored PNG, then hands both images to the
 * pixel comparison, which can also be called directly with an image built in memory. Failure
 * images go through a small PNG encoder that builds its chunks by hand over zlib, while reading
 * uses libpng. Pixels stay ARGB words in memory, so both directions reorder channels and must
 * agree on that layout.
 */
#include "platform/gpu/golden_image.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace qztest {

// The rectangle is clipped to the image first, so corners may lie outside it: left -5 and right 3
// touch columns 0 to 2. An inverted or empty rectangle sets nothing.
void Image::Fill(int left, int top, int right, int bottom, uint32_t argb) {
    for (int y = std::max(top, 0); y < std::min<int>(bottom, static_cast<int>(height)); ++y)
        for (int x = std::max(left, 0); x < std::min<int>(right, static_cast<int>(width)); ++x)
            At(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) = argb;
}

// A variable that is set but empty counts as unset.
std::string GoldenOutputDir() {
    if (const char* dir = std::getenv("QZ_TEST_OUTPUT_DIR"); dir && *dir) return dir;
    return (std::filesystem::current_path() / "golden-failures").string();
}

namespace {

// PNG integers are big-endian, so the high byte goes first: 64 becomes 00 00 00 40.
void Put32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length field counts the data alone, while the CRC covers the four type bytes and the data,
// which is why those two are joined before the checksum.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    Put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

}  // namespace

bool WritePng(const std::string& path, const Image& image) {
    std::string raw;
    // Every row carries one filter byte before its pixels: 64 x 48 needs (256 + 1) * 48 = 12336
    // bytes.
    raw.reserve((size_t{image.width} * 4 + 1) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        raw.push_back(0);  // no filter
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint32_t p = image.At(x, y);
            // PNG wants R, G, B, A bytes, so 0xFF0A141E is stored as 0A 14 1E FF.
            raw.push_back(static_cast<char>(Channel(p, 16)));
            raw.push_back(static_cast<char>(Channel(p, 8)));
            raw.push_back(static_cast<char>(Channel(p, 0)));
            raw.push_back(static_cast<char>(Channel(p, 24)));
        }
    }
    // Room for the worst case; compress then sets packedSize to the bytes really used, and the
    // buffer is cut to that before it becomes a chunk.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                 static_cast<uLong>(raw.size())) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    Put32(ihdr, image.width);
    Put32(ihdr, image.height);
    // The explicit length keeps the zero bytes, which would otherwise end the string.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", "");
    std::ofstream f(path, std::ios::binary);
    f.write(png.data(), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(f);
}

testing::AssertionResult MatchesImage(const Image& actual, const Image& expected, const std::string& name,
                                      int tolerance, double maxFraction) {
    if (actual.width != expected.width || actual.height != expected.height)
        return testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                           << ", expected " << expected.width << "x" << expected.height;
    // Starts opaque black, so equal pixels stay black, differences within tolerance turn grey and
    // those beyond it red.
    Image diff(actual.width, actual.height, 0xFF000000u);
    size_t off = 0;
    int worst = 0;
    uint32_t firstX = 0, firstY = 0;
    for (uint32_t y = 0; y < actual.height; ++y)
        for (uint32_t x = 0; x < actual.width; ++x) {
            const uint32_t a = actual.At(x, y), e = expected.At(x, y);
            int d = 0;
            // A pixel's difference is its largest channel difference, alpha included: 0xFF102030
            // against 0xFF102533 gives 5.
            for (int shift : {0, 8, 16, 24}) d = std::max(d, std::abs(Channel(a, shift) - Channel(e, shift)));
            worst = std::max(worst, d);
            if (d > tolerance) {
                if (off == 0) {
                    firstX = x;
                    firstY = y;
                }
                ++off;
                diff.At(x, y) = 0xFFFF0000u;
            } else if (d > 0) {
                diff.At(x, y) = 0xFF404040u;
            }
        }
    // With 64 x 48 pixels and a fraction of 0.001 the limit is 3.072, so three differing pixels
    // pass and four fail.
    const double allowed = maxFraction * static_cast<double>(actual.pixels.size());
    if (static_cast<double>(off) <= allowed) return testing::AssertionSuccess();

    const std::filesystem::path dir = GoldenOutputDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string base = (dir / name).string();
    WritePng(base + ".actual.png", actual);
    WritePng(base + ".expected.png", expected);
    WritePng(base + ".diff.png", diff);
    char first[64];
    std::snprintf(first, sizeof first, "0x%08X, expected 0x%08X", actual.At(firstX, firstY),
                  expected.At(firstX, firstY));
    return testing::AssertionFailure() << name << ": " << off << " of " << actual.pixels.size()
                                       << " pixels differ by more than " << tolerance << " (largest " << worst
                                       << "); first at (" << firstX << ", " << firstY << "): " << first
                                       << "; images in " << base << ".*.png";
}

bool ReadPng(const std::string& path, Image& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_BGRA;  // little-endian A8R8G8B8 words
    // Decoding into a local image leaves the caller's untouched on failure.
    Image out(png.width, png.height);
    if (!png_image_finish_read(&png, nullptr, out.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    image = std::move(out);
    return true;
}

testing::AssertionResult MatchesReference(const Image& actual, const std::string& folder, const std::string& name,
                                          int tolerance, double maxFraction) {
    Image expected;
    const std::string reference = folder + "/" + name + ".png";
    if (!ReadPng(reference, expected)) {
        const std::filesystem::path dir = GoldenOutputDir();
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        WritePng((dir / (name + ".actual.png")).string(), actual);
        return testing::AssertionFailure() << name << ": no reference " << reference << "; the actual image is in "
                                           << (dir / (name + ".actual.png")).string();
    }
    return MatchesImage(actual, expected, name, tolerance, maxFraction);
}

}  // namespace qztest
