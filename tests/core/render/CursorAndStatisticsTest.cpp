// The back end's cursor image, mouse position and texture statistics on the null device: what a
// cursor may be made of, the letterbox taken off the pointer, and the statistics text.
#include "core/foundation/TAssetManager.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace OC50;

namespace {

// Runs a renderer over the null device with a mouse position the tests can set: assigning pointer
// is enough, because the installed source reads the field afresh on each call.
class CursorAndStatistics : public qztest::RendererFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start("null"));
        null = static_cast<qzgpu::NullDevice*>(device.get());
        // The source is set through the class, not an instance, and its lambda holds this, so
        // TearDown must empty it or it would go on reading a destroyed fixture.
        TRendererImpl::SetPointerSource([this] { return pointer; });
        assets.Update();  // the loader
    }
    void TearDown() override {
        TRendererImpl::SetPointerSource({});
        RendererFixture::TearDown();
    }

    // Stand-ins over device storage, loaded as a made texture is.
    TTexturePtr Stored(uint32_t w, uint32_t h, qzgpu::Format format) {
        TTexturePtr texture = MakeTexture(w, h, 0, format);
        texture->SetLoadState(TAsset::kLoaded);
        return texture;
    }

    TAssetManager assets;
    qzgpu::NullDevice* null = nullptr;
    TPoint pointer;
};

// Loads its storage only when asked to, as a named texture does.
class LazyTexture : public qztest::DeviceTexture {
public:
    // No storage exists yet, and kNotLoaded tells a user to load first; until DoLoad has run,
    // GetDeviceTexture returns null.
    LazyTexture(qzgpu::Device& device, uint32_t side)
        : DeviceTexture(nullptr, side, side), mDevice(device), mSide(side) {
        SetLoadState(kNotLoaded);
    }
    bool DoLoad() override { return qzgpu::Succeeded(mDevice.CreateTexture({mSide, mSide, qzgpu::Format::A8R8G8B8, 0}, storage)); }
    qzgpu::TexturePtr GetDeviceTexture() override { return storage; }
    qzgpu::TexturePtr storage;

private:
    qzgpu::Device& mDevice;
    uint32_t mSide;
};

}  // namespace

// The rows run in order against one cursor, so a refused row expects the width the last accepted
// one left: after the 32 pixel image, the 16 bit texture and the oversized one still read 32.
// Reordering rows means working the width column out again.
TEST_F(CursorAndStatistics, OnlyAnImageACursorCanBeMadeOfIsHandedOver) {
    auto page = TSurfaceTexture::Create(64, 32, true, 0, true, true);
    auto region = TProxyTexture::Create(TString("arrow.png"), TRect(0, 0, 32, 32), page, false);
    ASSERT_TRUE(page && region);
    struct Case {
        const char* what;
        TTexturePtr texture;
        int hotX, hotY;
        std::vector<std::string> logged;
        uint32_t width;  // the cursor's image width afterwards
    };
    const std::string noSurface = "ERROR setting cursor: Cursor surface null.";
    const std::string refused = "ERROR setting cursor: GetSurfaceLevel failed.";
    const Case cases[] = {
        {"an image", TTexture::Create(32, 32, true, 0), 3, 4, {}, 32},
        {"nothing", nullptr, 0, 0, {}, 32},
        {"16 bits", Stored(16, 16, qzgpu::Format::R5G6B5), 0, 0, {refused}, 32},
        {"no storage (0 by 0, a failed load)", [] {
             // Zero size and kFailed together make a texture that is there but has no surface,
             // unlike the null texture above, which is passed over without a log line.
             auto t = std::make_shared<qztest::DeviceTexture>(nullptr, 0, 0);
             t->SetLoadState(TAsset::kFailed);
             return t;
         }(), 0, 0, {noSurface}, 32},
        {"1000 by 1000", TTexture::Create(1000, 1000, true, 0), 0, 0, {refused}, 32},
        {"a region of a page", region, 0, 0, {noSurface}, 32},
        {"not loaded yet: loaded first", std::make_shared<LazyTexture>(*device, 24), 1, 1, {}, 24},
        {"the largest", TTexture::Create(256, 256, true, 0), 0, 0, {}, 256},
        {"a hot spot off the image", TTexture::Create(8, 8, true, 0), 8, 0, {"DX Error"}, 256},
        {"a negative hot spot is the corner", TTexture::Create(8, 8, true, 0), -5, -5, {}, 8},
    };
    for (const Case& c : cases) {
        impl->SetCursor(c.texture, c.hotX, c.hotY);
        const std::vector<std::string> lines = log.Take();
        ASSERT_EQ(lines.size(), c.logged.size()) << c.what << " " << testing::PrintToString(lines);
        // rfind with position 0 is a starts-with test: the row gives the beginning of the line,
        // and what follows it is free. The counts were asserted equal above, which keeps
        // c.logged[i] in range.
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(c.logged[i], 0), 0u) << c.what << lines[i];
        EXPECT_EQ(null->Cursor().width, c.width) << c.what;
    }
    EXPECT_EQ(null->Cursor().hotX, 0u);
    // Five rows reach the device: the 32, 24 and 256 pixel images, the hot spot of 8 on an image 8
    // wide, and the negative hot spot. The other five stop earlier.
    EXPECT_EQ(null->CallCount(qzgpu::CallKind::SetCursorProperties), 5u);
}

