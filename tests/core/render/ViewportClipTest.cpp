// Transforms, the viewport and clip stacks and what the back end puts on the device for them,
// on the recording device: a 1024 by 768 game area in a 1280 by 768 back buffer.
#include "core/render/RendererTestSupport.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TVertexSet.h"
#include "core/render/TestTexture.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace OC50;
using qzgpu::CallKind;
using qzgpu::RenderState;

namespace {

constexpr int kScreenW = 1024, kScreenH = 768;

class ViewportClipTest : public testing::Test {
protected:
    void SetUp() override {
        ResetDeviceStateShadows();
        null = new qzgpu::NullDevice(qzgpu::PresentParams{1280, 768, false, 0});
        device.reset(null);
        renderer = TRenderer::GetInstance();
        impl = renderer->GetImpl();
        data = renderer->GetData();
        impl->SetDevice(device.get());
        impl->SetDeviceState(TRendererImpl::kStateCreated);
        impl->SetScreenSize(kScreenW, kScreenH);
        impl->SetDeviceState(TRendererImpl::kStateReset);
        impl->SetDeviceState(TRendererImpl::kStateRestored);
        data->width = kScreenW;
        data->height = kScreenH;
        data->drawCache->InitBuffers();
        log.Take();
    }
    void TearDown() override {
        impl->SetDevice(nullptr);
        TRenderer::Destroy();
        device.reset();
    }

    // One quad waiting in the batch, so that a flush shows.
    void Batch() {
        qztest::DrawQuad(*renderer, 0, 0, 4, 4, TColor(1, 1, 1, 1), 1);
        ASSERT_TRUE(data->drawCache->IsPending());
    }

    static TMat4 Ortho(float l, float r, float b, float t) {
        TMat4 m;
        EXPECT_TRUE(m.SetOrthoOffCenter(l, r, b, t, 0, 1));
        return m;
    }

    qztest::RendererLog log;
    std::unique_ptr<qzgpu::Device> device;
    qzgpu::NullDevice* null = nullptr;
    TRenderer* renderer = nullptr;
    TRendererImpl* impl = nullptr;
    TRendererData* data = nullptr;
};

void ExpectViewport(const qzgpu::Viewport& vp, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    EXPECT_EQ(vp.x, x);
    EXPECT_EQ(vp.y, y);
    EXPECT_EQ(vp.width, w);
    EXPECT_EQ(vp.height, h);
}

bool SameMatrix(const TMat4& a, const TMat4& b) {
    for (size_t r = 0; r < 4; ++r)
        if (a[r].x != b[r].x || a[r].y != b[r].y || a[r].z != b[r].z || a[r].w != b[r].w) return false;
    return true;
}

}  // namespace

// The device viewport of a viewport rectangle: cut to the screen, moved into the letterbox and,
// with the viewport scale on, scaled and cut at the host window's edge.
TEST_F(ViewportClipTest, DeviceViewportOfEachRectangle) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        TRect viewport;
        TPoint letterbox;
        bool scale;
        float factor;
        int hostW, hostH;
        int screenW, screenH;
        uint32_t x, y, w, h;
    } cases[] = {
        {"left of the screen is cut at 0", {-10, 0, 100, 50}, {}, false, 1, 0, 0, 1024, 768, 0, 0, 100, 50},
        {"wholly right of the screen keeps its last column", {1100, 0, 1200, 768}, {}, false, 1, 0, 0, 1024, 768,
         1023, 0, 1, 768},
        {"below the screen keeps its last row", {0, 800, 10, 900}, {}, false, 1, 0, 0, 1024, 768, 0, 767, 10, 1},
        {"inverted is empty", {100, 100, 50, 40}, {}, false, 1, 0, 0, 1024, 768, 100, 100, 0, 0},
        {"letterbox (128, 0)", {0, 0, 1024, 768}, {128, 0}, false, 1, 0, 0, 1024, 768, 128, 0, 1024, 768},
        {"embedded at 0.5", {0, 0, 1024, 768}, {}, true, 0.5f, 1024, 768, 1024, 768, 0, 0, 512, 384},
        {"embedded at 0.5 in a 500-pixel host", {0, 0, 1024, 768}, {}, true, 0.5f, 500, 768, 1024, 768, 0, 0, 250,
         384},
        {"a host narrower than the start empties it", {400, 0, 1024, 768}, {}, true, 0.5f, 100, 768, 1024, 768, 200,
         0, 0, 384},
        {"a factor that is not a number counts as 1", {0, 0, 1024, 768}, {}, true, nan, 1024, 768, 1024, 768, 0, 0,
         1024, 768},
        {"a negative factor counts as 1", {0, 0, 1024, 768}, {}, true, -2, 1024, 768, 1024, 768, 0, 0, 1024, 768},
        {"an empty screen gives an empty viewport", {0, 0, 100, 100}, {}, false, 1, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        impl->SetLetterboxOffset(c.letterbox);
        impl->SetViewportScale(c.scale, c.factor, c.hostW, c.hostH);
        impl->SetScreenSize(c.screenW, c.screenH);
        EXPECT_EQ(impl->SetViewport(c.viewport.left, c.viewport.top, c.viewport.right, c.viewport.bottom), qzgpu::kOk);
        ExpectViewport(null->GetViewport(), c.x, c.y, c.w, c.h);
        // The rectangle itself is kept as given.
        EXPECT_EQ(impl->GetViewport().left, c.viewport.left);
        EXPECT_EQ(impl->GetViewport().right, c.viewport.right);
    }
}

