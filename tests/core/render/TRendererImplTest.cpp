// The back end's device-state machine, its hold on the background loader, its options, and a
// device loss on OpenGL from the loss to drawing again.
#include "core/render/TRendererImpl.h"

#include "core/foundation/TAsset.h"
#include "core/foundation/TLoader.h"
#include "core/render/RendererTestSupport.h"
#include "core/render/TVertexSet.h"
#include "core/shell/TSettings.h"
#include "platform/gpu/null/gpu_device_null.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace OC50;
using qztest::RendererFixture;

namespace {

using namespace std::chrono_literals;

// A load that touches texture storage: it needs the renderer lock.
class LockingAsset : public TAsset {
public:
    bool DoLoad() override {
        TMutexLock hold(TRenderer::GetRendererLock());
        loaded = true;
        return true;
    }
    std::atomic<bool> loaded{false};
};

bool WaitFor(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::sleep_for(1ms);
    return flag;
}

class RendererImplTest : public RendererFixture {
protected:
    void SetUp() override { ASSERT_TRUE(Start("null")); }
    qzgpu::NullDevice& Null() { return static_cast<qzgpu::NullDevice&>(*device); }
};

TEST_F(RendererImplTest, AResetInvalidatesTheAppliedRecordAndSwitchesTheLightsOff) {
    impl->GetAppliedState().blendMode = 0;
    impl->GetWantedState().lights.resize(2);
    Null().ClearRecord();
    impl->SetDeviceState(TRendererImpl::kStateReset);
    impl->SetDeviceState(TRendererImpl::kStateRestored);
    EXPECT_EQ(impl->GetAppliedState().blendMode, -1);
    EXPECT_EQ(Null().CallCount(qzgpu::CallKind::LightEnable), 2u);
    EXPECT_EQ(impl->GetViewport(), TRect(0, 0, kWidth, kHeight));
    // No loss came first, so there is nothing to give back.
    EXPECT_FALSE(impl->IsLoaderSuspended());
}

TEST_F(RendererImplTest, TheLoaderWaitsFromTheLossToTheNextReset) {
    TLoader loader;
    impl->SetDeviceState(TRendererImpl::kStateLost);
    impl->SetDeviceState(TRendererImpl::kStateLost);
    EXPECT_TRUE(impl->IsLoaderSuspended());
    EXPECT_FALSE(loader.IsEnabled());

    auto asset = std::make_shared<LockingAsset>();
    loader.QueueLoad(asset, false);
    // Time for a load it should not start.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(asset->loaded);

    impl->SetDeviceState(TRendererImpl::kStateReset);
    EXPECT_FALSE(impl->IsLoaderSuspended());
    EXPECT_TRUE(loader.IsEnabled());
    EXPECT_TRUE(WaitFor(asset->loaded));
    impl->SetDeviceState(TRendererImpl::kStateRestored);
    loader.RequestStop();
}

TEST_F(RendererImplTest, DestroyingTheRendererWhileTheDeviceIsLostGivesTheLoaderBack) {
    TLoader loader;
    impl->SetDeviceState(TRendererImpl::kStateLost);
    ASSERT_FALSE(loader.IsEnabled());
    TRenderer::Destroy();
    EXPECT_TRUE(loader.IsEnabled());
    loader.RequestStop();
}

TEST_F(RendererImplTest, WaitingForALoadInsideAFrameLendsTheRendererLockToTheLoader) {
    TLoader loader;
    ASSERT_TRUE(renderer->BeginDraw());
    auto asset = std::make_shared<LockingAsset>();
    loader.QueueLoad(asset, true);
    EXPECT_TRUE(asset->loaded);
    EXPECT_EQ(LockHolds(), 1);
    renderer->EndDraw(1);
    loader.RequestStop();
}

TEST_F(RendererImplTest, OptionsAnswerGfxnullAndLogFailures) {
    EXPECT_EQ(impl->GetOption("gfxnull"), TString("0"));
    TSettings::SetSetting("shutdown", "1");
    EXPECT_EQ(impl->GetOption("gfxnull"), TString("1"));
    TSettings::SetSetting("shutdown", "0");
    EXPECT_EQ(impl->GetOption("16bitmode"), TString());

    impl->SetOption("failure", "texture restore");
    impl->SetOption("width", "640");
    EXPECT_EQ(log.Take(), std::vector<std::string>{"DirectX Failure: texture restore"});

    EXPECT_EQ(impl->GetMaxPrimitiveCount(), device->GetCaps().maxPrimitiveCount);
    impl->SetDevice(nullptr);
    EXPECT_EQ(impl->GetOption("gfxnull"), TString("1"));
    EXPECT_EQ(impl->GetMaxPrimitiveCount(), 0u);
    EXPECT_FALSE(impl->BeginDraw());
}

TEST_F(RendererImplTest, AnUnknownBlendModeIsTakenAndLoggedOnlyWhenFlushed) {
    impl->SetBlendMode(2);
    impl->SetBlendMode(7);
    EXPECT_EQ(impl->GetWantedState().blendMode, 7);
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(RendererImplTest, RenderTargetsWithoutADeviceAreLogged) {
    auto target = MakeTexture(16, 16, qzgpu::kUsageRenderTarget);
    impl->SetDevice(nullptr);
    EXPECT_FALSE(impl->BeginRenderTarget(target));
    impl->EndRenderTarget();
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"BeginRenderTarget called with no D3D device active.",
                                                     "EndRenderTarget called with no D3D device active."}));
}

