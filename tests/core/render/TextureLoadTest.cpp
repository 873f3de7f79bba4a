// Texture image loading through the engine's own path (TTexture::Get, the loader, DoLoad): the
// option words, the alpha decision, masks and companion masks, the size limit and "autoslow",
// kept pixels, and Save through the writers.
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/image_codecs.h"
#include "core/shell/TSettings.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace OC50;

namespace {

// The tests write small PNG and JPEG files into a temporary folder, or copy JPEG 2000 ones there,
// and load them by name on the null device. The fixture makes that folder the user data folder, so
// a file written through a "user:" name or through its real path is the same file to the loader.
// Load waits for the result, and the tests then look at load state, flags and, through Alphas, the
// stored pixels. Pixel values are computed from position, so an expected alpha can be worked out
// for a given x and y. The last test goes the other way: it saves a texture and decodes the file
// to compare it with the source pixels.
const std::string kImages = QZ_IMAGE_TESTDATA_DIR;

// Image pixels: red from x, green from y, alpha 200 (so "from the file" shows).
std::vector<TColor32> Pattern(uint32_t w, uint32_t h, uint8_t alpha) {
    // Rows are appended top to bottom, so pixel (x, y) ends up at index y * w + x. The colour
    // casts wrap in a byte: x = 86 gives 258, stored as 2. Alpha is the caller's value, the same
    // for the whole image.
    std::vector<TColor32> pixels;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            pixels.emplace_back(static_cast<uint8_t>(x * 3), static_cast<uint8_t>(y * 5), 40, alpha);
    return pixels;
}

// A mask's red channel, which becomes the image's alpha.
uint8_t MaskRed(uint32_t x, uint32_t y) { return static_cast<uint8_t>((x * 7 + y * 13) & 255); }

// Green, blue and alpha are constants (9, 9, 255), so a merge that took the wrong channel would
// give a flat alpha instead of the MaskRed values.
std::vector<TColor32> MaskPattern(uint32_t w, uint32_t h) {
    std::vector<TColor32> pixels;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) pixels.emplace_back(MaskRed(x, y), 9, 9, 255);
    return pixels;
}

