// Textures on the null device with settable capabilities and formats: storage sizes, pixel
// conversion and edge extension, locks, clears and copies, the quad geometry, proxies, lookup by
// name, and a device loss.
#include "core/foundation/TAssetManager.h"
#include "core/foundation/TFile.h"
#include "core/foundation/TLoader.h"
#include "core/foundation/file_map.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TNullTexture.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/shell/TSettings.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>
#include <vector>

using namespace OC50;
using qzgpu::Format;

namespace {

// Opaque test colour that carries its own coordinates: x in the green byte, y in the blue one, so
// Pixel(99, 59) is 0xFF00633B. The values stay distinct while both coordinates are below 256, and
// the 0xFF alpha keeps each of them nonzero, which the copy test relies on to tell written pixels
// from cleared ones.
uint32_t Pixel(int x, int y) { return 0xFF000000u | (static_cast<uint32_t>(x) << 8) | static_cast<uint32_t>(y); }

// Fixture with a running null device and helpers that read and write device storage directly.
// Going past the texture's own Lock matters: that one may hand out a converted copy, while these
// helpers show the bits and the padding as the device holds them.
class TextureTest : public qztest::RendererFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        // The downcast holds because Start was asked for the null device. The pointer is borrowed
        // from the fixture's device.
        null = static_cast<qzgpu::NullDevice*>(device.get());
    }

    // Works on a copy of the current capabilities, so the ones not named here keep their values.
    // It has to run before the texture under test is created, since the storage size is settled
    // then.
    void SetCaps(bool pow2, bool square) {
        qzgpu::Caps caps = null->GetCaps();
        caps.pow2TexturesOnly = pow2;
        caps.squareTexturesOnly = square;
        null->SetCaps(caps);
    }

    // The adapter stops offering some formats; the reset chooses again.
    void Refuse(std::initializer_list<Format> formats) {
        for (Format f : formats) null->RefuseTextureFormat(f);
        null->InjectDeviceLoss(0);
        ResetLostDevice();
    }

    // Returns the whole storage, padding included, row after row without pitch gaps: pixel (x, y)
    // is at index y * storage width + x, not image width. The result is empty if the device
    // refuses the lock.
    static std::vector<uint32_t> ReadStorage(TSurfaceTexture& texture) {
        qzgpu::TexturePtr storage = texture.GetDeviceTexture();
        std::vector<uint32_t> out;
        qzgpu::LockedRect locked;
        if (qzgpu::Failed(storage->Lock(qzgpu::LockMode::ReadOnly, locked))) return out;
        const uint32_t bpp = qzgpu::BytesPerPixel(storage->GetFormat());
        for (uint32_t y = 0; y < storage->Height(); ++y)
            for (uint32_t x = 0; x < storage->Width(); ++x) {
                // Zeroed first because a 16-bit format fills just the low two bytes; the upper
                // half would otherwise be undefined.
                uint32_t v = 0;
                // The device's pitch counts bytes. The pitch from TSurfaceTexture::Lock counts
                // 32-bit pixels instead, so the two must not be mixed.
                std::memcpy(&v, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * bpp, bpp);
                out.push_back(v);
            }
        storage->Unlock();
        return out;
    }

    // Writes the same raw value into each storage pixel, padding included, as a marker for what a
    // later operation leaves alone. With 16-bit storage just the low two bytes of the value
    // arrive. A failed assertion here leaves the helper, not the calling test.
    static void FillStorage(TSurfaceTexture& texture, uint32_t value) {
        qzgpu::TexturePtr storage = texture.GetDeviceTexture();
        qzgpu::LockedRect locked;
        ASSERT_EQ(storage->Lock(qzgpu::LockMode::ReadWrite, locked), qzgpu::kOk);
        const uint32_t bpp = qzgpu::BytesPerPixel(storage->GetFormat());
        for (uint32_t y = 0; y < storage->Height(); ++y)
            for (uint32_t x = 0; x < storage->Width(); ++x)
                std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * bpp, &value, bpp);
        storage->Unlock();
    }

    // Row-major image whose pixels name their own position, so a misplaced row or column shows up
    // as a wrong value.
    static std::vector<TColor32> Image(uint32_t w, uint32_t h) {
        std::vector<TColor32> pixels;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) pixels.emplace_back(Pixel(static_cast<int>(x), static_cast<int>(y)));
        return pixels;
    }

    TAssetManager assets;
    qzgpu::NullDevice* null = nullptr;
};

// Each side is rounded up to a power of two of at least 2, and a square device then takes the
// larger side for both: 100x60 becomes 128x64, then 128x128. An empty side or one past the limit
// gives no texture at all.
TEST_F(TextureTest, StorageSizesFollowTheDeviceDemands) {
    struct Case {
        bool pow2, square;
        int kind;
        uint32_t w, h;
        bool made;
        uint32_t sw, sh;
    } cases[] = {
        {false, false, 0, 100, 60, true, 100, 60},
        {true, false, 0, 100, 60, true, 128, 64},
        {true, true, 0, 100, 60, true, 128, 128},
        {true, false, 0, 1, 1, true, 2, 2},
        {true, false, 3, 100, 60, true, 100, 60},  // slow storage is never rounded
        {true, false, 1, 100, 60, true, 128, 64},
        {false, false, 0, 2049, 1, true, 2049, 1},
        {true, false, 0, 2049, 1, true, 4096, 2},
        {false, false, 0, 0, 0, false, 0, 0},
        {false, false, 0, 0, 10, false, 0, 0},
        {true, false, 0, 70000, 10, false, 0, 0},  // past the device's limit: refused before rounding
        {true, false, 0, 0x80000001u, 1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " pow2 " << c.pow2 << " square " << c.square);
        // The capabilities must be in place before Create, which picks the storage size from them.
        SetCaps(c.pow2, c.square);
        auto texture = TSurfaceTexture::Create(c.w, c.h, true, c.kind, true, true);
        ASSERT_EQ(texture != nullptr, c.made) << testing::PrintToString(log.Take());
        if (!texture) continue;
        uint32_t sw = 0, sh = 0;
        texture->GetSurfaceSize(&sw, &sh);
        EXPECT_EQ(sw, c.sw);
        EXPECT_EQ(sh, c.sh);
        // The texture goes on reporting the image's width, however much larger its storage is.
        EXPECT_EQ(texture->GetWidth(), c.w);
        TTextureSourceRect rect;
        // GetSourceRect returns true just when the image fills less than its storage. For 100
        // pixels in 128 the horizontal extent is 100 / 128 = 0.78125.
        EXPECT_EQ(texture->GetSourceRect(&rect, nullptr), sw != c.w || sh != c.h);
        if (sw != c.w) { EXPECT_FLOAT_EQ(rect.uExtent, static_cast<float>(c.w) / static_cast<float>(sw)); }
    }
}