TEST_F(ViewportClipTest, TheLetterboxIsLeftOutInsideARenderTarget) {
    impl->SetLetterboxOffset(TPoint(128, 0));
    impl->SetScreenSize(kScreenW, kScreenH);
    ExpectViewport(null->GetViewport(), 128, 0, 1024, 768);
    qzgpu::TexturePtr storage;
    ASSERT_EQ(device->CreateTexture({256, 128, qzgpu::Format::A8R8G8B8, qzgpu::kUsageRenderTarget}, storage),
              qzgpu::kOk);
    auto target = std::make_shared<qztest::DeviceTexture>(storage, 256, 128);
    ASSERT_TRUE(renderer->BeginRenderTarget(target));
    ExpectViewport(null->GetViewport(), 0, 0, 256, 128);
    renderer->PushClipRect(TRect(0, 0, 100, 100));
    EXPECT_EQ(null->GetScissorRect().left, 0);
    renderer->EndRenderTarget();
    // Back on the screen: in the letterbox again, and no stale entry left on the stack.
    ExpectViewport(null->GetViewport(), 128, 0, 1024, 768);
    EXPECT_TRUE(data->viewportStack.empty());
}

TEST_F(ViewportClipTest, ViewportStackPushesPopsAndKeepsItsBottom) {
    const TRect a(0, 0, 1024, 768), b(10, 20, 110, 220);
    // An empty stack: the push leaves (B), and a pop keeps B.
    renderer->PushViewport(b);
    ASSERT_EQ(data->viewportStack.size(), 1u);
    renderer->PopViewport();
    EXPECT_EQ(impl->GetViewport().left, 10);
    ExpectViewport(null->GetViewport(), 10, 20, 100, 200);

    data->viewportStack.clear();
    renderer->SetViewport(a);
    renderer->PushViewport(b);
    ASSERT_EQ(data->viewportStack.size(), 2u);
    EXPECT_EQ(data->viewportStack[0].right, 1024);
    EXPECT_EQ(data->viewportStack[1].left, 10);
    ExpectViewport(null->GetViewport(), 10, 20, 100, 200);
    renderer->PopViewport();
    EXPECT_EQ(data->viewportStack.size(), 1u);
    ExpectViewport(null->GetViewport(), 0, 0, 1024, 768);
    for (int i = 0; i < 5; ++i) renderer->PopViewport();  // unbalanced pops do nothing
    EXPECT_EQ(data->viewportStack.size(), 1u);
    ExpectViewport(null->GetViewport(), 0, 0, 1024, 768);
}

