#include "core/render/TVertexSet.h"

#include "core/render/RendererTestSupport.h"
#include "core/render/TBasicEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/FakeAnimatedTexture.h"
#include "core/render/TestTexture.h"
#include "platform/gpu/golden_image.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace OC50;
using qzgpu::PrimitiveType;
using rendertest::TestTexture;

namespace {

const TVec2 kUnitTex[2] = {TVec2(0, 0), TVec2(1, 1)};

TColor32 QuadColor(float alpha, const TColor& color) {
    TColorVertex v[4];
    const TVec2 corners[4] = {TVec2(0, 0), TVec2(1, 0), TVec2(1, 1), TVec2(0, 1)};
    BuildQuad(v, corners, kUnitTex, alpha, color);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(v[k].color.argb, v[0].color.argb);
    return v[0].color;
}

}  // namespace

TEST(TVertexSetTest, ConstructorsSetFormatAndCount) {
    TLitVertex lit[2];
    TColorVertex3d c3[3] = {};
    TColorVertex c2[4] = {};
    TScreenVertex screen[5] = {};
    TVertexSet a(lit, 2), b(c3, 3), c(c2, 4), d(screen, 5);
    EXPECT_EQ(a.GetFormat(), 0u);
    EXPECT_EQ(b.GetFormat(), 1u);
    EXPECT_EQ(c.GetFormat(), 2u);
    EXPECT_EQ(d.GetFormat(), 3u);
    EXPECT_EQ(d.GetCount(), 5u);
    EXPECT_EQ(d.GetVertices(), static_cast<void*>(screen));

    // The draw cache describes its own buffer with a caller's format and count.
    TScreenVertex other[5] = {};
    TVertexSet e(d, other);
    EXPECT_EQ(e.GetFormat(), 3u);
    EXPECT_EQ(e.GetCount(), 5u);
    EXPECT_EQ(e.GetVertices(), static_cast<void*>(other));

    c.SetCount(-3);
    EXPECT_EQ(c.GetCount(), 0u);
    EXPECT_EQ(TVertexSet(c2, -1).GetCount(), 0u);

    EXPECT_FLOAT_EQ(lit[1].nz, 0.0f);  // lit vertices start zeroed
}

TEST(TVertexSetTest, BuildQuadColourBytes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float alpha;
        TColor color;
        uint32_t argb;
    } cases[] = {
        {1.0f, TColor(1, 1, 1, 0), 0xFFFFFFFFu},   // the colour's own alpha is not used
        {1.5f, TColor(0, 0, 0, 1), 0xFF000000u},   // alpha clamps
        {-0.2f, TColor(0, 0, 0, 1), 0x00000000u},
        {0.5f, TColor(0.5f, 0, 0, 1), 0x7F7F0000u},  // truncation toward zero
        {1.0f, TColor(1.5f, 0, 0, 1), 0xFF7E0000u},  // 382 keeps its low 8 bits: 126
        {1.0f, TColor(0, -1.0f, 0, 1), 0xFF000100u},  // -255 keeps its low 8 bits: 1
        {nan, TColor(nan, inf, -inf, 1), 0x00000000u},  // nothing undefined reaches the bytes
        {1.0f, TColor(1e30f, 0, 0, 1), 0xFF000000u | (static_cast<uint32_t>(std::fmod(std::trunc(1e30 * 255), 256.0)) << 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " r " << c.color.r);
        EXPECT_EQ(QuadColor(c.alpha, c.color).argb, c.argb);
    }
}