// An RGB PNG without alpha (our writer always writes RGBA).
bool WriteOpaquePng(const std::string& path, uint32_t w, uint32_t h) {
    // libpng's simplified API needs the version set and the rest of the struct zeroed before the
    // write. The row stride argument of 0 means tightly packed rows, which matches the w * h * 3
    // buffer.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(size_t{w} * h * 3, 90);
    return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

// Fixture for loading by name. The device, the log and the lock count come from the base; the
// asset manager and the folder of image files are its own, new for each test.
class TextureLoad : public qztest::RendererFixture {
protected:
    void SetUp() override {
        // The renderer has to be running before the rest; a failed assertion here makes gtest skip
        // the test body.
        ASSERT_TRUE(Start("null"));
        SetUserDataFolder(TString(dir.Path().c_str()));
        assets.Update();  // the loader
        // Sets a known start for the size limit, since SizeLimitAndAutoslow turns this setting on
        // and leaves it on.
        TSettings::SetSetting(TString("autoslow"), TString("0"));
    }
    void TearDown() override {
        // The base is torn down first, while the file system and the user folder are still in
        // place; the folder setting is cleared last.
        RendererFixture::TearDown();
        ShutdownFileSystem();
        SetUserDataFolder(TString());
    }

    // The images lie in the user data folder.
    static std::string Name(const std::string& file) { return "user:" + file; }
    // Every "{d}" of a pattern becomes "user:".
    std::string Expand(std::string pattern) const {
        // The search restarts from the beginning after each replacement, and it ends because
        // "user:" contains no "{d}". For example "{d}a.png?mask={d}m.png" becomes
        // "user:a.png?mask=user:m.png". An empty pattern stays empty, which Load takes as no mask.
        for (size_t at; (at = pattern.find("{d}")) != std::string::npos;) pattern.replace(at, 3, Name(""));
        return pattern;
    }

    // Goes through the engine's own writer, so it takes a "user:" name. The row stride is in
    // bytes, four per pixel, and pixels must hold w * h entries.
    bool WritePng(const std::string& file, uint32_t w, uint32_t h, const std::vector<TColor32>& pixels) {
        return SavePng(Name(file).c_str(), 1, w, h, w * 4, pixels.data());
    }
    bool WriteJpeg(const std::string& file, uint32_t w, uint32_t h) {
        const std::vector<TColor32> pixels = Pattern(w, h, 255);
        return SaveJpeg(Name(file).c_str(), 0.9f, w, h, w * 4, pixels.data());
    }
    // Copies with the standard library, which knows nothing of "user:", so the target is the real
    // path. With the error_code overload a missing source gives false instead of an exception.
    bool CopyFixture(const std::string& from, const std::string& to) {
        std::error_code error;
        return std::filesystem::copy_file(kImages + "/" + from, dir.File(to), error);
    }

    // The texture of a name, loaded through the asset manager's lookup.
    std::shared_ptr<TSurfaceTexture> Load(const std::string& name, const std::string& mask = "") {
        // An empty mask takes the one-argument lookup, so that options in the name or a companion
        // file can decide about the mask.
        TTexturePtr texture = mask.empty() ? TTexture::Get(TString(name.c_str()))
                                           : TTexture::Get(TString(name.c_str()), TString(mask.c_str()));
        if (!texture) return {};
        texture->GetWidth();  // waits for the load
        return TSurfaceTexture::Cast(texture.get());
    }

    // Reads the alpha of the image area row by row, leaving out any padding. The result is empty
    // when the lock fails, so callers check the size before they index into it.
    static std::vector<uint8_t> Alphas(TSurfaceTexture& texture) {
        std::vector<uint8_t> out;
        void* bits = nullptr;
        int pitch = 0;
        if (!texture.Lock(&bits, &pitch, 1)) return out;
        // The pitch is used as a count of pixels, not bytes, because it indexes a TColor32
        // pointer.
        for (uint32_t y = 0; y < texture.GetHeight(); ++y)
            for (uint32_t x = 0; x < texture.GetWidth(); ++x)
                out.push_back(static_cast<TColor32*>(bits)[size_t{y} * static_cast<uint32_t>(pitch) + x].GetAlpha());
        texture.Unlock();
        return out;
    }

    TAssetManager assets;
    qztest::TempDir dir{"qztexload"};
};

// The rows pair each kind of source with the words that change the outcome. An alpha channel in
// the file or a companion "x.mask.png" turns alpha on, "?noalpha" turns both off, and "?alpha"
// forces it on with 255 for opaque files. A mask named outright wins even over "?noalpha".
TEST_F(TextureLoad, TheAlphaDecision) {
    ASSERT_TRUE(WritePng("rgba.png", 20, 10, Pattern(20, 10, 200)));
    ASSERT_TRUE(WriteOpaquePng(dir.File("rgb.png"), 20, 10));
    ASSERT_TRUE(WriteJpeg("plain.jpg", 20, 10));
    ASSERT_TRUE(WriteJpeg("x.jpg", 20, 10));
    ASSERT_TRUE(WritePng("x.mask.png", 20, 10, MaskPattern(20, 10)));
    ASSERT_TRUE(WritePng("m.png", 20, 10, MaskPattern(20, 10)));
    // Without the fixtures the JPEG 2000 rows are skipped, while the PNG and JPEG rows still run.
    const bool haveJp2 = CopyFixture("rgb.jp2", "rgb.jp2") && CopyFixture("rgba.jp2", "rgba.jp2") &&
                         CopyFixture("gray.jp2", "gray.jp2") && CopyFixture("graya.jp2", "graya.jp2");

    // alphaAt32: the merged alpha of pixel (3, 2) when the texture has alpha (-1: not checked).
    struct Case {
        const char* name;
        const char* mask;
        bool loaded;
        bool alpha;
        int alphaAt32;
        // Marks rows that need the copied fixtures; the same flag is the expected answer for
        // whether decoded pixels are kept.
        bool jp2;
    } cases[] = {
        {"{d}rgba.png", "", true, true, 200, false},
        {"{d}rgba.png?noalpha", "", true, false, -1, false},
        {"{d}rgb.png", "", true, false, -1, false},
        {"{d}rgb.png?alpha", "", true, true, 255, false},
        {"{d}plain.jpg", "", true, false, -1, false},
        {"{d}plain.jpg?alpha", "", true, true, 255, false},
        {"{d}x.jpg", "", true, true, MaskRed(3, 2), false},
        {"{d}x.jpg?noalpha", "", true, false, -1, false},
        {"{d}rgb.png?noalpha,mask={d}m.png", "", true, true, MaskRed(3, 2), false},
        {"{d}plain.jpg?mask=", "", true, true, 255, false},  // no mask to merge, alpha still set
        {"{d}plain.jpg", "{d}m.png", true, true, MaskRed(3, 2), false},
        {"{d}rgb.jp2", "", true, false, -1, true},
        {"{d}rgba.jp2", "", true, true, -1, true},
        {"{d}gray.jp2", "", true, false, -1, true},
        {"{d}graya.jp2", "", true, true, -1, true},
        {"{d}rgba.jp2?noalpha", "", true, false, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mask " + c.mask);
        if (c.jp2 && !haveJp2) continue;
        auto texture = Load(Expand(c.name), Expand(c.mask));
        ASSERT_TRUE(texture);
        ASSERT_EQ(texture->GetLoadState(), c.loaded ? TAsset::kLoaded : TAsset::kFailed);
        if (!c.loaded) continue;
        EXPECT_EQ(texture->HasAlpha(), c.alpha);
        // Pixel (3, 2) of a 20 wide image is entry 2 * 20 + 3 = 43. MaskRed(3, 2) is 21 + 26 = 47,
        // which differs from both the file's 200 and the opaque 255, so the value tells where the
        // alpha came from.
        if (c.alphaAt32 >= 0) {
            const std::vector<uint8_t> alphas = Alphas(*texture);
            ASSERT_EQ(alphas.size(), texture->GetWidth() * texture->GetHeight());
            EXPECT_EQ(alphas[2 * texture->GetWidth() + 3], c.alphaAt32);
        }
        // Only JPEG 2000 textures keep their decoded pixels (a reset uploads them again).
        EXPECT_EQ(texture->GetData()->keptPixels != nullptr, c.jp2);
    }
}

TEST_F(TextureLoad, OptionWords) {
    ASSERT_TRUE(WritePng("a.png", 8, 8, Pattern(8, 8, 255)));
    struct Case {
        // Appended to the file name as it stands, so each entry brings its own "?". The row
        // "?mipmapslownorotate" has no separators and still sets all three flags, because words
        // are found as substrings.
        const char* options;
        bool slow, noRotate, mipmap;
    } cases[] = {
        {"", false, false, false},          {"?slow", true, false, false},
        {"?simple", true, false, false},    {"?norotate", false, true, false},
        {"?mipmap", false, false, true},    {"?mipmapslownorotate", true, true, true},
        {"?SLOW", false, false, false},     // case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        auto texture = Load(Name("a.png") + c.options);
        ASSERT_TRUE(texture);
        ASSERT_EQ(texture->GetLoadState(), TAsset::kLoaded);
        EXPECT_EQ(texture->IsSlow(), c.slow);
        EXPECT_EQ(texture->IsNoRotate(), c.noRotate);
        EXPECT_EQ((texture->GetData()->flags & TTextureData::kMipmap) != 0, c.mipmap);
        // The data keeps the name as asked for, options included.
        EXPECT_EQ(texture->GetData()->name, TString((Name("a.png") + c.options).c_str()));
    }
}

// The mask name here contains a colon and a dot, and neither ends it. The "slow" after the comma
// must still count as an option and not become part of the mask name.
TEST_F(TextureLoad, MaskOptionEndsAtAComma) {
    ASSERT_TRUE(WriteJpeg("p.jpg", 16, 16));
    ASSERT_TRUE(WritePng("m.png", 16, 16, MaskPattern(16, 16)));
    // The option text is a substring test: the mask name runs from "mask=" to ','.
    auto texture = Load(Name("p.jpg") + "?mask=" + Name("m.png") + ",slow");
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(texture->IsSlow());
    EXPECT_TRUE(texture->HasAlpha());
    EXPECT_EQ(texture->GetData()->maskName, TString(Name("m.png").c_str()));
}

// A size mismatch is logged as an error but the load still succeeds. The 128x32 image and the
// 64x64 mask share the area 64x32: there alpha comes from the mask, for example 70 + 65 = 135 at
// (10, 5), and from x = 64 on the image keeps its own 77.
TEST_F(TextureLoad, MismatchedMaskMergesTheOverlap) {
    ASSERT_TRUE(WritePng("wide.png", 128, 32, Pattern(128, 32, 77)));
    ASSERT_TRUE(WritePng("square.png", 64, 64, MaskPattern(64, 64)));
    // Drops what was logged while the files were written, so the search below sees lines from the
    // load.
    log.Take();
    auto texture = Load(Name("wide.png"), Name("square.png"));
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->GetLoadState(), TAsset::kLoaded);
    const std::vector<std::string> lines = log.Take();
    const std::string expected = "ERROR: Attempting to merge two textures that don't have identical dimensions! [" +
                                 Name("wide.png") + "][" + Name("square.png") + "]";
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << testing::PrintToString(lines);
    const std::vector<uint8_t> alphas = Alphas(*texture);
    ASSERT_EQ(alphas.size(), 128u * 32u);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 128; ++x)
            ASSERT_EQ(alphas[y * 128 + x], x < 64 ? MaskRed(x, y) : 77) << x << "," << y;
}