TEST_F(CursorAndStatistics, MousePositionInGameAreaPixels) {
    impl->SetLetterboxOffset(TPoint(128, 0));
    struct Case {
        TPoint pointer, expected;
    };
    // Expected is pointer minus offset, without clamping at either edge: 100 - 128 gives -28 and
    // 2000 - 128 gives 1872. Y is unchanged because the offset's y is 0.
    for (const Case& c : {Case{{128, 10}, {0, 10}}, Case{{100, 10}, {-28, 10}}, Case{{-5, -7}, {-133, -7}},
                          Case{{2000, 900}, {1872, 900}}}) {
        pointer = c.pointer;
        EXPECT_EQ(impl->GetMousePosition().x, c.expected.x);
        EXPECT_EQ(impl->GetMousePosition().y, c.expected.y);
    }
    // Inside a render target the letterbox does not apply.
    auto target = TTexture::Create(8, 8, true, 1);
    ASSERT_TRUE(target && renderer->BeginRenderTarget(target));
    pointer = TPoint(128, 10);
    EXPECT_EQ(impl->GetMousePosition().x, 128);
    renderer->EndRenderTarget();

    // Moving takes window pixels as given; x -1 only reads.
    const TPoint answer = impl->SetMousePosition(300, 40);
    // The 128 letterbox is not added: 300 arrives as 300. The answer, by contrast, is a read
    // through the pointer source with the letterbox taken off, 128 - 128 = 0.
    EXPECT_EQ(null->Cursor().x, 300);
    EXPECT_EQ(null->Cursor().y, 40);
    EXPECT_EQ(answer.x, 0);  // the pointer source here did not move
    impl->SetMousePosition(-1, 0);
    EXPECT_EQ(null->Cursor().x, 300);
    EXPECT_EQ(null->CallCount(qzgpu::CallKind::SetCursorPosition), 1u);
}

TEST_F(CursorAndStatistics, StatisticsTextWhileCollecting) {
    impl->EndResourceQuery();  // not collecting: nothing
    EXPECT_TRUE(log.Take().empty());
    impl->BeginResourceQuery(true);
    // A second start while collecting adds no line and no second report, as the exact comparison
    // below shows.
    impl->BeginResourceQuery(true);
    auto a = TTexture::Create(16, 16, true, 0);
    auto b = TTexture::Create(32, 8, true, 0);
    ASSERT_TRUE(a && b);
    qzgpu::TextureStats stats;
    // Read before EndResourceQuery with no texture work in between, so these numbers are the ones
    // the text must show.
    ASSERT_EQ(device->GetTextureStats(stats), qzgpu::kOk);
    impl->EndResourceQuery();
    const std::vector<std::string> lines = log.Take();
    // Numbers are right-aligned in nine columns. The zeros and the false are fixed text here,
    // while textureCount and textureBytes each appear twice, for video memory and for managed
    // objects.
    const std::vector<std::string> expected = {
        "This frame:",
        "Thrashing                               false",
        "Approx bytes downloaded by DX       " + std::string(TString::FormatPrintf("%9d", static_cast<int>(stats.bytesUploadedThisFrame)).CStr()),
        "Number of objects evicted                   0",
        "Number of objects created in VRAM   " + std::string(TString::FormatPrintf("%9d", static_cast<int>(stats.texturesUploadedThisFrame)).CStr()),
        "Priority of last object evicted             0",
        "Number of objects on device                 0",
        "Number of objects on device in VRAM         0",
        "Persistent data:",
        "Number of objects in video memory   " + std::string(TString::FormatPrintf("%9d", static_cast<int>(stats.textureCount)).CStr()),
        "Number of bytes in video memory     " + std::string(TString::FormatPrintf("%9d", static_cast<int>(stats.textureBytes)).CStr()),
        "Total managed objects               " + std::string(TString::FormatPrintf("%9d", static_cast<int>(stats.textureCount)).CStr()),
        "Total bytes of managed objects      " + std::string(TString::FormatPrintf("%9d", static_cast<int>(stats.textureBytes)).CStr()),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_GE(stats.textureCount, 2u);

    // A loss ends collecting, as switching it off does.
    impl->SetDeviceState(TRendererImpl::kStateLost);
    EXPECT_FALSE(impl->IsResourceQueryOn());
    impl->SetDeviceState(TRendererImpl::kStateReset);
    impl->BeginResourceQuery(true);
    // Switching off before the end discards the run, so EndResourceQuery has nothing to print.
    impl->BeginResourceQuery(false);
    impl->EndResourceQuery();
    EXPECT_TRUE(log.Take().empty());
    // Without a device there is nothing to ask.
    impl->SetDevice(nullptr);
    impl->BeginResourceQuery(true);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"Error creating D3DQUERYTYPE_RESOURCEMANAGER query: This requires "
                                                    "that you're running the debug DX libs."}));
    // No letterbox is set in this test, so the answer is the raw 5.
    pointer = TPoint(5, 5);
    EXPECT_EQ(impl->SetMousePosition(9, 9).x, 5);  // nothing to move; the pointer is still read
}
