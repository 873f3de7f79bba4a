// Drawing through the engine's own start-up: the display makes the device, the device callbacks
// reset it and size the draw cache, and a frame drawn through the renderer reaches the window.
#include "EngineFixture.h"
#include "core/engine/TDisplay.h"
#include "core/engine/display_mode.h"
#include "core/foundation/TColor.h"
#include "core/foundation/TRect.h"
#include "core/foundation/TVec2.h"
#include "core/render/TDrawCache.h"
#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"
#include "platform/gpu/golden_image.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace OC50;

constexpr uint32_t kWidth = 320, kHeight = 240;

// The screen projection Begin2d is to set: game-area pixels, y down, pixel centres on integers.
// Goes once Begin2d sets it itself.
void SetProjectionAsBegin2dWill(qzgpu::Device& device, float w, float h) {
    const float l = 0.5f, r = w + 0.5f, t = 0.5f, b = h + 0.5f;
    qzgpu::Matrix4 m{};
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = 1.0f;
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][3] = 1.0f;
    ASSERT_EQ(device.SetTransform(qzgpu::TransformKind::Projection, m), qzgpu::kOk);
}

// What the default 2D effect is to ask for once effects exist: straight alpha blending, no
// culling, no depth.
void SetStatesAsThe2dEffectWill(TRenderer& renderer) {
    TRendererImpl* impl = renderer.GetImpl();
    impl->SetBlendMode(0);
    impl->SetPlainAlphaBlend(true);
    impl->SetAlphaWrite(true);
    impl->SetCullMode(1);
    impl->SetDepthTest(false);
    impl->SetDepthWrite(false);
    impl->SetTextureFilter(1);
    impl->SetTextureAddress(0, 0, 0);
}

class EngineDrawingTest : public qztest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        display = std::make_unique<TDisplay>(data);
    }
    void TearDown() override {
        display.reset();
        TRenderer::Destroy();
        EngineFixture::TearDown();
    }

    std::unique_ptr<TDisplay> display;
};

TEST_F(EngineDrawingTest, AQuadAndAFillRectReachTheBackBufferThroughTheEnginesStartUp) {
    if (!SetDisplayMode(kWidth, kHeight, false, false, 0)) GTEST_SKIP() << "no OpenGL window here";
    qzgpu::Device* device = display->GetDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_STREQ(device->BackendName(), "gl");
    TRenderer* renderer = TRenderer::PeekInstance();
    ASSERT_NE(renderer, nullptr);

    const uint32_t background = 0xFF203040u;
    ASSERT_TRUE(renderer->BeginDraw());
    SetProjectionAsBegin2dWill(*device, kWidth, kHeight);
    ASSERT_TRUE(renderer->Begin2d());
    SetStatesAsThe2dEffectWill(*renderer);
    FillRect(*renderer, TRect(0, 0, kWidth, kHeight), TColor(0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f, 1), nullptr);
    TColorVertex quad[4];
    const TVec2 corners[4] = {TVec2(16, 16), TVec2(112, 16), TVec2(112, 80), TVec2(16, 80)};
    const TVec2 tex[2] = {TVec2(0, 0), TVec2(1, 1)};
    BuildQuad(quad, corners, tex, 1.0f, TColor(1, 0, 0, 1));
    DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));
    FillRect(*renderer, TRect(200, 120, 300, 220), TColor(0, 1, 0, 1), nullptr);
    renderer->End2d();
    renderer->EndDraw(1);

    qztest::Image actual(kWidth, kHeight);
    ASSERT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kWidth, kHeight}, actual.pixels.data(), kWidth * 4),
              qzgpu::kOk);
    qztest::Image expected(kWidth, kHeight, background);
    expected.Fill(16, 16, 112, 80, 0xFFFF0000u);
    expected.Fill(200, 120, 300, 220, 0xFF00FF00u);
    EXPECT_TRUE(qztest::MatchesImage(actual, expected, "engine_quad_and_fill"));
    EXPECT_GT(renderer->GetData()->drawCache->GetCapacity(), 0u);
    EXPECT_FALSE(Logged("dropped")) << Log();
}

} // namespace