// A 3000 pixel wide image is refused by default, accepted with "?slow", and accepted as slow
// without that word once "autoslow" is 1. The refused texture is still a valid object, with state
// kFailed and width 0.
TEST_F(TextureLoad, SizeLimitAndAutoslow) {
    ASSERT_TRUE(WritePng("huge.png", 3000, 100, Pattern(3000, 100, 255)));
    auto refused = Load(Name("huge.png"));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->GetLoadState(), TAsset::kFailed);
    EXPECT_EQ(refused->GetWidth(), 0u);

    auto slow = Load(Name("huge.png") + "?slow");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(slow->IsSlow());
    EXPECT_EQ(slow->GetWidth(), 3000u);

    TSettings::SetSetting(TString("autoslow"), TString("1"));
    // The "?alpha" makes this a name the test has not asked for yet, while the earlier textures,
    // the failed one included, are still held under theirs.
    auto automatic = Load(Name("huge.png") + "?alpha");
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->GetLoadState(), TAsset::kLoaded);
    EXPECT_TRUE(automatic->IsSlow());
}

// A broken or missing mask fails the whole load even when the image itself is good, unlike a mask
// of the wrong size, which is merged where it overlaps.
TEST_F(TextureLoad, BadFilesFailTheLoad) {
    ASSERT_TRUE(WritePng("good.png", 8, 8, Pattern(8, 8, 255)));
    // The PNG signature and header chunk take 33 bytes, so a cut at 40 leaves a valid start that
    // breaks off inside the next chunk's own header.
    ASSERT_TRUE(qztest::WriteFile(dir.File("cut.png"), qztest::ReadFile(dir.File("good.png")).substr(0, 40)));
    ASSERT_TRUE(qztest::WriteFile(dir.File("empty.jpg"), ""));
    ASSERT_TRUE(qztest::WriteFile(dir.File("thing.pvr"), "PVR!"));
    ASSERT_TRUE(qztest::WriteFile(dir.File("j.jp2"), "not a jpeg 2000 file"));
    ASSERT_TRUE(qztest::WriteFile(dir.File("badmask.png"), "x"));
    // A folder named like an image holds a JPEG: read by what the file is called at its end.
    std::filesystem::create_directories(dir.File("x.png"));
    ASSERT_TRUE(WriteJpeg("x.png/b.jpg", 8, 8));
    struct Case {
        const char* name;
        const char* mask;
        bool loaded;
    } cases[] = {
        {"{d}cut.png", "", false},
        {"{d}empty.jpg", "", false},
        {"{d}thing.pvr", "", false},
        {"{d}j.jp2", "", false},
        {"{d}good.png", "{d}badmask.png", false},
        {"{d}good.png?mask={d}nomask.png", "", false},
        {"{d}x.png/b.jpg", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto texture = Load(Expand(c.name), Expand(c.mask));
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->GetLoadState(), c.loaded ? TAsset::kLoaded : TAsset::kFailed);
    }
}

}  // namespace

