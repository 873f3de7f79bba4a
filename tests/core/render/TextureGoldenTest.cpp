// On OpenGL, compared with reviewed reference images: surface textures and proxies drawn through
// the engine's own draw path, among them a proxy over an image stored turned a quarter turn; and
// the sample tree's images of the three file kinds, loaded by name, over a background.
#include "core/foundation/TAssetManager.h"
#include "core/foundation/file_map.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TDrawCache.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace OC50;

namespace {

using qztest::QuadrantPixel;

class TextureGoldenTest : public qztest::RendererFixture {
protected:
    TAssetManager assets;
};

}  // namespace

TEST_F(TextureGoldenTest, SurfacesAndProxies) {
    if (!Start("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    SetGameArea(1024, 768);

    // The page: the image upright on the left, and turned counter-clockwise on the right, as an
    // atlas stores it.
    auto page = TSurfaceTexture::Create(64, 32, true, 0, true, true);
    ASSERT_TRUE(page);
    std::vector<TColor32> pixels(64 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            pixels[y * 64 + x] = TColor32(QuadrantPixel(x, y));
            pixels[y * 64 + 32 + x] = TColor32(QuadrantPixel(31 - y, x));
        }
    ASSERT_TRUE(page->GetData()->UploadPixels(64, 32, pixels.data()));
    auto upright = TProxyTexture::Create(TString("upright.png"), TRect(0, 0, 32, 32), page, false);
    auto turned = TProxyTexture::Create(TString("turned.png"), TRect(32, 0, 64, 32), page, true);
    ASSERT_TRUE(upright && turned);

    constexpr uint32_t kW = 224, kH = 48;
    auto target = TSurfaceTexture::Create(kW, kH, true, 1, true, true);
    ASSERT_TRUE(target);
    ASSERT_TRUE(renderer->BeginRenderTarget(target));
    renderer->FillRect(TRect(0, 0, kW, kH), TColor(0.1f, 0.1f, 0.1f, 1));
    ASSERT_TRUE(renderer->Begin2d());
    auto at = [](float x, float y) { return TDrawSpec(TVec2(x, y), 1, 1, 0); };
    upright->Draw(at(24, 24));
    turned->Draw(at(64, 24));  // the same picture as the first
    TDrawSpec flipped = at(104, 24);
    flipped.flags = TDrawSpec::kDrawFlipHorizontal;
    turned->Draw(flipped);
    TDrawSpec part = at(144, 24);  // the top-right quadrant
    part.flags = TDrawSpec::kDrawSourceRect;
    part.sourceRect = TRect(16, 0, 32, 16);
    upright->Draw(part);
    TDrawSpec faded = at(184, 24);
    faded.alpha = 0.5f;
    page->Draw([&] {
        TDrawSpec s = faded;
        s.flags = TDrawSpec::kDrawSourceRect;
        s.sourceRect = TRect(0, 0, 32, 32);
        return s;
    }());
    TDrawSpec turnedPart = at(152, 40);  // the same quadrant of the turned image
    turnedPart.flags = TDrawSpec::kDrawSourceRect;
    turnedPart.sourceRect = TRect(24, 0, 32, 8);
    turned->Draw(turnedPart);
    turned->DrawSprite(214, 40, 1, 0.25f, 1.5707964f, 0);
    renderer->End2d();
    renderer->EndRenderTarget();
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;

    qztest::Image actual(kW, kH);
    ASSERT_EQ(device->ReadPixels(target->GetDeviceTexture(), qzgpu::Rect{0, 0, kW, kH}, actual.pixels.data(), kW * 4),
              qzgpu::kOk);
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "textures_and_proxies"));
    // The turned proxy draws the upright picture: the same pixels as the first cell.
    int differing = 0;
    for (uint32_t y = 8; y < 40; ++y)
        for (uint32_t x = 8; x < 40; ++x) differing += actual.At(x, y) != actual.At(x + 40, y);
    EXPECT_LE(differing, 32);
    EXPECT_EQ(actual.At(10, 10), 0xFF202020u);  // the mark stays top-left
    EXPECT_EQ(actual.At(117, 10), 0xFF202020u);  // mirrored: top-right
    EXPECT_EQ(actual.At(144, 24), 0xFF30C040u);
    EXPECT_EQ(actual.At(152, 40), 0xFF30C040u);  // a part of the turned image is that part
    EXPECT_EQ(actual.At(0, 0) & 0x00FFFFFFu, 0x191919u);
}

// The staged tree's PNG with alpha, JPEG with its companion mask and JPEG 2000 with alpha, looked
// up by name as the game does, drawn over a background of two colours so their alpha shows.
TEST_F(TextureGoldenTest, SampleImagesOverABackground) {
    if (!Start("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    SetGameArea(1024, 768);
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(QZ_STAGE_ASSETS).parent_path());
    InitFileSystem();
    assets.Update();  // the loader

    std::vector<TTexturePtr> images;
    for (const char* name : {"testgame/badge.png", "testgame/photo.jpg", "testgame/tiles.jp2"}) {
        images.push_back(TTexture::Get(TString(name)));
        ASSERT_TRUE(images.back()) << name;
        images.back()->GetWidth();  // loaded before the frame
        EXPECT_EQ(images.back()->GetLoadState(), TAsset::kLoaded) << name;
        EXPECT_TRUE(images.back()->HasAlpha()) << name;
    }
    constexpr uint32_t kW = 352, kH = 128;
    auto target = TSurfaceTexture::Create(kW, kH, true, 1, true, true);
    ASSERT_TRUE(target);
    ASSERT_TRUE(renderer->BeginRenderTarget(target));
    renderer->FillRect(TRect(0, 0, kW, kH), TColor(0.15f, 0.2f, 0.3f, 1));
    renderer->FillRect(TRect(0, kH / 2, kW, kH), TColor(0.9f, 0.85f, 0.7f, 1));
    ASSERT_TRUE(renderer->Begin2d());
    images[0]->Draw(TDrawSpec(TVec2(64, 64), 1, 1, 0));
    images[1]->Draw(TDrawSpec(TVec2(184, 64), 1, 1, 0));
    images[2]->Draw(TDrawSpec(TVec2(304, 64), 1, 1, 0));
    renderer->End2d();
    renderer->EndRenderTarget();
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;

    qztest::Image actual(kW, kH);
    ASSERT_EQ(device->ReadPixels(target->GetDeviceTexture(), qzgpu::Rect{0, 0, kW, kH}, actual.pixels.data(), kW * 4),
              qzgpu::kOk);
    images.clear();
    ShutdownFileSystem();
    std::filesystem::current_path(oldCwd);
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "sample_images"));
    // The badge's hole and the photo's faded corner show the background; the tiles' clear rim
    // too, while their left half covers it.
    EXPECT_EQ(actual.At(64, 60) & 0x00FFFFFFu, actual.At(2, 60) & 0x00FFFFFFu);
    EXPECT_NE(actual.At(64, 40) & 0x00FFFFFFu, actual.At(2, 40) & 0x00FFFFFFu);
    EXPECT_EQ(actual.At(121, 17) & 0x00FFFFFFu, actual.At(2, 17) & 0x00FFFFFFu);
    EXPECT_EQ(actual.At(273, 40) & 0x00FFFFFFu, actual.At(2, 40) & 0x00FFFFFFu);
    EXPECT_NE(actual.At(280, 40) & 0x00FFFFFFu, actual.At(2, 40) & 0x00FFFFFFu);
}