TEST(TVertexSetTest, BuildQuadCornersAndTextureCoordinates) {
    TColorVertex v[4];
    const TVec2 corners[4] = {TVec2(10, 20), TVec2(30, 20), TVec2(30, 40), TVec2(10, 40)};
    const TVec2 tex[2] = {TVec2(0.25f, 0.5f), TVec2(0.75f, 1.0f)};
    BuildQuad(v, corners, tex, 1.0f, TColor(1, 1, 1, 1));
    const float expected[4][4] = {{10, 20, 0.25f, 0.5f}, {30, 20, 0.75f, 0.5f}, {30, 40, 0.75f, 1.0f},
                                  {10, 40, 0.25f, 1.0f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(v[k].x, expected[k][0]);
        EXPECT_FLOAT_EQ(v[k].y, expected[k][1]);
        EXPECT_FLOAT_EQ(v[k].z, 0.1f);
        EXPECT_FLOAT_EQ(v[k].u, expected[k][2]);
        EXPECT_FLOAT_EQ(v[k].v, expected[k][3]);
    }
}

TEST(TVertexSetTest, TransformingBuildQuadLeavesTransformedCornersWithoutOffset) {
    TColorVertex v[4];
    TVec2 corners[4] = {TVec2(0, 0), TVec2(2, 0), TVec2(2, 1), TVec2(0, 1)};
    TMat3 m;  // scale 2, then move by (5, 7)
    m.Scale(2.0f);
    m[2] = TVec3(5, 7, 1);
    BuildQuad(TVec2(100, 200), v, corners, kUnitTex, m, 1.0f, TColor(1, 1, 1, 1));
    const TVec2 transformed[4] = {TVec2(5, 7), TVec2(9, 7), TVec2(9, 9), TVec2(5, 9)};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_FLOAT_EQ(corners[k].x, transformed[k].x);
        EXPECT_FLOAT_EQ(corners[k].y, transformed[k].y);
        EXPECT_FLOAT_EQ(v[k].x, transformed[k].x + 100);
        EXPECT_FLOAT_EQ(v[k].y, transformed[k].y + 200);
        EXPECT_FLOAT_EQ(v[k].z, 0.1f);
    }
}

// ---------------------------------------------------------------------------------------------
// The renderer's drawing calls.

namespace {

class DrawingCalls : public qztest::RendererFixture {
protected:
    bool StartWith(const char* backend) {
        if (!Start(backend)) return false;
        data = renderer->GetData();
        SetGameArea(static_cast<int>(kWidth), static_cast<int>(kHeight));
        return true;
    }
    qzgpu::NullDevice* Null() { return static_cast<qzgpu::NullDevice*>(device.get()); }

    std::shared_ptr<TestTexture> MakeFilled(uint32_t w, uint32_t h, uint32_t argb) {
        auto t = std::make_shared<TestTexture>(w, h);
        EXPECT_TRUE(t->CreateOn(*device, argb));
        return t;
    }

    // An 8 by 8 page and its left and right top quarters as regions.
    struct Regions {
        std::shared_ptr<TestTexture> page, a, b;
    };
    Regions MakeRegions() {
        Regions r{MakeFilled(8, 8, 0xFFFFFFFFu), std::make_shared<TestTexture>(4, 4), std::make_shared<TestTexture>(4, 4)};
        r.a->MakeRegionOf(r.page, {0, 0, 0.5f, 0.5f});
        r.b->MakeRegionOf(r.page, {0.5f, 0, 0.5f, 0.5f});
        return r;
    }

    TRendererData* data = nullptr;
};

}  // namespace

TEST_F(DrawingCalls, DrawingOutsideABlockIsRefused) {
    ASSERT_TRUE(StartWith("null"));
    TColorVertex quad[4] = {};
    const uint16_t idx[3] = {0, 1, 2};
    DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));
    DrawIndexedVertices(*renderer, kTriangleList, TVertexSet(quad, 4), idx, 3);
    ASSERT_TRUE(renderer->BeginDraw());
    DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));
    renderer->EndDraw(1);
    EXPECT_EQ(Null()->DrawCount(), 0u);
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"DrawVertices called when not in Begin2d or Begin3d state",
                                                    "DrawIndexedVertices called when not in Begin2d or Begin3d state",
                                                    "DrawVertices called when not in Begin2d or Begin3d state"}));
}

TEST_F(DrawingCalls, SetTextureDrawsTheBatchOnlyWhenTheStorageChanges) {
    ASSERT_TRUE(StartWith("null"));
    const auto [page, a, b] = MakeRegions();
    auto other = MakeFilled(4, 4, 0xFFFFFFFFu);
    auto slow = MakeFilled(4, 4, 0xFFFFFFFFu);
    slow->SetSlow(true);

    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    TColorVertex quad[4] = {};
    // Draws with the effect's texture, then makes t the texture the next draw takes.
    auto effect = std::static_pointer_cast<TBasicEffect>(renderer->Get2dEffect());
    auto pendingAfter = [&](std::shared_ptr<TTexture> t) {
        DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));
        effect->SetTexture(t);
        SetTexture(*data, std::move(t));
        return data->drawCache->IsPending();
    };
    EXPECT_FALSE(pendingAfter(a));     // from nothing to a region: flushed
    EXPECT_TRUE(pendingAfter(a));      // the same texture again
    EXPECT_TRUE(pendingAfter(b));      // another region of the same page
    EXPECT_FALSE(pendingAfter(other));  // a texture with storage of its own
    EXPECT_FALSE(pendingAfter(page));
    EXPECT_EQ(SetTexture(*data, slow), nullptr);  // never drawn
    EXPECT_EQ(data->textureAsGiven, nullptr);
    EXPECT_EQ(data->resolvedTexture, nullptr);
    renderer->End2d();
    renderer->EndDraw(1);
}