TEST_F(ViewportClipTest, SettingTheViewportOnTopNeitherFlushesNorDropsThe2dProjection) {
    renderer->PushViewport(TRect(0, 0, 1024, 768));
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    EXPECT_TRUE(data->projectionDefault);
    Batch();
    renderer->SetViewport(TRect(0, 0, 1024, 768));
    EXPECT_TRUE(data->drawCache->IsPending());
    EXPECT_TRUE(data->projectionDefault);
    renderer->SetViewport(TRect(0, 0, 512, 768));
    EXPECT_FALSE(data->drawCache->IsPending());
    EXPECT_FALSE(data->projectionDefault);
    renderer->End2d();
    // The next block projects over the new viewport.
    ASSERT_TRUE(renderer->Begin2d());
    EXPECT_TRUE(SameMatrix(renderer->GetProjectionMatrix(), Ortho(0.5f, 512.5f, 768.5f, 0.5f)));
    renderer->End2d();
    renderer->EndDraw(1);
}

TEST_F(ViewportClipTest, ClipStackReplacesThenPopsDownToItsBottom) {
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    EXPECT_EQ(renderer->GetClipRect().right, 0);  // empty stack: (0, 0, 0, 0)
    renderer->PushClipRect(TRect(0, 0, 5, 5));
    renderer->PushClipRect(TRect(10, 10, 20, 20));  // not intersected with (0, 0, 5, 5)
    EXPECT_EQ(renderer->GetClipRect().left, 10);
    EXPECT_EQ(null->GetScissorRect().right, 20);
    renderer->PopClipRect();
    EXPECT_EQ(null->GetScissorRect().right, 5);
    Batch();
    renderer->PopClipRect();  // the bottom entry stays, and nothing is flushed
    renderer->PopClipRect();
    EXPECT_TRUE(data->drawCache->IsPending());
    EXPECT_EQ(renderer->GetClipRect().right, 5);
    renderer->End2d();
    renderer->EndDraw(1);
}

// The scissor test is on only when an edge of the clip lies inside the screen; the scissor
// rectangle sits in the letterbox, the embedded scale is not applied to it.
TEST_F(ViewportClipTest, ScissorTestAndLetterbox) {
    struct Case {
        const char* name;
        TRect clip;
        TPoint letterbox;
        uint32_t test;
        int32_t scissorLeft, scissorRight;
    } cases[] = {
        {"the screen itself", {0, 0, 1024, 768}, {}, 0, 0, 1024},
        {"one pixel narrower on the right", {0, 0, 1023, 768}, {}, 1, 0, 1023},
        {"larger than the screen", {-5, -5, 2000, 2000}, {}, 0, -5, 2000},
        {"inverted", {50, 50, 10, 10}, {}, 1, 50, 10},
        {"in the letterbox", {0, 0, 1023, 768}, {128, 0}, 1, 128, 1151},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        impl->SetLetterboxOffset(c.letterbox);
        impl->SetViewportScale(true, 0.5f, 1024, 768);
        impl->SetClipRect(c.clip);
        EXPECT_EQ(null->GetRenderState(RenderState::ScissorTestEnable), c.test);
        EXPECT_EQ(null->GetScissorRect().left, c.scissorLeft);
        EXPECT_EQ(null->GetScissorRect().right, c.scissorRight);
    }
}

TEST_F(ViewportClipTest, OrthoProjectionCoversTheViewportOnScreen) {
    impl->SetViewport(0, 0, 1024, 768);
    renderer->SetOrthoProjection(0, 1);
    EXPECT_TRUE(SameMatrix(renderer->GetProjectionMatrix(), Ortho(0.5f, 1024.5f, 768.5f, 0.5f)));
    // The part of a viewport outside the screen is cut off.
    impl->SetViewport(-100, 0, 1124, 768);
    renderer->SetOrthoProjection(0, 1);
    EXPECT_TRUE(SameMatrix(renderer->GetProjectionMatrix(), Ortho(100.5f, 1124.5f, 768.5f, 0.5f)));
    // An empty viewport keeps the projection there is instead of one of infinities.
    const TMat4 before = renderer->GetProjectionMatrix();
    impl->SetViewport(10, 10, 10, 400);
    renderer->SetOrthoProjection(0, 1);
    EXPECT_TRUE(SameMatrix(renderer->GetProjectionMatrix(), before));
    EXPECT_FALSE(data->projectionDefault);
}