// Pixels in and out of each storage format, as the device holds them.
TEST(TextureConversion, FormatsStoreAndReadBack) {
    struct Case {
        Format format;
        uint32_t in;
        bool alpha;
        uint32_t stored;
        uint32_t back;
    } cases[] = {
        {Format::R5G6B5, 0xFFFF8008u, false, 0xFC01u, 0xFFF88008u},
        {Format::A4R4G4B4, 0x10FF0000u, true, 0x1F00u, 0x10F00000u},
        {Format::A4R4G4B4, 0x10FF0000u, false, 0xFF00u, 0xFFF00000u},
        {Format::A1R5G5B5, 0x80000000u, true, 0x8000u, 0x80000000u},
        {Format::A1R5G5B5, 0x7F0000FFu, true, 0x001Fu, 0x000000F8u},
        {Format::X8R8G8B8, 0x12345678u, false, 0x00345678u, 0xFF345678u},
        {Format::A8R8G8B8, 0x12345678u, true, 0x12345678u, 0x12345678u},
        {Format::A8R8G8B8, 0x12345678u, false, 0xFF345678u, 0xFF345678u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << qzgpu::FormatName(c.format) << " " << std::hex << c.in);
        uint8_t storage[4] = {};
        const TColor32 in(c.in);
        ASSERT_TRUE(TDxTextureData::ConvertPixels(c.format, storage, 4, 1, 1, 1, 1, c.alpha, &in));
        uint32_t stored = 0;
        // Copies just the bytes the format uses, so a 16-bit result compares without stray upper
        // bits.
        std::memcpy(&stored, storage, qzgpu::BytesPerPixel(c.format));
        EXPECT_EQ(stored, c.stored);
        TColor32 back;
        ASSERT_TRUE(TDxTextureData::ExtractSurface(c.format, 1, 1, c.alpha, &back, storage, 4));
        EXPECT_EQ(back.argb, c.back);
    }
    // An image larger than its storage is refused, nothing written.
    uint8_t storage[16] = {};
    const TColor32 pixels[4] = {TColor32(0xFFFFFFFFu), TColor32(0xFFFFFFFFu), TColor32(0xFFFFFFFFu),
                                TColor32(0xFFFFFFFFu)};
    // Both sides hold four pixels, but a row of two does not fit storage one pixel wide (a pitch
    // of 4 bytes). The check is therefore on each dimension, not on the pixel count.
    EXPECT_FALSE(TDxTextureData::ConvertPixels(Format::A8R8G8B8, storage, 4, 1, 4, 2, 2, true, pixels));
    EXPECT_EQ(storage[0], 0);
    TColor32 out;
    // A format without a known layout is refused rather than read as some default.
    EXPECT_FALSE(TDxTextureData::ExtractSurface(Format::Unknown, 1, 1, true, &out, storage, 4));
}

// Storage is 128x64 for a 100x60 image. Upload writes one extra column and one extra row that
// repeat the image's edge, and leaves the rest of the padding as it was.
TEST_F(TextureTest, UploadExtendsTheImageEdgeIntoThePadding) {
    SetCaps(true, false);
    for (bool alpha : {true, false}) {
        SCOPED_TRACE(alpha ? "A8R8G8B8" : "X8R8G8B8");
        auto texture = TSurfaceTexture::Create(100, 60, alpha, 0, true, false);
        ASSERT_TRUE(texture);
        // A marker value that the image does not contain, so untouched padding can be recognised
        // after the upload.
        FillStorage(*texture, 0xABCDEF01u);
        const std::vector<TColor32> image = Image(100, 60);
        ASSERT_TRUE(texture->GetData()->UploadPixels(100, 60, image.data()));
        const std::vector<uint32_t> s = ReadStorage(*texture);
        ASSERT_EQ(s.size(), 128u * 64u);
        // X8R8G8B8 has no alpha, so its top byte is left out of comparisons with image pixels.
        // Checks for the marker use no mask, as untouched storage must match in all four bytes.
        const uint32_t mask = alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
        auto at = [&](int x, int y) { return s[static_cast<size_t>(y) * 128 + x]; };
        // Visits rows 0 and 59, the first and last of the image.
        for (int y = 0; y < 60; y += 59) {
            EXPECT_EQ(at(99, y) & mask, Pixel(99, y) & mask);
            EXPECT_EQ(at(100, y) & mask, Pixel(99, y) & mask);  // column 100 repeats column 99
            EXPECT_EQ(at(101, y), 0xABCDEF01u);
        }
        for (int x = 0; x < 100; x += 33) EXPECT_EQ(at(x, 60) & mask, Pixel(x, 59) & mask);  // row 60 repeats 59
        // The corner where the extra column and the extra row would meet is not written, nor is
        // the second padding row below.
        EXPECT_EQ(at(100, 60), 0xABCDEF01u);
        EXPECT_EQ(at(0, 61), 0xABCDEF01u);
        // Larger than the storage: refused.
        const std::vector<TColor32> big = Image(129, 1);
        EXPECT_FALSE(texture->GetData()->UploadPixels(129, 1, big.data()));
    }
}

// With both 32-bit formats refused, opaque textures fall back to R5G6B5 and alpha textures to
// A1R5G5B5, while no render target format is left. Callers still see 32-bit pixels through Lock.
TEST_F(TextureTest, SixteenBitStorageOnAnAdapterWithoutThirtyTwoBitTextures) {
    Refuse({Format::X8R8G8B8, Format::A8R8G8B8});
    EXPECT_EQ(TDxTextureData::GetOpaqueFormat(), Format::R5G6B5);
    EXPECT_EQ(TDxTextureData::GetAlphaFormat(), Format::A1R5G5B5);
    EXPECT_EQ(TDxTextureData::GetRenderTargetFormat(), Format::Unknown);
    auto texture = TSurfaceTexture::Create(2, 2, false, 0, true, true);
    ASSERT_TRUE(texture);
    const std::vector<TColor32> image(4, TColor32(0xFFFF8008u));
    ASSERT_TRUE(texture->GetData()->UploadPixels(2, 2, image.data()));
    // Index 3 is the last pixel of the 2x2 storage, so the row step is checked along with the
    // conversion.
    EXPECT_EQ(ReadStorage(*texture)[3], 0xFC01u);
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(&bits, &pitch, 1));
    // Two pixels, not the four bytes a 16-bit row takes: the caller steps through the converted
    // 32-bit copy.
    EXPECT_EQ(pitch, 2);
    // The low bits lost in storage do not come back: red went in as 0xFF and returns as 0xF8.
    EXPECT_EQ(static_cast<uint32_t*>(bits)[3], 0xFFF88008u);
    texture->Unlock();
}