// An animated texture is drawn as the region of its current frame, asked afresh each time it
// becomes the texture; a frame that is no region draws untextured.
TEST_F(DrawingCalls, AnimatedTexturesDrawTheirCurrentFrame) {
    ASSERT_TRUE(StartWith("null"));
    const auto [page, a, b] = MakeRegions();
    auto plain = MakeFilled(4, 4, 0xFFFFFFFFu);
    auto animated = std::make_shared<rendertest::FakeAnimatedTexture>();

    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    auto effect = std::static_pointer_cast<TBasicEffect>(renderer->Get2dEffect());
    effect->SetTexture(animated);
    TColorVertex quad[4] = {};
    struct Case {
        const char* what;
        TTexturePtr frame;
        TTexturePtr drawnAs;       // what the back end is handed
        qzgpu::TexturePtr bound;   // what stage 0 holds for the draw
        bool batchKept;            // the pending quad of the frame before waits
    };
    const Case cases[] = {
        {"a region", a, a, page->GetDeviceTexture(), false},
        {"another region of that page", b, b, page->GetDeviceTexture(), true},
        {"a frame with storage of its own", plain, nullptr, nullptr, false},
        {"no frame", nullptr, nullptr, nullptr, false},
        {"a region again", a, a, page->GetDeviceTexture(), false},
    };
    for (const Case& c : cases) {
        animated->SetCurrentFrame(c.frame);
        const bool pendingBefore = data->drawCache->IsPending();
        EXPECT_EQ(SetTexture(*data, animated), c.drawnAs) << c.what;
        EXPECT_EQ(data->drawCache->IsPending(), pendingBefore && c.batchKept) << c.what;
        // The engine's own path: the effect's texture through the drawing call to the device.
        data->drawCache->Flush();
        DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));
        data->drawCache->Flush();
        EXPECT_EQ(Null()->LastDrawTextures()[0], c.bound) << c.what;
        DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));  // left pending for the next case
    }
    renderer->End2d();
    renderer->EndDraw(1);
}

TEST_F(DrawingCalls, FillRectOnTheScreenIsCutToTheScreenAndLeavesTheStateAlone) {
    ASSERT_TRUE(StartWith("null"));
    impl->SetBlendMode(2);
    FillRect(*renderer, TRect(-10, -10, 5000, 5000), TColor(1, 0, 0, 1), nullptr);  // opens its own frame
    ASSERT_EQ(Null()->DrawCount(), 1u);
    EXPECT_EQ(Null()->LastDraw().type, PrimitiveType::TriangleFan);
    TColorVertex drawn[4];
    std::memcpy(drawn, Null()->LastVertices().data(), sizeof(drawn));
    const float expected[4][2] = {{0, 0}, {64, 0}, {64, 48}, {0, 48}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(drawn[k].x, expected[k][0]) << k;
        EXPECT_FLOAT_EQ(drawn[k].y, expected[k][1]) << k;
    }
    EXPECT_EQ(drawn[0].color.argb, 0xFFFF0000u);
    EXPECT_EQ(impl->GetWantedState().blendMode, 2);
    EXPECT_EQ(impl->GetAppliedState().blendMode, 5);
    EXPECT_FALSE(renderer->IsDrawing());

    // Areas wholly outside fill nothing.
    for (const TRect& r : {TRect(65, 0, 70, 10), TRect(0, 49, 10, 60), TRect(-20, 0, -1, 10), TRect(0, -20, 10, -1),
                           TRect(10, 10, 10, 20)})
        FillRect(*renderer, r, TColor(1, 0, 0, 1), nullptr);
    EXPECT_EQ(Null()->DrawCount(), 1u);
}

