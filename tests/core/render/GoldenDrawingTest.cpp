// On OpenGL, compared with reviewed reference images: the seven blend modes with the alpha
// channel read back from an A8R8G8B8 target, and a FillRect inside a 3D block.
#include "core/render/RendererTestSupport.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TVertexSet.h"
#include "core/render/TestTexture.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace OC50;

namespace {

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

class GoldenDrawingTest : public qztest::RendererFixture {
protected:
    bool StartGl() {
        if (!Start("gl")) return false;
        data = renderer->GetData();
        SetGameArea(1024, 768);
        return true;
    }

    void Quad(float l, float t, float r, float b, const TColor& color, float alpha) {
        qztest::DrawQuad(*renderer, l, t, r, b, color, alpha);
    }

    TRendererData* data = nullptr;
};

}  // namespace

// Row 0 with the 2D defaults (plain alpha blend and alpha write on), row 1 with both off; one
// cell per mode 0..6 over a background of alpha 0.5.
TEST_F(GoldenDrawingTest, SevenBlendModesWithAlphaReadBack) {
    if (!StartGl()) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    constexpr uint32_t kW = 224, kH = 64;
    auto target = MakeTexture(kW, kH, qzgpu::kUsageRenderTarget);
    ASSERT_TRUE(renderer->BeginRenderTarget(target));
    ASSERT_TRUE(renderer->Begin2d());
    // The background replaces the target's pixels with a texel of alpha 0.5 (mode 5 takes the
    // texture's alpha alone).
    auto effect = std::static_pointer_cast<T2dEffect>(renderer->Get2dEffect());
    auto texel = std::make_shared<rendertest::TestTexture>(4, 4);
    ASSERT_TRUE(texel->CreateOn(*device, 0x80336699u));
    effect->SetTexture(texel);
    effect->SetBlendMode(5);
    Quad(0, 0, kW, kH, TColor(1, 1, 1, 1), 1);
    effect->SetTexture(nullptr);
    for (int row = 0; row < 2; ++row) {
        effect->SetPlainAlphaBlend(row == 0);
        effect->SetAlphaWrite(row == 0);
        for (int mode = 0; mode <= 6; ++mode) {
            effect->SetBlendMode(mode);
            const float x = static_cast<float>(mode * 32), y = static_cast<float>(row * 32);
            Quad(x + 4, y + 4, x + 28, y + 28, TColor(1.0f, 0.6f, 0.2f, 1), 0.75f);
        }
    }
    renderer->End2d();
    renderer->EndRenderTarget();
    // A target larger than the back buffer takes its viewport without a device error.
    for (const std::string& line : log.Take()) EXPECT_EQ(line.find("DX Error"), std::string::npos) << line;

    qztest::Image actual(kW, kH);
    ASSERT_EQ(device->ReadPixels(target->GetDeviceTexture(), qzgpu::Rect{0, 0, kW, kH}, actual.pixels.data(), kW * 4),
              qzgpu::kOk);
    EXPECT_TRUE(qztest::MatchesReference(actual, QZ_GOLDEN_DIR, "blend_modes_a8r8g8b8"));

    // The alpha channel is the target's own: the background keeps 0.5, and mode 0 with alpha
    // write blends the source alpha over it.
    const uint32_t background = actual.At(0, 0);
    EXPECT_NEAR(static_cast<int>(Channel(background, 24)), 128, 2);
    const uint32_t mode0 = actual.At(16, 16);
    const double a = 191.0 / 255.0;
    EXPECT_NEAR(static_cast<int>(Channel(mode0, 24)), a * 191 + (1 - a) * Channel(background, 24), 3);
    EXPECT_NEAR(static_cast<int>(Channel(mode0, 16)), a * 255 + (1 - a) * Channel(background, 16), 3);
    // Mode 6 with both flags off writes only the alpha channel, adding the source alpha.
    const uint32_t mode6 = actual.At(6 * 32 + 16, 48);
    EXPECT_EQ(mode6 & 0x00FFFFFFu, background & 0x00FFFFFFu);
    EXPECT_EQ(Channel(mode6, 24), Channel(background, 24));  // alpha write off keeps the target's
    const uint32_t mode6Row0 = actual.At(6 * 32 + 16, 16);
    EXPECT_NEAR(static_cast<int>(Channel(mode6Row0, 24)), std::min(255.0, Channel(background, 24) + a * 255), 3);
}

// The fill replaces its pixels in the middle of a 3D block; the triangle drawn after it comes out
// exactly as without the fill.
TEST_F(GoldenDrawingTest, FillRectInsideA3dBlock) {
    if (!StartGl()) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    renderer->PushViewport(TRect(0, 0, kWidth, kHeight));
    auto effect3d = std::make_shared<TEffect>();
    auto frame = [&](bool fill) {
        qztest::Image image(kWidth, kHeight);
        EXPECT_TRUE(renderer->BeginDraw());
        renderer->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0.1f, 0.1f, 0.1f, 1), nullptr);
        EXPECT_TRUE(renderer->Begin3d());
        renderer->SetEffect(effect3d);
        // Clip-space triangles (identity transforms), y up.
        TColorVertex3d left[3] = {{-1, -1, 0.5f, TColor32(255, 0, 0, 255), 0, 0},
                                  {0.2f, -1, 0.5f, TColor32(255, 0, 0, 255), 0, 0},
                                  {-1, 1, 0.5f, TColor32(255, 0, 0, 255), 0, 0}};
        renderer->DrawVertices(kTriangleList, TVertexSet(left, 3));
        if (fill) renderer->FillRect(TRect(16, 12, 48, 36), TColor(0, 1, 0, 1), nullptr);
        TColorVertex3d right[3] = {{1, 1, 0.5f, TColor32(0, 0, 255, 255), 0, 0},
                                   {-0.2f, 1, 0.5f, TColor32(0, 0, 255, 255), 0, 0},
                                   {1, -1, 0.5f, TColor32(0, 0, 255, 255), 0, 0}};
        renderer->DrawVertices(kTriangleList, TVertexSet(right, 3));
        renderer->End3d();
        renderer->EndDraw(1);
        EXPECT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kWidth, kHeight}, image.pixels.data(), kWidth * 4),
                  qzgpu::kOk);
        return image;
    };
    const qztest::Image withFill = frame(true);
    const qztest::Image without = frame(false);
    EXPECT_TRUE(qztest::MatchesReference(withFill, QZ_GOLDEN_DIR, "fill_in_3d_block"));

    int blueOverFill = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const bool inFill = x >= 16 && x < 48 && y >= 12 && y < 36;
            if (!inFill) {
                EXPECT_EQ(withFill.At(x, y), without.At(x, y)) << x << "," << y;
            } else if (without.At(x, y) == 0xFF0000FFu) {
                // The triangle after the fill covers it where it reaches.
                EXPECT_EQ(withFill.At(x, y), 0xFF0000FFu) << x << "," << y;
                ++blueOverFill;
            }
        }
    EXPECT_GT(blueOverFill, 0);
}