// A lock of storage not in A8R8G8B8 hands out a copy: only a writing lock uploads it again.
TEST_F(TextureTest, LocksOfConvertedStorage) {
    SetCaps(true, false);
    auto texture = TSurfaceTexture::Create(100, 60, false, 0, true, true);  // X8R8G8B8
    ASSERT_TRUE(texture);
    struct Case {
        int mode;
        bool uploads;
    } cases[] = {{1, false}, {0, true}, {2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Refilled for each mode, since the writing locks of earlier cases change the storage.
        FillStorage(*texture, 0x00111111u);
        void* bits = nullptr;
        int pitch = 0;
        ASSERT_TRUE(texture->Lock(&bits, &pitch, c.mode));
        // The lock spans the full storage width of 128, not the image's 100, so index 127 below is
        // padding at the end of the first row.
        EXPECT_EQ(pitch, 128);
        // A read fills the missing alpha with 0xFF. Mode 2 is left out because its copy is not
        // filled from storage.
        if (c.mode != 2) { EXPECT_EQ(static_cast<uint32_t*>(bits)[127], 0xFF111111u); }
        // Also written under the reading lock, to show that the change is dropped on Unlock.
        static_cast<uint32_t*>(bits)[5] = 0xFF222222u;
        texture->Unlock();
        const std::vector<uint32_t> s = ReadStorage(*texture);
        // The uploaded pixel loses its alpha: 0xFF222222 is stored as 0x00222222.
        EXPECT_EQ(s[5], c.uploads ? 0x00222222u : 0x00111111u);
        EXPECT_EQ(s[127], c.mode == 2 ? 0u : 0x00111111u);  // a write lock starts from zeros
    }
}

// A refused lock must leave no trace: neither the texture's locked state nor the renderer lock
// that a texture lock holds until Unlock. A leftover hold would show in the final count.
TEST_F(TextureTest, LockRefusals) {
    auto plain = TSurfaceTexture::Create(8, 8, true, 0, true, true);
    auto target = TSurfaceTexture::Create(8, 8, true, 1, true, true);
    ASSERT_TRUE(plain && target);
    void* bits = nullptr;
    int pitch = 0;
    EXPECT_FALSE(plain->Lock(&bits, &pitch, 3));
    // An unknown mode must not leave the texture marked as locked, or the valid lock that follows
    // would be refused.
    EXPECT_FALSE(plain->IsLocked());
    ASSERT_TRUE(plain->Lock(&bits, &pitch, 0));
    EXPECT_TRUE(plain->IsLocked());
    EXPECT_FALSE(plain->Lock(&bits, &pitch, 0));  // a second lock
    // One Unlock answers the one successful lock; the refused second one needs none.
    plain->Unlock();
    EXPECT_FALSE(target->Lock(&bits, &pitch, 0));  // a target is only read
    EXPECT_FALSE(target->Lock(&bits, &pitch, 2));
    ASSERT_TRUE(target->Lock(&bits, &pitch, 1));
    target->Unlock();
    EXPECT_EQ(LockHolds(), 0);  // the renderer lock went with every unlock and refusal
}

// A8R8G8B8 is cleared in place, across the image area alone, so the padding keeps its marker. The
// other formats go through a copy that starts from zeros and is written back whole, which wipes
// the padding too.
TEST_F(TextureTest, ClearKeepsPaddingOnlyInPlaceLockedStorage) {
    SetCaps(true, false);
    struct Case {
        bool alpha;
        bool refuse32;
        uint32_t paddingAfter;
    } cases[] = {{true, false, 0xABCDu}, {false, false, 0u}, {false, true, 0u}};
    for (const Case& c : cases) {
        if (c.refuse32) Refuse({Format::X8R8G8B8});
        auto texture = TSurfaceTexture::Create(100, 60, c.alpha, 0, true, false);
        ASSERT_TRUE(texture);
        SCOPED_TRACE(qzgpu::FormatName(texture->GetDeviceTexture()->GetFormat()));
        // The marker fits in 16 bits, so it would read back unchanged from 16-bit storage as well.
        FillStorage(*texture, 0xABCDu);
        texture->Clear();
        const std::vector<uint32_t> s = ReadStorage(*texture);
        EXPECT_EQ(s[0], 0u);
        // Index 59 * 128 + 99 is the image's last pixel. Index 100 is the first padding pixel of
        // the top row and 63 * 128 + 127 the last pixel of the storage.
        EXPECT_EQ(s[59 * 128 + 99], 0u);
        EXPECT_EQ(s[100], c.paddingAfter);
        EXPECT_EQ(s[63 * 128 + 127], c.paddingAfter);
    }
}

// A negative position cuts the source from its left or top, and the page's far edge cuts it from
// the right. At x = -5 a 10-pixel row loses columns 0 to 4, so source column 5 lands in column 0
// and the last one in column 4. Right and bottom of a rectangle are exclusive: {3, 1, 6, 3} placed
// at x = 2 fills columns 2 to 4.
TEST_F(TextureTest, CopyPixelsClipsToBothTextures) {
    auto page = TSurfaceTexture::Create(16, 8, true, 0, true, true);
    auto target = TSurfaceTexture::Create(16, 8, true, 1, true, true);
    ASSERT_TRUE(page && target);
    auto source = TSurfaceTexture::Create(10, 4, true, 0, true, true);
    const std::vector<TColor32> image = Image(10, 4);
    ASSERT_TRUE(source->GetData()->UploadPixels(10, 4, image.data()));

    struct Case {
        int x, y;
        bool hasRect;
        TRect rect;
        int firstX, firstY;  // where source pixel (srcX, srcY) lands; -1 nothing copied
        int srcX, srcY;
        int lastX;           // the right-most written column in the first row
    } cases[] = {
        {0, 0, false, {}, 0, 0, 0, 0, 9},
        {-5, 0, false, {}, 0, 0, 5, 0, 4},          // from column 5 into column 0
        {12, 0, false, {}, 12, 0, 0, 0, 15},        // cut at the page's right edge
        {0, -2, false, {}, 0, 0, 0, 2, 9},
        {2, 1, true, {3, 1, 6, 3}, 2, 1, 3, 1, 4},
        {0, 0, true, {6, 0, 3, 4}, -1, 0, 0, 0, 0},  // inverted
        {20, 0, false, {}, -1, 0, 0, 0, 0},         // outside the page
        {0, 0, true, {-30, -30, -20, -20}, -1, 0, 0, 0, 0},
        {-11, 0, false, {}, -1, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // The page is shared by the cases, so pixels of the previous copy have to go before the
        // next is counted.
        page->Clear();
        source->CopyPixels(c.x, c.y, c.hasRect ? &c.rect : nullptr, page);
        const std::vector<uint32_t> s = ReadStorage(*page);
        int written = 0;
        // Counting nonzero values is enough, since source pixels carry an alpha of 0xFF and the
        // cleared page is zero.
        for (uint32_t v : s) written += v != 0;
        if (c.firstX < 0) {
            EXPECT_EQ(written, 0);
            continue;
        }
        EXPECT_EQ(s[static_cast<size_t>(c.firstY) * 16 + c.firstX], Pixel(c.srcX, c.srcY));
        EXPECT_NE(s[static_cast<size_t>(c.firstY) * 16 + c.lastX], 0u);
        // The column after the last written one must still be clear. At column 15 there is none
        // left in the row.
        if (c.lastX < 15) { EXPECT_EQ(s[static_cast<size_t>(c.firstY) * 16 + c.lastX + 1], 0u); }
    }
    // A render target refuses the destination's read-write lock: nothing is copied.
    source->CopyPixels(0, 0, nullptr, target);
    for (uint32_t v : ReadStorage(*target)) ASSERT_EQ(v, 0u);
    // The skipped and refused copies must have released the renderer lock as well.
    EXPECT_EQ(LockHolds(), 0);
}

// Blank texture kinds and their registration under the address name.
TEST_F(TextureTest, CreateKinds) {
    struct Case {
        int kind;
        uint8_t flags;
        uint32_t usage;
    } cases[] = {
        {0, 0, 0},
        {1, TTextureData::kRenderTarget, qzgpu::kUsageRenderTarget},
        {2, TTextureData::kDynamic, qzgpu::kUsageDynamic},
        {3, TTextureData::kSlow, qzgpu::kUsageScratch},
        {4, TTextureData::kKeepPixels, 0},
        {5, TTextureData::kKeepPixels | TTextureData::kDynamic, qzgpu::kUsageDynamic},
        {7, 0, 0},
        {-1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TTexturePtr texture = TTexture::Create(10, 10, true, c.kind);
        ASSERT_TRUE(texture);
        auto surface = TSurfaceTexture::Cast(texture.get());
        ASSERT_TRUE(surface);
        // The mask leaves out flag bits this test does not look at.
        EXPECT_EQ(surface->GetData()->flags & 0xE2, c.flags);
        EXPECT_EQ(surface->GetDeviceTexture()->Desc().usage, c.usage);
        EXPECT_EQ(texture->GetLoadState(), TAsset::kLoaded);
        // A blank texture has no name of its own; it is found under a key made from its address.
        EXPECT_EQ(TTexture::Find(TSurfaceTexture::AddressName(texture.get())), texture);
        EXPECT_TRUE(texture->GetName().IsEmpty());
    }
    // The registry holds no reference: a dropped texture is gone.
    TTexturePtr texture = TTexture::Create(4, 4, true, 0);
    // The key is taken while the texture exists, because it is built from the pointer that reset
    // drops.
    const TString key = TSurfaceTexture::AddressName(texture.get());
    texture.reset();
    EXPECT_FALSE(TTexture::Find(key));
}

TEST_F(TextureTest, NullTexture) {
    TTexturePtr a = TNullTexture::Get();
    EXPECT_EQ(a, TNullTexture::Get());
    EXPECT_EQ(a->GetWidth(), 0u);
    EXPECT_TRUE(a->IsNoRotate());
    EXPECT_STREQ(a->GetClassName(), "TNullTexture");
    EXPECT_TRUE(a->IsKindOf(TTexture::ClassId()));
    EXPECT_FALSE(a->IsKindOf(TSurfaceTexture::ClassId()));
    void* bits = nullptr;
    int pitch = 0;
    EXPECT_FALSE(a->Lock(&bits, &pitch, 0));
    EXPECT_FALSE(TSurfaceTexture::Resolve(a));
}

// The quad of a draw drawSpec before its matrix, and its texture coordinates.
TEST_F(TextureTest, DrawQuads) {
    auto texture = TSurfaceTexture::Create(10, 10, true, 0, true, true);
    ASSERT_TRUE(texture);
    struct Case {
        const char* name;
        uint32_t flags;
        TRect source;
        TVec2 corners[4];
        TVec2 tex[2];
    } cases[] = {
        {"centred", 0, {}, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, {{0, 0}, {1, 1}}},
        {"anchored mirror", 8 | 1, {}, {{0, 0}, {-10, 0}, {-10, 10}, {0, 10}}, {{0, 0}, {1, 1}}},
        {"anchored in place", 8 | 1 | 16, {}, {{10, 0}, {0, 0}, {0, 10}, {10, 10}}, {{0, 0}, {1, 1}}},
        {"vertical mirror", 2, {}, {{-5, 5}, {5, 5}, {5, -5}, {-5, -5}}, {{0, 0}, {1, 1}}},
        {"turned source", 4 | 32 | 8, {0, 0, 20, 10}, {{10, 0}, {10, 20}, {0, 20}, {0, 0}}, {{0, 0}, {2, 1}}},
        {"turned without source", 32, {0, 0, 20, 10}, {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}, {{0, 0}, {1, 1}}},
        {"source", 4 | 8, {2, 4, 6, 10}, {{0, 0}, {4, 0}, {4, 6}, {0, 6}}, {{0.2f, 0.4f}, {0.6f, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDrawSpec drawSpec;
        drawSpec.flags = c.flags;
        drawSpec.sourceRect = c.source;
        TVec2 corners[4], tex[2];
        texture->GetDrawQuad(drawSpec, corners, tex);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(corners[i].x, c.corners[i].x) << i;
            EXPECT_FLOAT_EQ(corners[i].y, c.corners[i].y) << i;
        }
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(tex[i].x, c.tex[i].x) << i;
            EXPECT_FLOAT_EQ(tex[i].y, c.tex[i].y) << i;
        }
    }
    // The matrix moves the corners; a texture of size 0 gives coordinates of 0, not NaN.
    TDrawSpec moved(TVec2(100, 50), 1, 2, 0);
    TVec2 corners[4], tex[2];
    texture->GetDrawQuad(moved, corners, tex);
    // The centred corner at -5 is scaled by 2 and moved: 100 - 10 = 90. The opposite corner's y is
    // 50 + 10 = 60.
    EXPECT_FLOAT_EQ(corners[0].x, 90);
    EXPECT_FLOAT_EQ(corners[2].y, 60);
    TNullTexture::Get()->GetDrawQuad(TDrawSpec(), corners, tex);
    EXPECT_FALSE(std::isnan(tex[1].x));
    EXPECT_EQ(tex[1].x, 0.0f);
}

// A surface texture that keeps the specs it is asked to draw.
class RecordingSurface : public TSurfaceTexture {
public:
    void Draw(const TDrawSpec& drawSpec) override { drawn.push_back(drawSpec); }
    std::vector<TDrawSpec> drawn;
};

// Builds the subclass by hand, as TSurfaceTexture::Create makes the base class. Storage comes
// first, the source rectangle is then brought up to date with it, and the page is marked as loaded
// last. Gives null if the storage cannot be made.
std::shared_ptr<RecordingSurface> MakeRecordingSurface(uint32_t w, uint32_t h) {
    auto page = std::make_shared<RecordingSurface>();
    if (!page->GetData()->Create(w, h, true)) return {};
    page->UpdateSourceRect();
    page->SetLoadState(TAsset::kLoaded);
    return page;
}

// A proxy has its own size and name but no pixels. The rotated flag swaps width and height (a
// 30x10 rectangle stands for a 10x30 image), while the normalised rectangle stays in the page's
// stored orientation.
TEST_F(TextureTest, ProxiesStandForARectangleOfTheirSource) {
    auto page = MakeRecordingSurface(256, 128);
    ASSERT_TRUE(page);
    struct Case {
        const char* name;
        TRect rect;
        bool rotated;
        bool noRotate;
        uint32_t w, h;
        TTextureSourceRect normalised;
    } cases[] = {
        {"a.png?norotate", {10, 20, 40, 30}, true, true, 10, 30, {10 / 256.f, 20 / 128.f, 30 / 256.f, 10 / 128.f}},
        {"norotate/b.png", {10, 20, 40, 30}, false, false, 30, 10, {10 / 256.f, 20 / 128.f, 30 / 256.f, 10 / 128.f}},
        {"c.png?alpha,xnorotatex", {64, 0, 128, 32}, false, true, 64, 32, {0.25f, 0, 0.25f, 0.25f}},
        {"d[3]", {0, 0, 8, 8}, false, false, 8, 8, {0, 0, 8 / 256.f, 8 / 128.f}},
    };
    std::vector<TTexturePtr> held;  // the registry keeps no proxy alive
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto proxy = TProxyTexture::Create(TString(c.name), c.rect, page, c.rotated);
        ASSERT_TRUE(proxy);
        held.push_back(proxy);
        EXPECT_EQ(proxy->IsNoRotate(), c.noRotate);
        EXPECT_EQ(proxy->GetWidth(), c.w);
        EXPECT_EQ(proxy->GetHeight(), c.h);
        EXPECT_EQ(proxy->GetLoadState(), TAsset::kLoaded);
        TTextureSourceRect r;
        // Starts as the opposite of the expected value, so the check passes just if GetSourceRect
        // writes it.
        bool rotated = !c.rotated;
        EXPECT_TRUE(proxy->GetSourceRect(&r, &rotated));
        EXPECT_EQ(rotated, c.rotated);
        EXPECT_FLOAT_EQ(r.uOffset, c.normalised.uOffset);
        EXPECT_FLOAT_EQ(r.vOffset, c.normalised.vOffset);
        EXPECT_FLOAT_EQ(r.uExtent, c.normalised.uExtent);
        EXPECT_FLOAT_EQ(r.vExtent, c.normalised.vExtent);
        EXPECT_EQ(TTexture::Find(TString(c.name)), proxy);
        EXPECT_EQ(TSurfaceTexture::Resolve(proxy), page);
        EXPECT_EQ(proxy->GetSourceTexture(), page);
    }
    EXPECT_TRUE(TTexture::Find(TString("a.png")));  // without options
    EXPECT_TRUE(TTexture::Find(TString("c")));      // without extension
    EXPECT_FALSE(TTexture::Find(TString("d")));     // a frame name keeps its index

    // Draws become draws of the source rectangle.
    struct DrawCase {
        bool rotated;
        uint32_t flags;
        TRect requested;
        TRect drawn;
        uint32_t drawnFlags;
    } draws[] = {
        {true, 4, {1, 2, 3, 7}, {12, 27, 17, 29}, 4 | 32},  // image x 1..3 lies at stored rows 7..9
        {true, 4, {0, 0, 10, 30}, {10, 20, 40, 30}, 4 | 32},
        {false, 4, {1, 2, 3, 7}, {11, 22, 13, 27}, 4},
        {false, 0, {}, {10, 20, 40, 30}, 4},
        {true, 1, {}, {10, 20, 40, 30}, 4 | 32 | 1},
        {false, 4, {-5, 0, 100, 100}, {5, 20, 110, 120}, 4},  // not clipped to the proxy
    };
    for (const DrawCase& d : draws) {
        auto proxy = TProxyTexture::Create(TString("e.png"), TRect(10, 20, 40, 30), page, d.rotated);
        // The page records across cases, so earlier draws are dropped before the count of one is
        // checked.
        page->drawn.clear();
        TDrawSpec drawSpec;
        drawSpec.flags = d.flags;
        drawSpec.sourceRect = d.requested;
        proxy->Draw(drawSpec);
        ASSERT_EQ(page->drawn.size(), 1u);
        const TRect& got = page->drawn[0].sourceRect;
        EXPECT_EQ(got.left, d.drawn.left);
        EXPECT_EQ(got.top, d.drawn.top);
        EXPECT_EQ(got.right, d.drawn.right);
        EXPECT_EQ(got.bottom, d.drawn.bottom);
        EXPECT_EQ(page->drawn[0].flags, d.drawnFlags);
    }
}

// A proxy needs a surface with device storage directly behind it. Null, the null texture, another
// proxy and a surface without storage are all refused, and a refused proxy leaves no name in the
// registry.
TEST_F(TextureTest, ProxiesRefuseSourcesWithoutStorage) {
    auto page = TSurfaceTexture::Create(8, 8, true, 0, true, true);
    auto proxyOfPage = TProxyTexture::Create(TString("p.png"), TRect(0, 0, 4, 4), page, false);
    ASSERT_TRUE(proxyOfPage);
    EXPECT_FALSE(TProxyTexture::Create(TString("x.png"), TRect(0, 0, 4, 4), nullptr, false));
    EXPECT_FALSE(TProxyTexture::Create(TString("x.png"), TRect(0, 0, 4, 4), TNullTexture::Get(), false));
    EXPECT_FALSE(TProxyTexture::Create(TString("x.png"), TRect(0, 0, 4, 4), proxyOfPage, false));
    auto empty = std::make_shared<TSurfaceTexture>();  // no storage: a failed texture
    empty->SetLoadState(TAsset::kFailed);
    EXPECT_FALSE(TProxyTexture::Create(TString("x.png"), TRect(0, 0, 4, 4), empty, false));
    EXPECT_FALSE(TTexture::Find(TString("x.png")));
    // Pixel access on a proxy fails quietly.
    void* bits = nullptr;
    int pitch = 0;
    EXPECT_FALSE(proxyOfPage->Lock(&bits, &pitch, 1));
    EXPECT_FALSE(proxyOfPage->Save(TString("p.png"), 1));
}

// Adds an in-memory file system to the fixture. The files hold a single byte, enough for lookups
// that ask whether a name exists, but not decodable as images.
class Lookup : public TextureTest {
protected:
    void SetUp() override {
        TextureTest::SetUp();
        for (const char* file : {"pics/a.png", "pics/a.gif", "pics/b.jpg"}) RegisterMemoryFile(TString(file), "x", 1);
    }
    void TearDown() override {
        // The textures' fixture is torn down first, while the files are still registered.
        TextureTest::TearDown();
        ShutdownFileSystem();
    }
    static TString Path(const char* name) { return TString((std::string("pics/") + name).c_str()); }
};

// A name without extension resolves to an existing image file, and options after '?' are carried
// over to the result. GIF is not accepted, even when the file exists and is named in full. A
// failed Get returns null and registers nothing.
TEST_F(Lookup, NamesAndImageFiles) {
    EXPECT_EQ(TSurfaceTexture::FindImageFile(Path("a")), Path("a.png"));
    EXPECT_EQ(TSurfaceTexture::FindImageFile(Path("a?alpha")), Path("a.png?alpha"));
    EXPECT_EQ(TSurfaceTexture::FindImageFile(Path("a.png?noqueue")), Path("a.png?noqueue"));
    EXPECT_TRUE(TSurfaceTexture::FindImageFile(Path("a.gif")).IsEmpty());
    EXPECT_TRUE(TSurfaceTexture::FindImageFile(Path("c")).IsEmpty());
    EXPECT_FALSE(TTexture::Get(Path("a.gif")));
    EXPECT_FALSE(TTexture::Get(Path("c")));
    EXPECT_FALSE(TTexture::Find(Path("c")));

    // "noqueue": neither registered nor queued; each load makes its own texture.
    auto first = TSurfaceTexture::Load(Path("a.png?noqueue"), false);
    auto second = TSurfaceTexture::Load(Path("a.png?noqueue"), false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(TTexture::Find(Path("a.png?noqueue")));
    EXPECT_EQ(first->GetLoadState(), TAsset::kNotLoaded);

    // A name taken by something that is no texture is not handed out as one.
    auto other = std::make_shared<TAsset>();
    assets.RegisterAsset(Path("b.jpg"), other, false);
    EXPECT_FALSE(TTexture::Find(Path("b.jpg")));
    // The file itself exists, so it is the foreign asset under this name that makes Get fail.
    EXPECT_FALSE(TTexture::Get(Path("b.jpg")));

    // A mask texture is keyed by both names; a missing mask gives nothing.
    EXPECT_FALSE(TTexture::Get(Path("a.png"), Path("c.png")));
}

// A PNG in memory, as libpng writes it.
std::vector<uint8_t> EncodePng(uint32_t w, uint32_t h, bool alpha, const std::vector<TColor32>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    // The bytes are pushed blue first, which is the order these formats expect. Without alpha the
    // top byte is dropped and a pixel takes three bytes.
    image.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    std::vector<uint8_t> rows;
    for (const TColor32& p : pixels) {
        const uint32_t v = p.argb;
        rows.push_back(static_cast<uint8_t>(v));
        rows.push_back(static_cast<uint8_t>(v >> 8));
        rows.push_back(static_cast<uint8_t>(v >> 16));
        if (alpha) rows.push_back(static_cast<uint8_t>(v >> 24));
    }
    png_alloc_size_t size = 0;
    // With no buffer this call just reports the size needed. The second call writes the image and
    // sets size to the bytes used, to which the buffer is then cut. A row stride of 0 means
    // tightly packed rows.
    png_image_write_to_memory(&image, nullptr, &size, 0, rows.data(), 0, nullptr);
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rows.data(), 0, nullptr)) out.clear();
    out.resize(size);
    return out;
}

// An image loaded by name reaches its device storage as the decoder made it: the storage is the
// decoder's buffer, nothing zero-filled or copied on the way, unless the storage pads the image
// or is of another layout, when the pixels are converted into it once.
TEST_F(Lookup, LoadedImagesReachTheirStorageWithoutACopyWhereTheLayoutAllows) {
    assets.Update();  // the loader
    const uint32_t w = 3, h = 2;
    std::vector<TColor32> pixels;
    // The largest step, 5 * 0x00102030 = 0x0050A0F0, does not carry into the alpha byte, so the
    // six pixels differ in colour and share alpha 0x80.
    for (uint32_t i = 0; i < w * h; ++i) pixels.emplace_back(0x80000000u + i * 0x00102030u);
    struct Case {
        const char* file;
        bool alpha, pow2;
        uint64_t copied;  // bytes converted on the way
    };
    const Case cases[] = {{"alpha.png", true, false, 0}, {"opaque.png", false, false, 0},
                          {"padded.png", true, true, w * h * 4}};
    // Holds the encoded bytes of all cases until the test ends. Growing the outer vector moves the
    // inner ones without moving their buffers, so pointers given to RegisterMemoryFile stay valid.
    std::vector<std::vector<uint8_t>> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Set before Get, because the queued load may create the storage at any moment after it.
        SetCaps(c.pow2, false);
        files.push_back(EncodePng(w, h, c.alpha, pixels));
        ASSERT_FALSE(files.back().empty());
        RegisterMemoryFile(Path(c.file), files.back().data(), static_cast<unsigned>(files.back().size()));
        const qzgpu::PixelTraffic& traffic = qzgpu::GetPixelTraffic();
        // The counters run on through the whole process, so each case compares differences from
        // this snapshot.
        const uint64_t zeroed = traffic.zeroed, copied = traffic.copied;
        TTexturePtr texture = TTexture::Get(Path(c.file));
        ASSERT_TRUE(texture);
        // The load Get queued, once: a LoadNow here would queue a second decode whenever the
        // loader had already taken the first, and the counters are the process's.
        while (texture->GetLoadState() == TAsset::kNotLoaded)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The wait also ends when a load fails, so success is checked separately.
        ASSERT_EQ(texture->GetLoadState(), TAsset::kLoaded);
        auto* surface = dynamic_cast<TSurfaceTexture*>(texture.get());
        ASSERT_NE(surface, nullptr);
        const std::vector<uint32_t> stored = ReadStorage(*surface);
        // Rounding turns the 3x2 image into 4x2 storage: one padding column and no padding row.
        const uint32_t sw = c.pow2 ? 4 : w;
        ASSERT_EQ(stored.size(), size_t{sw} * (c.pow2 ? 2 : h));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < sw; ++x) {
                const uint32_t want = pixels[y * w + std::min(x, w - 1)].argb;  // the edge repeated
                EXPECT_EQ(stored[y * sw + x], c.alpha ? want : want & 0x00FFFFFFu) << x << "," << y;
            }
        // The padded case zeroes its whole storage, 4 * 2 * 4 = 32 bytes, and converts the image's
        // 3 * 2 * 4 = 24 bytes into it. The other two do neither.
        EXPECT_EQ(traffic.zeroed - zeroed, c.pow2 ? uint64_t{sw} * h * 4 : 0u);
        EXPECT_EQ(traffic.copied - copied, c.copied);
    }
}

