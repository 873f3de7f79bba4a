#pragma once
// Images read back from a device, compared with what a test expects. On a mismatch the actual,
// expected and difference images are written as PNG files beside the test output.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qztest {

// Pixels as A8R8G8B8 words, top row first.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;

    Image() = default;
    Image(uint32_t w, uint32_t h, uint32_t fill = 0) : width(w), height(h), pixels(size_t{w} * h, fill) {}
    uint32_t& At(uint32_t x, uint32_t y) { return pixels[size_t{y} * width + x]; }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }
    // Sets every pixel of [left, right) x [top, bottom) inside the image.
    void Fill(int left, int top, int right, int bottom, uint32_t argb);
};

// Where failure images go: $QZ_TEST_OUTPUT_DIR, else "golden-failures" in the working folder.
std::string GoldenOutputDir();

bool WritePng(const std::string& path, const Image& image);
// False when the file is missing or not a PNG.
bool ReadPng(const std::string& path, Image& image);

// Compares with a reviewed reference image, <folder>/<name>.png. A missing reference fails and
// leaves the actual image in the output folder for review; references are never written here.
testing::AssertionResult MatchesReference(const Image& actual, const std::string& folder, const std::string& name,
                                          int tolerance = 2, double maxFraction = 0.001);

// Passes when no more than maxFraction of the pixels differ by more than `tolerance` in any
// channel. On failure writes <name>.actual.png, <name>.expected.png and <name>.diff.png.
testing::AssertionResult MatchesImage(const Image& actual, const Image& expected, const std::string& name,
                                      int tolerance = 2, double maxFraction = 0.001);

}  // namespace qztest