TEST_F(ViewportClipTest, TransformsOfTheDrawingStates) {
    const TMat4 identity;
    renderer->PushViewport(TRect(0, 0, 1024, 768));
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    EXPECT_TRUE(SameMatrix(renderer->GetViewMatrix(), identity));
    EXPECT_TRUE(SameMatrix(renderer->GetWorldMatrix(), identity));
    EXPECT_TRUE(SameMatrix(renderer->GetProjectionMatrix(), Ortho(0.5f, 1024.5f, 768.5f, 0.5f)));
    // An explicit projection inside the block: the next Begin2d installs the 2D one anew.
    renderer->SetProjectionMatrix(identity);
    renderer->End2d();
    ASSERT_TRUE(renderer->Begin2d());
    EXPECT_TRUE(SameMatrix(renderer->GetProjectionMatrix(), Ortho(0.5f, 1024.5f, 768.5f, 0.5f)));
    renderer->End2d();

    ASSERT_TRUE(renderer->Begin3d());
    for (const TMat4& m : {renderer->GetViewMatrix(), renderer->GetWorldMatrix(), renderer->GetProjectionMatrix()})
        EXPECT_TRUE(SameMatrix(m, identity));
    // A matrix of NaNs is passed on and read back; nothing breaks.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TMat4 bad(nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan, nan);
    renderer->SetWorldMatrix(bad);
    EXPECT_TRUE(std::isnan(renderer->GetWorldMatrix()[2].z));
    renderer->End3d();
    EXPECT_TRUE(SameMatrix(renderer->GetWorldMatrix(), identity));
    renderer->EndDraw(1);

    // Without a device the by-value readers answer the identity.
    impl->SetDevice(nullptr);
    EXPECT_TRUE(SameMatrix(renderer->GetProjectionMatrix(), identity));
    impl->SetDevice(device.get());
    EXPECT_FLOAT_EQ(renderer->GetAmbientColor().a, -1.0f);
}

TEST_F(ViewportClipTest, FillRectInATextureWritesExactlyItsPixels) {
    auto texture = std::make_shared<rendertest::TestTexture>(64, 64);
    ASSERT_TRUE(texture->CreateOn(*device, 0xFF000000u));
    auto count = [&] {
        int n = 0;
        for (uint32_t y = 0; y < 64; ++y)
            for (uint32_t x = 0; x < 64; ++x) n += texture->PixelAt(x, y) == 0xFF0000FFu ? 1 : 0;
        return n;
    };
    impl->FillRect(3, 4, 3, 20, TColor(0, 0, 1, 1), texture);  // right equal to left
    EXPECT_EQ(count(), 0);
    impl->FillRect(3, 4, 13, 10, TColor(0, 0, 1, 1), texture);
    EXPECT_EQ(count(), 60);
    // The back end cuts a rectangle reaching past the texture itself.
    impl->FillRect(60, 60, 80, 4000, TColor(0, 0, 1, 1), texture);
    EXPECT_EQ(count(), 76);
    renderer->FillRect(TRect(60, 60, 80, 80), TColor(0, 0, 1, 1), texture);
    EXPECT_EQ(count(), 76);
}