// Named textures load through the loader; a file that is no image fails the load and the texture
// stays registered as failed, drawing nothing.
TEST_F(Lookup, NamedTexturesQueueTheirLoad) {
    assets.Update();  // the loader
    TTexturePtr texture = TTexture::Get(Path("a.png"));
    ASSERT_TRUE(texture);
    EXPECT_EQ(TTexture::Get(Path("a.png")), texture);
    EXPECT_EQ(texture->GetName(), Path("a.png"));
    EXPECT_EQ(texture->GetWidth(), 0u);
    EXPECT_EQ(texture->GetLoadState(), TAsset::kFailed);
    EXPECT_FALSE(texture->Save(TString("shot.png"), 1));
    // Empties the log, so that the last line below comes from the .bmp attempt.
    log.Take();
    EXPECT_FALSE(texture->Save(TString("shot.bmp"), 1));
    const std::vector<std::string> lines = log.Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "TSurfaceTexture::Save only supports .jpg and .png files");
    // The asset manager's factory hands image names to the same lookup.
    RegisterTextureFactory(assets);
    // The same object comes back, so the factory shares the registry with Get and does not start a
    // second texture.
    EXPECT_EQ(assets.LoadAsset(Path("a.png"), false, true), texture);

    // A reset queues a named texture's file again (the held loader keeps it queued here).
    TLoader* loader = assets.GetLoader();
    ASSERT_NE(loader, nullptr);
    // Held so that the reload stays in the queue and the state can be seen as not loaded; a
    // running loader could fail the file again before the check.
    loader->Pause();
    assets.ReleaseAll();
    assets.RestoreAll();
    EXPECT_EQ(texture->GetLoadState(), TAsset::kNotLoaded);
    loader->Resume();
}

