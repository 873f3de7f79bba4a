// The image codecs: files made by Debian's encoders read against Debian's decoders, real PNGs,
// PNG cases written with libpng, round trips, and damaged or lying input.
#include "core/foundation/TFile.h"
#include "core/foundation/file_map.h"
#include "core/render/image_codecs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// Fixtures sit in one folder next to their reference decodes, whose names are the source name plus
// a suffix: base.jpg is checked against base.jpg.pnm, rgb.jp2 against rgb.jp2_0.pgx and its
// siblings.
const std::string kImages = QZ_IMAGE_TESTDATA_DIR;

// Owns the buffer that a loader hands back and frees it on scope exit, also when a failed load
// left data null. Do not copy an object or load into it twice: a copy would free the same buffer
// again, and a second successful load would overwrite the only pointer to the first buffer.
struct Pixels {
    TColor32* data = nullptr;
    uint32_t width = 0, height = 0, hasAlpha = 0;
    ~Pixels() { FreeImagePixels(data, "any.png"); }
    // Loaded rows are packed, so the row step is width pixels with no padding. There is no range
    // check: x and y must lie inside the image.
    TColor32 At(uint32_t x, uint32_t y) const { return data[std::size_t{y} * width + x]; }
};

// Used for full disk paths. Files in the test's own folder are named with "user:" instead.
std::string Raw(const std::string& path) { return "::" + path; }

// Only opens the file, so an empty one counts as present.
bool FileThere(const std::string& path) { return std::ifstream(path).good(); }

// A PNM (P5 or P6, 8-bit) as gray or RGB samples.
struct Pnm {
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> samples;
};

// Any failure (missing file, short data, a maximum other than 255) yields an empty Pnm with width
// 0, which the caller must check before indexing samples.
Pnm ReadPnm(const std::string& path) {
    Pnm pnm;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> pnm.width >> pnm.height >> maxval;
    // Exactly one whitespace byte separates the header from the samples. Skipping more would lose
    // data, because a first sample of 10 or 32 looks like whitespace too.
    in.get();
    pnm.channels = magic == "P6" ? 3 : 1;
    pnm.samples.resize(std::size_t{pnm.width} * pnm.height * pnm.channels);
    in.read(reinterpret_cast<char*>(pnm.samples.data()), static_cast<std::streamsize>(pnm.samples.size()));
    if (maxval != 255 || !in)
        pnm = Pnm();
    return pnm;
}

// One component written by opj_decompress as PGX: "PG ML <sign> <precision> <width> <height>".
struct Pgx {
    uint32_t width = 0, height = 0;
    int precision = 0;
    bool isSigned = false;
    // Raw values at the file's own precision, negative ones included; Byte converts them.
    std::vector<int> samples;
    // The 8-bit value the engine makes of a sample.
    int Byte(std::size_t i) const {
        // Signed samples are first moved up by half the range, so at precision 8 the values
        // -128..127 become 0..255.
        int64_t v = samples[i] + (isSigned ? int64_t{1} << (precision - 1) : 0);
        // Deep samples lose their low bits and shallow ones are shifted up without filling the low
        // bits: 12-bit 4095 gives 4095 >> 4 = 255, but 4-bit 15 gives 15 << 4 = 240, not 255.
        return precision > 8 ? static_cast<int>(v >> (precision - 8)) : static_cast<int>((v << (8 - precision)) & 255);
    }
};

// Reads one component plane. A bad magic or a short file gives an empty Pgx, whose zero width then
// fails the caller's size comparison.
Pgx ReadPgx(const std::string& path) {
    Pgx pgx;
    std::ifstream in(path, std::ios::binary);
    std::string pg, ml, sign;
    in >> pg >> ml >> sign >> pgx.precision >> pgx.width >> pgx.height;
    in.get();
    pgx.isSigned = sign == "-";
    // Storage is by whole bytes, so a 12-bit sample takes two.
    const int bytes = pgx.precision > 8 ? 2 : 1;
    // The stream is tested on each round, so a header promising more samples than the file holds
    // ends the loop early; the check after it then discards what was gathered.
    for (std::size_t i = 0; in && i < std::size_t{pgx.width} * pgx.height; ++i) {
        // Bytes arrive high byte first: 0x0F then 0xFF builds 4095.
        int v = 0;
        for (int b = 0; b < bytes; ++b)
            v = v << 8 | in.get();
        // Extends the sign from the storage width: the two bytes 0xFF 0xFF read as 65535, which is
        // at least 32768, so 65536 is taken off and -1 remains.
        if (pgx.isSigned && v >= (1 << (bytes * 8 - 1)))
            v -= 1 << (bytes * 8);
        pgx.samples.push_back(v);
    }
    if (!in || pg != "PG")
        pgx = Pgx();
    return pgx;
}