// ---------------------------------------------------------------------------------------------
// OpenGL on SDL's offscreen driver.

class RendererGlTest : public RendererFixture {
protected:
    void SetUp() override {
        if (!Start("gl") && skipped) GTEST_SKIP() << "no OpenGL device can be made here";
    }

    // A frame: the whole target cleared to one colour and a quad added onto it (additive blend),
    // drawn through the back end's state flush.
    void DrawFrame(uint32_t background, uint32_t quad) {
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_EQ(device->Clear(qzgpu::kClearTarget | qzgpu::kClearDepth, background, 1.0f), qzgpu::kOk);
        impl->SetBlendMode(2);
        impl->SetPlainAlphaBlend(true);
        impl->SetAlphaWrite(true);
        impl->SetCullMode(1);
        impl->SetDepthTest(false);
        impl->SetDepthWrite(false);
        impl->SetTexture(nullptr);
        TScreenVertex v[4] = {{16, 12, 0.5f, 1, TColor32(quad), 0, 0},
                              {48, 12, 0.5f, 1, TColor32(quad), 1, 0},
                              {48, 36, 0.5f, 1, TColor32(quad), 1, 1},
                              {16, 36, 0.5f, 1, TColor32(quad), 0, 1}};
        TVertexSet set(v, 4);
        impl->DrawVertices(kTriangleFan, set);
        renderer->EndDraw(1);
        ASSERT_EQ(device->Present(), qzgpu::kOk);
    }

    uint32_t Pixel(int x, int y) {
        uint32_t argb = 0;
        EXPECT_EQ(device->ReadPixels(nullptr, qzgpu::Rect{x, y, x + 1, y + 1}, &argb, 4), qzgpu::kOk);
        return argb;
    }
};

TEST_F(RendererGlTest, AfterALossAndAResetDrawingWorksAgain) {
    DrawFrame(0xFF0000FFu, 0xFFFF0000u);
    EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);
    EXPECT_EQ(Pixel(32, 24), 0xFFFF00FFu);

    device->InjectDeviceLoss(1);
    EXPECT_FALSE(renderer->BeginDraw());
    EXPECT_EQ(log.Take(), std::vector<std::string>{"TRenderer::BeginDraw: D3DERR_DEVICELOST on BeginScene"});
    EXPECT_FALSE(impl->IsDeviceReady());
    EXPECT_FALSE(renderer->BeginDraw());
    EXPECT_EQ(LockHolds(), 0);

    // The platform polls until the device may be reset, then runs the lost -> reset -> restored
    // callbacks around the reset.
    EXPECT_EQ(device->TestCooperativeLevel(), qzgpu::kErrDeviceLost);
    ASSERT_EQ(device->TestCooperativeLevel(), qzgpu::kErrDeviceNotReset);
    ResetLostDevice();
    EXPECT_TRUE(impl->IsDeviceReady());

    // The reset device is back to its default states (no blending); the quad only adds onto the
    // background when the flush sends the blend states again.
    DrawFrame(0xFF00FF00u, 0xFFFF0000u);
    EXPECT_EQ(Pixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(Pixel(32, 24), 0xFFFFFF00u);
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
}

}  // namespace