// The loader thread makes tiles, fills them and copies them into a page, cutting a proxy for
// each, while the main thread draws frames from that page.
class TileJob : public TAsset {
public:
    TileJob(std::shared_ptr<TSurfaceTexture> page, int index) : mPage(std::move(page)), mIndex(index) {}
    bool DoLoad() override {
        auto tile = TSurfaceTexture::Create(16, 16, true, 0, true, true);
        if (!tile) return false;
        // Index plus one gives each tile its own blue value from 1 to 16, so a tile in the wrong
        // place is noticed.
        const std::vector<TColor32> pixels(256, TColor32(0xFF000000u | static_cast<uint32_t>(mIndex + 1)));
        if (!tile->GetData()->UploadPixels(16, 16, pixels.data())) return false;
        // Eight tiles to a row: index 9 goes to x = 16, y = 16.
        const int x = (mIndex % 8) * 16, y = (mIndex / 8) * 16;
        tile->CopyPixels(x, y, nullptr, mPage);
        // Cut after the copy, so the proxy appears with its pixels already in the page. Returning
        // false from any step above fails the job.
        proxy = TProxyTexture::Create(TString::Format(TString("tile%d.png"), mIndex), TRect(x, y, x + 16, y + 16),
                                      mPage, false);
        return proxy != nullptr;
    }
    // Set by DoLoad. The drawing loop reads it after the job reports kLoaded, not before, and the
    // job's reference keeps the proxy findable by name.
    std::shared_ptr<TProxyTexture> proxy;

private:
    std::shared_ptr<TSurfaceTexture> mPage;
    int mIndex;
};