TEST_F(ViewportClipTest, FillRectInA3dBlockReturnsToIt) {
    renderer->PushViewport(TRect(0, 0, 1024, 768));
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    auto effect3d = std::make_shared<TEffect>();
    effect3d->SetDefaults();
    renderer->SetEffect(effect3d);
    TMat4 view;
    view[3] = TVec4(1, 2, 3, 1);
    TMat4 projection;
    projection[0].x = 2;
    renderer->SetViewMatrix(view);
    renderer->SetProjectionMatrix(projection);
    impl->SetBlendMode(2);
    const TRenderState before = impl->GetWantedState();
    const uint32_t scenes = null->CallCount(CallKind::BeginScene);

    renderer->FillRect(TRect(10, 10, 20, 20), TColor(1, 0, 0, 1), nullptr);
    EXPECT_TRUE(renderer->IsIn3d());
    EXPECT_FALSE(renderer->IsIn2d());
    EXPECT_TRUE(SameMatrix(renderer->GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(renderer->GetProjectionMatrix(), projection));
    EXPECT_EQ(data->GetEffect(), effect3d);
    EXPECT_EQ(impl->GetWantedState().blendMode, before.blendMode);
    EXPECT_EQ(null->CallCount(CallKind::BeginScene), scenes);  // inside the frame: no frame of its own
    // The device holds the replace mode of the fill until the next flush.
    EXPECT_EQ(null->GetRenderState(RenderState::SrcBlend), static_cast<uint32_t>(qzgpu::BlendFactor::One));
    EXPECT_EQ(null->GetRenderState(RenderState::DestBlend), static_cast<uint32_t>(qzgpu::BlendFactor::Zero));
    renderer->End3d();
    renderer->EndDraw(1);

    // Outside a frame it opens and closes one.
    renderer->FillRect(TRect(10, 10, 20, 20), TColor(1, 0, 0, 1), nullptr);
    EXPECT_EQ(null->CallCount(CallKind::BeginScene), scenes + 1);
    EXPECT_FALSE(renderer->IsDrawing());
    EXPECT_EQ(data->lock.GetLockCount(), 0);
}

// A change of the effect between two draws never reaches the vertices batched before it: quad A
// with blend mode 0 and quad B with mode 1 are two draws, blending on for the first only.
TEST_F(ViewportClipTest, AStateChangeBetweenTwoDrawsSplitsTheBatch) {
    renderer->PushViewport(TRect(0, 0, 1024, 768));
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    null->ClearRecord();
    Batch();
    std::static_pointer_cast<T2dEffect>(renderer->Get2dEffect())->SetBlendMode(1);
    Batch();
    renderer->End2d();
    renderer->EndDraw(1);
    EXPECT_EQ(null->DrawCount(), 2u);
    std::vector<uint32_t> blendAtDraw;
    uint32_t blend = null->GetRenderState(RenderState::AlphaBlendEnable);
    for (const qzgpu::RecordedCall& c : null->Calls()) {
        if (c.kind == CallKind::SetRenderState && c.state == static_cast<uint32_t>(RenderState::AlphaBlendEnable))
            blend = c.value;
        if (c.kind == CallKind::DrawUser || c.kind == CallKind::DrawIndexedUser) blendAtDraw.push_back(blend);
    }
    EXPECT_EQ(blendAtDraw, (std::vector<uint32_t>{1, 0}));
}

namespace {

// An effect that draws its pass itself.
class SelfDrawingEffect : public TEffect {
public:
    bool Apply(TRendererImpl&, TRendererData&) override { return false; }
    void Draw(TRendererData&, int, const TVertexSet& set, const uint16_t* indices, int indexCount) override {
        ++draws;
        vertices = set.GetCount();
        indexed = indices != nullptr && indexCount > 0;
    }
    int draws = 0;
    uint32_t vertices = 0;
    bool indexed = true;
};

}  // namespace

// One pass per effect of the chain, the batch drawn between passes; an effect that draws its own
// pass adds nothing to the batch.
TEST_F(ViewportClipTest, EffectChainDrawsOnePassPerEffect) {
    renderer->PushViewport(TRect(0, 0, 1024, 768));
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    auto first = std::make_shared<TEffect>();
    auto second = std::make_shared<TEffect>();
    second->SetBlendMode(2);
    first->SetNext(second);
    renderer->SetEffect(first);
    null->ClearRecord();
    Batch();
    EXPECT_EQ(null->DrawCount(), 1u);  // the first pass, drawn before the second was added

    auto self = std::make_shared<SelfDrawingEffect>();
    second->SetNext(self);
    const uint32_t before = null->DrawCount();
    TColorVertex tri[3] = {};
    renderer->DrawVertices(kTriangleList, TVertexSet(tri, 3));
    EXPECT_EQ(self->draws, 1);
    EXPECT_EQ(self->vertices, 3u);
    EXPECT_FALSE(self->indexed);
    EXPECT_FALSE(data->drawCache->IsPending());
    // The earlier draw's last pass (drawn because the chain changed), then this draw's first two.
    EXPECT_EQ(null->DrawCount(), before + 3);
    renderer->End3d();
    renderer->EndDraw(1);
}