TEST_F(DrawingCalls, FillRectInATextureStaysInsideIt) {
    ASSERT_TRUE(StartWith("null"));
    auto texture = MakeFilled(64, 64, 0u);
    FillRect(*renderer, TRect(60, 60, 80, 80), TColor(0, 0, 1, 1), texture);
    int filled = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) filled += texture->PixelAt(x, y) == 0xFF0000FFu;
    EXPECT_EQ(filled, 16);
    EXPECT_EQ(texture->PixelAt(63, 63), 0xFF0000FFu);
}

TEST_F(DrawingCalls, FillRectOnARenderTargetInsideAFrameIsRefused) {
    ASSERT_TRUE(StartWith("null"));
    auto target = MakeTexture(16, 16, qzgpu::kUsageRenderTarget);
    ASSERT_TRUE(renderer->BeginDraw());
    FillRect(*renderer, TRect(0, 0, 4, 4), TColor(1, 1, 1, 1), target);
    renderer->EndDraw(1);
    EXPECT_EQ(Null()->DrawCount(), 0u);
    EXPECT_EQ(log.Take(), std::vector<std::string>{
                              "Attempt to draw to a render target texture with FillRect, and BeginRenderTarget() failed"});

    // Outside a frame the target takes the fill, replacing its pixels (alpha included) with a
    // clear of the rectangle rather than a blended quad.
    Null()->ClearRecord();
    FillRect(*renderer, TRect(0, 0, 4, 4), TColor(1, 1, 1, 1), target);
    int fills = 0;
    for (const qzgpu::RecordedCall& call : Null()->Calls())
        fills += call.kind == qzgpu::CallKind::Clear && call.state == qzgpu::kClearTarget && call.value == 0xFFFFFFFFu;
    EXPECT_EQ(fills, 1);
    EXPECT_EQ(Null()->DrawCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// On OpenGL: what the drawing calls put on the screen.

namespace {

uint32_t Channel(uint32_t argb, int shift) { return (argb >> shift) & 0xFFu; }

// Straight-alpha source over an opaque back buffer (which keeps no alpha of its own).
uint32_t Over(uint32_t src, float srcAlpha, uint32_t dst) {
    uint32_t out = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
        const float v = Channel(src, shift) * srcAlpha + Channel(dst, shift) * (1 - srcAlpha);
        out |= static_cast<uint32_t>(std::lround(v)) << shift;
    }
    return out;
}

}  // namespace

TEST_F(DrawingCalls, TexturedBlendedQuadAndFillRectOnOpenGl) {
    if (!StartWith("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    const uint32_t background = 0xFF202060u;
    const uint32_t texel = 0xC0FF8000u;  // orange, alpha 192
    auto texture = MakeFilled(8, 8, texel);

    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_EQ(device->Clear(qzgpu::kClearTarget, background, 1.0f), qzgpu::kOk);
    // Begin2d installs the 2D projection over the viewport and the default 2D effect.
    ASSERT_TRUE(renderer->Begin2d());
    std::static_pointer_cast<TBasicEffect>(renderer->Get2dEffect())->SetTexture(texture);
    TColorVertex quad[4];
    const TVec2 corners[4] = {TVec2(8, 8), TVec2(40, 8), TVec2(40, 40), TVec2(8, 40)};
    const TVec2 tex[2] = {TVec2(0, 0), TVec2(1, 1)};
    BuildQuad(quad, corners, tex, 0.5f, TColor(1, 1, 1, 1));
    DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));
    // Replaces the pixels, half over the quad: the colour's alpha does not blend.
    FillRect(*renderer, TRect(32, 24, 56, 44), TColor(0, 1, 0, 0.5f), nullptr);
    renderer->End2d();
    renderer->EndDraw(1);

    qztest::Image actual(kWidth, kHeight);
    ASSERT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kWidth, kHeight}, actual.pixels.data(), kWidth * 4),
              qzgpu::kOk);

    qztest::Image expected(kWidth, kHeight, background);
    const float srcAlpha = (192.0f / 255.0f) * (127.0f / 255.0f);
    expected.Fill(8, 8, 40, 40, Over(texel, srcAlpha, background));
    expected.Fill(32, 24, 56, 44, 0xFF00FF00u);
    EXPECT_TRUE(qztest::MatchesImage(actual, expected, "render_quad_and_fill"));
}