// The 128x32 page has room for exactly sixteen 16x16 tiles. Page draws and tile copies contend for
// the renderer lock, and the final read shows that no tile was lost or misplaced.
TEST_F(TextureTest, LoaderThreadBuildsTilesWhileFramesAreDrawn) {
    assets.Update();  // the loader
    auto page = TSurfaceTexture::Create(128, 32, true, 0, true, true);
    ASSERT_TRUE(page);
    std::vector<std::shared_ptr<TileJob>> jobs;
    for (int i = 0; i < 16; ++i) {
        jobs.push_back(std::make_shared<TileJob>(page, i));
        jobs.back()->RequestLoad(false);
    }
    // Frames are paced as the main loop paces them, leaving the renderer lock free between them.
    for (;;) {
        bool done = true;
        for (auto& job : jobs) done = done && job->GetLoadState() != TAsset::kNotLoaded;
        if (done) break;
        ASSERT_TRUE(renderer->BeginDraw());
        renderer->Begin2d();
        page->Draw(TDrawSpec(TVec2(64, 16), 1, 1, 0));
        for (auto& job : jobs)
            if (job->GetLoadState() == TAsset::kLoaded) job->proxy->Draw(TDrawSpec(TVec2(8, 8), 1, 1, 0));
        renderer->End2d();
        renderer->EndDraw(1);
        assets.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop ends once no job is pending, which a failed job satisfies too, so success is
    // checked here.
    for (int i = 0; i < 16; ++i) ASSERT_EQ(jobs[i]->GetLoadState(), TAsset::kLoaded) << i;
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(page->Lock(&bits, &pitch, 1));
    for (int i = 0; i < 16; ++i) {
        // The last pixel of each tile, which is wrong if the copy stopped short or a neighbour
        // overwrote it.
        const int x = (i % 8) * 16 + 15, y = (i / 8) * 16 + 15;
        EXPECT_EQ(static_cast<uint32_t*>(bits)[y * pitch + x], 0xFF000000u | static_cast<uint32_t>(i + 1)) << i;
    }
    page->Unlock();
    EXPECT_EQ(TTexture::Find(TString("tile3")), jobs[3]->proxy);
}

// Loss and reset through the engine's own release and restore passes.
TEST_F(TextureTest, DeviceLossAndReset) {
    TTexturePtr blank = TTexture::Create(4, 4, true, 0);
    TTexturePtr target = TTexture::Create(4, 4, true, 1);
    TTexturePtr kept = TTexture::Create(2, 2, true, 4);
    ASSERT_TRUE(blank && target && kept);
    auto keptSurface = TSurfaceTexture::Cast(kept.get());
    std::vector<TColor32> keptPixels(4, TColor32(0xFF123456u));
    // The texture data borrows the vector's buffer here, so the vector must outlive its use and
    // the pointer has to be taken back before the test ends.
    keptSurface->GetData()->keptPixels = keptPixels.data();
    void* bits = nullptr;
    int pitch = 0;
    ASSERT_TRUE(blank->Lock(&bits, &pitch, 0));
    // A nonzero pixel, so that storage cleared on restore can be told from old content.
    static_cast<uint32_t*>(bits)[0] = 0xFFFFFFFFu;
    blank->Unlock();

    // With an argument of 1 the first check reports the device as lost and the next one as ready
    // for a reset.
    null->InjectDeviceLoss(1);
    EXPECT_EQ(device->TestCooperativeLevel(), qzgpu::kErrDeviceLost);
    impl->SetDeviceState(TRendererImpl::kStateLost);
    assets.ReleaseAll();
    EXPECT_FALSE(blank->GetDeviceTexture());
    EXPECT_FALSE(target->GetDeviceTexture());
    EXPECT_FALSE(kept->GetDeviceTexture());
    EXPECT_EQ(device->TestCooperativeLevel(), qzgpu::kErrDeviceNotReset);
    ASSERT_EQ(device->Reset(Params()), qzgpu::kOk);
    impl->SetDeviceState(TRendererImpl::kStateReset);
    assets.RestoreAll();
    impl->SetDeviceState(TRendererImpl::kStateRestored);

    ASSERT_TRUE(blank->GetDeviceTexture() && target->GetDeviceTexture() && kept->GetDeviceTexture());
    EXPECT_TRUE(target->IsRenderTarget());
    ASSERT_TRUE(blank->Lock(&bits, &pitch, 1));
    EXPECT_EQ(static_cast<uint32_t*>(bits)[0], 0u) << testing::PrintToString(log.Take());  // blank textures come back cleared
    blank->Unlock();
    ASSERT_TRUE(kept->Lock(&bits, &pitch, 1));
    // Row 1, column 1: the last pixel of the 2x2 texture, so the whole image must have been
    // uploaded.
    EXPECT_EQ(static_cast<uint32_t*>(bits)[pitch + 1], 0xFF123456u);  // kept pixels uploaded again
    kept->Unlock();
    // Locals are destroyed in reverse order, so the vector goes before the textures; without this
    // the data would be left pointing at freed memory.
    keptSurface->GetData()->keptPixels = nullptr;
}

// Outside a 2D block DrawSprite does nothing. Inside, it builds a draw spec from position, alpha,
// scale, rotation and flags, and the "fixdrawsprite" setting decides the blend mode: 0 when on, -1
// when off.
TEST_F(TextureTest, DrawSpriteOnlyInsideA2dBlock) {
    auto sprite = MakeRecordingSurface(8, 8);
    ASSERT_TRUE(sprite);
    sprite->DrawSprite(1, 2, 1, 1, 0, 0);
    EXPECT_TRUE(sprite->drawn.empty());
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->Begin2d();
    for (const char* fix : {"1", "0"}) {
        TSettings::SetSetting("fixdrawsprite", fix);
        sprite->DrawSprite(10, 20, 0.5f, 2, 1.5707964f, 8);
    }
    renderer->End2d();
    renderer->EndDraw(1);
    // The setting is not part of the fixture, so it is put to off explicitly rather than left to
    // the loop's last value.
    TSettings::SetSetting("fixdrawsprite", "0");
    ASSERT_EQ(sprite->drawn.size(), 2u);
    EXPECT_EQ(sprite->drawn[0].blendMode, 0);
    EXPECT_EQ(sprite->drawn[1].blendMode, -1);
    const TDrawSpec& drawSpec = sprite->drawn[1];
    EXPECT_EQ(drawSpec.flags, 8u);
    EXPECT_FLOAT_EQ(drawSpec.alpha, 0.5f);
    // (1, 0) becomes (2, 0) by the scale, (0, 2) by the quarter turn and (10, 22) by the move. The
    // angle is a rounded float, hence the tolerance.
    const TVec2 p = TVec2(1, 0) * drawSpec.matrix;  // scaled by 2, turned a quarter, moved to (10, 20)
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.y, 22, 1e-4);
}

}  // namespace