// A PNG written with libpng directly, so the reader is not only checked against our writer.
struct PngFormat {
    int colorType;
    int depth;
    // Adds transparency data: one alpha per entry for a palette image, otherwise black as the
    // single transparent colour.
    bool trns;
    bool interlace;
};

// Writes a w x h test pattern in the given format and returns the path, so the call can stand
// where a file name is needed. The first pixel is fixed, because the tests check its alpha: black
// for direct colour, entry 0 for a palette.
std::string WritePngWithLibpng(const std::string& path, const PngFormat& format, uint32_t w, uint32_t h) {
    FILE* f = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, format.depth, format.colorType,
                 format.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    // Entry 0 is fully transparent and entry 1 about half, so the first pixel of a palette image
    // with this table must load with alpha 0.
    png_byte paletteAlpha[4] = {0, 128, 255, 255};
    png_color_16 transparent{};
    if (format.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 4);
    if (format.trns) {
        transparent.red = transparent.green = transparent.blue = transparent.gray = 0;
        if (format.colorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, paletteAlpha, 4, nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &transparent);
    }
    // Writes the header chunks, so the size, palette and transparency have to be set before this
    // call.
    png_write_info(png, info);
    const int channels = png_get_channels(png, info);
    // Rounds a partial last byte up: 13 gray pixels of 2 bits are 26 bits, and (26 + 7) / 8 gives
    // 4 bytes.
    const std::size_t rowBytes = (std::size_t{w} * channels * format.depth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(h, std::vector<png_byte>(rowBytes));
    // Palette rows may hold only indices 0 to 3. At 8 bits they cycle by pixel; at 2 bits the byte
    // 0x1B is 00 01 10 11, which is indices 0, 1, 2, 3. Either way row 0 begins with entries 0 and
    // 1. Other formats get a byte pattern that varies along and between rows.
    for (uint32_t y = 0; y < h; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i)
            rows[y][i] = static_cast<png_byte>(format.colorType == PNG_COLOR_TYPE_PALETTE ? (format.depth == 8 ? (y * w + i) % 4 : 0x1B)
                                                                                       : (i * 37 + y * 11) & 255);
    // The first pixel is black, the transparent colour.
    for (int c = 0; c < (format.colorType == PNG_COLOR_TYPE_PALETTE ? 0 : channels * format.depth / 8); ++c)
        rows[0][c] = 0;
    // For 2-bit gray the loop above runs 1 * 2 / 8 = 0 times, so the first byte is cleared here,
    // which blackens the first four pixels.
    if (format.depth < 8 && format.colorType != PNG_COLOR_TYPE_PALETTE)
        rows[0][0] = 0;
    // png_write_image takes one pointer per row and goes through the interlace passes itself, so
    // the same table serves plain and Adam7 files. The rows must not be resized while the table is
    // in use.
    std::vector<png_bytep> table;
    for (auto& row : rows)
        table.push_back(row.data());
    png_write_image(png, table.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the buffered tail, so the file is complete before the caller gives the path
    // to a loader.
    std::fclose(f);
    return path;
}

class ImageCodecTest : public ::testing::Test {
protected:
    // Makes "user:name" and m_dir.File(name) refer to the same file, which lets a test save
    // through the engine and inspect the bytes directly, or the reverse.
    void SetUp() override { SetUserDataFolder(TString(m_dir.Path().c_str())); }
    // The folder setting outlives the test object, so it is replaced here while m_dir still exists
    // and does not carry over to the next test.
    void TearDown() override { SetUserDataFolder(TString()); }
    void NeedFixtures() {
        if (!FileThere(kImages + "/made.stamp"))
            GTEST_SKIP() << "cjpeg or opj_compress missing";
    }
    qztest::TempDir m_dir{"codec"};
};

// Demands exact equality with the reference pixels. Mismatches are counted per file, so a bad
// decode gives one failure with its extent instead of one for each pixel.
TEST_F(ImageCodecTest, EncoderMadeJpegsMatchTheReferenceDecoder) {
    NeedFixtures();
    for (const char* name : {"base", "progressive", "arithmetic", "gray", "restart", "transcoded"}) {
        SCOPED_TRACE(name);
        const std::string file = kImages + "/" + name + ".jpg";
        const Pnm ref = ReadPnm(file + ".pnm");
        ASSERT_GT(ref.width, 0u);
        Pixels p;
        ASSERT_TRUE(LoadJpeg(Raw(file).c_str(), &p.data, &p.width, &p.height));
        ASSERT_EQ(p.width, ref.width);
        ASSERT_EQ(p.height, ref.height);
        int off = 0;
        for (uint32_t i = 0; i < p.width * p.height; ++i) {
            const uint8_t* s = &ref.samples[std::size_t{i} * ref.channels];
            // A gray reference has one sample per pixel, which is repeated in all three colour
            // channels. JPEG carries no alpha, so 255 is expected.
            const TColor32 want(s[0], s[ref.channels == 3 ? 1 : 0], s[ref.channels == 3 ? 2 : 0], 255);
            off += p.data[i].argb != want.argb;
        }
        EXPECT_EQ(off, 0);
    }
}

struct J2kCase {
    const char* file;
    // Usually the same as file. It differs for bare_named.jp2, which must decode to the same
    // pixels as bare.j2k.
    const char* reference;
    uint32_t hasAlpha;
    // Largest difference allowed in any one channel; 0 asks for identical pixels.
    int tolerance;
};

TEST_F(ImageCodecTest, EncoderMadeJpeg2000MatchesTheReferenceDecoder) {
    NeedFixtures();
    const J2kCase cases[] = {
        {"rgb.jp2", "rgb.jp2", 0, 0},           {"gray.jp2", "gray.jp2", 0, 0},
        {"graya.jp2", "graya.jp2", 1, 0},       {"rgba.jp2", "rgba.jp2", 1, 0},
        {"gray4.jp2", "gray4.jp2", 0, 0},       {"rgb12.jp2", "rgb12.jp2", 0, 0},
        {"signed.jp2", "signed.jp2", 0, 0},     {"gray16.jp2", "gray16.jp2", 0, 0},     {"tiled.jp2", "tiled.jp2", 0, 0},
        {"lossy.jp2", "lossy.jp2", 0, 0},       {"bare.j2k", "bare.j2k", 0, 0},
        {"bare_named.jp2", "bare.j2k", 0, 0},   {"subsampled.jp2", "subsampled.jp2", 0, 2},
    };
    for (const J2kCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<Pgx> comps;
        // The number of component files found tells the layout: 1 is gray, 2 gray with alpha, 3
        // colour, 4 colour with alpha. Absent files are simply passed over.
        for (int i = 0; i < 4; ++i) {
            const std::string path = kImages + "/" + c.reference + "_" + std::to_string(i) + ".pgx";
            if (FileThere(path))
                comps.push_back(ReadPgx(path));
        }
        ASSERT_FALSE(comps.empty());
        Pixels p;
        ASSERT_TRUE(LoadJpeg2000(Raw(kImages + "/" + c.file).c_str(), &p.data, &p.width, &p.height, &p.hasAlpha));
        ASSERT_EQ(p.width, comps[0].width);
        ASSERT_EQ(p.height, comps[0].height);
        EXPECT_EQ(p.hasAlpha, c.hasAlpha);
        const bool gray = comps.size() < 3;
        int worst = 0;
        for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
            const int r = comps[0].Byte(i);
            const int g = gray ? r : comps[1].Byte(i);
            const int b = gray ? r : comps[2].Byte(i);
            // Alpha is the last component of an even count. For graya.jp2 with two planes, plane 0
            // fills red, green and blue and plane 1 is alpha; with one or three planes alpha must
            // be 255.
            const int a = gray ? (comps.size() > 1 ? comps[1].Byte(i) : 255) : (comps.size() > 3 ? comps[3].Byte(i) : 255);
            const TColor32 got = p.data[i];
            worst = std::max({worst, std::abs(got.GetRed() - r), std::abs(got.GetGreen() - g),
                              std::abs(got.GetBlue() - b), std::abs(got.GetAlpha() - a)});
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

// Shipped by Debian's documentation (skipped where it is stripped) and written by opj_decompress.
TEST_F(ImageCodecTest, OutsidePngsMatchLibpngsOwnReader) {
    struct Shipped {
        std::string path;
        uint32_t hasAlpha;
    };
    const std::vector<Shipped> files = {{"/usr/share/doc/libpng-dev/examples/pngtest.png", 1},
                                        {"/usr/share/doc/libogg-dev/html/fish_xiph_org.png", 1},
                                        {kImages + "/rgba.png", 1},
                                        {kImages + "/graya.png", 1}};
    for (const Shipped& s : files) {
        SCOPED_TRACE(s.path);
        // Reported on the console and passed over, so a missing package does not stop the
        // remaining files from being checked.
        if (!FileThere(s.path)) {
            std::printf("skipped: %s is not installed\n", s.path.c_str());
            continue;
        }
        png_image ref{};
        // libpng's simplified API rejects a png_image whose version field is not set.
        ref.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&ref, s.path.c_str()));
        // Blue-first byte order matches how an ARGB word lies in little-endian memory, so both
        // buffers can be compared byte by byte. It has to be chosen before PNG_IMAGE_SIZE, which
        // computes the buffer size from the format.
        ref.format = PNG_FORMAT_BGRA;
        std::vector<uint8_t> want(PNG_IMAGE_SIZE(ref));
        ASSERT_TRUE(png_image_finish_read(&ref, nullptr, want.data(), 0, nullptr));
        Pixels p;
        ASSERT_TRUE(LoadPng(Raw(s.path).c_str(), &p.data, &p.width, &p.height, &p.hasAlpha));
        ASSERT_EQ(p.width, ref.width);
        ASSERT_EQ(p.height, ref.height);
        EXPECT_EQ(p.hasAlpha, s.hasAlpha);
        int worst = 0;
        for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(reinterpret_cast<const uint8_t*>(p.data)[i * 4 + c] - want[i * 4 + c]));
        EXPECT_LE(worst, 2);
    }
}

TEST_F(ImageCodecTest, PngKindsAndTheirAlpha) {
    struct Case {
        const char* name;
        PngFormat format;
        uint32_t hasAlpha;
        int firstAlpha; // alpha of the first (black) pixel
    };
    // hasAlpha and the pixels' alpha are separate results. A transparent colour on RGB or gray
    // gives the first pixel alpha 0 while hasAlpha stays 0; a palette with tRNS reports 1. The
    // gray alpha and RGBA rows expect 0 because the writer clears every byte of the first pixel,
    // its alpha included.
    const Case cases[] = {
        {"rgb", {PNG_COLOR_TYPE_RGB, 8, false, false}, 0, 255},
        {"rgb with tRNS", {PNG_COLOR_TYPE_RGB, 8, true, false}, 0, 0},
        {"gray with tRNS", {PNG_COLOR_TYPE_GRAY, 8, true, false}, 0, 0},
        {"gray 2-bit", {PNG_COLOR_TYPE_GRAY, 2, false, false}, 0, 255},
        {"gray alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false}, 1, 0},
        {"rgba 16-bit", {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false}, 1, 0},
        {"rgba interlaced", {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true}, 1, 0},
        {"palette", {PNG_COLOR_TYPE_PALETTE, 8, false, false}, 0, 255},
        {"palette with tRNS", {PNG_COLOR_TYPE_PALETTE, 8, true, false}, 1, 0},
        {"palette 2-bit interlaced with tRNS", {PNG_COLOR_TYPE_PALETTE, 2, true, true}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 13 x 9 is no multiple of 8, so 2-bit rows end inside a byte and the Adam7 passes have
        // uneven sizes.
        const std::string path = WritePngWithLibpng(m_dir.File("case.png"), c.format, 13, 9);
        Pixels p;
        ASSERT_TRUE(LoadPng(Raw(path).c_str(), &p.data, &p.width, &p.height, &p.hasAlpha));
        EXPECT_EQ(p.width, 13u);
        EXPECT_EQ(p.height, 9u);
        EXPECT_EQ(p.hasAlpha, c.hasAlpha);
        EXPECT_EQ(p.At(0, 0).GetAlpha(), c.firstAlpha);
        // The mask drops alpha, so the same colours are expected with and without tRNS.
        if (c.format.colorType == PNG_COLOR_TYPE_PALETTE) {
            EXPECT_EQ(p.At(0, 0).argb & 0xFFFFFF, 0xFF0000u); // palette entry 0 is red
            EXPECT_EQ(p.At(1, 0).argb & 0xFFFFFF, 0x00FF00u);
        }
        if (c.format.colorType == PNG_COLOR_TYPE_GRAY || c.format.colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
            // A pixel beyond the cleared start. In 8-bit gray its sample is 5 * 37 + 3 * 11 = 218,
            // which must appear in all three channels.
            const TColor32 px = p.At(5, 3);
            EXPECT_EQ(px.GetRed(), px.GetGreen());
            EXPECT_EQ(px.GetRed(), px.GetBlue());
        }
    }
}

TEST_F(ImageCodecTest, PngRoundTripKeepsEveryPixelAndTheStride) {
    // Each source row has three extra pixels: 34 pixels or 136 bytes per row, of which 31 are
    // image. Source row 1 starts at index 34, while the loaded, packed row 1 starts at 31.
    const uint32_t w = 31, h = 17, stride = (w + 3) * 4;
    std::vector<TColor32> image(std::size_t{stride / 4} * h);
    // The product is cut to 32 bits. As the multiplier is odd, every index gives a different
    // value, so a padding pixel that slips into the image is noticed.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = TColor32(static_cast<uint32_t>(i * 2654435761u));
    ASSERT_TRUE(SavePng("user:round.png", 0.5f, w, h, stride, image.data()));
    Pixels p;
    ASSERT_TRUE(LoadPng("user:round.png", &p.data, &p.width, &p.height, &p.hasAlpha));
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    EXPECT_EQ(p.hasAlpha, 1u);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            ASSERT_EQ(p.At(x, y).argb, image[std::size_t{y} * (stride / 4) + x].argb) << x << "," << y;
}

TEST_F(ImageCodecTest, JpegRoundTripAndQuality) {
    const uint32_t w = 40, h = 24;
    std::vector<TColor32> image(std::size_t{w} * h);
    // The gradients stay within a byte (39 * 6 = 234, 23 * 10 = 230). The source alpha of 7 is not
    // kept: the loaded pixels must have 255.
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            image[std::size_t{y} * w + x] = TColor32(static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 10), 90, 7);
    ASSERT_TRUE(SaveJpeg("user:q75.jpg", 0.75f, w, h, w * 4, image.data()));
    ASSERT_TRUE(SaveJpeg("user:q755.jpg", 0.755f, w, h, w * 4, image.data()));
    // A quality that is not a number must give the same bytes as 0.75.
    ASSERT_TRUE(SaveJpeg("user:qnan.jpg", std::nanf(""), w, h, w * 4, image.data()));
    ASSERT_TRUE(SaveJpeg("user:q76.jpg", 0.76f, w, h, w * 4, image.data()));
    const std::string q75 = qztest::ReadFile(m_dir.File("q75.jpg"));
    EXPECT_EQ(qztest::ReadFile(m_dir.File("q755.jpg")), q75); // the integer part of quality x 100
    EXPECT_EQ(qztest::ReadFile(m_dir.File("qnan.jpg")), q75);
    // Shows that quality reaches the encoder at all; without this the equalities above would also
    // hold for a writer that ignores it.
    EXPECT_NE(qztest::ReadFile(m_dir.File("q76.jpg")), q75);
    Pixels p;
    ASSERT_TRUE(LoadJpeg("user:q75.jpg", &p.data, &p.width, &p.height));
    ASSERT_EQ(p.width, w);
    int worst = 0;
    for (std::size_t i = 0; i < image.size(); ++i) {
        EXPECT_EQ(p.data[i].GetAlpha(), 255);
        worst = std::max(worst, std::abs(p.data[i].GetRed() - image[i].GetRed()));
    }
    // JPEG is lossy, so red may drift by up to 23.
    EXPECT_LT(worst, 24);
}

TEST_F(ImageCodecTest, AFailedSaveLeavesTheOlderImage) {
    const TColor32 pixel(1, 2, 3, 4);
    ASSERT_TRUE(SavePng("user:keep.png", 0, 1, 1, 4, &pixel));
    const std::string before = qztest::ReadFile(m_dir.File("keep.png"));
    // Rows shorter than the width: refused before anything is written.
    EXPECT_FALSE(SavePng("user:keep.png", 0, 2, 1, 4, &pixel));
    // Aims the JPEG writer at the same PNG name, so the final comparison covers refusals by both
    // writers.
    EXPECT_FALSE(SaveJpeg("user:keep.png", 0.5f, 2, 1, 4, &pixel));
    // The stride is right here (70000 * 4 = 280000), so the refusal is due to the width, which
    // does not fit JPEG's 16-bit size field. The one-pixel buffer suffices only because no row is
    // read.
    EXPECT_FALSE(SaveJpeg("user:keep.png", 0.5f, 70000, 1, 280000, &pixel));
    // A target that is a folder cannot be replaced; nothing is left beside it.
    ASSERT_TRUE(qztest::WriteFile(m_dir.File("folder.png/x"), "x"));
    EXPECT_FALSE(SavePng("user:folder.png", 0, 1, 1, 4, &pixel));
    EXPECT_FALSE(SaveJpeg("user:folder.png", 0.5f, 1, 1, 4, &pixel));
    EXPECT_EQ(qztest::ReadFile(m_dir.File("keep.png")), before);
}

TEST_F(ImageCodecTest, JpegThatEndsEarlyLoadsAndEmptyFilesFail) {
    NeedFixtures();
    const std::string whole = qztest::ReadFile(kImages + "/base.jpg");
    ASSERT_TRUE(qztest::WriteFile(m_dir.File("cut.jpg"), whole.substr(0, whole.size() / 2)));
    Pixels p;
    EXPECT_TRUE(LoadJpeg("user:cut.jpg", &p.data, &p.width, &p.height));
    // The width comes from the header, which lies in the half that was kept.
    EXPECT_EQ(p.width, 67u);
    for (const char* ext : {"jpg", "png", "jp2"}) {
        const std::string name = std::string("empty.") + ext;
        ASSERT_TRUE(qztest::WriteFile(m_dir.File(name), ""));
        const std::string engine = "user:" + name;
        // One object can serve three loads only because each must fail and leave data null.
        Pixels e;
        EXPECT_FALSE(LoadJpeg(engine.c_str(), &e.data, &e.width, &e.height));
        EXPECT_FALSE(LoadPng(engine.c_str(), &e.data, &e.width, &e.height, &e.hasAlpha));
        EXPECT_FALSE(LoadJpeg2000(engine.c_str(), &e.data, &e.width, &e.height, &e.hasAlpha));
        EXPECT_EQ(e.data, nullptr);
    }
    Pixels missing;
    EXPECT_FALSE(LoadJpeg("user:none.jpg", &missing.data, &missing.width, &missing.height));
    EXPECT_FALSE(LoadPng(nullptr, &missing.data, &missing.width, &missing.height, nullptr));
}

// Every reader over every prefix of every fixture, and the other codecs' files: no crash, and
// a buffer only with a true answer.
TEST_F(ImageCodecTest, CutAndForeignFilesAreSurvived) {
    NeedFixtures();
    std::vector<std::string> files;
    for (const char* f : {"base.jpg", "progressive.jpg", "arithmetic.jpg", "rgba.jp2", "subsampled.jp2", "bare.j2k",
                          "tiled.jp2"})
        files.push_back(qztest::ReadFile(kImages + "/" + f));
    const TColor32 pixel(1, 2, 3, 4);
    ASSERT_TRUE(SavePng("user:seed.png", 0, 1, 1, 4, &pixel));
    files.push_back(qztest::ReadFile(m_dir.File("seed.png")));
    for (const std::string& whole : files) {
        // Spreads roughly a hundred cuts over a long file: 1000 bytes give a step of 10. Below 97
        // bytes the division yields 0, and without the minimum of 1 the loop would never advance.
        const std::size_t step = std::max<std::size_t>(1, whole.size() / 97);
        for (std::size_t cut = 0; cut < whole.size(); cut += step) {
            ASSERT_TRUE(qztest::WriteFile(m_dir.File("cut"), whole.substr(0, cut)));
            Pixels a, b, c;
            // A cut file may still load, as a JPEG that ends early does, so only a refusal that
            // also leaves a buffer counts as a failure.
            if (!LoadJpeg("user:cut", &a.data, &a.width, &a.height)) {
                EXPECT_EQ(a.data, nullptr);
            }
            if (!LoadPng("user:cut", &b.data, &b.width, &b.height, &b.hasAlpha)) {
                EXPECT_EQ(b.data, nullptr);
            }
            if (!LoadJpeg2000("user:cut", &c.data, &c.width, &c.height, &c.hasAlpha)) {
                EXPECT_EQ(c.data, nullptr);
            }
        }
    }
}

// A four-component (CMYK) JPEG, which the reader cannot turn into colour pixels.
std::string CmykJpeg() {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    // The error manager must be attached before jpeg_create_compress, which can already report
    // errors through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer makes the library allocate one and grow it as needed; the caller
    // then has to free it.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = 8;
    cinfo.image_height = 8;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // Derives its settings from in_color_space, so the colour space must be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // One row is 8 pixels * 4 components = 32 bytes, and the same row is written for all eight
    // lines.
    std::vector<unsigned char> row(32, 100);
    while (cinfo.next_scanline < 8) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // out and size are final only after jpeg_finish_compress. Destroying the compressor does not
    // release this buffer, so it is copied and then freed here.
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

TEST_F(ImageCodecTest, JpegKindsTheReaderRefuses) {
    NeedFixtures();
    ASSERT_TRUE(qztest::WriteFile(m_dir.File("cmyk.jpg"), CmykJpeg()));
    // 12-bit samples: the frame header's precision byte of a baseline file.
    std::string twelve = qztest::ReadFile(kImages + "/base.jpg");
    const std::size_t sof = twelve.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // The marker and the segment length take two bytes each, which puts the precision at offset 4.
    twelve[sof + 4] = 12;
    ASSERT_TRUE(qztest::WriteFile(m_dir.File("twelve.jpg"), twelve));
    for (const char* name : {"user:cmyk.jpg", "user:twelve.jpg"}) {
        Pixels p;
        EXPECT_FALSE(LoadJpeg(name, &p.data, &p.width, &p.height)) << name;
        EXPECT_EQ(p.data, nullptr);
    }
}

uint32_t Crc(const std::string& bytes) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Overwrites four bytes in place, high byte first, so the string must already reach at + 4. The
// value 65536 becomes 00 01 00 00.
void PutBig32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

TEST_F(ImageCodecTest, LyingSizesAndBadChecksumsAreRefused) {
    const TColor32 pixel(1, 2, 3, 4);
    ASSERT_TRUE(SavePng("user:one.png", 0, 1, 1, 4, &pixel));
    const std::string png = qztest::ReadFile(m_dir.File("one.png"));
    // IHDR: length at 8, type at 12, width at 16, height at 20, CRC at 29.
    struct Lie {
        uint32_t width, height;
        // With a corrected checksum the header is well formed and the size itself has to cause the
        // refusal; otherwise the checksum alone is wrong.
        bool fixCrc;
    };
    // 65536 x 65536 is 2^32 pixels, which wraps to 0 in 32-bit arithmetic. The second case breaks
    // only the side limit, and the last keeps the true size.
    for (const Lie& lie : {Lie{100000, 100000, true}, Lie{kMaxImageSide + 1, 1, true}, Lie{65536, 65536, true},
                           Lie{1, 1, false}}) {
        std::string bad = png;
        PutBig32(bad, 16, lie.width);
        PutBig32(bad, 20, lie.height);
        // The checksum covers type and data but not the length: 4 + 13 = 17 bytes from offset 12.
        // It must be computed after both sizes are patched.
        PutBig32(bad, 29, lie.fixCrc ? Crc(bad.substr(12, 17)) : 0xDEADBEEF);
        ASSERT_TRUE(qztest::WriteFile(m_dir.File("lie.png"), bad));
        Pixels p;
        EXPECT_FALSE(LoadPng("user:lie.png", &p.data, &p.width, &p.height, &p.hasAlpha)) << lie.width;
    }
    // A text chunk that claims 1.9 GB after the header is not reserved.
    {
        std::string bad = png;
        // The explicit length is needed because the text begins with zero bytes, where a plain C
        // string would end.
        std::string text("\0\0\0\0tEXtkey\0value", 18);
        PutBig32(text, 0, 1929379849u);
        // Offset 33 is just past the header chunk: 8 signature bytes plus 4 length, 4 type, 13
        // data and 4 checksum.
        bad.insert(33, text);
        ASSERT_TRUE(qztest::WriteFile(m_dir.File("text.png"), bad));
        Pixels p;
        EXPECT_FALSE(LoadPng("user:text.png", &p.data, &p.width, &p.height, &p.hasAlpha));
    }
    // A JPEG whose frame header claims 65000 x 65000.
    ASSERT_TRUE(SaveJpeg("user:one.jpg", 0.5f, 1, 1, 4, &pixel));
    std::string jpeg = qztest::ReadFile(m_dir.File("one.jpg"));
    const std::size_t sof = jpeg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // 0xFDE8 is 65000. Height is at offsets 5 and 6 and width at 7 and 8, high byte first.
    jpeg[sof + 5] = jpeg[sof + 7] = static_cast<char>(0xFD);
    jpeg[sof + 6] = jpeg[sof + 8] = static_cast<char>(0xE8);
    ASSERT_TRUE(qztest::WriteFile(m_dir.File("lie.jpg"), jpeg));
    Pixels j;
    EXPECT_FALSE(LoadJpeg("user:lie.jpg", &j.data, &j.width, &j.height));
    // A code stream whose size marker claims 2^31 x 2^31.
    if (FileThere(kImages + "/bare.j2k")) {
        std::string j2k = qztest::ReadFile(kImages + "/bare.j2k");
        // The size marker's fields follow 8 bytes of markers, length and capabilities: width at 8,
        // height at 12.
        PutBig32(j2k, 8, 0x80000000u);
        PutBig32(j2k, 12, 0x80000000u);
        ASSERT_TRUE(qztest::WriteFile(m_dir.File("lie.j2k"), j2k));
        Pixels k;
        EXPECT_FALSE(LoadJpeg2000("user:lie.j2k", &k.data, &k.width, &k.height, &k.hasAlpha));
    }
}

TEST(ImageKind, TheExtensionAtTheEndDecides) {
    struct Case {
        const char* name;
        TImageKind kind;
    };
    // Letter case does not matter, text from "?" on is ignored, and a dot in a folder name does
    // not count after either kind of slash. "user:png" has no dot, hence no extension.
    for (const Case& c : {Case{"a.png", TImageKind::Png}, Case{"a.PNG", TImageKind::Png},
                          Case{"x.png/b.jpg", TImageKind::Jpeg}, Case{"b.jpeg", TImageKind::Jpeg},
                          Case{"a.jp2?mask=m.png", TImageKind::Jpeg2000}, Case{"c.j2k", TImageKind::Jpeg2000},
                          Case{"fx/a.png.bak", TImageKind::Unknown}, Case{"user:png", TImageKind::Unknown},
                          Case{"x.png\\noext", TImageKind::Unknown}, Case{"", TImageKind::Unknown}}) {
        EXPECT_EQ(ImageKindOf(c.name), c.kind) << c.name;
    }
    EXPECT_EQ(ImageKindOf(nullptr), TImageKind::Unknown);
    FreeImagePixels(nullptr, nullptr);
}

TEST(ImageSize, LimitsHoldBeforeAllocation) {
    EXPECT_TRUE(ImageSizeAllowed(1, 1));
    // Exactly 2^24 pixels pass, while 8192 x 8193 is 2^26 + 8192 and does not.
    EXPECT_TRUE(ImageSizeAllowed(4096, 4096));
    EXPECT_FALSE(ImageSizeAllowed(8192, 8192 + 1));
    EXPECT_FALSE(ImageSizeAllowed(0, 5));
    // One row holds few pixels, so this tests the side limit apart from the pixel count.
    EXPECT_FALSE(ImageSizeAllowed(kMaxImageSide + 1, 1));
    EXPECT_FALSE(ImageSizeAllowed(kMaxImageSide, kMaxImageSide)); // more than 2^24 pixels
    // 70000 * 70000 is 4,900,000,000, which would wrap to 605,032,704 in 32 bits; the answer must
    // be null, not a smaller buffer.
    EXPECT_EQ(AllocateImagePixels(70000, 70000), nullptr);
}

} // namespace