namespace {

// Calls the codecs directly, so no option words or masks come into play. The pixels are copied out
// before the codec's buffer is released, and the release also runs when decoding failed.
std::vector<TColor32> Decode(const std::string& name, bool jpeg, uint32_t* w, uint32_t* h) {
    TColor32* pixels = nullptr;
    const bool ok = jpeg ? LoadJpeg(name.c_str(), &pixels, w, h) : LoadPng(name.c_str(), &pixels, w, h, nullptr);
    std::vector<TColor32> out;
    if (ok) out.assign(pixels, pixels + size_t{*w} * *h);
    FreeImagePixels(pixels, name.c_str());
    return out;
}

// Save writes the image area (not the padding) through the writers; the extension at the end
// decides the format, so the engine reads back what it wrote.
TEST_F(TextureLoad, SaveWritesTheImage) {
    // The limit must be set before Create, since it decides the storage size: a 30 wide texture
    // then gets 32 wide storage. The cast holds because the fixture started the null device.
    qzgpu::Caps caps = device->GetCaps();
    caps.pow2TexturesOnly = true;
    static_cast<qzgpu::NullDevice*>(device.get())->SetCaps(caps);
    auto texture = TSurfaceTexture::Create(30, 20, true, 0, true, true);
    ASSERT_TRUE(texture);
    uint32_t sw = 0, sh = 0;
    texture->GetSurfaceSize(&sw, &sh);
    ASSERT_EQ(sw, 32u);  // padded storage
    const std::vector<TColor32> image = Pattern(30, 20, 180);
    ASSERT_TRUE(texture->GetData()->UploadPixels(30, 20, image.data()));

    struct Case {
        // With two known extensions the last one decides, so "a.png.jpg" is a JPEG. "shot.png.bmp"
        // is still expected to save, as a PNG, while "shot.bmp" has no supported extension and is
        // refused. The last row fails because its folder does not exist.
        const char* file;
        bool saved;
        bool jpeg;
    } cases[] = {
        {"shot.png", true, false},   {"shot.jpg", true, true},     {"a.jpg.png", true, false},
        {"a.png.jpg", true, true},   {"shot.png.bmp", true, false}, {"shot.bmp", false, false},
        {"nofolder/x/shot.png", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        log.Take();
        EXPECT_EQ(texture->Save(TString(Name(c.file).c_str()), 0.9f), c.saved);
        // Checked before the skip below, so a refused or failed save must also leave the texture
        // unlocked and no lock held.
        EXPECT_FALSE(texture->IsLocked());
        EXPECT_EQ(LockHolds(), 0);
        if (!c.saved) continue;
        uint32_t w = 0, h = 0;
        const std::vector<TColor32> back = Decode(Name(c.file), c.jpeg, &w, &h);
        // Had the padding been written too, the width would read 32.
        ASSERT_EQ(w, 30u);
        ASSERT_EQ(h, 20u);
        if (!c.jpeg) {
            // PNG is lossless, so whole pixels must match, the alpha of 180 included.
            for (size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i].argb, image[i].argb) << i;
        } else {
            // JPEG is lossy, so one pixel is compared within a tolerance: red at (7, 5) is 7 * 3 =
            // 21, and 13 to 29 passes.
            EXPECT_NEAR(back[5 * 30 + 7].GetRed(), image[5 * 30 + 7].GetRed(), 8);
        }
    }
    // Empties the log first, so the lines returned come from this one refused save.
    const std::vector<std::string> lines = [&] {
        log.Take();
        texture->Save(TString("shot.bmp"), 1);
        return log.Take();
    }();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "TSurfaceTexture::Save only supports .jpg and .png files");
}

}  // namespace