// Fills that replace their rectangle on the screen become clears: the same pixels as the quads
// they stand for, whatever viewport, clip rectangle or colour alpha the fill meets, and no draw.
TEST_F(DrawingCalls, OpaqueFillsOnTheScreenAreClearsWithTheQuadsPixels) {
    if (!StartWith("gl")) {
        if (skipped) GTEST_SKIP() << "no OpenGL context here";
        FAIL();
    }
    auto texture = MakeFilled(8, 8, 0xC0FF8000u);
    // The bottoms of the stacks, as the display set-up leaves them.
    renderer->PushViewport(TRect(0, 0, kWidth, kHeight));
    renderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
    auto frame = [&](bool shortcuts) {
        TRendererImpl::SetDrawShortcuts(shortcuts);
        const qzgpu::IssueCounts before = device->GetIssueCounts();
        EXPECT_TRUE(renderer->BeginDraw());
        FillRect(*renderer, TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 0), nullptr);  // the screen's clear
        TColorVertex quad[4];
        const TVec2 corners[4] = {TVec2(4, 4), TVec2(60, 4), TVec2(60, 44), TVec2(4, 44)};
        BuildQuad(quad, corners, kUnitTex, 1.0f, TColor(1, 1, 1, 1));
        auto drawQuad = [&] {
            EXPECT_TRUE(renderer->Begin2d());
            std::static_pointer_cast<TBasicEffect>(renderer->Get2dEffect())->SetTexture(texture);
            DrawVertices(*renderer, kTriangleFan, TVertexSet(quad, 4));
            renderer->End2d();
        };
        drawQuad();
        // Half alpha still replaces; a fill partly outside is cut to the screen.
        FillRect(*renderer, TRect(10, 8, 30, 20), TColor(0.2f, 0.6f, 1, 0.5f), nullptr);
        FillRect(*renderer, TRect(50, 40, 90, 90), TColor(1, 0, 0, 1), nullptr);
        // Inside a window's viewport and a narrower clip rectangle (in screen pixels), as the
        // window manager draws a window.
        renderer->PushViewport(TRect(20, 24, 60, 44));
        renderer->PushClipRect(TRect(20, 24, 36, 34));
        FillRect(*renderer, TRect(2, 2, 30, 30), TColor(0, 1, 0, 1), nullptr);
        renderer->PopClipRect();
        renderer->PopViewport();
        drawQuad();
        // A fill inside a 2D block.
        EXPECT_TRUE(renderer->Begin2d());
        FillRect(*renderer, TRect(36, 30, 44, 36), TColor(1, 1, 0, 1), nullptr);
        renderer->End2d();
        renderer->EndDraw(1);
        const qzgpu::IssueCounts after = device->GetIssueCounts();
        qztest::Image image(kWidth, kHeight);
        EXPECT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{0, 0, kWidth, kHeight}, image.pixels.data(), kWidth * 4),
                  qzgpu::kOk);
        return std::make_tuple(image, after.draws - before.draws, after.clears - before.clears);
    };
    const auto [quads, quadDraws, quadClears] = frame(false);
    const auto [clears, clearDraws, clearClears] = frame(true);
    TRendererImpl::SetDrawShortcuts(true);
    EXPECT_TRUE(qztest::MatchesImage(clears, quads, "fills_as_clears", 0, 0.0));
    EXPECT_EQ(quadDraws, 7u);
    EXPECT_EQ(clearDraws, 2u);
    EXPECT_EQ(clearClears, quadClears + 5u);
    // The clears left the renderer's viewport in place: the quad after them lands where it did.
    EXPECT_EQ(quads.At(5, 5), clears.At(5, 5));
}

// A fill that must keep something of what it covers stays a quad.
TEST_F(DrawingCalls, FillsThatAClearCannotStandForStayQuads) {
    ASSERT_TRUE(StartWith("null"));
    struct Case {
        const char* what;
        std::function<void()> set;
    } cases[] = {
        {"culled quad", [&] { impl->SetCullMode(2); }},
        {"shortcuts off", [&] { TRendererImpl::SetDrawShortcuts(false); }},
    };
    for (const Case& c : cases) {
        Null()->ClearRecord();
        ASSERT_TRUE(renderer->BeginDraw());
        c.set();
        const uint64_t clears = device->GetIssueCounts().clears;
        FillRect(*renderer, TRect(0, 0, 8, 8), TColor(1, 0, 0, 1), nullptr);
        EXPECT_EQ(device->GetIssueCounts().clears, clears) << c.what;
        renderer->EndDraw(1);
        EXPECT_EQ(Null()->DrawCount(), 1u) << c.what;
        impl->SetCullMode(1);
        TRendererImpl::SetDrawShortcuts(true);
    }
}
